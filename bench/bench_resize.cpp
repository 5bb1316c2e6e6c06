// The cost of one whole resize of the window: the resize event (layout and the font fitting of
// the 64 grid labels), the events it leaves queued, and a repaint. Each resize starts from a
// window of 1 x 1, whose labels have fonts of 1 point: the farthest any search has to go.
// A query from a screen reader waits for all of it, as it is answered from the same event loop.
#include "ErrorHandlingApplication.h"
#include "LorenzSZ40.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <benchmark/benchmark.h>

namespace {

void ResizeAndPaint(TLorenzSZ40Form& AForm, QSize ASize) {
    AForm.resize(ASize);
    QCoreApplication::processEvents();
    AForm.repaint();
}

void BM_ResizeAfterTiny(benchmark::State& AState, TLorenzSZ40Form* AForm) {
    const QSize Size(int(AState.range(0)), int(AState.range(1)));
    for (auto _ : AState) {
        AState.PauseTiming();
        ResizeAndPaint(*AForm, QSize(1, 1));
        AState.ResumeTiming();
        ResizeAndPaint(*AForm, Size);
    }
    // The same resize again, then what a screen reader asks first: the window's children.
    ResizeAndPaint(*AForm, QSize(1, 1));
    ResizeAndPaint(*AForm, Size);
    QElapsedTimer Clock;
    Clock.start();
    QCoreApplication::processEvents();
    if (QAccessibleInterface* Window = QAccessible::queryAccessibleInterface(AForm))
        benchmark::DoNotOptimize(Window->childCount());
    AState.counters["query after, ms"] = double(Clock.nsecsElapsed()) / 1e6;
    const auto* Label = AForm->findChild<QLabel*>(QStringLiteral("GridLabel_7_0"));
    AState.counters["M37 points"] = Label ? Label->font().pointSize() : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TErrorHandlingApplication App(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TLorenzSZ40Form Form;
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form))
        return 1;
    benchmark::RegisterBenchmark("BM_ResizeAfterTiny", BM_ResizeAfterTiny, &Form)
        ->ArgNames({"width", "height"})
        ->Args({694, 694})
        ->Args({1200, 900})
        ->Args({3840, 2160})
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
