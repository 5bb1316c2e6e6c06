// Figures for the window's side of a run, printed as plain text (QElapsedTimer: the round trips
// between two threads and the window's handlers do not fit a benchmark library's loop).
//
//   bench_window            run from the folder that holds LorenzMachineConfig.xml
//
// 1. the bare synchronous round trip between a worker thread and the UI thread;
// 2. a run at delay 0 of 100,000 characters through the real window, press to handled Finished;
// 3. the handling of one Working status with 1,000 and with 200,000 characters of output;
// 4. start-up: the window made and shown;
// 5. one resize event of the whole window (layout and the font fitting of the 64 grid labels), at
//    the designed size and at 3840 x 2160, with the measurements a font search takes there;
// 6. a text file as long as the window opens (MAX_FILE_TEXT_LENGTH) read, then shown in the memo.

#include "ErrorHandlingApplication.h"
#include "FontFitting.h"
#include "LorenzSZ40.h"
#include "Memo.h"
#include "TextFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

class TPinger : public QThread {
    Q_OBJECT
public:
    int FCount = 0;
    QString FText = QStringLiteral("x");
Q_SIGNALS:
    void Ping(const QString& AText, TSimulationStatus AStatus);

protected:
    void run() override {
        for (int I = 0; I < FCount; ++I)
            Q_EMIT Ping(FText, TSimulationStatus::WorkingNoUI);
    }
};

class TSink : public QObject {
public:
    qsizetype FSeen = 0;
    void Take(const QString& AText, TSimulationStatus) { FSeen += AText.size(); }
};

template <class F> void WaitUntil(F APredicate) {
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
        if (APredicate())
            Loop.quit();
    });
    Poll.start(1);
    if (!APredicate())
        Loop.exec();
}

// Paragraphs of lower-case words, as a user would paste them.
QString Text(qsizetype ALength, bool ALineBreaks) {
    const QString Words = QStringLiteral("lorem ipsum dolor sit amet consectetur adipiscing elit ");
    QString Result;
    Result.reserve(ALength);
    for (qsizetype I = 0; Result.size() < ALength; ++I)
        Result += (ALineBreaks && I % 72 == 71) ? QChar(u'\n') : Words[I % Words.size()];
    return Result;
}

double RoundTripMicroseconds(int ACount) {
    TPinger Pinger;
    TSink Sink;
    Pinger.FCount = ACount;
    QObject::connect(&Pinger, &TPinger::Ping, &Sink, &TSink::Take, Qt::BlockingQueuedConnection);
    QElapsedTimer Clock;
    Clock.start();
    Pinger.start(QThread::HighestPriority);
    WaitUntil([&] { return Pinger.isFinished(); });
    return Clock.nsecsElapsed() / 1000.0 / ACount;
}

// Reports are fed to the window while a real run is active and its worker sleeps through a long
// pause after its first character, so the window handles them as it would during a run.
double WorkingMicroseconds(TLorenzSZ40Form& AForm, qsizetype AFrom, bool ALineBreaks) {
    const int Calls = 2000;
    const QString Whole = Text(AFrom + Calls, ALineBreaks);
    QList<QString> Reports;
    for (int I = 1; I <= Calls; ++I)
        Reports.append(Whole.left(AFrom + I));
    auto* Memo = AForm.findChild<TMemo*>(QStringLiteral("ContentMemo"));
    Memo->SetText(Whole);
    AForm.findChild<QSlider*>(QStringLiteral("SimulationSpeedTrackBar"))->setValue(500);
    auto* Button = AForm.findChild<QPushButton*>(QStringLiteral("EncryptButton"));
    Button->click();
    WaitUntil([&] { return !Memo->isEnabled(); }); // the first report has been handled
    AForm.UpdateUIMessageRecieved(Whole.left(AFrom), TSimulationStatus::Working);
    QElapsedTimer Clock;
    Clock.start();
    for (const QString& Report : Reports)
        AForm.UpdateUIMessageRecieved(Report, TSimulationStatus::Working);
    const double Result = Clock.nsecsElapsed() / 1000.0 / Calls;
    Button->click();
    WaitUntil([&] { return !AForm.RunActive(); });
    return Result;
}

struct TResizeFigures {
    QSize Size;
    double MeanMs = 0;
    double MaxMs = 0;
    double MeasurementsPerSearch = 0;
};

