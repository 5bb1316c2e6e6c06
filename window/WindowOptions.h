#pragma once

#include "LorenzErrors.h"
#include "LorenzModel.h"

#include <QString>
#include <QStringList>
#include <optional>

// The machine the window runs, from its command line:
//   skellmar [--model M] [--p5] [--receive] [--wheels FILE] [--start LIST]
//   skellmar --desk
//   skellmar -h | --help | --version
// Without options, the window's own machine from position 1 with the configuration's pins.
struct TWindowOptions {
    bool Given = false; // any machine option at all
    bool Help = false;
    bool Version = false;
    bool Desk = false;               // the codebreaking desk instead of the simulator
    QString VersionText;             // "skellmar 1.0.0" and a line break, with --version
    TLorenzMachineSettings Settings; // the start from --start, else from the wheel file
    std::optional<TPinArray> Pins;   // from --wheels
    QString WheelFile;               // the --wheels file, which the window reads again on Import
};

// AArguments as the program got them, its name first. Throws EUsageError (exit status 2) for
// an option or value it cannot take, EKeyError (exit status 1) for a wheel file it cannot use.
// The words of every refusal are those of the command-line programs.
TWindowOptions ParseWindowOptions(const QStringList& AArguments);

// The text of --help, in the layout of the command-line programs.
extern const char* const WINDOW_USAGE;
