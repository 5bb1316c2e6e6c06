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

std::vector<quint8> WindowCodes(const QByteArray& AText) {
    const TLorenzMachine Machine(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    std::vector<quint8> Codes;
    for (QChar Unit : QString::fromUtf8(AText)) {
        const quint8 Code = Machine.CodeOfUnit(Unit.unicode());
        Codes.push_back(Code == TLorenzMachine::NO_UNIT_CODE ? TLorenzCodeMachine::NO_CODE : Code);
    }
    return Codes;
}

std::vector<quint8> Encipher(const TPinArray& APins, TLorenzModel AModel,
                             const std::array<int, WHEEL_COUNT>& AStart,
                             std::vector<quint8> APlain) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AStart;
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

TPinArray Wheels(quint64 ASeed) {
    return ReadWheelFile(GenerateWheelFile(ASeed), QStringLiteral("generated"));
}

} // namespace

class TestBreak : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void setsEveryWheel_data();
    void setsEveryWheel();
    void claimsNothingUnsupported_data();
    void claimsNothingUnsupported();
    void runsScoreEverySetting();
};

// Each machine moves its wheels by its own rule, and each way of writing the plain text has
// its own statistics: a message of ordinary length must come out whole under every pairing
// the tool offers, characters without a code included.
void TestBreak::setsEveryWheel_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("window");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("letters");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("sz40, 3000 teleprinter letters") << "sz40" << false << 100 << 3000 << 11u;
    QTest::newRow("sz42a, 6000 teleprinter letters") << "sz42a" << false << 9000 << 6000 << 12u;
    QTest::newRow("skellmar, 5000 characters typed with digits and umlauts")
        << "skellmar" << true << 4000 << 5000 << 13u;
}

void TestBreak::setsEveryWheel() {
    QFETCH(QString, model);
    QFETCH(bool, window);
    QFETCH(int, offset);
    QFETCH(int, letters);
    QFETCH(quint32, seed);
    const TLorenzModel Model = *ModelFromName(model);
    const QByteArray Text = Prose();
    QVERIFY(Text.size() > offset + 2 * letters);
    std::vector<quint8> Plain = window ? WindowCodes(Text) : TeleprinterCodes(Text);
    Plain = std::vector<quint8>(Plain.begin() + offset, Plain.begin() + offset + letters);
    const TPinArray Pins = Wheels(seed);
    const auto Start = RandomStart(seed);
    const std::vector<quint8> Cipher = Encipher(Pins, Model, Start, Plain);

    TLorenzBreaker Breaker(Pins, Model,
                           window ? TLanguageStats::Window() : TLanguageStats::Teleprinter());
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QVERIFY(Result.Found());
    QCOMPARE(StartListText(Result.Start), StartListText(Start));
    QVERIFY(Encipher(Pins, Model, Result.Start, Cipher) == Plain);
    QVERIFY2(Result.WeakestSigma >= TLorenzBreaker::IMPULSE_SIGMA,
             qPrintable(QString::number(Result.WeakestSigma)));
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
    const TPinArray Pins = Wheels(21);
    const auto Start = RandomStart(21);
    const std::vector<quint8> Prose4000 = [] {
        const std::vector<quint8> All = TeleprinterCodes(Prose());
        return std::vector<quint8>(All.begin() + 2000, All.begin() + 6000);
    }();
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
        Cipher = Encipher(Wheels(22), TLorenzModel::SZ40, Start, Prose4000);

    TLorenzBreaker Breaker(Pins, TLorenzModel::SZ40, TLanguageStats::Teleprinter());
    const TBreakResult Result = Breaker.Break(Cipher.data(), qsizetype(Cipher.size()));
    QVERIFY(!Result.Found());
    QVERIFY2(Result.WeakestSigma < TLorenzBreaker::IMPULSE_SIGMA,
             qPrintable(QString::number(Result.WeakestSigma)));
}

// The picture draws every setting of every run: each run holds one score per setting of the
// wheels it names, and its chosen setting is its best.
void TestBreak::runsScoreEverySetting() {
    const TPinArray Pins = Wheels(31);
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
        QCOMPARE(Run.BestSigma(), *std::max_element(Run.Sigma.begin(), Run.Sigma.end()));
    }
}

QTEST_GUILESS_MAIN(TestBreak)
#include "tst_break.moc"
