#include "LorenzKeys.h"

#include "LorenzInput.h"

#include <QStringList>
#include <random>
#include <stdexcept>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
// The longest run of like pins the generated patterns allow, round the wheel.
constexpr int LONGEST_RUN = 4;

int ParsePosition(QStringView AText, int AIndex) {
    bool Ok = false;
    const int Value = AText.trimmed().toInt(&Ok);
    if (!Ok)
        throw EUsageError(QStringLiteral("%1 is not a position (for wheel %2)")
                              .arg(QuotedText(AText.trimmed()), WheelName(AIndex)));
    if (Value < 1 || Value > SIZES[AIndex])
        throw EUsageError(QStringLiteral("position %1 of wheel %2 lies outside 1 to %3")
                              .arg(Value)
                              .arg(WheelName(AIndex))
                              .arg(SIZES[AIndex]));
    return Value;
}

} // namespace

std::array<int, WHEEL_COUNT> ParseStartList(const QString& AList) {
    std::array<int, WHEEL_COUNT> Start;
    Start.fill(TLorenzWheel::DEFAULT_INITIAL_POSITION);
    const QStringList Items = AList.split(u',');
    const bool Named = AList.contains(u'=');
    if (!Named) {
        if (Items.size() != WHEEL_COUNT)
            throw EUsageError(
                QStringLiteral("the start list holds %1; it needs 12, one per wheel "
                               "in the order Ψ1-Ψ5, M37, M61, X1-X5, or NAME=N "
                               "pairs")
                    .arg(CountOf(AList.trimmed().isEmpty() ? 0 : Items.size(),
                                 QStringLiteral("position"), QStringLiteral("positions"))));
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Start[w] = ParsePosition(Items[w], w);
        return Start;
    }
    std::array<bool, WHEEL_COUNT> Seen{};
    for (const QString& Item : Items) {
        const qsizetype Equals = Item.indexOf(u'=');
        if (Equals < 0)
            throw EUsageError(
                QStringLiteral("%1 is not a NAME=N pair; a start list is either 12 positions "
                               "or NAME=N pairs, not both")
                    .arg(QuotedText(Item.trimmed())));
        const QStringView Name = QStringView(Item).left(Equals).trimmed();
        const std::optional<int> Index = WheelIndexFromName(Name);
        if (!Index)
            throw EUsageError(QStringLiteral("%1 is not a wheel name (Ψ1-Ψ5 or psi1-psi5, "
                                             "M37, M61 or mu37, mu61, X1-X5 or chi1-chi5)")
                                  .arg(QuotedText(Name)));
        if (Seen[*Index])
            throw EUsageError(
                QStringLiteral("wheel %1 is named twice in the start list").arg(WheelName(*Index)));
        Seen[*Index] = true;
        Start[*Index] = ParsePosition(QStringView(Item).mid(Equals + 1), *Index);
    }
    return Start;
}

QString StartListText(const std::array<int, WHEEL_COUNT>& AStart) {
    QStringList Items;
    for (int Position : AStart)
        Items.append(QString::number(Position));
    return Items.join(u',');
}

