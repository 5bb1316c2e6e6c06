// The machines: the fast machine against the plain reference for every model, the window's
// machine bit for bit, each model's stepping on keys small enough to follow by hand, start
// positions, P5 and receiving, and GRT 11B(e)'s example run on a machine.
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"

#include <QTest>
#include <map>
#include <random>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;

using TPatterns = std::map<int, QString>; // wheel index -> pattern of x and .

// Every pin a dot but those of the patterns given; a pattern shorter than its wheel is
// followed by dots.
TPinArray PinsOf(const TPatterns& APatterns) {
    TPinArray Pins(TLorenzWheel::PIN_COUNT, 0);
    for (const auto& [Wheel, Pattern] : APatterns)
        for (int p = 0; p < Pattern.size(); ++p)
            Pins[FIRST_PIN[Wheel] + p] = Pattern[p] == u'x' ? 1 : 0;
    return Pins;
}

TLorenzMachineSettings Settings(TLorenzModel AModel, bool AP5 = false, bool AReceive = false) {
    TLorenzMachineSettings S;
    S.Model = AModel;
    S.P5 = AP5;
    S.Receive = AReceive;
    return S;
}

std::vector<quint8> Codes(const char* ABletchley) {
    return BletchleyToCodes(ABletchley);
}

QString Bletchley(const std::vector<quint8>& ACodes) {
    QString Text;
    for (quint8 Code : ACodes)
        Text += Code == NO_CODE ? u'?' : QChar(BletchleyChar(Code));
    return Text;
}

std::vector<quint8> Run(TLorenzCodeMachine& AMachine, const std::vector<quint8>& AIn) {
    std::vector<quint8> Out(AIn.size());
    AMachine.Process(AIn.data(), Out.data(), qsizetype(AIn.size()));
    return Out;
}

QString PositionsText(const std::array<int, WHEEL_COUNT>& APositions) {
    return StartListText(APositions);
}

class TRandom {
public:
    explicit TRandom(unsigned ASeed) : FEngine(ASeed) {}
    int Below(int AN) { return std::uniform_int_distribution<int>(0, AN - 1)(FEngine); }
    bool Chance(int APercent) { return Below(100) < APercent; }

    // Mostly 0 and 1; sometimes digits 2 to 9 here and there, which the models read apart.
    TPinArray Pins() {
        const bool Digits = Chance(30);
        TPinArray Pins(TLorenzWheel::PIN_COUNT);
        for (qint32& Pin : Pins)
            Pin = Digits && Chance(10) ? 2 + Below(8) : Below(2);
        return Pins;
    }
    std::array<int, WHEEL_COUNT> Start() {
        std::array<int, WHEEL_COUNT> Start;
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Start[w] = Chance(20) ? 1 : 1 + Below(SIZES[w]);
        return Start;
    }
    // Now and then longer than one block of the fast machine; NO_CODE here and there.
    std::vector<quint8> Text() {
        std::vector<quint8> Text(Chance(20) ? 2000 + Below(6000) : Below(100));
        for (quint8& Code : Text)
            Code = Chance(3) ? NO_CODE : quint8(Below(32));
        return Text;
    }

private:
    std::mt19937 FEngine;
};

} // namespace

class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fastEqualsReference_data();
    void fastEqualsReference();
    void skellmarIsTheWindowMachine();
    void stepping_data();
    void stepping();
    void firstCharacterReadsStartPin_data();
    void firstCharacterReadsStartPin();
    void sendThenReceive_data();
    void sendThenReceive();
    void grt11BeOnTheMachine();
    void windowMachineTakesEveryModel_data();
    void windowMachineTakesEveryModel();
    void refusedSettings_data();
    void refusedSettings();
};

void TestModels::fastEqualsReference_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("p5");
    QTest::addColumn<bool>("receive");
    // Every rule the fast machine folds into its tables, each on its own.
    QTest::newRow("skellmar") << int(TLorenzModel::Skellmar) << false << false;
    QTest::newRow("sz40") << int(TLorenzModel::SZ40) << false << false;
    QTest::newRow("sz42a") << int(TLorenzModel::SZ42A) << false << false;
    QTest::newRow("sz42b") << int(TLorenzModel::SZ42B) << false << false;
    QTest::newRow("sz42a p5 send") << int(TLorenzModel::SZ42A) << true << false;
    QTest::newRow("sz42a p5 receive") << int(TLorenzModel::SZ42A) << true << true;
    QTest::newRow("sz42b p5 send") << int(TLorenzModel::SZ42B) << true << false;
    QTest::newRow("sz42b p5 receive") << int(TLorenzModel::SZ42B) << true << true;
    QTest::newRow("sz40 receive changes nothing") << int(TLorenzModel::SZ40) << false << true;
}

