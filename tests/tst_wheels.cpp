#include "LorenzKeys.h"
#include "LorenzWheelCollection.h"

#include <QMap>
#include <QTest>
#include <stdexcept>

using Pos = TLorenzWheelLinePosition;
using TPinOverrides = QMap<int, int>; // array entry -> pin value
using TStart = std::array<int, WHEEL_COUNT>;
Q_DECLARE_METATYPE(std::optional<TStart>)

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto STARTS = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;

// Every entry holds its own index, so a pin read names the array entry it came from.
TPinArray NumberedPins(int ACount = 501, int AOffset = 0) {
    TPinArray Pins(ACount);
    for (int i = 0; i < ACount; ++i)
        Pins[i] = i + AOffset;
    return Pins;
}

TPinArray FilledPins(int AValue, const TPinOverrides& AOverrides = {}) {
    TPinArray Pins(501, AValue);
    for (auto It = AOverrides.cbegin(); It != AOverrides.cend(); ++It)
        Pins[It.key()] = It.value();
    return Pins;
}

QList<int> Positions(const TLorenzWheelCollection& ASet) {
    QList<int> Result;
    for (const auto& W : ASet.Wheels())
        Result.append(W->WheelPosition());
    return Result;
}

// Positions of all twelve wheels from the four groups that move together.
QList<int> GroupPositions(int APsi, int AM37, int AM61, int AX) {
    return {APsi, APsi, APsi, APsi, APsi, AM37, AM61, AX, AX, AX, AX, AX};
}

} // namespace

class TestWheels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wheelReadsItsOwnEntriesAndWraps_data();
    void wheelReadsItsOwnEntriesAndWraps();
    void workedExampleThreeSteps();
    void stepRule_data();
    void stepRule();
    void updateFalseAndResetKeepPins();
    void applyPindataKeepsPositionsAndWholeArray();
    void shortPinArrayRefused();
    void wheelByName_data();
    void wheelByName();
    void wheelByNumber_data();
    void wheelByNumber();
    void wheelLine_data();
    void wheelLine();
    void wheelFileStartLine_data();
    void wheelFileStartLine();
};

void TestWheels::wheelReadsItsOwnEntriesAndWraps_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    // Each wheel's offset and size decide which entries it reads; a slip by one at either
    // end shows up as a neighbour's entry.
    const QStringList Names{"Ψ1",  "Ψ2", "Ψ3", "Ψ4", "Ψ5", "M37",
                            "M61", "X1", "X2", "X3", "X4", "X5"};
    for (int n = 1; n <= 12; ++n)
        QTest::newRow(qPrintable(Names[n - 1])) << n << Names[n - 1];
}

void TestWheels::wheelReadsItsOwnEntriesAndWraps() {
    QFETCH(int, number);
    QFETCH(QString, name);
    TLorenzWheelCollection Set(NumberedPins());
    TLorenzWheel* W = Set.Wheel(number);
    QVERIFY(W);
    QCOMPARE(W->WheelName(), name);
    const int Size = SIZES[number - 1];
    const int First = STARTS[number - 1];
    const int Last = First + Size - 1;
    QCOMPARE(W->MaxSize(), Size);

    // Position 1: the previous pin is the wheel's last.
    QCOMPARE(W->WheelPosition(), 1);
    QCOMPARE(W->PreviousWheelValue(), Last);
    QCOMPARE(W->CurrentWheelValue(), First);
    QCOMPARE(W->NextWheelValue(), First + 1);
    QCOMPARE(W->GetWheelValue(Pos::PREVIOUS), Last);

    for (int k = 1; k < Size; ++k)
        W->Rotate();
    // The last position: the next pin is the wheel's first.
    QCOMPARE(W->WheelPosition(), Size);
    QCOMPARE(W->PreviousWheelValue(), Last - 1);
    QCOMPARE(W->CurrentWheelValue(), Last);
    QCOMPARE(W->GetWheelValue(Pos::NEXT), First);

    W->Rotate();
    QCOMPARE(W->WheelPosition(), 1);
    QCOMPARE(W->CurrentWheelValue(), First);
}

