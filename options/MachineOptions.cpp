#include "MachineOptions.h"

#include "LorenzInput.h"
#include "LorenzKeys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>

namespace {

// The help's layout: option names in a column of this width, everything wrapped at the width
// of a terminal that leaves room for the shell's margin.
constexpr int NAME_COLUMN = 21;
constexpr int LINE_WIDTH = 92;

// "a, b, c or d".
QString Alternatives(const QStringList& AItems) {
    if (AItems.size() < 2)
        return AItems.join(QString());
    return AItems.mid(0, AItems.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") +
           AItems.last();
}

// "a, b, c and d".
QString Listing(const QStringList& AItems) {
    if (AItems.size() < 2)
        return AItems.join(QString());
    return AItems.mid(0, AItems.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           AItems.last();
}

QString ModelHelp() {
    QStringList Names = ModelNames();
    Names.first() += QStringLiteral(" (the window's machine, the default)");
    return QStringLiteral("the machine: ") + Alternatives(Names);
}

QString NotationHelp(TNotation ANotation) {
    switch (ANotation) {
    case TNotation::Text:
        return QStringLiteral("UTF-8 through the configuration's code table (the default)");
    case TNotation::Bletchley:
        return QStringLiteral("one character per code: / 9 3 4 5 8 and A-Z, as Bletchley Park "
                              "wrote them; spaces and line breaks in the input are skipped");
    case TNotation::Ita2:
        return QStringLiteral("readable text as a teleprinter sends it (letters, figures, space, "
                              "line breaks; ae oe ue ss for the umlauts), and the teleprinter's "
                              "printout");
    }
    return {};
}

struct TSharedEntry {
    TSharedOption Flag;
    TOptionEntry Entry;
};

QList<TSharedEntry> SharedEntries() {
    return {
        {MODEL_OPTION, {QStringLiteral("model"), QStringLiteral("M"), ModelHelp()}},
        {P5_OPTION,
         {QStringLiteral("p5"), QString(),
          QStringLiteral("(sz42a, sz42b) the limitation also takes impulse 5 of the plain "
                         "character two back; deciphering then needs --receive")}},
        {RECEIVE_OPTION,
         {QStringLiteral("receive"), QString(),
          QStringLiteral("decipher: the plain text is the output (matters with --p5 only)")}},
        {START_OPTION,
         {QStringLiteral("start"), QStringLiteral("LIST"),
          QStringLiteral("start positions: 12 numbers in wheel order Psi1-Psi5, M37, M61, "
                         "X1-X5, or NAME=N pairs (others stay at 1), e.g. --start "
                         "X1=5,psi3=40,M61=2; wins over the wheel file's start line")}},
        {WHEELS_OPTION,
         {QStringLiteral("wheels"), QStringLiteral("FILE"),
          QStringLiteral("the wheel patterns from FILE (one wheel a line, \"X1 x.xx...\", and "
                         "a line \"start LIST\" for the start positions), in place of the "
                         "configuration's pins")}},
        {CONFIG_OPTION,
         {QStringLiteral("config"), QStringLiteral("FILE"),
          QStringLiteral("the configuration (pins and code table) instead of "
                         "LorenzMachineConfig.xml, which is looked for in the working directory, "
                         "then in skellmar/ in the XDG data folders (~/.local/share, "
                         "/usr/local/share, /usr/share); read only when --wheels is missing or a "
                         "notation is text")}},
        {IN_OPTION,
         {QStringLiteral("in"), QStringLiteral("FORMAT"),
          QStringLiteral("the notation of standard input")}},
        {OUT_OPTION,
         {QStringLiteral("out"), QStringLiteral("FORMAT"),
          QStringLiteral("the notation of standard output")}},
    };
}

// Built when asked, never as statics: the window's help is made while statics are set up.
TOptionEntry HelpEntry() {
    return {QStringLiteral("help"), QString(), QStringLiteral("show this text and exit")};
}
TOptionEntry VersionEntry() {
    return {QStringLiteral("version"), QString(), QStringLiteral("show the version and exit")};
}

// AText wrapped at LINE_WIDTH, every line but the first indented by AIndent; the first
// starts at AFirstColumn.
QString Wrapped(const QString& AText, int AIndent, int AFirstColumn) {
    QString Result;
    int Column = AFirstColumn;
    bool LineEmpty = true;
    for (const QString& Word : AText.split(u' ', Qt::SkipEmptyParts)) {
        if (!LineEmpty && Column + 1 + Word.size() > LINE_WIDTH) {
            Result += u'\n' + QString(AIndent, u' ');
            Column = AIndent;
            LineEmpty = true;
        }
        if (!LineEmpty) {
            Result += u' ';
            ++Column;
        }
        Result += Word;
        Column += int(Word.size());
        LineEmpty = false;
    }
    return Result;
}

// "  --model M        the machine: ..." with the help in its column.
QString HelpLine(const QString& ALabel, const QString& AHelp) {
    QString Line = QStringLiteral("  ") + ALabel;
    if (Line.size() + 2 > NAME_COLUMN)
        Line += u'\n' + QString(NAME_COLUMN, u' ');
    else
        Line = Line.leftJustified(NAME_COLUMN);
    return Line + Wrapped(AHelp, NAME_COLUMN, NAME_COLUMN) + u'\n';
}

QString Label(const TOptionEntry& AEntry) {
    QString Label = QStringLiteral("--") + AEntry.Name;
    if (AEntry.Name == u"help")
        Label = QStringLiteral("-h, --help");
    if (!AEntry.ValueName.isEmpty())
        Label += u' ' + AEntry.ValueName;
    return Label;
}

} // namespace

TCommandLine::TCommandLine(const TProgramInfo& AProgram, const QStringList& AArguments)
    : FProgram(AProgram) {
    FParser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    FParser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    FParser.addOption(QCommandLineOption(QStringLiteral("version")));
    auto Add = [this](const TOptionEntry& AEntry) {
        FParser.addOption(QCommandLineOption(AEntry.Name, AEntry.Help, AEntry.ValueName));
    };
    for (const TSharedEntry& Shared : SharedEntries())
        if (FProgram.Shared & Shared.Flag)
            Add(Shared.Entry);
    for (const TOptionEntry& Own : FProgram.Own)
        Add(Own);

    if (!FParser.parse(AArguments))
        throw EUsageError(FParser.errorText());
    FHelp = FParser.isSet(QStringLiteral("help"));
    FVersion = FParser.isSet(QStringLiteral("version"));
    if (FHelp || FVersion)
        return;
    if (!FParser.positionalArguments().isEmpty()) {
        QString Message =
            QStringLiteral("unknown argument \"%1\"").arg(FParser.positionalArguments().first());
        if (!FProgram.NoArguments.isEmpty())
            Message += QStringLiteral("; ") + FProgram.NoArguments;
        throw EUsageError(Message);
    }
    // A repeated option is most likely a slip: say so rather than pick one.
    const QStringList Names = Given();
    auto Repeatable = [this](const QString& AName) {
        return std::any_of(FProgram.Own.begin(), FProgram.Own.end(), [&](const TOptionEntry& AOwn) {
            return AOwn.Name == AName && AOwn.Repeatable;
        });
    };
    for (const QString& Name : Names)
        if (Names.count(Name) > 1 && !Repeatable(Name))
            throw EUsageError(QStringLiteral("--%1 is given more than once").arg(Name));
    ReadShared();
}

void TCommandLine::ReadShared() {
    const unsigned Shared = FProgram.Shared;
    if ((Shared & MODEL_OPTION) && IsSet(QStringLiteral("model"))) {
        FModelAuto = FProgram.ModelAuto &&
                     Value(QStringLiteral("model")).compare(u"auto", Qt::CaseInsensitive) == 0;
        if (!FModelAuto) {
            try {
                FSettings.Model = ParseModelName(Value(QStringLiteral("model")));
            } catch (const EUsageError& E) {
                if (!FProgram.ModelAuto)
                    throw;
                throw EUsageError(E.Message() + QStringLiteral("; or auto, which tries each"));
            }
        }
    }
    FSettings.P5 = (Shared & P5_OPTION) && IsSet(QStringLiteral("p5"));
    FSettings.Receive = (Shared & RECEIVE_OPTION) && IsSet(QStringLiteral("receive"));
    // Under auto, P5 narrows the models tried to those with a limitation.
    if (!FModelAuto)
        CheckMachineSettings(FSettings);
    if ((Shared & START_OPTION) && IsSet(QStringLiteral("start"))) {
        FSettings.Start = ParseStartList(Value(QStringLiteral("start")));
        FStartGiven = true;
    }
    for (const auto& [Flag, Name, Notation] :
         {std::tuple{IN_OPTION, QStringLiteral("in"), &FIn},
          std::tuple{OUT_OPTION, QStringLiteral("out"), &FOut}}) {
        if (!(Shared & Flag) || !IsSet(Name))
            continue;
        const auto Read = NotationFromName(Value(Name));
        if (!Read)
            throw EUsageError(
                QStringLiteral("unknown notation \"%1\" for --%2; the notations are %3")
                    .arg(Value(Name), Name, Listing(NotationNames())));
        *Notation = *Read;
    }
    for (const auto& [Flag, Name, File] :
         {std::tuple{CONFIG_OPTION, QStringLiteral("config"), &FConfigFile},
          std::tuple{WHEELS_OPTION, QStringLiteral("wheels"), &FWheelsFile}}) {
        if (!(Shared & Flag) || !IsSet(Name))
            continue;
        *File = Value(Name);
        if (File->isEmpty())
            throw EUsageError(QStringLiteral("--%1 needs a file name").arg(Name));
    }
}

std::optional<TPinArray> TCommandLine::LoadWheels() {
    if (FWheelsFile.isEmpty())
        return std::nullopt;
    TWheelKey Key = LoadWheelKey(FWheelsFile);
    if (Key.Start && !FStartGiven)
        FSettings.Start = *Key.Start;
    return std::move(Key.Pins);
}

QStringList TCommandLine::Given() const {
    QStringList Names = FParser.optionNames();
    for (QString& Name : Names)
        if (Name == u"h")
            Name = QStringLiteral("help");
    return Names;
}

QString TCommandLine::HelpText() const {
    QString Text;
    for (int k = 0; k < FProgram.Synopsis.size(); ++k)
        Text += (k == 0 ? QStringLiteral("Usage: ") : QStringLiteral("       ")) + FProgram.Name +
                u' ' + FProgram.Synopsis[k] + u'\n';
    if (!FProgram.About.isEmpty())
        Text += u'\n' + FProgram.About.trimmed() + u'\n';

    auto SharedLines = [&](unsigned AFlags) {
        QString Lines;
        for (const TSharedEntry& Shared : SharedEntries())
            if (FProgram.Shared & Shared.Flag & AFlags)
                Lines += HelpLine(Label(Shared.Entry),
                                  FProgram.SharedHelp.value(Shared.Entry.Name, Shared.Entry.Help));
        return Lines;
    };
    const QString Machine = SharedLines(MODEL_OPTION | P5_OPTION | RECEIVE_OPTION | START_OPTION |
                                        WHEELS_OPTION | CONFIG_OPTION);
    if (!Machine.isEmpty())
        Text += QStringLiteral("\nMachine:\n") + Machine;
    QString Notation = SharedLines(IN_OPTION | OUT_OPTION);
    if (!Notation.isEmpty()) {
        for (const QString& Name : NotationNames())
            Notation += HelpLine(Name, NotationHelp(*NotationFromName(Name)));
        Text += QStringLiteral("\nNotation (--in, --out):\n") + Notation;
    }
    Text += QStringLiteral("\nOther:\n");
    for (const TOptionEntry& Own : FProgram.Own)
        Text += HelpLine(Label(Own), Own.Help);
    for (const TOptionEntry& Entry : {HelpEntry(), VersionEntry()})
        Text += HelpLine(Label(Entry), Entry.Help);
    if (!FProgram.Epilogue.isEmpty())
        Text += u'\n' + FProgram.Epilogue.trimmed() + u'\n';
    return Text;
}

QString TCommandLine::VersionText() const {
    return QStringLiteral("%1 %2\n").arg(FProgram.Name, QStringLiteral(SKELLMAR_VERSION));
}

int ReportUsageError(const QString& AProgram, const QString& AMessage) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", AProgram.toUtf8().constData(),
                 PrintableMessage(AMessage).toUtf8().constData(), AProgram.toUtf8().constData());
    return 2;
}

int ReportError(const QString& AProgram, const QString& AMessage) {
    std::fprintf(stderr, "%s: %s\n", AProgram.toUtf8().constData(),
                 PrintableMessage(AMessage).toUtf8().constData());
    return 1;
}

int PrintText(const QString& AProgram, const QString& AText) {
    const QByteArray Bytes = AText.toUtf8();
    errno = 0;
    // A buffered write fails only when flushed; the flush's errno names the cause.
    const bool Written =
        std::fwrite(Bytes.constData(), 1, size_t(Bytes.size()), stdout) == size_t(Bytes.size()) &&
        std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (Written)
        return 0;
    const int Error = errno ? errno : EIO;
    return ReportError(AProgram, QStringLiteral("cannot write to standard output: %1")
                                     .arg(QString::fromLocal8Bit(std::strerror(Error))));
}
