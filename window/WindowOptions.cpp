#include "WindowOptions.h"

#include "MachineOptions.h"

namespace {

TProgramInfo WindowProgram() {
    TProgramInfo Program;
    Program.Name = QStringLiteral("skellmar");
    Program.Synopsis = {
        QStringLiteral("[--model M] [--p5] [--receive] [--wheels FILE] [--start LIST]"),
        QStringLiteral("--desk")};
    Program.About = QStringLiteral(R"(
Opens the Skellmar window on the machine the options set; without them, the window's own
machine with the pins of LorenzMachineConfig.xml, every wheel at position 1.
With --desk it opens the codebreaking desk instead: a ciphertext, a job on it
(setting the wheels, or breaking the patterns from a crib, a depth or the
ciphertext alone), its evidence drawn as it comes, and the key found, which
opens in the window above; Ctrl+B in that window opens the desk too.)");
    Program.Own = {
        {QStringLiteral("desk"), QString(),
         QStringLiteral("open the codebreaking desk; takes no machine option, as the desk "
                        "chooses its machine itself")},
    };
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
    Options.Desk = CommandLine.IsSet(QStringLiteral("desk"));
    Options.Given = !CommandLine.Given().isEmpty() && !Options.Desk;
    if (Options.Desk && CommandLine.Given().size() > 1)
        throw EUsageError(QStringLiteral("--desk takes no machine option: choose the model, "
                                         "the notations and the wheel file in the desk"));
    // The wheel file's start line counts unless --start was given.
    Options.Pins = CommandLine.LoadWheels();
    Options.WheelFile = CommandLine.WheelsFile();
    Options.Settings = CommandLine.Settings();
    return Options;
}