void TestWheels::workedExampleThreeSteps() {
    // M61's pins 61 and 2 and M37's pin 1 set: M37 moves at steps 1 and 3, the X wheels at
    // steps 1 and 2, because M37's previous pin is read after M37 has moved.
    TLorenzWheelCollection Set(FilledPins(0, {{350, 1}, {291, 1}, {253, 1}}));
    QCOMPARE(Positions(Set), GroupPositions(1, 1, 1, 1));
    Set.Update(true);
    QCOMPARE(Positions(Set), GroupPositions(2, 2, 2, 2));
    Set.Update(true);
    QCOMPARE(Positions(Set), GroupPositions(3, 2, 3, 3));
    Set.Update(true);
    QCOMPARE(Positions(Set), GroupPositions(4, 3, 4, 3));
}

void TestWheels::stepRule_data() {
    QTest::addColumn<int>("fill");
    QTest::addColumn<TPinOverrides>("overrides");
    QTest::addColumn<QList<int>>("afterOneStep");

    // Uniform pins: the Ψ wheels and M61 always move, the rest only on a pin equal to 1.
    QTest::newRow("all pins 0") << 0 << TPinOverrides{} << GroupPositions(2, 1, 2, 1);
    QTest::newRow("all pins 1") << 1 << TPinOverrides{} << GroupPositions(2, 2, 2, 2);
    QTest::newRow("all pins 9") << 9 << TPinOverrides{} << GroupPositions(2, 1, 2, 1);

    // M61's previous pin at position 1 is its pin 61 (entry 350); only 1 moves M37. M37's
    // pin 1 (entry 253) is set so that a wrong move of M37 would also move the X wheels.
    QTest::newRow("M61 previous pin 1 moves M37")
        << 0 << TPinOverrides{{350, 1}} << GroupPositions(2, 2, 2, 1);
    QTest::newRow("M61 previous pin 2 does not move M37")
        << 0 << TPinOverrides{{350, 2}, {253, 1}} << GroupPositions(2, 1, 2, 1);

    // M37's previous pin at rest is its pin 37 (entry 289); only 1 moves the X wheels.
    QTest::newRow("M37 previous pin 1 moves the X wheels")
        << 0 << TPinOverrides{{289, 1}} << GroupPositions(2, 1, 2, 2);
    QTest::newRow("M37 previous pin 2 leaves the X wheels")
        << 0 << TPinOverrides{{289, 2}} << GroupPositions(2, 1, 2, 1);

    // M37's previous pin is read after M37's own move in the same step.
    QTest::newRow("M37 moved, its pin 1 now previous, is set")
        << 0 << TPinOverrides{{350, 1}, {253, 1}} << GroupPositions(2, 2, 2, 2);
    QTest::newRow("M37 moved, its pin 37 no longer previous")
        << 0 << TPinOverrides{{350, 1}, {289, 1}} << GroupPositions(2, 2, 2, 1);
    // M61's previous pin is read before M61 moves: its pin 1 (entry 290) is not yet previous.
    QTest::newRow("M61 pin 1 is not previous before M61 moves")
        << 0 << TPinOverrides{{290, 1}} << GroupPositions(2, 1, 2, 1);
}

void TestWheels::stepRule() {
    QFETCH(int, fill);
    QFETCH(TPinOverrides, overrides);
    QFETCH(QList<int>, afterOneStep);
    TLorenzWheelCollection Set(FilledPins(fill, overrides));
    Set.Update(true);
    QCOMPARE(Positions(Set), afterOneStep);
}

void TestWheels::updateFalseAndResetKeepPins() {
    const TPinArray Pins = FilledPins(1, {{0, 0}, {17, 7}});
    TLorenzWheelCollection Set(Pins);
    Set.Update(false);
    QCOMPARE(Positions(Set), GroupPositions(1, 1, 1, 1));

    // With every pin set all wheels move each step; 43 steps bring Ψ1 round to 1 again.
    for (int s = 0; s < 43; ++s)
        Set.Update(true);
    QCOMPARE(Set.Wheel(1)->WheelPosition(), 1);
    QCOMPARE(Set.Wheel(2)->WheelPosition(), 44);
    Set.Update(false);
    QCOMPARE(Set.Wheel(2)->WheelPosition(), 44);

    Set.Reset();
    QCOMPARE(Positions(Set), GroupPositions(1, 1, 1, 1));
    QCOMPARE(Set.Pindata(), Pins);
    QCOMPARE(Set.Wheel(1)->PinData(), Pins.mid(0, 43));
}

