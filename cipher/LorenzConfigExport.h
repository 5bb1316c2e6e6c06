#pragma once

#include "LorenzMachine.h"

// Pins to and from the configuration file, leaving the code table alone.

// The pins of the configuration file AFileName, read with the same rules as at start.
TPinArray ImportPindata(const QString& AFileName);

// The text of the last "pindata" child of the root of AContent (the one that takes effect at
// load) replaced by APinText; every other byte as it was. A content that would not load is
// refused with the loader's error (EConfigError or EConvertError), and so is one not in UTF-8
// (EConfigError). The result is loaded once more before it is returned: it gives exactly these
// pins, or EConfigError. APinText must be decimal digits only (std::invalid_argument).
QByteArray ReplacePindataText(const QByteArray& AContent, const QString& APinText);

// Writes APinData, one digit per pin, into the file's last "pindata" element, replacing the file
// atomically. Throws EConfigError when an entry is not 0 to 9, the file cannot be read or
// written, or is not a configuration (or EConvertError, as the load would); the file is then as
// it was. ImportPindata of the same file gives APinData back.
void ExportPindata(const TPinArray& APinData, const QString& AFileName);