TWheelKey ReadWheelKey(const QByteArray& AContent, const QString& AFileName) {
    TWheelKey Key;
    Key.Pins = TPinArray(TLorenzWheel::PIN_COUNT, 0);
    std::array<int, WHEEL_COUNT> LineOf{};
    int StartLine = 0;
    const QString Text = QString::fromUtf8(AContent);
    const QStringList Lines = Text.split(u'\n');
    const QString FileName = PrintableText(AFileName);
    auto Fail = [&](int ALine, const QString& AWhat) {
        throw EKeyError(QStringLiteral("%1, line %2: %3").arg(FileName).arg(ALine).arg(AWhat));
    };
    for (int l = 0; l < Lines.size(); ++l) {
        const int LineNumber = l + 1;
        QStringView Line = Lines[l];
        if (const qsizetype Hash = Line.indexOf(u'#'); Hash >= 0)
            Line = Line.left(Hash);
        Line = Line.trimmed();
        if (Line.isEmpty())
            continue;
        qsizetype NameEnd = 0;
        while (NameEnd < Line.size() && !Line[NameEnd].isSpace() && Line[NameEnd] != u':')
            ++NameEnd;
        const QStringView Name = Line.left(NameEnd);
        QStringView Rest = Line.mid(NameEnd).trimmed();
        if (Rest.startsWith(u':'))
            Rest = Rest.mid(1);
        if (Name.compare(u"start", Qt::CaseInsensitive) == 0) {
            if (StartLine)
                Fail(LineNumber,
                     QStringLiteral("the start is given again (first on line %1)").arg(StartLine));
            StartLine = LineNumber;
            try {
                Key.Start = ParseStartList(Rest.trimmed().toString());
            } catch (const EUsageError& E) {
                Fail(LineNumber, E.Message());
            }
            continue;
        }
        const std::optional<int> Index = WheelIndexFromName(Name);
        if (!Index)
            Fail(LineNumber, QStringLiteral("%1 is not a wheel name").arg(QuotedText(Name)));
        const int w = *Index;
        if (LineOf[w])
            Fail(LineNumber, QStringLiteral("wheel %1 is given again (first on line %2)")
                                 .arg(WheelName(w))
                                 .arg(LineOf[w]));
        LineOf[w] = LineNumber;
        QList<qint32> Pattern;
        for (qsizetype i = 0; i < Rest.size(); ++i) {
            const QChar C = Rest[i];
            if (C.isSpace())
                continue;
            if (C == u'x' || C == u'X' || C == u'1') {
                Pattern.append(1);
            } else if (C == u'.' || C == u'0') {
                Pattern.append(0);
            } else {
                const bool Pair =
                    C.isHighSurrogate() && i + 1 < Rest.size() && Rest[i + 1].isLowSurrogate();
                const char32_t Code =
                    Pair ? QChar::surrogateToUcs4(C, Rest[i + 1]) : char32_t(C.unicode());
                Fail(LineNumber, QStringLiteral("%1 in the pattern of wheel %2 is not a pin "
                                                "(x or 1 for a cross, . or 0 for a dot)")
                                     .arg(DescribeCharacter(Code), WheelName(w)));
            }
        }
        if (Pattern.size() != SIZES[w])
            Fail(LineNumber,
                 QStringLiteral("wheel %1 has %2; it needs %3")
                     .arg(WheelName(w))
                     .arg(CountOf(Pattern.size(), QStringLiteral("pin"), QStringLiteral("pins")))
                     .arg(SIZES[w]));
        for (int p = 0; p < SIZES[w]; ++p)
            Key.Pins[FIRST_PIN[w] + p] = Pattern[p];
    }
    QStringList Missing;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        if (!LineOf[w])
            Missing.append(WheelName(w));
    if (!Missing.isEmpty())
        throw EKeyError(QStringLiteral("%1: no pattern for wheel%2 %3")
                            .arg(FileName, Missing.size() > 1 ? QStringLiteral("s") : QString(),
                                 Missing.join(QStringLiteral(", "))));
    return Key;
}

TPinArray ReadWheelFile(const QByteArray& AContent, const QString& AFileName) {
    return ReadWheelKey(AContent, AFileName).Pins;
}

QByteArray WheelFileText(const TPinArray& APins,
                         const std::optional<std::array<int, WHEEL_COUNT>>& AStart) {
    QString Text;
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        Text += WheelName(w).leftJustified(4);
        for (int p = 0; p < SIZES[w]; ++p)
            Text += APins[FIRST_PIN[w] + p] == 1 ? u'x' : u'.';
        Text += u'\n';
    }
    if (AStart)
        Text += QStringLiteral("start %1\n").arg(StartListText(*AStart));
    return Text.toUtf8();
}

QString CountOf(qint64 ACount, const QString& ASingular, const QString& APlural) {
    return QStringLiteral("%1 %2").arg(ACount).arg(ACount == 1 ? ASingular : APlural);
}

bool PatternKeepsRules(const QList<int>& APattern) {
    const int Size = int(APattern.size());
    int Crosses = 0, Changes = 0;
    for (int p = 0; p < Size; ++p) {
        Crosses += APattern[p] == 1;
        Changes += (APattern[p] == 1) != (APattern[(p + 1) % Size] == 1);
    }
    // Half, as near as the size allows: the changes round a wheel are always even in number.
    if (Crosses != Size / 2 && Crosses != (Size + 1) / 2)
        return false;
    if (Changes < Size / 2 - 1 || Changes > (Size + 1) / 2 + 1)
        return false;
    // The longest run, round the wheel: start counting just after a change.
    int Start = 0;
    while (Start < Size && (APattern[Start] == 1) == (APattern[(Start + Size - 1) % Size] == 1))
        ++Start;
    int Run = 0;
    for (int k = 0; k < Size; ++k) {
        const int p = (Start + k) % Size;
        Run = k > 0 && (APattern[p] == 1) == (APattern[(p + Size - 1) % Size] == 1) ? Run + 1 : 1;
        if (Run > LONGEST_RUN)
            return false;
    }
    return Start < Size;
}

