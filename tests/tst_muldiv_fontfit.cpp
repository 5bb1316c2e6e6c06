// The rounding multiply-divide and the font searches of the resize, on a surface whose
// measurements are known exactly, and once on real fonts.
#include "FontFitting.h"
#include "MulDiv.h"

#include <QFont>
#include <QTest>
#include <limits>
#include <stdexcept>

// The searches scale from a compile-time-known rounding; it must stay usable as a constant.
static_assert(MulDiv(5, 1, 2) == 3 && MulDiv(-5, 1, 2) == -3);

namespace {

constexpr int INT_MAX_ = std::numeric_limits<int>::max();
constexpr int INT_MIN_ = std::numeric_limits<int>::min();

// Extents straight in the size: width = size × characters × FWidthPerChar + FWidthPad,
// height = size × FHeightPerPoint + FHeightPad. A search that would set a size below 1 point, or
// would measure without end, fails the test instead of hanging it.
class TFakeSurface final : public IMeasuringSurface {
public:
    struct TMetrics {
        int WidthPerChar = 3;
        int WidthPad = 0;
        int HeightPerPoint = 4;
        int HeightPad = 0;
    };

    TFakeSurface(int ASize, TMetrics AMetrics) : FSize(ASize), FSaved(ASize), FMetrics(AMetrics) {}

    int FontSize() const override { return FSize; }
    void SetFontSize(int ASize) override {
        if (ASize < 1)
            throw std::logic_error("a font size below 1 point was set");
        FSize = ASize;
    }
    QSize TextExtent(const QString& AText) const override {
        if (++FMeasurements > 100'000)
            throw std::logic_error("the search does not end");
        return {FSize * int(AText.size()) * FMetrics.WidthPerChar + FMetrics.WidthPad,
                FSize * FMetrics.HeightPerPoint + FMetrics.HeightPad};
    }
    void SaveFont() override { FSaved = FSize; }
    void RestoreFont() override { FSize = FSaved; }
    int Measurements() const { return FMeasurements; }

private:
    int FSize;
    int FSaved;
    TMetrics FMetrics;
    mutable int FMeasurements = 0;
};

// Extents that make the other side of the text never the limit, so that a search measuring
// the wrong side gives a different answer.
constexpr int HUGE_PER_POINT = 1000;

} // namespace

class TestMulDivFontFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mulDiv_data();
    void mulDiv();
    void widthSearch_data() { searchTable(); }
    void widthSearch();
    void heightSearch_data() { searchTable(); }
    void heightSearch();
    void calculateMaxSize_data();
    void calculateMaxSize();
    void scaledLabelSize_data();
    void scaledLabelSize();
    void fewMeasurements_data();
    void fewMeasurements();
    void realFontsGrowWithTheLabel();

private:
    void searchTable();
};

void TestMulDivFontFit::mulDiv_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("expected");

    // Rounding to the nearest, halves away from zero whatever the signs.
    QTest::newRow("exact") << 13 << 40 << 20 << 26;
    QTest::newRow("below a half truncates") << 7 << 1 << 3 << 2;
    QTest::newRow("above a half rounds up") << 5 << 1 << 3 << 2;
    QTest::newRow("half rounds up") << 5 << 1 << 2 << 3;
    QTest::newRow("negative half rounds down") << -5 << 1 << 2 << -3;
    QTest::newRow("negative divisor, half rounds down") << 5 << 1 << -2 << -3;
    QTest::newRow("both negative, half rounds up") << -5 << 1 << -2 << 3;
    QTest::newRow("negative below a half") << -7 << 1 << 3 << -2;
    QTest::newRow("minus a half gives -1") << -1 << 1 << 2 << -1;
    QTest::newRow("zero numerator") << 0 << 9 << 7 << 0;

    // The product is taken in 64 bits; only the quotient has to fit.
    QTest::newRow("product beyond 32 bits")
        << 2'000'000'000 << 2'000'000'000 << 2'000'000'000 << 2'000'000'000;
    QTest::newRow("largest operands") << INT_MAX_ << INT_MAX_ << INT_MAX_ << INT_MAX_;
    QTest::newRow("smallest quotient fits") << INT_MIN_ << 1 << 1 << INT_MIN_;

    // -1 when there is no answer.
    QTest::newRow("zero divisor") << 13 << 100 << 0 << -1;
    QTest::newRow("quotient too large") << INT_MAX_ << 2 << 1 << -1;
    QTest::newRow("quotient too small") << INT_MIN_ << 2 << 1 << -1;
    QTest::newRow("negating the smallest") << INT_MIN_ << 1 << -1 << -1;
}

void TestMulDivFontFit::mulDiv() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, expected);
    QCOMPARE(MulDiv(a, b, c), expected);
}

