#pragma once

#include <QString>
#include <QStringList>

// The runtime files (the machine configuration, the typewriter sound) are looked for by name,
// first in the working directory, so that a configuration of one's own beside one's work wins,
// then in "skellmar" under each XDG data folder ($XDG_DATA_HOME, then $XDG_DATA_DIRS: by default
// ~/.local/share, /usr/local/share and /usr/share), where the package installs them.

// Every place AName is looked for, as absolute paths, in order.
QStringList DataFilePlaces(const QString& AName);

// The first of those places where something of that name exists, or the empty text. A file
// that exists but cannot be read is still the one found, so its error is the one reported
// rather than another file being read silently in its place.
QString FindDataFile(const QString& AName);
