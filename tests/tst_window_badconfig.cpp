// A start without a usable configuration: the error box, then a window that stays usable but
// cannot run or apply pins until an import finds the file in place.

#include "GridPanel.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QCheckBox>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <optional>

class TestWindowBadConfig : public QObject {
    Q_OBJECT

    static QColor Color(const QLabel* L) { return L->palette().color(QPalette::WindowText); }

private Q_SLOTS:
    void start_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not well-formed") << QByteArray("<lorenz><pindata>0101</lorenz>");
        QTest::newRow("pins too short")
            << QByteArray("<lorenz><pindata>0101</pindata><characters/></lorenz>");
    }
    void start() {
        QFETCH(QByteArray, content);
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        std::optional<TWorkingDirectory> InDir(std::in_place, Dir.path());
        QVERIFY(InDir->Entered());
        if (!content.isEmpty()) {
            QFile File(TLorenzMachine::CONFIG_FILE_NAME);
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(content);
        }
        QString Expected;
        try {
            TLorenzMachine Machine;
        } catch (const std::exception& E) {
            Expected = TErrorHandlingApplication::ErrorText(E);
        }
        QVERIFY(!Expected.isEmpty());

        TMessageBoxCatcher Catcher;
        auto Form = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        QCOMPARE(Catcher.FTexts, QStringList{Expected});
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        InDir.reset();

        QCOMPARE(Find<TMemo>(Form.get(), "ContentMemo")->Text().size(), 744);
        QCOMPARE(Find<QLabel>(Form.get(), "ContentStatusPanel0")->text(), "744 characters");
        QCOMPARE(Find<TMemo>(Form.get(), "PinDataMemo")->Text(), QString());
        // The count tells of the empty pin memo, not the designed "100/100".
        const auto* Count = Find<QLabel>(Form.get(), "PindataCountLabel");
        QCOMPARE(Count->text(), QStringLiteral("0/501"));
        QCOMPARE(Color(Count), QColor(255, 0, 0));
        QVERIFY(!Find<TGridPanel>(Form.get(), "SimulationGridPanel")->ControlAt(0, 0));
        QVERIFY(!Form->LorenzMachine());
        for (const char* Name : {"EncryptButton", "ApplyPindataButton", "ApplyRandomPindataButton",
                                 "ExportPindataButton"}) {
            auto* Button = Find<QPushButton>(Form.get(), Name);
            QVERIFY2(!Button->isEnabled(), Name);
            QCOMPARE(Button->toolTip(), Expected);
            Button->click();
        }
        QVERIFY(!Form->RunActive());
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));

        // Import stays at hand; with the file still as it was, it shows the same error and
        // changes nothing.
        auto* Import = Find<QPushButton>(Form.get(), "ImportPindataButton");
        QVERIFY(Import->isEnabled());
        QCOMPARE(Import->toolTip(), Expected);
        {
            TWorkingDirectory Again(Dir.path());
            QVERIFY(Again.Entered());
            QTest::mouseClick(Import, Qt::LeftButton);
        }
        QCOMPARE(Catcher.FTexts, QStringList(2, Expected));
        QVERIFY(!Form->LorenzMachine());
        QVERIFY(!Find<QPushButton>(Form.get(), "EncryptButton")->isEnabled());
        QCOMPARE(Count->text(), QStringLiteral("0/501"));
    }

    // Once the file is in place, Import makes the machine the start could not: pins, grid and
    // buttons as after a good start, and a run gives the machine's result.
    void import_after_the_file_is_in_place() {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        std::optional<TWorkingDirectory> InDir(std::in_place, Dir.path());
        QVERIFY(InDir->Entered());
        TMessageBoxCatcher Catcher;
        auto Form = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));

        QVERIFY(
            QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE), TLorenzMachine::CONFIG_FILE_NAME));
        QTest::mouseClick(Find<QPushButton>(Form.get(), "ImportPindataButton"), Qt::LeftButton);
        InDir.reset();
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
        QVERIFY(Form->LorenzMachine());

        for (const char* Name : {"EncryptButton", "ApplyPindataButton", "ApplyRandomPindataButton",
                                 "ImportPindataButton", "ExportPindataButton"}) {
            auto* Button = Find<QPushButton>(Form.get(), Name);
            QVERIFY2(Button->isEnabled(), Name);
            QCOMPARE(Button->toolTip(), QString());
        }
        QCOMPARE(Find<TMemo>(Form.get(), "PinDataMemo")->Length(), 501);
        QCOMPARE(Find<QLabel>(Form.get(), "PindataCountLabel")->text(), QStringLiteral("501/501"));
        // The grid is built and its labels fitted to the window: the header's text fits.
        auto* Grid = Find<TGridPanel>(Form.get(), "SimulationGridPanel");
        const auto* Psi1 = qobject_cast<QLabel*>(Grid->ControlAt(1, 0));
        QVERIFY(Psi1);
        QCOMPARE(Psi1->text(), QStringLiteral("\u03A81"));
        QVERIFY(QFontMetrics(Psi1->font()).horizontalAdvance(Psi1->text()) <= Psi1->width());
        QVERIFY(QFontMetrics(Psi1->font()).height() <= Psi1->height());

        Find<QSlider>(Form.get(), "SimulationSpeedTrackBar")->setValue(0);
        const QString Text = Find<TMemo>(Form.get(), "ContentMemo")->Text();
        QTest::mouseClick(Find<QPushButton>(Form.get(), "EncryptButton"), Qt::LeftButton);
        QVERIFY(WaitFor([&] { return !Form->RunActive(); }));
        QCOMPARE(
            Find<TMemo>(Form.get(), "ContentMemo")->Text(),
            TLorenzMachine(TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)))
                .EncryptDecrypt(Text));
    }

    // The machine the options named outlives a start without a configuration: the title names
    // it at once, and Import, once the file is in place, makes that machine (model, P5, the
    // Receive box as the user left it, start positions, the wheel file's pins), not the
    // configuration's.
    void import_makes_the_machine_the_options_named() {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        std::optional<TWorkingDirectory> InDir(std::in_place, Dir.path());
        QVERIFY(InDir->Entered());
        const QString Key = QStringLiteral(SKELLMAR_TEST_DATA "/grt-11be.wheels");
        TMessageBoxCatcher Catcher;
        auto Form = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        TLorenzMachineSettings Settings;
        Settings.Model = TLorenzModel::SZ42B;
        Settings.P5 = true;
        Settings.Start = ParseStartList(QStringLiteral("psi1=40,mu61=3,x2=31"));
        Form->UseMachine(Settings, LoadWheelFile(Key), Key);
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
        QVERIFY(!Form->LorenzMachine());
        QCOMPARE(Form->windowTitle(), QStringLiteral("Skellmar: SZ42B, P5, sending"));
        auto* Receive = Find<QCheckBox>(Form.get(), "ReceiveCheckBox");
        QVERIFY(Receive->isVisible() && Receive->isEnabled());
        QTest::mouseClick(Receive, Qt::LeftButton);
        QCOMPARE(Form->windowTitle(), QStringLiteral("Skellmar: SZ42B, P5, receiving"));

        QVERIFY(
            QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE), TLorenzMachine::CONFIG_FILE_NAME));
        QTest::mouseClick(Find<QPushButton>(Form.get(), "ImportPindataButton"), Qt::LeftButton);
        InDir.reset();
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
        const TLorenzMachine* Machine = Form->LorenzMachine();
        QVERIFY(Machine);
        Settings.Receive = true;
        const TLorenzMachineSettings& Made = Machine->MachineSettings();
        QVERIFY(Made.Model == Settings.Model && Made.P5 && Made.Receive &&
                Made.Start == Settings.Start);
        const TPinArray Pins = LoadWheelFile(Key);
        QCOMPARE(Machine->WheelCollection()->Pindata(), Pins);
        QString Digits;
        for (const qint32 Pin : Pins)
            Digits += QString::number(Pin);
        QCOMPARE(Find<TMemo>(Form.get(), "PinDataMemo")->Text(), Digits);

        // A run deciphers on that machine.
        TLorenzMachine Expected(
            TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
        Expected.WheelCollection()->ApplyPindata(Pins);
        Expected.SetMachineSettings(Settings);
        Find<QSlider>(Form.get(), "SimulationSpeedTrackBar")->setValue(0);
        const QString Text = QStringLiteral("nachricht fuer den empfang");
        Find<TMemo>(Form.get(), "ContentMemo")->SetText(Text);
        QTest::mouseClick(Find<QPushButton>(Form.get(), "EncryptButton"), Qt::LeftButton);
        QVERIFY(WaitFor([&] { return !Form->RunActive(); }));
        QCOMPARE(Find<TMemo>(Form.get(), "ContentMemo")->Text(), Expected.EncryptDecrypt(Text));
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowBadConfig)
#include "tst_window_badconfig.moc"