// A window dragged a pixel at a time around ASize: each resize() is one resize event, handled
// at once on a shown window. Then the searches of one more resize are repeated on copies of the
// labels' fonts, to count their measurements.
TResizeFigures ResizeFigures(TLorenzSZ40Form& AForm, QSize ASize) {
    const int Resizes = 200;
    TResizeFigures Result;
    AForm.resize(ASize);
    QCoreApplication::processEvents();
    Result.Size = AForm.size();
    QElapsedTimer Clock;
    for (int I = 1; I <= Resizes; ++I) {
        const QSize Next = I % 2 ? ASize - QSize(1, 1) : ASize;
        Clock.start();
        AForm.resize(Next);
        const double Ms = Clock.nsecsElapsed() / 1e6;
        Result.MeanMs += Ms / Resizes;
        Result.MaxMs = std::max(Result.MaxMs, Ms);
    }
    qint64 Measurements = 0, Searches = 0;
    for (int C = 0; C < 16; ++C)
        for (int R = 0; R < 4; ++R) {
            const auto* Label =
                AForm.findChild<QLabel*>(QStringLiteral("GridLabel_%1_%2").arg(C).arg(R));
            if (!Label || Label->text().isEmpty())
                continue; // an empty text is not searched
            TFontMeasuringSurface Canvas(Label->font());
            CalculateMaxSize(Canvas, Label->text(), Label->width(), Label->height());
            Measurements += Canvas.Measurements();
            Searches += 2;
        }
    Result.MeasurementsPerSearch = Searches ? double(Measurements) / Searches : 0;
    return Result;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QElapsedTimer StartClock;
    StartClock.start();
    TErrorHandlingApplication App(argc, argv);

    // 4. Start-up.
    auto Form = std::make_unique<TLorenzSZ40Form>();
    Form->show();
    if (!QTest::qWaitForWindowExposed(Form.get()))
        return 1;
    const double StartMs = StartClock.nsecsElapsed() / 1e6;
    std::printf("start-up to window shown (application object included): %.1f ms\n", StartMs);

    // 1. The bare round trip.
    const int Trips = 100000;
    const double TripUs = RoundTripMicroseconds(Trips);
    std::printf("bare blocking round trip worker -> UI thread: %.2f us (%.0f per second)\n", TripUs,
                1e6 / TripUs);

    // 2. A run at delay 0 of 100,000 characters.
    const qsizetype Length = 100000;
    auto* Memo = Form->findChild<TMemo*>(QStringLiteral("ContentMemo"));
    Memo->SetText(Text(Length, true));
    Form->findChild<QSlider*>(QStringLiteral("SimulationSpeedTrackBar"))->setValue(0);
    auto* Button = Form->findChild<QPushButton*>(QStringLiteral("EncryptButton"));
    QElapsedTimer Clock;
    Clock.start();
    Button->click();
    WaitUntil([&] { return !Form->RunActive(); });
    const double RunMs = Clock.nsecsElapsed() / 1e6;
    std::printf("run at delay 0 of %lld characters, press to handled Finished: %.1f ms "
                "(%.0f characters per second, %.2f us per character)\n",
                static_cast<long long>(Length), RunMs, Length / (RunMs / 1000),
                RunMs * 1000 / Length);
    std::printf("  the same run less %lld bare round trips: %.2f us per character\n",
                static_cast<long long>(Length), RunMs * 1000 / Length - TripUs);

    // 3. One Working status, short and long output so far.
    for (bool Breaks : {true, false})
        for (qsizetype From : {qsizetype(1000), qsizetype(200000)})
            std::printf("handling of one Working status, %lld characters so far%s: %.1f us\n",
                        static_cast<long long>(From),
                        Breaks ? ", a line break every 72" : ", one paragraph",
                        WorkingMicroseconds(*Form, From, Breaks));

    // 5. One resize event, with a text memo of the sample's length, then with a long paragraph,
    // which the memo lays out again at every change of its width.
    for (qsizetype Length : {qsizetype(744), qsizetype(200000)}) {
        Memo->SetText(Text(Length, false));
        for (QSize Size : {QSize(694, 694), QSize(3840, 2160)}) {
            const TResizeFigures F = ResizeFigures(*Form, Size);
            std::printf("one resize event at %dx%d (window %dx%d), %lld characters in the memo: "
                        "mean %.2f ms, max %.2f ms; %.1f measurements per search\n",
                        Size.width(), Size.height(), F.Size.width(), F.Size.height(),
                        static_cast<long long>(Length), F.MeanMs, F.MaxMs, F.MeasurementsPerSearch);
        }
    }

    // 6. The longest text file the window opens, a line break every 72 characters.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("long.txt"));
    QString Long = Text(TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH, true);
    while (TMemo::Length(Long) > TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH)
        Long.chop(1);
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly) || File.write(Long.toUtf8()) < 0)
        return 1;
    File.close();
    Clock.start();
    const TTextFileRead Read = ReadTextFile(Name, TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH);
    const double ReadMs = Clock.nsecsElapsed() / 1e6;
    if (!Read.File)
        return 1;
    Form->resize(694, 694);
    Memo->SetText(QString());
    Clock.start();
    Memo->SetText(Read.File->Text);
    QCoreApplication::processEvents();
    std::printf("a file of %lld characters as the status bar counts them: read %.1f ms, shown "
                "in the memo %.1f ms\n",
                static_cast<long long>(TMemo::Length(Read.File->Text)), ReadMs,
                Clock.nsecsElapsed() / 1e6);
    return 0;
}

#include "bench_window.moc"
