#include "LorenzMachine.h"

#include <QTest>
#include <memory>
#include <random>
#include <unicode/uchar.h>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto STARTS = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;

// The text the window starts with: 744 characters, two spaces before "libero".
const QString SAMPLE_TEXT = QStringLiteral(
    u"Lorem ipsum dolor sit amet, consectetur adipiscing elit. Donec ultricies convallis "
    u"pretium. Sed in tortor urna. Vestibulum vitae porta mauris, non ornare metus. Nullam "
    u"ultrices dui leo, in consequat velit porta quis. Maecenas in tristique eros, quis "
    u"efficitur lacus. Fusce imperdiet neque vel lectus cursus, quis maximus  libero "
    u"egestas. Donec eu condimentum nulla. Sed nec volutpat lorem. Aliquam ac feugiat enim. "
    u"Pellentesque consectetur pellentesque ligula ut gravida. Curabitur lobortis aliquet "
    u"neque, sed viverra dui tempor in. Vivamus posuere viverra sollicitudin. Morbi lacus "
    u"velit, luctus sit amet feugiat hendrerit, sagittis at nunc. Nunc rutrum cursus arcu, "
    u"eget semper lacus iaculis at. Phasellus interdum nulla eget rhoncus laoreet.");

// One character for each five-bit code: the character of code b is OUTPUT[b], where bit j of
// b is code element j.
const QString OUTPUT = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");

QList<qint32> CodeOf(const QString& ADigits) {
    QList<qint32> Code;
    for (QChar Digit : ADigits)
        Code.append(Digit.digitValue());
    return Code;
}

QList<qint32> BitsCode(int ABits) {
    QList<qint32> Code;
    for (int j = 0; j < 5; ++j)
        Code.append((ABits >> j) & 1);
    return Code;
}

std::vector<TLorenzCharacter> OneRowPerCode() {
    std::vector<TLorenzCharacter> Rows;
    for (int b = 0; b < 32; ++b)
        Rows.emplace_back(OUTPUT[b], BitsCode(b));
    return Rows;
}

// Unicode's simple lower-case mapping of one code unit, kept to one unit.
QChar SimpleLowerCase(QChar AUnit) {
    const UChar32 Lower = u_tolower(AUnit.unicode());
    return Lower >= 0 && Lower <= 0xFFFF ? QChar(char16_t(Lower)) : AUnit;
}

std::unique_ptr<TLorenzMachine> Machine(const TPinArray& APins,
                                        std::vector<TLorenzCharacter> ARows) {
    return std::make_unique<TLorenzMachine>(TLorenzConfiguration{APins, std::move(ARows)});
}

std::unique_ptr<TLorenzMachine> ShippedMachine() {
    return std::make_unique<TLorenzMachine>(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
}

QList<int> Positions(const TLorenzWheelCollection& ASet) {
    QList<int> Result;
    for (const auto& W : ASet.Wheels())
        Result.append(W->WheelPosition());
    return Result;
}

// Pins at the start position: X1 to X5 and Ψ1 to Ψ5 at their first entries, everything else 0.
TPinArray StartPins(const QList<int>& AX, const QList<int>& APsi) {
    TPinArray Pins(501, 0);
    for (int j = 0; j < 5; ++j) {
        Pins[STARTS[7 + j]] = AX[j];
        Pins[STARTS[j]] = APsi[j];
    }
    return Pins;
}

// The enciphering rule written out plainly over the wheel set and the code table, one
// character at a time: no caches, no blocks.
QString Reference(TLorenzWheelCollection& AWheels, const TLorenzTools& ATable,
                  const QString& AText) {
    QString Result;
    AWheels.Update(false);
    for (QChar Character : AText) {
        QList<qint32> Code; // empty: no row has it
        ATable.ConvertASCIIToBaudot(SimpleLowerCase(Character), Code);
        if (Code.isEmpty()) {
            Result.append(Character);
        } else {
            QList<qint32> Encrypted(5);
            for (int j = 0; j < 5; ++j) {
                const int Key = (AWheels.Wheel(8 + j)->CurrentWheelValue() ^ Code[j]) == 1;
                Encrypted[j] = (AWheels.Wheel(1 + j)->CurrentWheelValue() ^ Key) == 1;
            }
            Result.append(ATable.ConvertBaudotToASCII(Encrypted));
        }
        AWheels.Update(true);
    }
    return Result;
}

class TRandomCase {
public:
    explicit TRandomCase(unsigned ASeed) : FEngine(ASeed) {}

    int Below(int AN) { return std::uniform_int_distribution<int>(0, AN - 1)(FEngine); }
    bool Chance(int APercent) { return Below(100) < APercent; }

    // Mostly 0 and 1, as loaded; sometimes typed digits 2 to 9 here and there or everywhere.
    TPinArray Pins() {
        const int Mode = Below(3);
        TPinArray Pins(501 + Below(3));
        for (qint32& Pin : Pins)
            Pin = Mode == 2 ? Below(10) : Mode == 1 && Chance(5) ? 2 + Below(8) : Below(2);
        return Pins;
    }

    // Characters and codes repeat; a few codes hold digits 2 to 9; capital rows never match
    // the lower-cased input but can be produced.
    std::vector<TLorenzCharacter> Rows() {
        static const QString Characters = QStringLiteral("abcdeiknqxyz _.,AQİ");
        std::vector<TLorenzCharacter> Rows;
        const int Count = Chance(10) ? 0 : 1 + Below(40);
        for (int r = 0; r < Count; ++r) {
            QList<qint32> Code(5);
            for (qint32& Value : Code)
                Value = Chance(8) ? 2 + Below(8) : Below(2);
            Rows.emplace_back(Characters[Below(Characters.size())], Code);
        }
        return Rows;
    }

    // Upper and lower case, characters without rows, a surrogate pair; now and then longer
    // than one block of the machine.
    QString Text() {
        static const QString Characters = QStringLiteral("abcdeiknqxyz ABCDEIKNQXYZ_.,İ\u212AÄ€Σ😀");
        const int Length = Chance(10) ? 1000 + Below(2500) : Below(120);
        QString Text;
        for (int i = 0; i < Length; ++i)
            Text.append(Characters[Below(Characters.size())]);
        return Text;
    }

private:
    std::mt19937 FEngine;
};

} // namespace

