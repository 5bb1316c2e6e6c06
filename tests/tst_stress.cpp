// The window under random user timing: starts and cancels, closes in the middle of a run,
// settings changed while the worker reads them. Every case must leave the window idle and the
// machine where a fresh one would be. The choices come from one seed, printed at the start:
// FIXED_SEED unless SKELLMAR_STRESS_SEED names another, or is "random" for a fresh one. The
// timing of the threads is never the same twice, so a seed replays the choices, not the run.

#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QRandomGenerator>
#include <QSlider>

namespace {

// AddressSanitizer slows every blocking call; the counts stay as named in the plain build and
// under ThreadSanitizer, where races are the point.
#if defined(__SANITIZE_ADDRESS__)
constexpr int SCALE_DOWN = 3;
#else
constexpr int SCALE_DOWN = 1;
#endif

// CI runs this one, so that its runs differ only in timing.
constexpr quint32 FIXED_SEED = 20261216;

quint32 StressSeed() {
    const QString Asked = qEnvironmentVariable("SKELLMAR_STRESS_SEED");
    if (Asked.isEmpty())
        return FIXED_SEED;
    if (Asked == QLatin1String("random"))
        return QRandomGenerator::system()->generate();
    bool Ok = false;
    const quint32 Seed = Asked.toUInt(&Ok);
    if (!Ok)
        qFatal("SKELLMAR_STRESS_SEED is \"%s\"; give a number from 0 to 4294967295, or random",
               qPrintable(Asked));
    return Seed;
}

// Lets events run for AMs milliseconds: the random moment of the next press, not a wait for
// any outcome.
void RunEventsFor(int AMs) {
    if (AMs > 0)
        QTest::qWait(AMs);
    else
        QCoreApplication::processEvents();
}

} // namespace