void TestModels::fastEqualsReference() {
    QFETCH(int, model);
    QFETCH(bool, p5);
    QFETCH(bool, receive);
    const unsigned SEED = 1945u + unsigned(model) * 7 + p5 * 3 + receive;
    TRandom Random(SEED);
    for (int Trial = 0; Trial < 60; ++Trial) {
        TLorenzMachineSettings S = Settings(TLorenzModel(model), p5, receive);
        S.Start = Random.Start();
        // A machine set up within a message, the plain just before its start given.
        if (p5)
            S.Plain5Before = {int(Random.Below(2)), int(Random.Below(2))};
        const TPinArray Pins = Random.Pins();
        TLorenzCodeMachine Fast(Pins, S);
        TLorenzReferenceMachine Reference(Pins, S);
        // Calls carry on where the last one stopped, and a reset goes back to the start.
        for (int Call = 0; Call < 4; ++Call) {
            if (Call == 3) {
                Fast.Reset();
                Reference.Reset();
            }
            const std::vector<quint8> In = Random.Text();
            std::vector<quint8> Expected;
            for (quint8 Code : In)
                Expected.push_back(Reference.Step(Code));
            std::vector<quint8> Actual = In;
            Fast.Process(Actual.data(), Actual.data(), qsizetype(Actual.size())); // in place
            const QString Where = QStringLiteral("seed %1, trial %2, call %3, %4 codes, start %5")
                                      .arg(SEED)
                                      .arg(Trial)
                                      .arg(Call)
                                      .arg(In.size())
                                      .arg(StartListText(S.Start));
            if (Actual != Expected) {
                size_t i = 0;
                while (Actual[i] == Expected[i])
                    ++i;
                QFAIL(qPrintable(Where + QStringLiteral(": first difference at code %1").arg(i)));
            }
            QVERIFY2(Fast.Positions() == Reference.Positions(),
                     qPrintable(Where + QStringLiteral(": positions %1, expected %2")
                                            .arg(PositionsText(Fast.Positions()),
                                                 PositionsText(Reference.Positions()))));
        }
    }
}

void TestModels::skellmarIsTheWindowMachine() {
    // The window's machine over a table of one character per code, against the Skellmar
    // model on the codes: the same output and the same positions, pins of 2 to 9 included.
    const QString Alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
    std::vector<TLorenzCharacter> Rows;
    for (int Code = 0; Code < 32; ++Code) {
        QList<qint32> Bits;
        for (int j = 0; j < IMPULSES; ++j)
            Bits.append((Code >> j) & 1);
        Rows.emplace_back(Alphabet[Code], Bits);
    }
    TRandom Random(501);
    for (int Trial = 0; Trial < 40; ++Trial) {
        const TPinArray Pins = Random.Pins();
        TLorenzMachine Window(TLorenzConfiguration{Pins, Rows});
        TLorenzCodeMachine Codes(Pins, Settings(TLorenzModel::Skellmar));
        std::vector<quint8> In = Random.Text();
        QString Text;
        for (quint8& Code : In) {
            Code = Code == NO_CODE ? quint8(Random.Below(32)) : Code;
            Text += Alphabet[Code];
        }
        const QString Expected = Window.EncryptDecrypt(Text);
        const std::vector<quint8> Out = Run(Codes, In);
        QString Actual;
        for (quint8 Code : Out)
            Actual += Alphabet[Code];
        QCOMPARE(Actual, Expected);
        std::array<int, WHEEL_COUNT> WindowPositions;
        for (int w = 0; w < WHEEL_COUNT; ++w)
            WindowPositions[w] = Window.WheelCollection()->Wheel(w + 1)->WheelPosition();
        QCOMPARE(PositionsText(Codes.Positions()), PositionsText(WindowPositions));
    }
}