class TestMachine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void workedExampleQToL();
    void keyRuleWithDigits_data();
    void keyRuleWithDigits();
    void matchesReferenceModel();
    void oneCallEqualsOneCallPerCharacter();
    void lowerCasingKeepsLength_data();
    void lowerCasingKeepsLength();
    void lowerCasingOfEveryCodeUnit();
    void characterWithoutRowPassesThrough();
    void computedCodeWithoutRowGivesN();
    void rowsPastIndex32767AreFound();
    void sampleTextRoundTrip();
};

void TestMachine::workedExampleQToL() {
    const TPinArray Pins = StartPins({0, 1, 1, 0, 1}, {1, 1, 0, 0, 1});
    std::vector<TLorenzCharacter> Rows{{u'q', CodeOf("11101")}, {u'l', CodeOf("01001")}};
    auto M = Machine(Pins, Rows);

    QCOMPARE(M->EncryptDecrypt(QStringLiteral("Q")), QStringLiteral("l"));
    QCOMPARE(M->WheelCollection()->Wheel(1)->WheelPosition(), 2);
    M->Reset();
    QCOMPARE(M->EncryptDecrypt(QStringLiteral("l")), QStringLiteral("q"));
    M->Reset();
    QCOMPARE(M->EncryptDecrypt(QStringLiteral("q")), QStringLiteral("l"));
}

void TestMachine::keyRuleWithDigits_data() {
    QTest::addColumn<QList<int>>("xPins");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QList<int>>("psiPins");
    QTest::addColumn<QList<int>>("encrypted");

    QTest::newRow("pins and code of 0 and 1")
        << QList<int>{0, 1, 1, 0, 1} << "11101" << QList<int>{1, 1, 0, 0, 1}
        << QList<int>{0, 1, 0, 0, 1};
    // A pin and a code value count as a key bit only when their exclusive-or is exactly 1.
    QTest::newRow("X pin XOR code digit is 1")
        << QList<int>{3, 2, 9, 5, 0} << "23841" << QList<int>{0, 0, 0, 0, 0}
        << QList<int>{1, 1, 1, 1, 1};
    QTest::newRow("X pin XOR code digit is not 1")
        << QList<int>{2, 7, 1, 3, 0} << "01332" << QList<int>{0, 0, 0, 0, 0}
        << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("code digits against pins of 0 and 1")
        << QList<int>{1, 0, 1, 0, 0} << "32019" << QList<int>{0, 0, 0, 0, 0}
        << QList<int>{0, 0, 1, 1, 0};
    // A Ψ pin other than 0 and 1 never makes a bit, whatever the key bit.
    QTest::newRow("Ψ pins 2, 3 and 9") << QList<int>{0, 0, 1, 1, 0} << "10010"
                                       << QList<int>{2, 2, 3, 3, 9} << QList<int>{0, 0, 0, 0, 0};
    QTest::newRow("one digit pin beside pins of 0 and 1")
        << QList<int>{0, 0, 0, 0, 7} << "10000" << QList<int>{0, 1, 0, 0, 1}
        << QList<int>{1, 1, 0, 0, 1};
}

