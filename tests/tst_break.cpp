#include "LorenzBreak.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace {

// German prose, as a teleprinter sends it and as the window's code table codes it.
QByteArray Prose() {
    QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

std::vector<quint8> TeleprinterCodes(const QByteArray& AText) {
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(AText.constData(), size_t(AText.size()), Codes);
    Reader.Finish();
    return Codes;
}

// The window's machine with the shipped configuration, for its code table.
TLorenzMachine ShippedTable() {
    return TLorenzMachine(TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
}

std::vector<quint8> WindowCodes(const QByteArray& AText) {
    const TLorenzMachine Machine = ShippedTable();
    std::vector<quint8> Codes;
    for (QChar Unit : QString::fromUtf8(AText))
        Codes.push_back(Machine.CodeOfUnit(Unit.unicode()));
    return Codes;
}

std::vector<quint8> Encipher(const TPinArray& APins, TLorenzModel AModel,
                             const std::array<int, WHEEL_COUNT>& AStart, std::vector<quint8> APlain,
                             bool AP5 = false) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AStart;
    Settings.P5 = AP5;
    TLorenzCodeMachine Machine(APins, Settings);
    Machine.Process(APlain.data(), APlain.data(), qsizetype(APlain.size()));
    return APlain;
}

std::array<int, WHEEL_COUNT> RandomStart(quint32 ASeed) {
    QRandomGenerator Random(ASeed);
    std::array<int, WHEEL_COUNT> Start{};
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Start[size_t(w)] = 1 + int(Random.bounded(quint32(TLorenzWheel::LORENZ_WHEEL_SIZES[w])));
    return Start;
}

std::vector<quint8> ProseCodes(qsizetype AFrom, qsizetype ACount) {
    const std::vector<quint8> All = TeleprinterCodes(Prose());
    return std::vector<quint8>(All.begin() + AFrom, All.begin() + AFrom + ACount);
}

// Real text that reads as badly as random codes by the pairs of German, or worse: a table of
// figures padded with spaces, and a telegraphic header of call signs, times and abbreviations.
const QByteArray TABLE = "Bohrer (mm)   Stahl   Alu\n   3     2500    2500\n   6     1300    "
                         "2500\n   8     1000    2000\n  10      800    1600\n  13      600    "
                         "1300\n";
const QByteArray CALLS = "QEP QEP VVV KR KR 1730 AN GEN.KDO. LXIII. A.K. IA NR 0417/43 GEH. 1.) "
                         "0545 UHR 2 BTL 8 PZ X 3./GREN.RGT. 741 X\n";

std::vector<quint8> RandomCodes(int ACount, quint32 ASeed) {
    QRandomGenerator Random(ASeed);
    std::vector<quint8> Codes;
    for (int i = 0; i < ACount; ++i)
        Codes.push_back(quint8(Random.bounded(32)));
    return Codes;
}

void Insert(std::vector<quint8>& AText, qsizetype AAt, const std::vector<quint8>& AStretch) {
    AText.insert(AText.begin() + AAt, AStretch.begin(), AStretch.end());
}

} // namespace

class TestBreak : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void motionFollowsTheMachine_data();
    void motionFollowsTheMachine();
    void setsEveryWheel_data();
    void setsEveryWheel();
    void judgesTheEndsAgainstRandomCodes_data();
    void judgesTheEndsAgainstRandomCodes();
    void printsNoEndOfGarbage_data();
    void printsNoEndOfGarbage();
    void claimsNothingUnsupported_data();
    void claimsNothingUnsupported();
    void runsScoreEverySetting();
};

// Each machine moves its wheels by its own rule, and each way of writing the plain text has
// its own statistics: a message of ordinary length must come out whole under every pairing
// the tool offers, characters without a code included.
void TestBreak::setsEveryWheel_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("p5");
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("letters");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("sz40, 3000 teleprinter letters")
        << "sz40" << false << false << 100 << 3000 << 11u;
    QTest::newRow("sz42a, 6000 teleprinter letters")
        << "sz42a" << false << false << 9000 << 6000 << 12u;
    QTest::newRow("sz42b, 9000 teleprinter letters")
        << "sz42b" << false << false << 1000 << 9000 << 14u;
    QTest::newRow("sz42a with P5, 6000 teleprinter letters")
        << "sz42a" << true << false << 3000 << 6000 << 15u;
    QTest::newRow("skellmar, 5000 characters typed with digits and umlauts")
        << "skellmar" << false << true << 4000 << 5000 << 13u;
}

