// Whether the codebreaking desk stays live while a job runs, and how soon Cancel frees it:
// the window must never stall for 50 ms, and a cancelled job's worker must end within 200 ms.
//
//   bench_desk_responsive [--letters N] [--verbose]   run from the folder that holds
//                                                     LorenzMachineConfig.xml, on the
//                                                     offscreen platform
//
// --verbose names, on standard error, each stall of over 20 ms: when it ended and what the
// stage label said then.
//
// The desk is given a depth of N letters (4,000 unless given): two messages of held-out prose
// sent on one SZ40 key from one start, as Bletchley letters. Run is pressed and a 5 ms timer on
// the window's thread records the gap between its firings until the job ends: the longest gap
// and the 99th percentile are the event loop's stalls while the job runs; the gap in which the
// desk shows the outcome (its plots and decipherments) is given apart. Then the job is run again
// and Cancel clicked after 10 %, 50 % and 90 % of the whole job's time: the time from the click
// until the Run button is free again, and until the worker thread has ended.
#include "BenchSupport.h"
#include "CodebreakingDesk.h"
#include "LorenzMachine.h"
#include "Memo.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

// The tick that measures the event loop: far shorter than the 50 ms sought.
constexpr int TICK_MS = 5;
// Bounds for a run, so that a desk that never ends its job does not hang the bench.
constexpr qint64 JOB_BOUND_MS = 600000;
constexpr qint64 WORKER_BOUND_MS = 10000;

template <class T> T* Get(QWidget* ADesk, const char* AName) {
    T* Found = ADesk->findChild<T*>(QLatin1String(AName));
    if (!Found)
        qFatal("the desk has no %s", AName);
    return Found;
}

void Choose(QWidget* ADesk, const char* ABox, const QString& AText) {
    QComboBox* Box = Get<QComboBox>(ADesk, ABox);
    const int Index = Box->findText(AText);
    if (Index < 0)
        qFatal("%s offers no %s", ABox, qPrintable(AText));
    Box->setCurrentIndex(Index);
}

bool Ended(QWidget* ADesk) {
    return Get<QPushButton>(ADesk, "RunButton")->isEnabled();
}

// Where stalls are told of (--verbose): the stage label, and the stall's least length.
QLabel* StageLabel = nullptr;
constexpr double TOLD_STALL_MS = 20;

// The gaps between the timer's firings, in milliseconds: while the desk says the job runs, and
// from the first firing that finds its verdict shown on (the outcome's own handling among them).
struct TGaps {
    std::vector<double> Running, Ended;
};
QLabel* VerdictLabel = nullptr;