void TestMachine::keyRuleWithDigits() {
    QFETCH(QList<int>, xPins);
    QFETCH(QString, code);
    QFETCH(QList<int>, psiPins);
    QFETCH(QList<int>, encrypted);
    std::vector<TLorenzCharacter> Rows = OneRowPerCode();
    Rows.emplace_back(u'#', CodeOf(code));
    auto M = Machine(StartPins(xPins, psiPins), Rows);
    int Bits = 0;
    for (int j = 0; j < 5; ++j)
        Bits |= encrypted[j] << j;
    QCOMPARE(M->EncryptDecrypt(QStringLiteral("#")), QString(OUTPUT[Bits]));
}

void TestMachine::matchesReferenceModel() {
    constexpr unsigned SEED = 20240611;
    TRandomCase Random(SEED);
    for (int Trial = 0; Trial < 300; ++Trial) {
        const TPinArray Pins = Random.Pins();
        const std::vector<TLorenzCharacter> Rows = Random.Rows();
        auto M = Machine(Pins, Rows);
        TLorenzWheelCollection RefWheels(Pins);
        const TLorenzTools RefTable(Rows);
        for (int n = 1; n <= 12; ++n) {
            const int Position = 1 + Random.Below(SIZES[n - 1]);
            M->WheelCollection()->Wheel(n)->SetWheelPosition(Position);
            RefWheels.Wheel(n)->SetWheelPosition(Position);
        }

        auto Check = [&](const QString& AStage) -> QString {
            // Consecutive calls carry on from where the last one left the wheels.
            const QString Text = Random.Text();
            const int Cut = Random.Below(int(Text.size()) + 1);
            for (const QString& Part : {Text.left(Cut), Text.mid(Cut)}) {
                const QString Expected = Reference(RefWheels, RefTable, Part);
                const QString Actual = M->EncryptDecrypt(Part);
                const QString Where = QStringLiteral("seed %1, trial %2, %3, text of %4: ")
                                          .arg(SEED)
                                          .arg(Trial)
                                          .arg(AStage)
                                          .arg(Part.size());
                if (Actual != Expected)
                    return QStringLiteral("%1output \"%2\", expected \"%3\"")
                        .arg(Where, Actual.left(60), Expected.left(60));
                if (Positions(*M->WheelCollection()) != Positions(RefWheels))
                    return Where + QStringLiteral("wheel positions differ");
            }
            return QString();
        };

        QString Failure = Check(QStringLiteral("first pins"));
        // The machine keeps its own tables of the pins; new pins must reach them.
        if (Failure.isEmpty()) {
            const TPinArray Fresh = Random.Pins();
            M->WheelCollection()->ApplyPindata(Fresh);
            RefWheels.ApplyPindata(Fresh);
            Failure = Check(QStringLiteral("after ApplyPindata"));
        }
        if (Failure.isEmpty()) {
            const int n = 1 + Random.Below(12);
            const TPinArray Fresh = Random.Pins();
            M->WheelCollection()->Wheel(n)->SetPinData(Fresh);
            RefWheels.Wheel(n)->SetPinData(Fresh);
            Failure = Check(QStringLiteral("after SetPinData of wheel %1").arg(n));
        }
        if (!Failure.isEmpty())
            QFAIL(qPrintable(Failure));
    }
}

void TestMachine::oneCallEqualsOneCallPerCharacter() {
    // The worker enciphers one character per call; the result must not depend on that, also
    // for characters without a row.
    const QString Text = SAMPLE_TEXT.left(200) + QStringLiteral("ÄÖ€😀 Grüße");
    auto Whole = ShippedMachine();
    auto Single = ShippedMachine();
    const QString WholeResult = Whole->EncryptDecrypt(Text);
    QString SingleResult;
    for (QChar Character : Text)
        SingleResult += Single->EncryptDecrypt(QString(Character));
    QCOMPARE(SingleResult, WholeResult);
    QCOMPARE(Positions(*Single->WheelCollection()), Positions(*Whole->WheelCollection()));

    const QList<int> Before = Positions(*Whole->WheelCollection());
    QCOMPARE(Whole->EncryptDecrypt(QString()), QString());
    QCOMPARE(Positions(*Whole->WheelCollection()), Before);
}

void TestMachine::lowerCasingKeepsLength_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lowerCase");
    // Each code unit is lower-cased on its own, so the length never changes and a capital
    // enciphers like its small letter.
    QTest::newRow("capital letters") << "QUICK Brown"
                                     << "quick brown";
    // U+0130's full lower case is two units; its simple one is "i".
    QTest::newRow("dotted capital I U+0130 before a capital") << "İA"
                                                              << "ia";
    QTest::newRow("Kelvin sign U+212A") << "\u212Ab"
                                        << "kb";
}