void TestBreak::setsEveryWheel() {
    QFETCH(QString, model);
    QFETCH(bool, p5);
    QFETCH(bool, window);
    QFETCH(int, offset);
    QFETCH(int, letters);
    QFETCH(quint32, seed);
    const TLorenzModel Model = *ModelFromName(model);
    const QByteArray Text = Prose();
    std::vector<quint8> Plain = window ? WindowCodes(Text) : TeleprinterCodes(Text);
    QVERIFY(Plain.size() > size_t(offset + letters));
    Plain = std::vector<quint8>(Plain.begin() + offset, Plain.begin() + offset + letters);
    const TPinArray Pins = GeneratedPins(seed);
    const auto Start = RandomStart(seed);
    const std::vector<quint8> Cipher = Encipher(Pins, Model, Start, Plain, p5);

    TLorenzBreaker Breaker(
        Pins, Model,
        window ? TLanguageStats::FromCodeTable(ShippedTable()) : TLanguageStats::Teleprinter(), p5);
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QVERIFY2(Result.Found(), qPrintable(StartListText(Result.Start)));
    QCOMPARE(StartListText(Result.Start), StartListText(Start));
    std::vector<quint8> Deciphered = Cipher;
    TLorenzCodeMachine Machine(Pins, Breaker.Settings(Result.Start));
    Machine.Process(Deciphered.data(), Deciphered.data(), qsizetype(Deciphered.size()));
    QVERIFY(Deciphered == Plain);
    QVERIFY2(Result.WeakestSigma >= TLorenzBreaker::IMPULSE_SIGMA,
             qPrintable(QString::number(Result.WeakestSigma)));
}

// The breaker takes every move of the I wheels from the machine. Whatever the model and
// wherever the wheels stand, Motion must say what the plain reference machine does, also
// when every wheel starts on its last pin, so that the first move wraps them all at once.
void TestBreak::motionFollowsTheMachine_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("p5");
    QTest::addColumn<bool>("receive");
    QTest::newRow("skellmar") << "skellmar" << false << false;
    QTest::newRow("sz40") << "sz40" << false << false;
    QTest::newRow("sz42a") << "sz42a" << false << false;
    QTest::newRow("sz42b") << "sz42b" << false << false;
    QTest::newRow("sz42b with P5, sending") << "sz42b" << true << false;
    QTest::newRow("sz42a with P5, receiving") << "sz42a" << true << true;
}

void TestBreak::motionFollowsTheMachine() {
    QFETCH(QString, model);
    QFETCH(bool, p5);
    QFETCH(bool, receive);
    const TPinArray Pins = GeneratedPins(41);
    TLorenzMachineSettings Settings;
    Settings.Model = *ModelFromName(model);
    Settings.P5 = p5;
    Settings.Receive = receive;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Settings.Start[size_t(w)] = TLorenzWheel::LORENZ_WHEEL_SIZES[w];
    // Long enough to cross the machine's blocks; a character without a code among them.
    std::vector<quint8> Codes = ProseCodes(0, 5000);
    Codes[7] = TLorenzCodeMachine::NO_CODE;
    const int Driven = Settings.Model == TLorenzModel::Skellmar ? X1_INDEX : PSI1_INDEX;

    TLorenzCodeMachine Machine(Pins, Settings);
    std::vector<quint8> Moved(Codes.size());
    Machine.Motion(Codes.data(), Moved.data(), qsizetype(Codes.size()));
    TLorenzReferenceMachine Reference(Pins, Settings);
    for (size_t i = 0; i < Codes.size(); ++i) {
        const int Before = Reference.Positions()[size_t(Driven)];
        Reference.Step(Codes[i]);
        const int After = Reference.Positions()[size_t(Driven)];
        QVERIFY2(Moved[i] == (After != Before), qPrintable(QStringLiteral("character %1").arg(i)));
    }
    QCOMPARE(Machine.Positions(), Reference.Positions());
}

// A wrong setting can garble a decipherment's opening or everything from some character on,
// leaving codes as even as random ones; real text at either end may read as badly by the
// pairs of German (tables, call signs) but its codes repeat. A bad stretch in the middle,
// language on both sides, is the text's: named, never refused. "garbled" is where the
// stretch of random codes starts and "stretch" how many; -1 for none.
void TestBreak::judgesTheEndsAgainstRandomCodes_data() {
    QTest::addColumn<QString>("opening");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<bool>("openingReads");
    QTest::addColumn<bool>("endingReads");
    QTest::newRow("prose") << ""
                           << ""
                           << "" << true << true;
    QTest::newRow("a table of figures at each end") << "table"
                                                    << ""
                                                    << "table" << true << true;
    QTest::newRow("call signs at the opening, a table at the end") << "calls"
                                                                   << ""
                                                                   << "table" << true << true;
    QTest::newRow("a table, then 200 random codes at the end") << ""
                                                               << "table"
                                                               << "random" << true << false;
    QTest::newRow("200 random codes at the opening, call signs after them") << "random"
                                                                            << "calls"
                                                                            << "" << false << true;
    QTest::newRow("200 random codes in the middle") << ""
                                                    << "random"
                                                    << "" << true << true;
}