// Spins the event loop, a timer of TICK_MS firing, until AUntil holds or ABoundMs pass, and one
// firing more: the gap of the handler that made it hold is measured too.
TGaps Watch(const std::function<bool()>& AUntil, qint64 ABoundMs) {
    TGaps Out;
    QElapsedTimer Clock;
    Clock.start();
    qint64 Last = Clock.nsecsElapsed();
    size_t Firings = 0;
    QTimer Ticker;
    Ticker.setTimerType(Qt::PreciseTimer);
    Ticker.setInterval(TICK_MS);
    QObject::connect(&Ticker, &QTimer::timeout, [&] {
        const qint64 Now = Clock.nsecsElapsed();
        ++Firings;
        const double Gap = double(Now - Last) / 1e6;
        (VerdictLabel->text().startsWith(u"Running") ? Out.Running : Out.Ended).push_back(Gap);
        Last = Now;
        if (StageLabel && Gap > TOLD_STALL_MS)
            std::fprintf(stderr, "%.1f ms stall ending %.0f ms in: %s\n", Gap, double(Now) / 1e6,
                         qPrintable(StageLabel->text()));
    });
    Ticker.start();
    std::optional<size_t> HeldAt; // the firings when AUntil first held
    while (Clock.elapsed() < ABoundMs) {
        if (!HeldAt && AUntil())
            HeldAt = Firings;
        if (HeldAt && Firings > *HeldAt)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return Out;
}

double Percentile(std::vector<double> AValues, double AShare) {
    if (AValues.empty())
        return 0;
    std::sort(AValues.begin(), AValues.end());
    return AValues[std::min(AValues.size() - 1, size_t(AShare * double(AValues.size())))];
}

// ALetters of the prose from AFrom, sent on the patterns of seed ASeed from AStart.
std::vector<quint8> Sent(const std::vector<quint8>& AProse, quint64 ASeed, size_t AFrom,
                         size_t ALetters, const Bench::TStart& AStart) {
    TLorenzMachineSettings Settings;
    Settings.Model = TLorenzModel::SZ40;
    Settings.Start = AStart;
    std::vector<quint8> Codes;
    for (size_t i = 0; i < ALetters; ++i)
        Codes.push_back(AProse[(AFrom + i) % AProse.size()]);
    TLorenzCodeMachine(Bench::GeneratedPins(ASeed), Settings)
        .Process(Codes.data(), Codes.data(), qsizetype(Codes.size()));
    return Codes;
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    size_t Letters = 4000;
    const QStringList Arguments = App.arguments();
    if (const qsizetype At = Arguments.indexOf(QStringLiteral("--letters"));
        At >= 0 && At + 1 < Arguments.size())
        Letters = size_t(Arguments[At + 1].toInt());

    const std::vector<quint8> Prose = Bench::TeleprinterCodes(Bench::HeldOutJoined());
    std::mt19937_64 Engine = Bench::KeyEngine(21);
    const Bench::TStart Start = Bench::RandomStart(Engine);
    const std::vector<quint8> Z1 = Sent(Prose, 21, 30000, Letters, Start);
    const std::vector<quint8> Z2 = Sent(Prose, 21, 40000, Letters, Start);

    TCodebreakingDesk Desk;
    Desk.show();
    if (!QTest::qWaitForWindowExposed(&Desk))
        qFatal("the desk is not shown");
    Get<TMemo>(&Desk, "CipherEdit")->SetText(QString::fromStdString(CodesToBletchley(Z1)));
    Choose(&Desk, "InBox", QStringLiteral("bletchley"));
    Choose(&Desk, "OutBox", QStringLiteral("ita2"));
    Choose(&Desk, "ModelBox", QStringLiteral("sz40"));
    Choose(&Desk, "JobBox", QStringLiteral("Break the patterns from a depth"));
    Get<QPlainTextEdit>(&Desk, "DepthEdit")
        ->setPlainText(QString::fromStdString(CodesToBletchley(Z2)));
    QCoreApplication::processEvents();
    QPushButton* Run = Get<QPushButton>(&Desk, "RunButton");
    QPushButton* Cancel = Get<QPushButton>(&Desk, "CancelButton");
    VerdictLabel = Get<QLabel>(&Desk, "VerdictLabel");
    if (Arguments.contains(QStringLiteral("--verbose")))
        StageLabel = Get<QLabel>(&Desk, "StageLabel");

    // The whole job, the event loop watched.
    QElapsedTimer Job;
    Job.start();
    QTest::mouseClick(Run, Qt::LeftButton);
    const TGaps Gaps = Watch([&] { return Ended(&Desk); }, JOB_BOUND_MS);
    const double JobMs = double(Job.nsecsElapsed()) / 1e6;
    const QString Verdict = Get<QLabel>(&Desk, "VerdictLabel")->text();
    Watch([&] { return !Desk.WorkerRunning(); }, WORKER_BOUND_MS);

    std::printf("depth of %zu letters, sz40, timer every %d ms\n\n", Letters, TICK_MS);
    Bench::PrintTableHead({"job's time", "firings", "longest stall", "99th percentile", "median",
                           "the outcome shown", "verdict"});
    std::printf("| %.0f ms | %zu | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %s |\n\n", JobMs,
                Gaps.Running.size(), Percentile(Gaps.Running, 1.0), Percentile(Gaps.Running, 0.99),
                Percentile(Gaps.Running, 0.5), Percentile(Gaps.Ended, 1.0),
                qPrintable(Verdict.left(60)));
    std::fflush(stdout);

    // Cancel at moments of the job.
    Bench::PrintTableHead(
        {"cancel at", "window free", "worker ended", "longest stall before", "verdict"});
    for (double Moment : {0.1, 0.5, 0.9}) {
        QTest::mouseClick(Run, Qt::LeftButton);
        QElapsedTimer Running;
        Running.start();
        const TGaps Before =
            Watch([&] { return Running.elapsed() >= qint64(Moment * JobMs) || Ended(&Desk); },
                  JOB_BOUND_MS);
        if (Ended(&Desk)) {
            std::printf("| %.0f %% | done first | | | |\n", 100 * Moment);
            continue;
        }
        QElapsedTimer Stop;
        Stop.start();
        QTest::mouseClick(Cancel, Qt::LeftButton);
        Watch([&] { return Ended(&Desk); }, WORKER_BOUND_MS);
        const double FreeMs = double(Stop.nsecsElapsed()) / 1e6;
        Watch([&] { return !Desk.WorkerRunning(); }, WORKER_BOUND_MS);
        const double WorkerMs = double(Stop.nsecsElapsed()) / 1e6;
        std::printf("| %.0f %% | %.1f ms | %.1f ms | %.1f ms | %s |\n", 100 * Moment, FreeMs,
                    WorkerMs, Percentile(Before.Running, 1.0),
                    qPrintable(Get<QLabel>(&Desk, "VerdictLabel")->text().left(40)));
        std::fflush(stdout);
    }
    return 0;
}