void TestModels::stepping_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("p5");
    QTest::addColumn<TPatterns>("patterns");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QList<int>>("psi1After"); // Ψ1's position after each character
    QTest::addColumn<QList<int>>("m37After");

    // The motor: M37 read for a character is the basic motor (x = GO); M37 moves when the
    // M61 pin read for the character is a cross. X2 and Ψ1 are dots here but for the pins
    // the limitation reads.
    const TPatterns Motor{{M37_INDEX, "x."}, {M61_INDEX, ".x"}};
    QTest::newRow("sz40: GO, GO, then M37 moved onto a STOP")
        << int(TLorenzModel::SZ40) << false << Motor << "///" << QList<int>{2, 3, 3}
        << QList<int>{1, 2, 2};
    QTest::newRow("skellmar: Ψ every character; M37 under M61's previous pin")
        << int(TLorenzModel::Skellmar) << false << Motor << "///" << QList<int>{2, 3, 4}
        << QList<int>{1, 1, 2};

    // Basic motor always STOP, so only the limitation moves Ψ. X2's pin 31 is the one before
    // its start: the "one back" of the first character. Ψ1's pin 43 likewise, and Ψ1 read
    // for a character is not the pin before its position once Ψ1 has stood still.
    QString X2(SIZES[X2_INDEX], u'.'), Psi1(SIZES[PSI1_INDEX], u'.');
    X2.replace(0, 4, QStringLiteral("x.xx"));
    Psi1[1] = Psi1[SIZES[PSI1_INDEX] - 1] = u'x';
    const TPatterns Limited{{X2_INDEX, X2}, {PSI1_INDEX, Psi1}, {M61_INDEX, QString(61, u'x')}};
    QTest::newRow("sz40: STOP throughout")
        << int(TLorenzModel::SZ40) << false << Limited << "/////" << QList<int>{1, 1, 1, 1, 1}
        << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("sz42a: moves when X2 one back is a dot")
        << int(TLorenzModel::SZ42A) << false << Limited << "/////" << QList<int>{2, 2, 3, 3, 3}
        << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("sz42b: X2 one back XOR Ψ1 one back")
        << int(TLorenzModel::SZ42B) << false << Limited << "/////" << QList<int>{1, 1, 2, 2, 3}
        << QList<int>{2, 3, 4, 5, 6};
    // T has impulse 5 a cross, / not: the limitation takes the plain text two back.
    QTest::newRow("sz42b p5: plain impulse 5 two back")
        << int(TLorenzModel::SZ42B) << true << Limited << "TT///" << QList<int>{1, 1, 1, 2, 2}
        << QList<int>{2, 3, 4, 5, 6};
    QTest::newRow("sz42a p5: plain impulse 5 two back")
        << int(TLorenzModel::SZ42A) << true << Limited << "T/T//" << QList<int>{2, 2, 2, 2, 3}
        << QList<int>{2, 3, 4, 5, 6};
}

void TestModels::stepping() {
    QFETCH(int, model);
    QFETCH(bool, p5);
    QFETCH(TPatterns, patterns);
    QFETCH(QString, plain);
    QFETCH(QList<int>, psi1After);
    QFETCH(QList<int>, m37After);
    const TPinArray Pins = PinsOf(patterns);
    const TLorenzMachineSettings S = Settings(TLorenzModel(model), p5);
    TLorenzCodeMachine Fast(Pins, S);
    TLorenzReferenceMachine Reference(Pins, S);
    const std::vector<quint8> In = Codes(plain.toLatin1().constData());
    QList<int> FastPsi1, FastM37, RefPsi1, RefM37;
    for (quint8 Code : In) {
        Run(Fast, {Code});
        Reference.Step(Code);
        FastPsi1.append(Fast.Positions()[PSI1_INDEX]);
        FastM37.append(Fast.Positions()[M37_INDEX]);
        RefPsi1.append(Reference.Positions()[PSI1_INDEX]);
        RefM37.append(Reference.Positions()[M37_INDEX]);
    }
    QCOMPARE(RefPsi1, psi1After);
    QCOMPARE(RefM37, m37After);
    QCOMPARE(FastPsi1, psi1After);
    QCOMPARE(FastM37, m37After);
}

void TestModels::firstCharacterReadsStartPin_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("start");
    // The start position p: the wheel's p-th pin is read for the first character. Each row
    // puts the only cross of its wheel there, at either end and in the middle.
    const QList<std::pair<int, const char*>> Models{{int(TLorenzModel::Skellmar), "skellmar"},
                                                    {int(TLorenzModel::SZ42B), "sz42b"}};
    for (const auto& [Model, Name] : Models)
        for (int Wheel : {PSI1_INDEX, PSI1_INDEX + 4, X1_INDEX, X1_INDEX + 4})
            for (int Start : {1, 2, SIZES[Wheel]})
                QTest::addRow("%s %s at %d", Name, qPrintable(WheelName(Wheel)), Start)
                    << Model << Wheel << Start;
}

