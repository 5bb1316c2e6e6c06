// The window as it opens: texts, counts, settings, the wheel display grid and the layout.

#include "GridPanel.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QStatusBar>

class TestWindowStartup : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;
    QLabel* Cell(int C, int R) const {
        return qobject_cast<QLabel*>(
            Find<TGridPanel>(FForm.get(), "SimulationGridPanel")->ControlAt(C, R));
    }
    static QColor Color(const QLabel* L) { return L->palette().color(QPalette::WindowText); }

private Q_SLOTS:
    void init() {
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() { FForm.reset(); }

    void texts_and_counts() {
        const QString Text = Find<TMemo>(FForm.get(), "ContentMemo")->toPlainText();
        QCOMPARE(Text.size(), 744);
        QVERIFY(Text.startsWith(QLatin1String("Lorem ipsum dolor sit amet,")));
        QVERIFY(Text.contains(QLatin1String("quis maximus  libero egestas.")));
        QVERIFY(Text.endsWith(QLatin1String("nulla eget rhoncus laoreet.")));
        QVERIFY(!Text.contains(u'\n'));
        QCOMPARE(Find<QLabel>(FForm.get(), "ContentStatusPanel0")->text(),
                 QStringLiteral("744 characters"));
        QCOMPARE(Find<QLabel>(FForm.get(), "SimulationDelayLabel")->text(),
                 QStringLiteral("Delay (200ms)"));
        QVERIFY(Find<QCheckBox>(FForm.get(), "SoundCheckBox")->isChecked());
        QCOMPARE(Find<QPushButton>(FForm.get(), "EncryptButton")->text(),
                 QStringLiteral("Encrypt/Decrypt"));

        // The pin memo holds the configuration's pins, one digit each, and is counted full.
        QString Pins;
        for (qint32 Pin : FForm->LorenzMachine()->WheelCollection()->Pindata())
            Pins += QString::number(Pin);
        QCOMPARE(Find<TMemo>(FForm.get(), "PinDataMemo")->toPlainText(), Pins);
        auto* Count = Find<QLabel>(FForm.get(), "PindataCountLabel");
        QCOMPARE(Count->text(), QStringLiteral("501/501"));
        QCOMPARE(Color(Count), QColor(0, 0, 255));
    }

    // Every wheel stands at position 1: row 2 shows pin 1, row 1 the last pin, row 3 pin 2.
    void grid_shows_start_position() {
        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        const int Columns[12] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14};
        const QColor Gray(128, 128, 128), Lime(0, 255, 0), Silver(192, 192, 192);
        for (int W = 0; W < 12; ++W) {
            const TLorenzWheel* Wheel = Wheels->Wheel(W + 1);
            const QList<qint32>& P = Wheel->PinData();
            const int C = Columns[W];
            QCOMPARE(Cell(C, 1)->text(), QString::number(P.back()));
            QCOMPARE(Cell(C, 2)->text(), QString::number(P.front()));
            QCOMPARE(Cell(C, 3)->text(), QString::number(P[1]));
            QCOMPARE(Color(Cell(C, 1)), Gray);
            QCOMPARE(Color(Cell(C, 3)), Gray);
            // The motor wheels' current pin is lime only while it is set.
            const bool Motor = C == 7 || C == 8;
            QCOMPARE(Color(Cell(C, 2)), Motor && P.front() == 0 ? Gray : Lime);
            QVERIFY(Cell(C, 2)->font().bold());
            QCOMPARE(Cell(C, 0)->text(), Wheel->WheelName());
            QCOMPARE(Color(Cell(C, 0)), Gray);
        }
        for (int C : {0, 15}) {
            QCOMPARE(Cell(C, 0)->text(), QString());
            QCOMPARE(Cell(C, 1)->text(), QStringLiteral("\u2191"));
            QCOMPARE(Cell(C, 2)->text(), QStringLiteral("-"));
            QCOMPARE(Cell(C, 3)->text(), QStringLiteral("\u2191"));
            QCOMPARE(Color(Cell(C, 2)), Silver);
            QVERIFY(Cell(C, 2)->font().bold());
        }
        for (int C : {6, 9})
            for (int R = 0; R < 4; ++R)
                QVERIFY2(Cell(C, R)->text().isEmpty(), "blank column shows nothing");
        QCOMPARE(Cell(1, 0)->text(), QStringLiteral("\u03A81"));
    }

    // Cells keep their proportions at any size; the control area keeps its designed size.
    void layout_proportions_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("designed") << QSize(694, 694);
        QTest::newRow("wide and tall") << QSize(1100, 900);
    }
    void layout_proportions() {
        QFETCH(QSize, size);
        FForm->resize(size);
        auto* Grid = Find<TGridPanel>(FForm.get(), "SimulationGridPanel");
        QTRY_COMPARE(FForm->size(), size);
        QCOMPARE(Find<QWidget>(FForm.get(), "MainPanel")->height(), 427);
        QCOMPARE(Find<QWidget>(FForm.get(), "ControlsPanel")->width(), 220);
        QCOMPARE(Grid->height(), size.height() - 427);
        const double W = Grid->width(), H = Grid->height();
        const int M = 2 * TGridPanel::CELL_MARGIN;
        for (int C = 0; C < 16; ++C) {
            const double Share = (C == 6 || C == 9) ? W / 30 : W / 15;
            QVERIFY2(std::abs(Cell(C, 1)->width() + M - Share) <= 1,
                     qPrintable(QString::number(C)));
        }
        for (int R = 0; R < 4; ++R)
            QVERIFY(std::abs(Cell(3, R)->height() + M - H / 4) <= 1);
    }

    void keyboard_order_and_names() {
        const char* Order[] = {"EncryptButton",
                               "SimulationSpeedTrackBar",
                               "SoundCheckBox",
                               "ApplyPindataButton",
                               "ApplyRandomPindataButton",
                               "ImportPindataButton",
                               "ExportPindataButton",
                               "PinDataMemo",
                               "ContentMemo"};
        QWidget* W = Find<QWidget>(FForm.get(), Order[0]);
        for (const char* Name : Order) {
            QCOMPARE(W->objectName(), QLatin1String(Name));
            do
                W = W->nextInFocusChain();
            while (!(W->focusPolicy() & Qt::TabFocus) || !W->isVisible());
        }
        QCOMPARE(Find<QWidget>(FForm.get(), "ContentMemo")->accessibleName(), "Text");
        QCOMPARE(Find<QWidget>(FForm.get(), "PinDataMemo")->accessibleName(), "Pin pattern");
        QCOMPARE(Find<QWidget>(FForm.get(), "SimulationSpeedTrackBar")->accessibleName(), "Delay");
    }

    void delay_label_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("caption");
        QTest::newRow("zero is as fast as possible") << 0 << "Realtime (as fast as possible)";
        QTest::newRow("one") << 1 << "Delay (1ms)";
        QTest::newRow("top") << 1000 << "Delay (1000ms)";
    }
    void delay_label() {
        QFETCH(int, position);
        QFETCH(QString, caption);
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(position);
        QCOMPARE(Find<QLabel>(FForm.get(), "SimulationDelayLabel")->text(), caption);
    }

    // Return and Enter press the focused button, as Space does.
    void return_and_enter_press_the_focused_button_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("Return on Encrypt/Decrypt") << "EncryptButton" << int(Qt::Key_Return);
        QTest::newRow("Enter on Encrypt/Decrypt") << "EncryptButton" << int(Qt::Key_Enter);
        QTest::newRow("Return on a pin button")
            << "ApplyRandomPindataButton" << int(Qt::Key_Return);
        QTest::newRow("Enter on a pin button") << "ImportPindataButton" << int(Qt::Key_Enter);
    }
    void return_and_enter_press_the_focused_button() {
        QFETCH(QString, button);
        QFETCH(int, key);
        auto* Button = Find<QPushButton>(FForm.get(), qPrintable(button));
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
        QSignalSpy Clicks(Button, &QPushButton::clicked);
        Button->setFocus();
        QTest::keyClick(Button, Qt::Key(key));
        QCOMPARE(Clicks.size(), 1);
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }));
    }

    // Only the first click empties the memo; later clicks, and keyboard focus, change nothing.
    void first_click_empties_once() {
        auto* Memo = Find<TMemo>(FForm.get(), "ContentMemo");
        Memo->setFocus();
        QCOMPARE(Memo->toPlainText().size(), 744);
        QTest::mouseClick(Memo->viewport(), Qt::LeftButton);
        QCOMPARE(Memo->toPlainText(), QString());
        QCOMPARE(Find<QLabel>(FForm.get(), "ContentStatusPanel0")->text(), "0 characters");
        QTest::keyClicks(Memo, "ab");
        QTest::keyClick(Memo, Qt::Key_Return);
        QTest::keyClicks(Memo, "c");
        // A line break counts two, as the text is stored with CR LF.
        QCOMPARE(Find<QLabel>(FForm.get(), "ContentStatusPanel0")->text(), "5 characters");
        QTest::mouseClick(Memo->viewport(), Qt::LeftButton);
        QCOMPARE(Memo->toPlainText(), QStringLiteral("ab\nc"));
    }

    // The first click empties only the sample text as it came: a text the user typed or
    // pasted, or a run's result, all reached without a click, stays, and so does its undo.
    void first_click_keeps_the_users_text_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("typed into the sample") << "typed";
        QTest::newRow("pasted over the sample") << "pasted";
        QTest::newRow("a run's result") << "run";
    }
    void first_click_keeps_the_users_text() {
        QFETCH(QString, how);
        auto* Memo = Find<TMemo>(FForm.get(), "ContentMemo");
        Memo->setFocus();
        if (how == u"typed") {
            QTest::keyClick(Memo, Qt::Key_End, Qt::ControlModifier);
            QTest::keyClicks(Memo, " Xy");
        } else if (how == u"pasted") {
            Memo->selectAll();
            Memo->insertPlainText(QStringLiteral("pasted\ntext"));
        } else {
            Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
            Find<QPushButton>(FForm.get(), "EncryptButton")->click();
            QVERIFY(WaitFor([this] { return !FForm->RunActive(); }));
        }
        const QString Before = Memo->Text();
        QVERIFY(Before.size() > 0);
        QTest::mouseClick(Memo->viewport(), Qt::LeftButton);
        QCOMPARE(Memo->Text(), Before);
        QTest::mouseClick(Memo->viewport(), Qt::LeftButton);
        QCOMPARE(Memo->Text(), Before);
        if (how == u"typed") {
            QTest::keyClick(Memo, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(Memo->Text().size() < Before.size());
        }
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowStartup)
#include "tst_window_startup.moc"
