// Runs from the window: start, progress, finish, cancel, settings changed on the way, closing.

#include "GridPanel.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QProcess>
#include <QScrollBar>
#include <QSlider>

using S = TSimulationStatus;

class TestWindowRun : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;
    TRecordingSoundPlayer* FSound = nullptr;
    TRunProbe FProbe;

    TMemo* Memo() const { return Find<TMemo>(FForm.get(), "ContentMemo"); }
    QString Caption() const { return Find<QPushButton>(FForm.get(), "EncryptButton")->text(); }
    QString Count() const { return Find<QLabel>(FForm.get(), "ContentStatusPanel0")->text(); }
    void SetDelay(int AMs) { Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(AMs); }
    void SetText(const QString& AText) {
        QTest::mouseClick(Memo()->viewport(), Qt::LeftButton); // the first click empties
        Memo()->insertPlainText(AText);
    }
    void Press() {
        const bool Starts = !FForm->RunActive();
        QTest::mouseClick(Find<QPushButton>(FForm.get(), "EncryptButton"), Qt::LeftButton);
        // The worker exists only once the press has started it, so the probe may miss the
        // first report of a fast run; no test counts on seeing it.
        if (Starts)
            FProbe.Watch(FForm.get());
    }
    static QString Enciphered(const QString& AText) {
        TLorenzMachine Machine;
        return Machine.EncryptDecrypt(AText);
    }
    // The command-line companion's result for AText, run in the tests' working folder with the
    // same configuration as the window.
    static QString CipherTool(const QString& AText) {
        QProcess Tool;
        Tool.start(QStringLiteral(SKELLMAR_CIPHER_EXE), QStringList());
        if (!Tool.waitForStarted())
            return QStringLiteral("<not started>");
        Tool.write(AText.toUtf8());
        Tool.closeWriteChannel();
        if (!Tool.waitForFinished(20000) || Tool.exitCode() != 0)
            return QStringLiteral("<failed>");
        return QString::fromUtf8(Tool.readAllStandardOutput());
    }
    // Every wheel at position 1, and the grid's current row showing pin 1 of each wheel.
    void VerifyStartPosition() const {
        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        auto* Grid = Find<TGridPanel>(FForm.get(), "SimulationGridPanel");
        const int Columns[12] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14};
        for (int W = 0; W < 12; ++W) {
            QCOMPARE(Wheels->Wheel(W + 1)->WheelPosition(), 1);
            QCOMPARE(qobject_cast<QLabel*>(Grid->ControlAt(Columns[W], 2))->text(),
                     QString::number(Wheels->Wheel(W + 1)->PinData().front()));
            QCOMPARE(qobject_cast<QLabel*>(Grid->ControlAt(Columns[W], 1))->text(),
                     QString::number(Wheels->Wheel(W + 1)->PinData().back()));
        }
    }