class TestStress : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;
    QRandomGenerator FRandom;
    quint32 FSeed = 0;

    TMemo* Memo() const { return Find<TMemo>(FForm.get(), "ContentMemo"); }
    QPushButton* Button() const { return Find<QPushButton>(FForm.get(), "EncryptButton"); }
    QSlider* Delay() const { return Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar"); }
    QCheckBox* Sound() const { return Find<QCheckBox>(FForm.get(), "SoundCheckBox"); }
    QByteArray Where(int ACycle) const {
        return QStringLiteral("seed %1, cycle %2").arg(FSeed).arg(ACycle).toLatin1();
    }
    void NewForm() {
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void SetText(const QString& AText) {
        QTest::mouseClick(Memo()->viewport(), Qt::LeftButton); // the first click empties
        Memo()->selectAll();
        Memo()->insertPlainText(AText);
        QCOMPARE(Memo()->Text(), AText);
    }
    static TLorenzMachine& Reference() {
        static TLorenzMachine Machine;
        return Machine;
    }
    static QString Enciphered(const QString& AText) {
        Reference().Reset();
        return Reference().EncryptDecrypt(AText);
    }
    // A run that ended either way leaves the text it started from or the whole result, and the
    // wheels where a fresh machine puts them for that outcome.
    void VerifyRunOutcome(const QString& ABefore, int ACycle) {
        const QString Result = Enciphered(ABefore);
        const QString Now = Memo()->Text();
        QVERIFY2(Now == ABefore || Now == Result, Where(ACycle));
        if (Now == ABefore)
            Reference().Reset();
        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        for (int W = 1; W <= 12; ++W)
            QVERIFY2(Wheels->Wheel(W)->WheelPosition() ==
                         Reference().WheelCollection()->Wheel(W)->WheelPosition(),
                     Where(ACycle));
    }
    void VerifyIdle(int ACycle) {
        QVERIFY2(WaitFor([this] { return !FForm->RunActive(); }), Where(ACycle));
        QVERIFY2(Button()->text() == QStringLiteral("Encrypt/Decrypt"), Where(ACycle));
        QVERIFY2(Memo()->isEnabled(), Where(ACycle));
        QVERIFY2(!QApplication::overrideCursor(), Where(ACycle));
    }
    // Whatever came before, the next run gives what a fresh machine gives.
    void VerifyNextRunLikeFresh() {
        const QString Text = QStringLiteral("Nach der Stoerung: ein Lauf wie am ersten Tag.");
        SetText(Text);
        Delay()->setValue(0);
        Button()->click();
        QVERIFY2(WaitFor([this] { return !FForm->RunActive(); }), Where(-1));
        QCOMPARE(Memo()->Text(), TLorenzMachine().EncryptDecrypt(Text));
    }

private Q_SLOTS:
    void initTestCase() {
        FSeed = StressSeed();
        FRandom.seed(FSeed);
        qInfo("seed %u (SKELLMAR_STRESS_SEED=%u replays it; SKELLMAR_STRESS_SEED=random draws "
              "another)",
              FSeed, FSeed);
    }
    void init() { NewForm(); }
    void cleanup() {
        FForm.reset();
        QVERIFY(!QApplication::overrideCursor());
    }

    // A cancel can land before the worker's first character, between two, or after its final
    // status is already queued; the reset it asks for must come after the worker's last step.
    void start_cancel_cycles() {
        const QString Sample = Memo()->Text();
        SetText(Sample.left(120));
        const int Cycles = 300 / SCALE_DOWN;
        for (int Cycle = 0; Cycle < Cycles; ++Cycle) {
            const QString Before = Memo()->Text();
            Delay()->setValue(FRandom.bounded(0, 6));
            Button()->click();
            RunEventsFor(FRandom.bounded(0, 6));
            // Sometimes more presses while the cancelled run is still ending.
            const int Presses = FRandom.bounded(1, 4);
            for (int P = 0; P < Presses && FForm->RunActive(); ++P) {
                Button()->click();
                if (P + 1 < Presses)
                    RunEventsFor(FRandom.bounded(0, 2));
            }
            VerifyIdle(Cycle);
            VerifyRunOutcome(Before, Cycle);
            if (QTest::currentTestFailed())
                return;
        }
        VerifyNextRunLikeFresh();
    }

    // Closing runs the shut-down while the worker may be inside its blocking call to the window.
    void close_during_run() {
        for (int Cycle = 0; Cycle < 50; ++Cycle) {
            Delay()->setValue(FRandom.bounded(0, 6));
            Button()->click();
            RunEventsFor(FRandom.bounded(0, 30));
            FForm->close();
            FForm.reset();
            QVERIFY2(!QApplication::overrideCursor(), Where(Cycle));
            NewForm();
        }
        VerifyNextRunLikeFresh();
    }

    // The worker reads the delay and the sound flag afresh at every use; changing them never
    // changes the result.
    void settings_during_runs() {
        const QString Text = Memo()->Text().left(60);
        SetText(Text);
        Sound()->setChecked(true);
        const int Runs = 30 / SCALE_DOWN;
        for (int Run = 0; Run < Runs; ++Run) {
            const QString Before = Memo()->Text();
            Delay()->setValue(FRandom.bounded(0, 6));
            Button()->click();
            QElapsedTimer Guard;
            Guard.start();
            while (FForm->RunActive()) {
                QVERIFY2(Guard.elapsed() < 60000, Where(Run)); // a hang, not a slow run
                RunEventsFor(FRandom.bounded(0, 4));
                const int Change = FRandom.bounded(0, 16);
                if (Change < 4) {
                    Sound()->setChecked(!Sound()->isChecked());
                } else if (Change == 4) {
                    // Past the sound's threshold, but only for a moment: a character read
                    // then waits 200 ms.
                    Delay()->setValue(FRandom.bounded(200, 211));
                    RunEventsFor(1);
                    Delay()->setValue(FRandom.bounded(0, 6));
                } else {
                    Delay()->setValue(FRandom.bounded(0, 6));
                }
            }
            VerifyIdle(Run);
            QVERIFY2(Memo()->Text() == Enciphered(Before), Where(Run));
            VerifyRunOutcome(Before, Run);
        }
        VerifyNextRunLikeFresh();
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestStress)
#include "tst_stress.moc"