void TestWheels::applyPindataKeepsPositionsAndWholeArray() {
    TLorenzWheelCollection Set(NumberedPins());
    for (int n = 1; n <= 12; ++n)
        Set.Wheel(n)->SetWheelPosition(SIZES[n - 1] - n + 1);
    const QList<int> Before = Positions(Set);

    // Entries after 500 belong to no wheel but stay in the array the set hands out.
    const TPinArray Fresh = NumberedPins(503, 1000);
    Set.ApplyPindata(Fresh);
    QCOMPARE(Positions(Set), Before);
    QCOMPARE(Set.Pindata(), Fresh);
    for (int n = 1; n <= 12; ++n) {
        const TLorenzWheel* W = Set.Wheel(n);
        QVERIFY2(W->CurrentWheelValue() == 1000 + STARTS[n - 1] + W->WheelPosition() - 1,
                 qPrintable(W->WheelName()));
        QCOMPARE(W->PinData().size(), SIZES[n - 1]);
    }
}

void TestWheels::shortPinArrayRefused() {
    // A short array would make the last wheels read past its end.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TLorenzWheelCollection(NumberedPins(500)));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TLorenzWheelCollection{TPinArray()});

    TLorenzWheelCollection Set(NumberedPins());
    Set.Update(true);
    const QList<int> Before = Positions(Set);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Set.ApplyPindata(FilledPins(1).mid(0, 500)));
    // Refused before any wheel took new pins.
    QCOMPARE(Positions(Set), Before);
    QCOMPARE(Set.Pindata(), NumberedPins());
    for (int n = 1; n <= 12; ++n)
        QCOMPARE(Set.Wheel(n)->PinData(), NumberedPins().mid(STARTS[n - 1], SIZES[n - 1]));

    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Set.Wheel(12)->SetPinData(NumberedPins(500)));
    QCOMPARE(Set.Wheel(12)->PinData(), NumberedPins().mid(478, 23));
}

void TestWheels::wheelByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    // Names compare exactly: case counts, and the Ψ names use the capital psi.
    QTest::newRow("M61") << "M61" << 7;
    QTest::newRow("capital psi Ψ1") << "Ψ1" << 1;
    QTest::newRow("X5") << "X5" << 12;
    QTest::newRow("lower-case m61") << "m61" << 0;
    QTest::newRow("small psi ψ1") << "ψ1" << 0;
    QTest::newRow("Latin X for psi") << "X6" << 0;
    QTest::newRow("part of a name") << "M" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestWheels::wheelByName() {
    QFETCH(QString, name);
    QFETCH(int, number);
    TLorenzWheelCollection Set(NumberedPins());
    const TLorenzWheel* W = Set.Wheel(name);
    QCOMPARE(W ? W->WheelNumber() : 0, number);
}

void TestWheels::wheelByNumber_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::newRow("1 is Ψ1") << 1 << "Ψ1";
    QTest::newRow("7 is M61") << 7 << "M61";
    QTest::newRow("12 is X5") << 12 << "X5";
    QTest::newRow("0 is none") << 0 << "";
    QTest::newRow("13 is none") << 13 << "";
    QTest::newRow("-1 is none") << -1 << "";
}

void TestWheels::wheelByNumber() {
    QFETCH(int, number);
    QFETCH(QString, name);
    TLorenzWheelCollection Set(NumberedPins());
    const TLorenzWheel* W = Set.Wheel(number);
    QCOMPARE(W ? W->WheelName() : QString(), name);
}