void TestBreak::judgesTheEndsAgainstRandomCodes() {
    QFETCH(QString, opening);
    QFETCH(QString, middle);
    QFETCH(QString, ending);
    QFETCH(bool, openingReads);
    QFETCH(bool, endingReads);
    auto Stretch = [](const QString& AKind) {
        return AKind == QLatin1String("table")    ? TeleprinterCodes(TABLE)
               : AKind == QLatin1String("calls")  ? TeleprinterCodes(CALLS)
               : AKind == QLatin1String("random") ? RandomCodes(200, 7)
                                                  : std::vector<quint8>();
    };
    std::vector<quint8> Text = ProseCodes(500, 1200);
    const std::vector<quint8> Middle = Stretch(middle);
    Insert(Text, 600, Middle);
    Insert(Text, qsizetype(Text.size()), Stretch(ending));
    const std::vector<quint8> Opening = Stretch(opening);
    Insert(Text, 0, Opening);
    const qsizetype MiddleFrom = 600 + qsizetype(Opening.size());
    const qsizetype MiddleTo = MiddleFrom + qsizetype(Middle.size());

    const TPlainEnds Ends =
        TPlainEnds::Read(TLanguageStats::Teleprinter(), Text.data(), qsizetype(Text.size()));
    const QString Figures = QStringLiteral("opening %1 nats, %2; ending %3 nats, %4")
                                .arg(Ends.OpeningNats)
                                .arg(Ends.OpeningCoincidence)
                                .arg(Ends.EndingNats)
                                .arg(Ends.EndingCoincidence);
    QVERIFY2(Ends.OpeningReads() == openingReads, qPrintable(Figures));
    QVERIFY2(Ends.EndingReads() == endingReads, qPrintable(Figures));
    // A garbled end is placed where the garbage turns into text, give or take a few letters.
    if (!openingReads)
        QVERIFY2(std::abs(Ends.OpeningTo - qsizetype(Opening.size())) <= 16,
                 qPrintable(QString::number(Ends.OpeningTo)));
    if (!endingReads)
        QVERIFY2(std::abs(Ends.EndingFrom - (qsizetype(Text.size()) - 200)) <= 16,
                 qPrintable(QString::number(Ends.EndingFrom)));
    // What lies in the middle of a text whose ends read is named there.
    if (!Middle.empty() && openingReads && endingReads) {
        QVERIFY(Ends.WeakMiddle());
        QVERIFY2(Ends.WeakestFrom < MiddleTo && Ends.WeakestTo > MiddleFrom,
                 qPrintable(QStringLiteral("%1 to %2").arg(Ends.WeakestFrom).arg(Ends.WeakestTo)));
    }
}

// The same through a whole break: the setting right from some character on, or up to one, is
// found but not printed, and a right setting whose text holds garbage in the middle and
// tables at its ends is printed.
void TestBreak::printsNoEndOfGarbage_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("verdict");
    QTest::newRow("an opening of 100 garbled codes")
        << 0 << 100 << int(TBreakVerdict::OpeningUnread);
    QTest::newRow("80 garbled codes in the middle, tables at the ends")
        << 2000 << 80 << int(TBreakVerdict::Set);
    QTest::newRow("an ending of 100 garbled codes")
        << 3900 << 100 << int(TBreakVerdict::EndingUnread);
}

