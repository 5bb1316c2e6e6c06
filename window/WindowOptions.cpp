#include "WindowOptions.h"

#include "MachineOptions.h"

namespace {

TProgramInfo WindowProgram() {
    TProgramInfo Program;
    Program.Name = QStringLiteral("skellmar");
    Program.Synopsis = {
        QStringLiteral("[--model M] [--p5] [--receive] [--wheels FILE] [--start LIST]")};
    Program.About = QStringLiteral(R"(
Opens the Skellmar window on the machine the options set; without them, the window's own
machine with the pins of LorenzMachineConfig.xml, every wheel at position 1.)");
    Program.Shared = MODEL_OPTION | P5_OPTION | RECEIVE_OPTION | START_OPTION | WHEELS_OPTION;
    Program.SharedHelp = {
        {QStringLiteral("start"),
         QStringLiteral("start positions: 12 numbers in wheel order Psi1-Psi5, M37, M61, X1-X5, "
                        "or NAME=N pairs (others stay at 1), e.g. --start X1=5,psi3=40; "
                        "\"Encrypt/Decrypt\" starts every run from them; wins over the wheel "
                        "file's start line")},
    };
    Program.NoArguments = QStringLiteral("the window takes options only");
    return Program;
}

// The help as the parser of any command line gives it: it needs no arguments to say it.
QByteArray WindowHelp() {
    return TCommandLine(WindowProgram(), {QStringLiteral("skellmar"), QStringLiteral("--help")})
        .HelpText()
        .toUtf8();
}

const QByteArray WINDOW_HELP = WindowHelp();

} // namespace

const char* const WINDOW_USAGE = WINDOW_HELP.constData();

TWindowOptions ParseWindowOptions(const QStringList& AArguments) {
    TCommandLine CommandLine(WindowProgram(), AArguments);
    TWindowOptions Options;
    Options.Help = CommandLine.HelpAsked();
    Options.Version = CommandLine.VersionAsked();
    if (Options.Help || Options.Version) {
        Options.VersionText = CommandLine.VersionText();
        return Options;
    }
    Options.Given = !CommandLine.Given().isEmpty();
    // The wheel file's start line counts unless --start was given.
    Options.Pins = CommandLine.LoadWheels();
    Options.WheelFile = CommandLine.WheelsFile();
    Options.Settings = CommandLine.Settings();
    return Options;
}
