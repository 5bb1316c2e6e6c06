#include "WindowOptions.h"

#include "LorenzKeys.h"

#include <QCommandLineParser>

const char* const WINDOW_USAGE =
    R"(Usage: skellmar [--model M] [--p5] [--receive] [--wheels FILE] [--start LIST]

Opens the Skellmar window on the machine the options set; without them, the window's own
machine with the pins of LorenzMachineConfig.xml, every wheel at position 1.

  --model M      skellmar (the default), sz40, sz42a or sz42b
  --p5           (sz42a, sz42b) the limitation also takes impulse 5 of the plain
                 character two back
  --receive      with --p5: decipher, the plain text being the result
  --wheels FILE  the wheel patterns from FILE in place of the configuration's pins
  --start LIST   start positions, 12 numbers in wheel order or NAME=N pairs
                 (e.g. X1=5,psi3=40); "Encrypt/Decrypt" starts every run from them
  -h, --help     show this text and exit
  --version      show the version and exit
)";

TWindowOptions ParseWindowOptions(const QStringList& AArguments) {
    QCommandLineParser Parser;
    Parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QString()},
        {QStringLiteral("model"), QString(), QStringLiteral("M")},
        {QStringLiteral("p5"), QString()},
        {QStringLiteral("receive"), QString()},
        {QStringLiteral("wheels"), QString(), QStringLiteral("FILE")},
        {QStringLiteral("start"), QString(), QStringLiteral("LIST")},
        {QStringLiteral("version"), QString()},
    });
    if (!Parser.parse(AArguments))
        throw EUsageError(Parser.errorText());
    if (!Parser.positionalArguments().isEmpty())
        throw EUsageError(
            QStringLiteral("unknown argument '%1'").arg(Parser.positionalArguments().first()));
    for (const QString& Name : Parser.optionNames())
        if (Parser.optionNames().count(Name) > 1)
            throw EUsageError(QStringLiteral("--%1 is given more than once").arg(Name));

    TWindowOptions Options;
    Options.Help = Parser.isSet(QStringLiteral("help"));
    Options.Version = Parser.isSet(QStringLiteral("version"));
    Options.Given = !Parser.optionNames().isEmpty();
    TLorenzMachineSettings& S = Options.Settings;
    if (Parser.isSet(QStringLiteral("model")))
        S.Model = ParseModelName(Parser.value(QStringLiteral("model")));
    S.P5 = Parser.isSet(QStringLiteral("p5"));
    S.Receive = Parser.isSet(QStringLiteral("receive"));
    CheckMachineSettings(S);
    if (Parser.isSet(QStringLiteral("start")))
        S.Start = ParseStartList(Parser.value(QStringLiteral("start")));
    if (Parser.isSet(QStringLiteral("wheels"))) {
        const QString Name = Parser.value(QStringLiteral("wheels"));
        if (Name.isEmpty())
            throw EUsageError(QStringLiteral("--wheels needs a file name"));
        Options.Pins = LoadWheelFile(Name);
        Options.WheelFile = Name;
    }
    return Options;
}