void TestModels::firstCharacterReadsStartPin() {
    QFETCH(int, model);
    QFETCH(int, wheel);
    QFETCH(int, start);
    TLorenzMachineSettings S = Settings(TLorenzModel(model));
    S.Start[wheel] = start;
    TPinArray Pins(TLorenzWheel::PIN_COUNT, 0);
    Pins[FIRST_PIN[wheel] + start - 1] = 1;
    const quint8 Impulse = quint8(1 << (wheel < M37_INDEX ? wheel : wheel - X1_INDEX));
    TLorenzCodeMachine Fast(Pins, S);
    QCOMPARE(Fast.Positions()[wheel], start);
    QCOMPARE(int(Run(Fast, {0, 0})[0]), int(Impulse));
    TLorenzReferenceMachine Reference(Pins, S);
    TLorenzStep Step;
    QCOMPARE(int(Reference.Step(0, &Step)), int(Impulse));
    QCOMPARE(Step.Positions[wheel], start);
    QCOMPARE(int(Step.Key), int(Impulse));
}

void TestModels::sendThenReceive_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("p5");
    QTest::newRow("skellmar") << int(TLorenzModel::Skellmar) << false;
    QTest::newRow("sz40") << int(TLorenzModel::SZ40) << false;
    QTest::newRow("sz42a") << int(TLorenzModel::SZ42A) << false;
    QTest::newRow("sz42b") << int(TLorenzModel::SZ42B) << false;
    QTest::newRow("sz42a p5") << int(TLorenzModel::SZ42A) << true;
    QTest::newRow("sz42b p5") << int(TLorenzModel::SZ42B) << true;
}

void TestModels::sendThenReceive() {
    QFETCH(int, model);
    QFETCH(bool, p5);
    TRandom Random(11);
    TPinArray Key = Random.Pins();
    for (qint32& Pin : Key)
        Pin = Pin == 1;
    std::vector<quint8> Plain = Random.Text();
    Plain.resize(5000, 0x10);
    for (size_t i = 0; i < Plain.size(); i += 3)
        Plain[i] = quint8(Random.Below(32));
    TLorenzMachineSettings Send = Settings(TLorenzModel(model), p5, false);
    Send.Start = Random.Start();
    TLorenzMachineSettings Receive = Send;
    Receive.Receive = true;
    TLorenzCodeMachine Sender(Key, Send), Receiver(Key, Receive), Deaf(Key, Send);
    const std::vector<quint8> Cipher = Run(Sender, Plain);
    QVERIFY(Cipher != Plain);
    QVERIFY(Run(Receiver, Cipher) == Plain);
    // With P5 the receiver must take the plain text from its output: deciphering as if
    // sending goes wrong soon after the first difference of impulse 5.
    QCOMPARE(Run(Deaf, Cipher) == Plain, !p5);
    // A receiver set up within the message, where it stands and with the plain just before,
    // deciphers the rest: where the Ψ wheels have just moved, Ψ1 read the pin before them.
    std::vector<quint8> Moved(Plain.size());
    Deaf.Reset();
    Deaf.Motion(Plain.data(), Moved.data(), qsizetype(Plain.size()));
    size_t At = 2000;
    while (!Moved[At - 1])
        ++At;
    Sender.Reset();
    std::vector<quint8> Before(Plain.begin(), Plain.begin() + qsizetype(At));
    Run(Sender, Before);
    TLorenzMachineSettings Within = Receive;
    Within.Start = Sender.Positions();
    Within.Plain5Before = {(Plain[At - 2] >> 4) & 1, (Plain[At - 1] >> 4) & 1};
    const std::vector<quint8> Rest(Cipher.begin() + qsizetype(At), Cipher.end());
    const std::vector<quint8> RestPlain(Plain.begin() + qsizetype(At), Plain.end());
    TLorenzCodeMachine Later(Key, Within);
    QVERIFY(Run(Later, Rest) == RestPlain);
    // Under P5 the plain before counts: taken as 0 there, the receiver goes wrong.
    Within.Plain5Before = {0, 0};
    TLorenzCodeMachine Unaware(Key, Within);
    QCOMPARE(Run(Unaware, Rest) == RestPlain, !p5);
}