// One table for both searches: the side searched grows 6 pixels per point (the text "ab" at 3
// per character across, 6 per point down) plus a pad that throws the first guess off.
void TestMulDivFontFit::searchTable() {
    QTest::addColumn<int>("startSize");
    QTest::addColumn<int>("perPoint");
    QTest::addColumn<int>("pad");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("expected");

    QTest::newRow("exact fit keeps the start size") << 10 << 6 << 0 << 60 << 10;

    // Growing: from the guess up, the last size before the text is too big; from a guess that
    // is already too big, down to the first size that fits.
    QTest::newRow("grows to the guess") << 10 << 6 << 0 << 92 << 15;
    QTest::newRow("grows: a guess too big by one point") << 10 << 6 << 0 << 100 << 16;
    QTest::newRow("grows: from 1 point the guess overshoots") << 1 << 6 << -4 << 50 << 9;
    QTest::newRow("grows over several steps") << 10 << 6 << 40 << 200 << 26;

    // Shrinking: from one below the guess down, the first size that fits.
    QTest::newRow("shrinks below the guess") << 10 << 6 << 0 << 40 << 6;
    QTest::newRow("shrinks: never the guess, though it fits") << 10 << 6 << 0 << 42 << 6;
    QTest::newRow("shrinks over several steps") << 10 << 6 << 40 << 70 << 5;

    // The bounds: no size below 1 point, none above the largest, every search ends.
    QTest::newRow("fits at no size") << 10 << 6 << 40 << 45 << 1;
    QTest::newRow("target of 0") << 10 << 6 << 0 << 0 << 1;
    QTest::newRow("negative target") << 10 << 6 << 0 << -5 << 1;
    QTest::newRow("start below 1 point") << 0 << 6 << 0 << 30 << 5;
    QTest::newRow("start above the largest size") << 5000 << 6 << 0 << 60 << 9;
    QTest::newRow("text that measures nothing") << 10 << 0 << 0 << 50 << MAX_FONT_SIZE;
    QTest::newRow("target beyond the largest size") << 10 << 6 << 0 << 1'000'000 << MAX_FONT_SIZE;
}

void TestMulDivFontFit::widthSearch() {
    QFETCH(int, startSize);
    QFETCH(int, perPoint);
    QFETCH(int, pad);
    QFETCH(int, target);
    QFETCH(int, expected);

    TFakeSurface Canvas(startSize, {perPoint / 2, pad, HUGE_PER_POINT, 0});
    QCOMPARE(LargestFontSizeToFitWidth(Canvas, QStringLiteral("ab"), target), expected);
    QCOMPARE(Canvas.FontSize(), startSize);
}

void TestMulDivFontFit::heightSearch() {
    QFETCH(int, startSize);
    QFETCH(int, perPoint);
    QFETCH(int, pad);
    QFETCH(int, target);
    QFETCH(int, expected);

    TFakeSurface Canvas(startSize, {HUGE_PER_POINT, 0, perPoint, pad});
    QCOMPARE(LargestFontSizeToFitHeight(Canvas, QStringLiteral("ab"), target), expected);
    QCOMPARE(Canvas.FontSize(), startSize);
}

void TestMulDivFontFit::calculateMaxSize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("widthPerChar");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expected");

    // At 13 points "ab" is 78 pixels wide (6 per point) and 52 high (4 per point).
    const QString AB = QStringLiteral("ab");
    QTest::newRow("empty text: 4 below the current size") << QString() << 3 << 600 << 400 << 9;
    QTest::newRow("limited by its width") << AB << 3 << 60 << 400 << 5;
    QTest::newRow("limited by its height") << AB << 3 << 600 << 40 << 5;
    QTest::newRow("width and height agree") << AB << 3 << 60 << 40 << 5;
    QTest::newRow("grows with room to spare") << AB << 3 << 240 << 160 << 36;
    QTest::newRow("height of 0") << AB << 3 << 60 << 0 << -3;
    QTest::newRow("1 x 1 label") << AB << 3 << 1 << 1 << -3;
    QTest::newRow("negative size") << AB << 3 << -10 << -10 << -3;
    QTest::newRow("text of no width: the height decides") << AB << 0 << 60 << 40 << 5;
}

void TestMulDivFontFit::calculateMaxSize() {
    QFETCH(QString, text);
    QFETCH(int, widthPerChar);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, expected);

    TFakeSurface Canvas(13, {widthPerChar, 0, 4, 0});
    QCOMPARE(CalculateMaxSize(Canvas, text, width, height), expected);
    QCOMPARE(Canvas.FontSize(), 13);
}