QByteArray GenerateWheelFile(quint64 ASeed) {
    // std::mt19937_64 gives the same numbers everywhere; the draws below use only its raw
    // output, since the standard distributions may differ between libraries.
    std::mt19937_64 Engine(ASeed);
    auto Below = [&](int AN) { return int(Engine() % quint64(AN)); };
    TPinArray Pins(TLorenzWheel::PIN_COUNT, 0);
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        QList<int> Pattern(SIZES[w], 0);
        do {
            // Half crosses, shuffled; an odd size gets the odd pin by chance.
            for (int p = 0; p < SIZES[w]; ++p)
                Pattern[p] = p < SIZES[w] / 2 ? 1 : 0;
            if (SIZES[w] % 2)
                Pattern[SIZES[w] - 1] = Below(2);
            for (int p = SIZES[w] - 1; p > 0; --p)
                std::swap(Pattern[p], Pattern[Below(p + 1)]);
        } while (!PatternKeepsRules(Pattern));
        for (int p = 0; p < SIZES[w]; ++p)
            Pins[FIRST_PIN[w] + p] = Pattern[p];
    }
    std::array<int, WHEEL_COUNT> Start;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Start[w] = 1 + Below(SIZES[w]);
    const QString Head =
        QStringLiteral("# Wheel patterns made by skellmar-cipher --generate-wheels --seed %1\n"
                       "# Every wheel about half crosses, its changes from pin to pin about "
                       "half,\n# no more than four like pins in a row round the wheel.\n"
                       "# The start line gives the start positions; --start overrides it.\n")
            .arg(ASeed);
    return Head.toUtf8() + WheelFileText(Pins, Start);
}

TPinArray GeneratedPins(quint64 ASeed) {
    return ReadWheelFile(GenerateWheelFile(ASeed), QStringLiteral("generated"));
}

std::mt19937_64 KeyEngine(quint64 ASeed) {
    return std::mt19937_64(ASeed * 7919 + 1);
}

std::array<int, WHEEL_COUNT> RandomStart(std::mt19937_64& AEngine) {
    std::array<int, WHEEL_COUNT> Start{};
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Start[size_t(w)] =
            1 + int(AEngine() % quint64(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]));
    return Start;
}

TLorenzModel ParseModelName(const QString& AName) {
    const auto Model = ModelFromName(AName);
    if (!Model) {
        const QStringList Names = ModelNames();
        throw EUsageError(QStringLiteral("unknown model %1; the models are %2 and %3")
                              .arg(QuotedText(AName),
                                   Names.mid(0, Names.size() - 1).join(QStringLiteral(", ")),
                                   Names.last()));
    }
    return *Model;
}

void CheckMachineSettings(const TLorenzMachineSettings& ASettings) {
    // The model's own check, in the command line's words. The start positions it checks as well
    // come from ParseStartList, which refuses any off their wheels: what is left is the P5.
    try {
        CheckModelSettings(ASettings);
    } catch (const std::invalid_argument&) {
        throw EUsageError(QStringLiteral("--p5 needs --model sz42a or sz42b; %1 has no limitation")
                              .arg(ModelName(ASettings.Model)));
    }
}

TWheelKey LoadWheelKey(const QString& AFileName) {
    // A wheel file is a few hundred bytes; a far larger one, or one that never ends (a device,
    // an endless pipe), is not one.
    constexpr qint64 LARGEST = 1 << 20;
    const TSmallFile File = ReadSmallFile(AFileName, LARGEST);
    switch (File.Fault) {
    case TSmallFile::None:
        break;
    case TSmallFile::CannotOpen:
        throw EKeyError(QStringLiteral("cannot open the wheel file %1: %2")
                            .arg(QuotedText(AFileName), File.Reason));
    case TSmallFile::CannotRead:
        throw EKeyError(QStringLiteral("cannot read the wheel file %1: %2")
                            .arg(QuotedText(AFileName), File.Reason));
    case TSmallFile::TooLarge:
        throw EKeyError(
            QStringLiteral("%1 is far too large for a wheel file").arg(QuotedText(AFileName)));
    }
    return ReadWheelKey(File.Content, AFileName);
}

TPinArray LoadWheelFile(const QString& AFileName) {
    return LoadWheelKey(AFileName).Pins;
}