void TestModels::grt11BeOnTheMachine() {
    // GRT 11B(e): P = 9DIE9SCHOENE9JUN, extended Ψ stream FLLDEEEQ/KKHB444, P + Ψ' =
    // D5H3S9KAOCAYXDSC. On an SZ40 with every X pin a dot, the Ψ wheels hold F L D E Q / K H B
    // 4 on their first pins, M61 all crosses so that M37 moves every character, and M37 GO
    // where the stream moves on.
    const std::vector<quint8> Psi = Codes("FLDEQ/KHB4");
    TPatterns Patterns{{M61_INDEX, QString(61, u'x')},
                       {M37_INDEX, QStringLiteral("x.xx..xxx.xxx..")}};
    for (int j = 0; j < IMPULSES; ++j) {
        QString Pattern;
        for (quint8 Code : Psi)
            Pattern += (Code >> j) & 1 ? u'x' : u'.';
        Patterns[PSI1_INDEX + j] = Pattern;
    }
    TLorenzCodeMachine Machine(PinsOf(Patterns), Settings(TLorenzModel::SZ40));
    QCOMPARE(Bletchley(Run(Machine, Codes("9DIE9SCHOENE9JUN"))),
             QStringLiteral("D5H3S9KAOCAYXDSC"));
}

void TestModels::windowMachineTakesEveryModel_data() {
    fastEqualsReference_data();
}

void TestModels::windowMachineTakesEveryModel() {
    // The window runs a text one character per call through the machine that holds the code
    // table; under every model that must equal the code machine over the table's codes, with
    // the wheels where the code machine leaves them, and a reset back at the start.
    QFETCH(int, model);
    QFETCH(bool, p5);
    QFETCH(bool, receive);
    TRandom Random(37);
    const TPinArray Pins = Random.Pins();
    TLorenzMachineSettings S = Settings(TLorenzModel(model), p5, receive);
    S.Start = Random.Start();
    const QString Alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
    std::vector<TLorenzCharacter> Rows;
    for (int Code = 0; Code < 32; ++Code) {
        QList<qint32> Bits;
        for (int j = 0; j < IMPULSES; ++j)
            Bits.append((Code >> j) & 1);
        Rows.emplace_back(Alphabet[Code], Bits);
    }
    TLorenzMachine Window(TLorenzConfiguration{Pins, Rows});
    Window.SetMachineSettings(S);
    TLorenzCodeMachine Codes(Pins, S);

    // "Ä" has no row: it passes through and counts as NO_CODE.
    const QString Text = QStringLiteral("Nocke Ä nein 0123 ") + Alphabet + Alphabet;
    std::vector<quint8> In;
    for (QChar C : Text)
        In.push_back(C == u'Ä' ? NO_CODE : quint8(Alphabet.indexOf(C.toLower())));
    const std::vector<quint8> Out = Run(Codes, In);
    QString Expected;
    for (size_t i = 0; i < Out.size(); ++i)
        Expected += Out[i] == NO_CODE ? Text[qsizetype(i)] : Alphabet[Out[i]];

    QString OneByOne;
    for (QChar C : Text)
        OneByOne += Window.EncryptDecrypt(QString(C));
    QCOMPARE(OneByOne, Expected);
    std::array<int, WHEEL_COUNT> Shown;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Shown[w] = Window.WheelCollection()->Wheel(w + 1)->WheelPosition();
    QCOMPARE(PositionsText(Shown), PositionsText(Codes.Positions()));

    Window.Reset();
    for (int w = 0; w < WHEEL_COUNT; ++w)
        QCOMPARE(Window.WheelCollection()->Wheel(w + 1)->WheelPosition(), S.Start[w]);
    QCOMPARE(Window.EncryptDecrypt(Text), Expected);
}

void TestModels::refusedSettings_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("p5");
    QTest::addColumn<int>("wheel");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pins");
    QTest::newRow("p5 on sz40") << int(TLorenzModel::SZ40) << true << 0 << 1 << 501;
    QTest::newRow("p5 on skellmar") << int(TLorenzModel::Skellmar) << true << 0 << 1 << 501;
    QTest::newRow("start 0") << int(TLorenzModel::SZ40) << false << 0 << 0 << 501;
    QTest::newRow("start past X5's 23 pins")
        << int(TLorenzModel::SZ42B) << false << WHEEL_COUNT - 1 << 24 << 501;
    QTest::newRow("500 pins") << int(TLorenzModel::SZ40) << false << 0 << 1 << 500;
}

void TestModels::refusedSettings() {
    QFETCH(int, model);
    QFETCH(bool, p5);
    QFETCH(int, wheel);
    QFETCH(int, start);
    QFETCH(int, pins);
    TLorenzMachineSettings S = Settings(TLorenzModel(model), p5);
    S.Start[wheel] = start;
    const TPinArray Pins(pins, 0);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TLorenzCodeMachine(Pins, S));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TLorenzReferenceMachine(Pins, S));
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