void TestMulDivFontFit::scaledLabelSize_data() {
    QTest::addColumn<QSize>("current");
    QTest::addColumn<QSize>("windowNow");
    QTest::addColumn<QSize>("windowOld");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("grows with the window")
        << QSize(100, 50) << QSize(800, 600) << QSize(400, 300) << QSize(200, 100);
    QTest::newRow("each side by its own ratio")
        << QSize(100, 100) << QSize(200, 100) << QSize(100, 200) << QSize(200, 50);
    QTest::newRow("truncates toward zero")
        << QSize(10, 10) << QSize(2, 1) << QSize(3, 3) << QSize(6, 3);
    QTest::newRow("window of no size")
        << QSize(40, 30) << QSize(0, 0) << QSize(694, 694) << QSize(0, 0);
    QTest::newRow("no old size keeps the size")
        << QSize(40, 30) << QSize(694, 694) << QSize(0, 0) << QSize(40, 30);
    QTest::newRow("product beyond 32 bits") << QSize(50'000, 50'000) << QSize(50'000, 50'000)
                                            << QSize(25'000, 25'000) << QSize(100'000, 100'000);
}

void TestMulDivFontFit::scaledLabelSize() {
    QFETCH(QSize, current);
    QFETCH(QSize, windowNow);
    QFETCH(QSize, windowOld);
    QFETCH(QSize, expected);
    QCOMPARE(ScaledLabelSize(current, windowNow, windowOld), expected);
}

// A resize may start from fonts of 1 point, whose extents scale badly, and end in cells of a 4K
// screen: the search still ends in a few dozen measurements, not one per point, with the same
// answer as a count through every size (the largest at which the text fits).
void TestMulDivFontFit::fewMeasurements_data() {
    QTest::addColumn<int>("startSize");
    QTest::addColumn<int>("pad");
    QTest::addColumn<int>("target");

    QTest::newRow("from 1 point to a 4K cell") << 1 << 9 << 400;
    QTest::newRow("from 1 point, a pad that shrinks") << 1 << -5 << 1500;
    QTest::newRow("from the designed size to a 4K cell") << 13 << 9 << 400;
    QTest::newRow("from a 4K cell to a small one") << 300 << 9 << 40;
    QTest::newRow("from the largest size to 1 x 1") << MAX_FONT_SIZE << 9 << 1;
    QTest::newRow("to the largest size") << 1 << 0 << 6 * MAX_FONT_SIZE + 5;
}

void TestMulDivFontFit::fewMeasurements() {
    QFETCH(int, startSize);
    QFETCH(int, pad);
    QFETCH(int, target);

    int Largest = MIN_FONT_SIZE;
    for (int Size = MIN_FONT_SIZE; Size <= MAX_FONT_SIZE; ++Size)
        if (Size * 6 + pad <= target)
            Largest = Size;
    TFakeSurface Canvas(startSize, {3, pad, HUGE_PER_POINT, 0});
    QCOMPARE(LargestFontSizeToFitWidth(Canvas, QStringLiteral("ab"), target), Largest);
    QVERIFY2(Canvas.Measurements() <= 25, qPrintable(QString::number(Canvas.Measurements())));
}

// Real glyphs are not exactly proportional to the size; a bigger label must still never get a
// smaller font, and the label's own font must come back untouched.
void TestMulDivFontFit::realFontsGrowWithTheLabel() {
    QFont Font;
    Font.setPointSize(13);
    TTextExtentCache Extents;
    for (const QString& Text :
         {QStringLiteral("Ψ1"), QStringLiteral("M37"), QStringLiteral("0"), QStringLiteral("↑")}) {
        int Previous = std::numeric_limits<int>::min();
        for (const QSize Label :
             {QSize(10, 5), QSize(37, 20), QSize(80, 40), QSize(150, 150), QSize(240, 420)}) {
            TFontMeasuringSurface Canvas(Font);
            const int Size = CalculateMaxSize(Canvas, Text, Label.width(), Label.height());
            // The window's searches share their measurements; the answer is the same.
            TFontMeasuringSurface Cached(Font, &Extents);
            QCOMPARE(CalculateMaxSize(Cached, Text, Label.width(), Label.height()), Size);
            QVERIFY2(Size >= Previous, qPrintable(QStringLiteral("%1 in %2 x %3 gets %4 < %5")
                                                      .arg(Text)
                                                      .arg(Label.width())
                                                      .arg(Label.height())
                                                      .arg(Size)
                                                      .arg(Previous)));
            QCOMPARE(Canvas.Font(), Font);
            Previous = Size;
        }
        QVERIFY2(Previous > 13, qPrintable(Text));
    }
}

QTEST_MAIN(TestMulDivFontFit)
#include "tst_muldiv_fontfit.moc"