void TestWheels::wheelLine_data() {
    QTest::addColumn<QString>("lineName");
    QTest::addColumn<TLorenzWheelLinePosition>("position");
    QTest::addColumn<QList<int>>("values");

    // The two lines the wheel display asks for, at each position, and their lower-case forms.
    const QList<int> PsiCurrent{0, 43, 90, 141, 194};
    QTest::newRow("capital psi, current") << "Ψ" << Pos::CURRENT << PsiCurrent;
    QTest::newRow("small psi U+03C8, current") << "ψ" << Pos::CURRENT << PsiCurrent;
    QTest::newRow("X, previous") << "X" << Pos::PREVIOUS << QList<int>{391, 422, 451, 477, 500};
    QTest::newRow("small x, next") << "x" << Pos::NEXT << QList<int>{352, 393, 424, 453, 479};

    // Any run of characters inside a name selects, in wheel order.
    QTest::newRow("M gives M37 then M61") << "M" << Pos::CURRENT << QList<int>{253, 290};
    QTest::newRow("1 gives Ψ1, M61, X1") << "1" << Pos::CURRENT << QList<int>{0, 290, 351};
    QTest::newRow("whole name m37") << "m37" << Pos::CURRENT << QList<int>{253};

    // No match is an empty line, never a line of zeros.
    QTest::newRow("empty line name") << "" << Pos::CURRENT << QList<int>{};
    QTest::newRow("no name contains Q") << "Q" << Pos::CURRENT << QList<int>{};
    QTest::newRow("longer than any name") << "M371" << Pos::CURRENT << QList<int>{};
}

void TestWheels::wheelLine() {
    QFETCH(QString, lineName);
    QFETCH(TLorenzWheelLinePosition, position);
    QFETCH(QList<int>, values);
    TLorenzWheelCollection Set(NumberedPins());
    QCOMPARE(Set.WheelLine(lineName, position), values);
}

void TestWheels::wheelFileStartLine_data() {
    QTest::addColumn<QByteArray>("lines"); // after the twelve wheels, on lines 13 on
    QTest::addColumn<std::optional<TStart>>("start");
    QTest::addColumn<QString>("error");
    const TStart Ones{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    QTest::newRow("none") << QByteArray() << std::optional<TStart>() << "";
    QTest::newRow("twelve positions")
        << QByteArray("start 36,26,39,34,50,24,55,3,15,2,11,22\n")
        << std::optional(TStart{36, 26, 39, 34, 50, 24, 55, 3, 15, 2, 11, 22}) << "";
    TStart X1AtFive = Ones;
    X1AtFive[7] = 5;
    QTest::newRow("a colon, a named pair, a comment")
        << QByteArray("Start: X1=5  # the rest at 1\n") << std::optional(X1AtFive) << "";
    QTest::newRow("only in a comment")
        << QByteArray("# start 2,2\n") << std::optional<TStart>() << "";
    // A bad start line names its line and says what is wrong, as --start would.
    QTest::newRow("two positions")
        << QByteArray("\nstart 1,1\n") << std::optional<TStart>()
        << "key.txt, line 14: the start list holds 2 positions; it needs 12";
    QTest::newRow("past its wheel") << QByteArray("start M61=62\n") << std::optional<TStart>()
                                    << "key.txt, line 13: position 62 of wheel M61 lies outside";
    QTest::newRow("empty") << QByteArray("start\n") << std::optional<TStart>()
                           << "key.txt, line 13: the start list holds 0 positions";
    QTest::newRow("given twice") << QByteArray("start X1=2\nstart X1=3\n")
                                 << std::optional<TStart>()
                                 << "key.txt, line 14: the start is given again (first on line 13)";
}

void TestWheels::wheelFileStartLine() {
    QFETCH(QByteArray, lines);
    QFETCH(std::optional<TStart>, start);
    QFETCH(QString, error);
    TPinArray Pins(501);
    for (int i = 0; i < 501; ++i)
        Pins[i] = (i * 7) % 3 == 0;
    const QByteArray File = WheelFileText(Pins) + lines;
    try {
        const TWheelKey Key = ReadWheelKey(File, QStringLiteral("key.txt"));
        QVERIFY2(error.isEmpty(), "no error");
        QCOMPARE(Key.Pins, Pins);
        QCOMPARE(Key.Start, start);
        // Written out and read again, the key is the same.
        const TWheelKey Again =
            ReadWheelKey(WheelFileText(Key.Pins, Key.Start), QStringLiteral("again"));
        QCOMPARE(Again.Pins, Pins);
        QCOMPARE(Again.Start, start);
    } catch (const EKeyError& E) {
        QVERIFY2(!error.isEmpty() && E.Message().startsWith(error), qPrintable(E.Message()));
    }
}

QTEST_GUILESS_MAIN(TestWheels)
#include "tst_wheels.moc"