void TestBreak::printsNoEndOfGarbage() {
    QFETCH(int, from);
    QFETCH(int, count);
    QFETCH(int, verdict);
    const TPinArray Pins = GeneratedPins(51);
    const auto Start = RandomStart(51);
    std::vector<quint8> Plain = ProseCodes(1000, 4000);
    if (verdict == int(TBreakVerdict::Set)) {
        const std::vector<quint8> Table = TeleprinterCodes(TABLE);
        std::copy(Table.begin(), Table.end(), Plain.begin());
        std::copy(Table.begin(), Table.end(), Plain.end() - qsizetype(Table.size()));
    }
    std::vector<quint8> Cipher = Encipher(Pins, TLorenzModel::SZ40, Start, Plain);
    const std::vector<quint8> Garbage = RandomCodes(count, 52);
    std::copy(Garbage.begin(), Garbage.end(), Cipher.begin() + from);

    TLorenzBreaker Breaker(Pins, TLorenzModel::SZ40, TLanguageStats::Teleprinter());
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QCOMPARE(int(Result.Verdict), verdict);
    QCOMPARE(StartListText(Result.Start), StartListText(Start));
    // The garbage is named where it lies: the end refused, or the middle noted.
    const TPlainEnds& Ends = Result.Ends;
    if (Result.Verdict == TBreakVerdict::OpeningUnread)
        QVERIFY2(std::abs(Ends.OpeningTo - (from + count)) <= 16,
                 qPrintable(QString::number(Ends.OpeningTo)));
    else if (Result.Verdict == TBreakVerdict::EndingUnread)
        QVERIFY2(std::abs(Ends.EndingFrom - from) <= 16,
                 qPrintable(QString::number(Ends.EndingFrom)));
    else
        QVERIFY2(Ends.WeakMiddle() && Ends.WeakestFrom < from + count && Ends.WeakestTo > from,
                 qPrintable(QStringLiteral("%1 to %2").arg(Ends.WeakestFrom).arg(Ends.WeakestTo)));
}

// A wrong setting printed as a right one is the worst outcome: a text too short, one that is
// not language, or one made on other wheels must end with no setting.
void TestBreak::claimsNothingUnsupported_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("no characters") << "empty";
    QTest::newRow("characters without a code only") << "uncoded";
    QTest::newRow("300 letters of prose") << "short";
    QTest::newRow("4000 random codes") << "random";
    QTest::newRow("4000 letters enciphered on other wheels") << "other wheels";
}

void TestBreak::claimsNothingUnsupported() {
    QFETCH(QString, kind);
    const TPinArray Pins = GeneratedPins(21);
    const auto Start = RandomStart(21);
    const std::vector<quint8> Prose4000 = ProseCodes(2000, 4000);
    std::vector<quint8> Cipher;
    if (kind == QLatin1String("uncoded"))
        Cipher.assign(500, TLorenzCodeMachine::NO_CODE);
    else if (kind == QLatin1String("short"))
        Cipher = Encipher(Pins, TLorenzModel::SZ40, Start,
                          std::vector<quint8>(Prose4000.begin(), Prose4000.begin() + 300));
    else if (kind == QLatin1String("random")) {
        QRandomGenerator Random(5);
        for (int i = 0; i < 4000; ++i)
            Cipher.push_back(quint8(Random.bounded(32)));
    } else if (kind == QLatin1String("other wheels"))
        Cipher = Encipher(GeneratedPins(22), TLorenzModel::SZ40, Start, Prose4000);

    TLorenzBreaker Breaker(Pins, TLorenzModel::SZ40, TLanguageStats::Teleprinter());
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QVERIFY(!Result.Found());
    QVERIFY2(Result.WeakestSigma < TLorenzBreaker::IMPULSE_SIGMA,
             qPrintable(QString::number(Result.WeakestSigma)));
}

// The picture draws every setting of every run: each run holds one score per setting of the
// wheels it names, and its chosen setting is its best, or in the first run, of two chi wheels
// together, one of its best few.
void TestBreak::runsScoreEverySetting() {
    const TPinArray Pins = GeneratedPins(31);
    const auto Start = RandomStart(31);
    const std::vector<quint8> All = TeleprinterCodes(Prose());
    const std::vector<quint8> Cipher = Encipher(
        Pins, TLorenzModel::SZ40, Start, std::vector<quint8>(All.begin(), All.begin() + 3000));
    TLorenzBreaker Breaker(Pins, TLorenzModel::SZ40, TLanguageStats::Teleprinter());
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QVERIFY(Result.Found());
    QVERIFY(!Result.Runs.empty());
    for (const TBreakRun& Run : Result.Runs) {
        size_t Settings = 1;
        for (int Wheel : Run.Wheels)
            Settings *= size_t(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(Wheel)]);
        QCOMPARE(Run.Sigma.size(), Settings);
        QCOMPARE(Run.Positions.size(), Run.Wheels.size());
        const auto Above = std::count_if(Run.Sigma.begin(), Run.Sigma.end(),
                                         [&](float ASigma) { return ASigma > Run.BestSigma(); });
        QVERIFY2(Above == 0 || (&Run == &Result.Runs.front() && Above < 8),
                 qPrintable(QStringLiteral("%1 settings above the chosen").arg(Above)));
    }
}

QTEST_GUILESS_MAIN(TestBreak)
#include "tst_break.moc"
