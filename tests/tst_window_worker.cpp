// The simulation worker on its own: the reports of a run, its one final status, the stop
// request, and the output handed over without a copy.

#include "LorenzMachine.h"
#include "WindowTestSupport.h"

using S = TSimulationStatus;
Q_DECLARE_METATYPE(TSimulationStatus)

// A receiver in the window's place: records each message in the UI thread while the worker waits.
class TReceiver : public TProgressReceiver {
public:
    struct TReport {
        S Status;
        QString Text;
        bool Shared; // the worker's text arrived as a copy sharing its buffer
    };
    QList<TReport> FReports;
    TSimulationThread* FWorker = nullptr;
    int FStopAtReport = -1;
    QThread::Priority FPriority = QThread::InheritPriority;

    void Message(const QString& AMessage, S AStatus) {
        // A deep copy: a shared one would make the worker's next text look shared.
        const bool Shared = !AMessage.isEmpty() && !AMessage.isDetached();
        FReports.append({AStatus, QString(AMessage.constData(), AMessage.size()), Shared});
        FPriority = FWorker->priority();
        if (FReports.size() == FStopAtReport)
            FWorker->Terminate();
    }
};

class TestWindowWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void run_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("stopAtReport"); // -1 never, 0 before the start
        QTest::addColumn<S>("final");
        QTest::addColumn<int>("finalLength");

        // Without a stop every character is reported, by the kind the delay asks for.
        QTest::newRow("delay 0") << "hello, world" << 0 << -1 << S::Finished << 12;
        QTest::newRow("delay 2") << "hello" << 2 << -1 << S::Finished << 5;
        QTest::newRow("empty text") << "" << 2 << -1 << S::Finished << 0;
        // A stop takes effect before the next character; the final status looks only at it.
        QTest::newRow("stop before the start") << "hello" << 2 << 0 << S::Canceled << 0;
        QTest::newRow("stop during character 2") << "hello" << 2 << 2 << S::Canceled << 2;
        QTest::newRow("stop during the last") << "hello" << 2 << 5 << S::Canceled << 5;
        QTest::newRow("stop during character 2, delay 0") << "hello" << 0 << 2 << S::Canceled << 2;
    }
    void run() {
        QFETCH(QString, text);
        QFETCH(int, delay);
        QFETCH(int, stopAtReport);
        QFETCH(S, final);
        QFETCH(int, finalLength);

        TLorenzMachine Machine;
        TRecordingSoundPlayer Sound;
        TSimulationThread Worker(&Sound);
        TReceiver Receiver;
        Receiver.FWorker = &Worker;
        Receiver.FStopAtReport = stopAtReport;
        connect(&Worker, &TSimulationThread::ProgressMessage, &Receiver, &TReceiver::Message,
                Qt::BlockingQueuedConnection);
        Worker.FSleepTime = delay;
        Worker.FPlaySound = false;
        Worker.FMessage = text;
        Worker.FLorenzMachine = &Machine;
        if (stopAtReport == 0)
            Worker.Terminate();
        Worker.start();
        QVERIFY(WaitFor([&] { return Worker.Finished(); }));
        QVERIFY(Worker.wait(1000));

        const QString Expected = TLorenzMachine().EncryptDecrypt(text).left(finalLength);
        const QList<TReceiver::TReport>& R = Receiver.FReports;
        QVERIFY(!R.isEmpty());
        QCOMPARE(R.back().Status, final);
        QCOMPARE(R.back().Text, Expected);
        // The k-th report carries the first k characters of the output.
        QCOMPARE(R.size() - 1, qsizetype(finalLength));
        for (qsizetype K = 1; K < R.size(); ++K) {
            QCOMPARE(R[K - 1].Status, delay ? S::Working : S::WorkingNoUI);
            QCOMPARE(R[K - 1].Text, Expected.left(K));
        }
        for (const TReceiver::TReport& Report : R)
            QVERIFY2(!Report.Shared, "the output reaches the window by reference, uncopied");
        if (finalLength > 0)
            QCOMPARE(Receiver.FPriority, QThread::HighestPriority);
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowWorker)
#include "tst_window_worker.moc"
