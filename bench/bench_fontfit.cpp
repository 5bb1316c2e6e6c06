// The cost of one resize's font fitting: all 64 labels of the wheel display, with real fonts,
// at the cell sizes of the smallest window and of a 4K screen. The counter says how many
// measurements a search takes, which the bisection keeps low whatever the font starts from.
#include "FontFitting.h"

#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QSize>
#include <benchmark/benchmark.h>

namespace {

constexpr int COLUMNS = 16;
constexpr int ROWS = 4;
constexpr int BLANK_COL_1 = 6;
constexpr int BLANK_COL_2 = 9;
constexpr int CONTROL_AREA_HEIGHT = 427;
constexpr int LABEL_MARGINS = 6;

struct TLabel {
    QString Text;
    QSize Size;
    QFont Font;
};

QString CellText(int c, int r) {
    if (c == BLANK_COL_1 || c == BLANK_COL_2)
        return {};
    if (c == 0 || c == COLUMNS - 1)
        return r == 0 ? QString() : r == 2 ? QStringLiteral("-") : QStringLiteral("↑");
    if (r == 0) {
        if (c < BLANK_COL_1)
            return QStringLiteral("Ψ%1").arg(c);
        if (c < BLANK_COL_2)
            return c == 7 ? QStringLiteral("M37") : QStringLiteral("M61");
        return QStringLiteral("X%1").arg(c - BLANK_COL_2);
    }
    return (c + r) % 2 ? QStringLiteral("1") : QStringLiteral("0");
}

// The labels of a window of AWindow pixels: the grid takes all but the control area, blank
// columns half the width of the others, each label its cell less its margins.
QList<TLabel> GridLabels(QSize AWindow) {
    const QSize Grid(AWindow.width(), AWindow.height() - CONTROL_AREA_HEIGHT);
    QFont Font(QStringLiteral("Tahoma"));
    Font.setPointSize(13);
    QList<TLabel> Labels;
    for (int c = 0; c < COLUMNS; ++c)
        for (int r = 0; r < ROWS; ++r) {
            const bool Blank = c == BLANK_COL_1 || c == BLANK_COL_2;
            const int Width = Grid.width() * (Blank ? 1 : 2) / 30 - LABEL_MARGINS;
            const int Height = Grid.height() / ROWS - LABEL_MARGINS;
            QFont LabelFont = Font;
            LabelFont.setBold(r == 2 && !Blank);
            Labels.append({CellText(c, r), QSize(Width, Height), LabelFont});
        }
    return Labels;
}

// Where the labels' fonts start a resize from.
enum TFrom { DESIGNED, PREVIOUS, ONE_POINT };

// One resize: every label fitted from its present font. The labels start from the designed
// 13 points; or from the sizes an earlier resize to the same window gave them, as on a window
// that is dragged a pixel at a time; or from 1 point, as a window of 1 x 1 leaves them.
void BM_FitGrid(benchmark::State& AState) {
    QList<TLabel> Labels = GridLabels(QSize(int(AState.range(0)), int(AState.range(1))));
    if (AState.range(2) == ONE_POINT) {
        for (TLabel& Label : Labels)
            Label.Font.setPointSize(1);
    } else if (AState.range(2) == PREVIOUS) {
        for (TLabel& Label : Labels) {
            TFontMeasuringSurface Canvas(Label.Font);
            Label.Font.setPointSize(std::max(
                1, CalculateMaxSize(Canvas, Label.Text, Label.Size.width(), Label.Size.height())));
        }
    }
    qint64 Measurements = 0;
    qint64 Searches = 0;
    for (auto _ : AState) {
        TTextExtentCache Extents; // one per resize, as the window keeps it
        for (const TLabel& Label : Labels) {
            TFontMeasuringSurface Canvas(Label.Font, &Extents);
            benchmark::DoNotOptimize(
                CalculateMaxSize(Canvas, Label.Text, Label.Size.width(), Label.Size.height()));
            Measurements += Canvas.Measurements();
            Searches += Label.Text.isEmpty() ? 0 : 2;
        }
    }
    AState.counters["measurements/search"] = double(Measurements) / double(Searches);
    AState.counters["labels/s"] = benchmark::Counter(double(AState.iterations()) * Labels.size(),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FitGrid)
    ->ArgNames({"width", "height", "from"})
    ->Args({694, 694, DESIGNED})
    ->Args({3840, 2160, DESIGNED})
    ->Args({694, 694, PREVIOUS})
    ->Args({3840, 2160, PREVIOUS})
    ->Args({694, 694, ONE_POINT})
    ->Args({1200, 900, ONE_POINT})
    ->Args({3840, 2160, ONE_POINT})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