void TestMachine::lowerCasingKeepsLength() {
    QFETCH(QString, text);
    QFETCH(QString, lowerCase);
    auto M = ShippedMachine();
    const QString FromText = M->EncryptDecrypt(text);
    M->Reset();
    const QString FromLowerCase = M->EncryptDecrypt(lowerCase);
    QCOMPARE(FromText.size(), text.size());
    QCOMPARE(FromText, FromLowerCase);
}

// The machine's lower-casing, seen through its results, is Unicode's simple mapping for every
// code unit of the BMP. With every pin 0 a character enciphers to the last row holding its own
// code; four tables that each give a unit five of its sixteen bits as its code spell out the
// lower-cased unit the machine looked up.
void TestMachine::lowerCasingOfEveryCodeUnit() {
    QString Every(0x10000, Qt::Uninitialized);
    for (int Unit = 0; Unit < 0x10000; ++Unit)
        Every[Unit] = QChar(char16_t(Unit));
    std::vector<int> Seen(0x10000, 0);
    for (int Shift = 0; Shift < 16; Shift += 5) {
        std::vector<TLorenzCharacter> Rows;
        for (int Unit = 0; Unit < 0x10000; ++Unit)
            Rows.emplace_back(QChar(char16_t(Unit)), BitsCode(Unit >> Shift));
        const QString Result = Machine(TPinArray(501, 0), std::move(Rows))->EncryptDecrypt(Every);
        for (int Unit = 0; Unit < 0x10000; ++Unit)
            Seen[Unit] |= (Result[Unit].unicode() >> Shift & 31) << Shift;
    }
    QStringList Wrong;
    for (int Unit = 0; Unit < 0x10000; ++Unit)
        if (Seen[Unit] != SimpleLowerCase(QChar(char16_t(Unit))).unicode())
            Wrong.append(QStringLiteral("U+%1 gave U+%2")
                             .arg(Unit, 4, 16, QLatin1Char('0'))
                             .arg(Seen[Unit], 4, 16, QLatin1Char('0')));
    QVERIFY2(Wrong.isEmpty(), qPrintable(Wrong.mid(0, 10).join(u", ")));
}

void TestMachine::characterWithoutRowPassesThrough() {
    // The shipped table has no row for Ä, ä, €, Σ, σ or the halves of a surrogate pair: they
    // come out as they went in, not lower-cased, and the wheels step for each of them.
    const QString Text = QStringLiteral("ÄaΣb€😀c");
    const QString Stand = QStringLiteral("xaxbxxxc"); // the same with characters that have rows
    auto M = ShippedMachine();
    const QString Result = M->EncryptDecrypt(Text);
    const QList<int> After = Positions(*M->WheelCollection());
    M->Reset();
    const QString StandResult = M->EncryptDecrypt(Stand);

    QCOMPARE(Result.size(), Text.size());
    for (int i : {0, 2, 4, 5, 6})
        QVERIFY2(Result[i] == Text[i], qPrintable(QStringLiteral("character %1").arg(i)));
    for (int i : {1, 3, 7})
        QVERIFY2(Result[i] == StandResult[i], qPrintable(QStringLiteral("character %1").arg(i)));
    QCOMPARE(After, Positions(*M->WheelCollection()));
}

void TestMachine::computedCodeWithoutRowGivesN() {
    // Only a = 00000 has a row; Ψ1's first pin turns it into 10000, which has none.
    TPinArray Pins(501, 0);
    Pins[0] = 1;
    auto M = Machine(Pins, {{u'a', CodeOf("00000")}});
    QCOMPARE(M->EncryptDecrypt(QStringLiteral("aa")), QStringLiteral("na"));
    QCOMPARE(M->WheelCollection()->Wheel(1)->WheelPosition(), 3);
}

void TestMachine::rowsPastIndex32767AreFound() {
    // The table's length is not limited: a row far down a long table still counts.
    std::vector<TLorenzCharacter> Rows(33000, TLorenzCharacter(u'z', CodeOf("00000")));
    Rows.emplace_back(u'a', CodeOf("11000"));
    Rows.emplace_back(u'b', CodeOf("00011"));
    auto M = Machine(StartPins({0, 0, 0, 0, 0}, {1, 1, 0, 1, 1}), std::move(Rows));
    QCOMPARE(M->EncryptDecrypt(QStringLiteral("a")), QStringLiteral("b"));
}

void TestMachine::sampleTextRoundTrip() {
    QCOMPARE(SAMPLE_TEXT.size(), 744);
    auto M = ShippedMachine();
    const QString Cipher = M->EncryptDecrypt(SAMPLE_TEXT);
    QCOMPARE(Cipher.size(), 744);
    QVERIFY(Cipher != SAMPLE_TEXT.toLower());
    M->Reset();
    QCOMPARE(M->EncryptDecrypt(Cipher), SAMPLE_TEXT.toLower());
}

QTEST_GUILESS_MAIN(TestMachine)
#include "tst_machine.moc"