private Q_SLOTS:
    void init() {
        auto Sound = std::make_unique<TRecordingSoundPlayer>();
        FSound = Sound.get();
        FForm = std::make_unique<TLorenzSZ40Form>(std::move(Sound));
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        FProbe.FSeen.clear();
    }
    void cleanup() { FForm.reset(); }

    // The window during and after a whole run of the sample text.
    void full_run_data() {
        QTest::addColumn<int>("delay");
        QTest::newRow("delay 0: no display work until the end") << 0;
        QTest::newRow("delay 1: the memo and the count follow each character") << 1;
    }
    void full_run() {
        QFETCH(int, delay);
        SetDelay(delay);
        const QString Sample = Memo()->Text();
        const QString Result = Enciphered(Sample);
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
        QVERIFY(FProbe.Ended());
        QCOMPARE(FProbe.FSeen.back().Status, S::Finished);
        for (const TRunProbe::TSeen& Seen : FProbe.FSeen.sliced(0, FProbe.FSeen.size() - 1)) {
            QCOMPARE(Seen.Status, delay ? S::Working : S::WorkingNoUI);
            QCOMPARE(Seen.Caption, QStringLiteral("Cancel"));
            QVERIFY(!Seen.MemoEnabled);
            if (delay) {
                QCOMPARE(Seen.MemoText, Result.left(Seen.OutputLength));
                QCOMPARE(Seen.Count, QStringLiteral("%1/744 characters").arg(Seen.OutputLength));
            } else {
                QCOMPARE(Seen.MemoText, Sample);
                QCOMPARE(Seen.Count, QStringLiteral("744 characters"));
            }
        }
        QCOMPARE(Memo()->toPlainText(), Result);
        QVERIFY(Memo()->isEnabled());
        QCOMPARE(Caption(), QStringLiteral("Encrypt/Decrypt"));
        QCOMPARE(Count(), QStringLiteral("744/744 characters"));
        QCOMPARE(Memo()->verticalScrollBar()->value(), Memo()->verticalScrollBar()->maximum());
        QVERIFY(!QApplication::overrideCursor());
        // The next edit brings the idle form back.
        Memo()->setFocus();
        QTest::keyClick(Memo(), Qt::Key_X);
        QCOMPARE(Count(), QStringLiteral("745 characters"));
    }

    // The machine adds its key modulo 2: a second run from the start gives the text back.
    void second_run_deciphers() {
        SetDelay(0);
        const QString Sample = Memo()->Text();
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
        QVERIFY(Memo()->Text() != Sample.toLower());
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
        QCOMPARE(Memo()->Text(), Sample.toLower());
    }

    // The memo's text runs as it is stored, every line break a CR LF that passes through and
    // steps the wheels twice: the window's result is the command-line companion's on the same
    // text with CR LF, shown with the memo's line breaks, and counted as before. A paced run
    // shows a line break once both its characters have come.
    void line_breaks_run_as_stored_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("text");
        QTest::newRow("delay 0: one line break") << 0 << "hello\nworld";
        QTest::newRow("delay 1: breaks first, last and in a row") << 1 << "\nab\n\ncd\n";
    }
    void line_breaks_run_as_stored() {
        QFETCH(int, delay);
        QFETCH(QString, text);
        SetText(text);
        SetDelay(delay);
        const QString Stored = QString(text).replace(u'\n', QStringLiteral("\r\n"));
        const QString StoredResult = CipherTool(Stored);
        QCOMPARE(StoredResult.size(), Stored.size());
        const QString Counted = QStringLiteral("%1/%1 characters").arg(Stored.size());
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
        QCOMPARE(FProbe.FSeen.back().Status, S::Finished);
        QCOMPARE(Memo()->Text(), TMemo::ShownText(StoredResult));
        QCOMPARE(Count(), Counted);
        for (const TRunProbe::TSeen& Seen : FProbe.FSeen.sliced(0, FProbe.FSeen.size() - 1)) {
            if (!delay)
                continue;
            QString SoFar = StoredResult.left(Seen.OutputLength);
            if (SoFar.endsWith(u'\r'))
                SoFar.chop(1);
            QCOMPARE(Seen.MemoText, TMemo::ShownText(SoFar));
            QCOMPARE(Seen.Count, QStringLiteral("%1/%2 characters")
                                     .arg(TMemo::Length(Seen.MemoText))
                                     .arg(Stored.size()));
        }
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
        QCOMPARE(Memo()->Text(), text);
        QCOMPARE(Count(), Counted);
    }

    // However far the run got, a cancel puts back the text of the press exactly.
    void cancel_restores_text_and_start_position_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("the sample text") << QString();
        QTest::newRow("capitals and line breaks") << "Ab\n\ncD e\nF\n";
    }
    void cancel_restores_text_and_start_position() {
        QFETCH(QString, text);
        if (!text.isEmpty())
            SetText(text);
        SetDelay(20);
        const QString Before = Memo()->Text();
        const QString Counted = QStringLiteral("%1/%1 characters").arg(Memo()->Length());
        Press();
        QVERIFY(WaitFor([this] { return FProbe.FSeen.size() >= 3; }));
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 5000));
        QCOMPARE(FProbe.FSeen.back().Status, S::Canceled);
        QVERIFY(FProbe.FSeen.back().OutputLength < Memo()->Length());
        QCOMPARE(Memo()->Text(), Before);
        QVERIFY(Memo()->isEnabled());
        QCOMPARE(Caption(), QStringLiteral("Encrypt/Decrypt"));
        QCOMPARE(Count(), Counted);
        QVERIFY(!QApplication::overrideCursor());
        VerifyStartPosition();
    }

    // Two presses before the first status: the second cancels, whatever the caption says.
    void double_press_cancels() {
        SetDelay(200);
        const QString Sample = Memo()->Text();
        Press();
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 5000));
        QCOMPARE(FProbe.FSeen.back().Status, S::Canceled);
        QCOMPARE(Memo()->Text(), Sample);
        QCOMPARE(Caption(), QStringLiteral("Encrypt/Decrypt"));
        VerifyStartPosition();
    }

    // The worker sends the final status alone (its own test counts the reports); the window
    // comes back idle.
    void empty_text_finishes_at_once() {
        SetText(QString());
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 5000));
        QCOMPARE(Caption(), QStringLiteral("Encrypt/Decrypt"));
        QVERIFY(Memo()->isEnabled());
        QCOMPARE(Memo()->Text(), QString());
        QCOMPARE(Count(), QStringLiteral("0 characters"));
        QVERIFY(!QApplication::overrideCursor());
    }

    // A delay set to 0 during a run turns the following characters into reports without
    // display work or pause.
    void delay_to_zero_during_run() {
        SetDelay(300);
        Find<QCheckBox>(FForm.get(), "SoundCheckBox")->setChecked(false);
        Press();
        QVERIFY(WaitFor([this] { return !FProbe.FSeen.isEmpty(); }));
        SetDelay(0);
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 5000));
        QCOMPARE(FProbe.FSeen.back().Status, S::Finished);
        QCOMPARE(FProbe.FSeen.back().OutputLength, 744);
        const auto FirstFast =
            std::find_if(FProbe.FSeen.begin(), FProbe.FSeen.end(),
                         [](const TRunProbe::TSeen& Seen) { return Seen.Status != S::Working; });
        QVERIFY(FirstFast - FProbe.FSeen.begin() <= 3);
        QVERIFY(std::all_of(FirstFast, FProbe.FSeen.end() - 1, [](const TRunProbe::TSeen& Seen) {
            return Seen.Status == S::WorkingNoUI && Seen.MemoText.size() < 744;
        }));
    }

    // The sound starts from a delay of 200 ms and is cut off after the pause; the stop follows
    // every pause while the sound box is ticked.
    void sound_threshold_data() {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("calls");
        QTest::newRow("149 ms: silent, stops only") << 149 << "SSS";
        QTest::newRow("200 ms: a sound per character") << 200 << "PSPSPS";
    }
    void sound_threshold() {
        QFETCH(int, delay);
        QFETCH(QString, calls);
        SetText(QStringLiteral("abc"));
        SetDelay(delay);
        Press();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 5000));
        QCOMPARE(FSound->Kinds(), calls);
        const QList<TRecordingSoundPlayer::TCall> Calls = FSound->Calls();
        for (qsizetype I = 1; I < Calls.size(); ++I)
            if (Calls[I - 1].Kind == 'P')
                QVERIFY(Calls[I].AtMs - Calls[I - 1].AtMs >= delay - 5);
    }

    void unknown_status_changes_nothing() {
        const QString Before = Memo()->Text();
        FForm->UpdateUIMessageRecieved(QStringLiteral("xyz"), static_cast<S>(4));
        FForm->UpdateUIMessageRecieved(QStringLiteral("xyz"), static_cast<S>(-1));
        QCOMPARE(Memo()->Text(), Before);
        QVERIFY(Memo()->isEnabled());
        QCOMPARE(Caption(), QStringLiteral("Encrypt/Decrypt"));
        QCOMPARE(Count(), QStringLiteral("744 characters"));
    }

    // Closing during a paced run: the worker ends after its character, its Canceled is handled
    // while the window waits, and only then does the window go.
    void closing_during_run() {
        SetDelay(300);
        Press();
        QVERIFY(WaitFor([this] { return !FProbe.FSeen.isEmpty(); }));
        QElapsedTimer Clock;
        Clock.start();
        FForm->close();
        FForm.reset();
        QVERIFY(Clock.elapsed() < 2000);
        QVERIFY(FProbe.Ended());
        QCOMPARE(FProbe.FSeen.back().Status, S::Canceled);
        QVERIFY(!QApplication::overrideCursor());
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowRun)
#include "tst_window_run.moc"
