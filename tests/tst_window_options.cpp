// The window on the historical machines: its command-line options, a run through the real
// window, and the grid and the reset at the start positions.

#include "GridPanel.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowOptions.h"
#include "WindowTestSupport.h"

#include <QSlider>
#include <QTemporaryDir>

namespace {

const QString GRT_WHEELS = QStringLiteral(SKELLMAR_TEST_DATA "/grt-11be.wheels");
// The grid's columns of the twelve wheels, in wheel order.
constexpr int COLUMNS[WHEEL_COUNT] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14};

} // namespace

class TestWindowOptions : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;

    TMemo* Memo() const { return Find<TMemo>(FForm.get(), "ContentMemo"); }
    void RunText(const QString& AText) {
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
        Memo()->SetText(AText);
        QTest::mouseClick(Find<QPushButton>(FForm.get(), "EncryptButton"), Qt::LeftButton);
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }, 20000));
    }
    QString GridText(int AWheel, int ARow) const {
        auto* Grid = Find<TGridPanel>(FForm.get(), "SimulationGridPanel");
        return qobject_cast<QLabel*>(Grid->ControlAt(COLUMNS[AWheel], ARow))->text();
    }

private Q_SLOTS:
    void init() {
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() { FForm.reset(); }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("kind"); // ok, usage (exit 2) or key (exit 1)
        QTest::addColumn<QString>("words");
        QTest::newRow("none: today's window") << QStringList{} << "ok"
                                              << "";
        QTest::newRow("every option") << QStringList{"--model",  "sz42b",    "--p5",    "--receive",
                                                     "--wheels", GRT_WHEELS, "--start", "X1=5"}
                                      << "ok"
                                      << "";
        QTest::newRow("p5 without a limitation")
            << QStringList{"--model", "sz40", "--p5"} << "usage"
            << "--p5 needs --model sz42a";
        QTest::newRow("unknown model") << QStringList{"--model", "sz41"} << "usage"
                                       << "unknown model \"sz41\"";
        QTest::newRow("bad start list") << QStringList{"--start", "1,2"} << "usage"
                                        << "the start list holds 2 positions";
        QTest::newRow("stray argument") << QStringList{"text.txt"} << "usage"
                                        << "unknown argument \"text.txt\"";
        QTest::newRow("missing wheel file")
            << QStringList{"--wheels", "/nonexistent/k.txt"} << "key"
            << "cannot open the wheel file";
        QTest::newRow("not a wheel file")
            << QStringList{"--wheels", QStringLiteral(SKELLMAR_CONFIG_FILE)} << "key"
            << "LorenzMachineConfig.xml, line 1: \"<?xml\" is not a wheel name";
    }
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QString Kind = QStringLiteral("ok"), Message;
        TWindowOptions Options;
        try {
            Options = ParseWindowOptions(QStringList{"skellmar"} + arguments);
        } catch (const EUsageError& E) {
            Kind = QStringLiteral("usage"), Message = E.Message();
        } catch (const EKeyError& E) {
            Kind = QStringLiteral("key"), Message = E.Message();
        }
        QCOMPARE(Kind, kind);
        QVERIFY2(Message.contains(words), qPrintable(Message));
        QCOMPARE(Options.Given, kind == u"ok" && !arguments.isEmpty());
    }

    void wheelFileStart() {
        // The window takes the start line of its wheel file, and --start over it.
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const TWheelKey Key = ReadWheelKey(GenerateWheelFile(5), QStringLiteral("generated"));
        const QString File = Dir.filePath(QStringLiteral("key.txt"));
        QFile Out(File);
        QVERIFY(Out.open(QIODevice::WriteOnly));
        Out.write(WheelFileText(Key.Pins, Key.Start));
        Out.close();
        const TWindowOptions FromFile = ParseWindowOptions({"skellmar", "--wheels", File});
        QCOMPARE(FromFile.Pins, std::optional(Key.Pins));
        QCOMPARE(FromFile.Settings.Start, *Key.Start);
        const TWindowOptions Given =
            ParseWindowOptions({"skellmar", "--wheels", File, "--start", "M37=3"});
        QCOMPARE(Given.Settings.Start, ParseStartList(QStringLiteral("M37=3")));
    }

    void runOnEveryModel_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("p5");
        QTest::newRow("sz40") << "sz40" << false;
        QTest::newRow("sz42a") << "sz42a" << false;
        QTest::newRow("sz42b p5") << "sz42b" << true;
    }
    void runOnEveryModel() {
        // The run gives what the machine gives on the same settings, the grid shows the
        // wheels where the run left them, and the next run starts again from the start
        // positions: without P5 a second run gives the text back.
        QFETCH(QString, model);
        QFETCH(bool, p5);
        TLorenzMachineSettings Settings;
        Settings.Model = *ModelFromName(model);
        Settings.P5 = p5;
        Settings.Start = ParseStartList(QStringLiteral("psi1=40,M37=30,x2=31,x5=7"));
        const TPinArray Pins = ReadWheelFile(GenerateWheelFile(42), QStringLiteral("key"));
        FForm->UseMachine(Settings, Pins);
        const QString Text = QStringLiteral("nocke nein. ende der nachricht, gruss aus berlin");

        TLorenzMachine Expected;
        Expected.WheelCollection()->ApplyPindata(Pins);
        Expected.SetMachineSettings(Settings);
        const QString Cipher = Expected.EncryptDecrypt(Text);
        RunText(Text);
        QCOMPARE(Memo()->Text(), Cipher);

        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        for (int w = 0; w < WHEEL_COUNT; ++w) {
            const TLorenzWheel* Wheel = Wheels->Wheel(w + 1);
            QCOMPARE(Wheel->WheelPosition(),
                     Expected.WheelCollection()->Wheel(w + 1)->WheelPosition());
            QCOMPARE(GridText(w, 2), QString::number(Wheel->CurrentWheelValue()));
        }

        RunText(Cipher);
        if (!p5)
            QCOMPARE(Memo()->Text(), Text);
        else
            QVERIFY(Memo()->Text() != Text);
    }

    void gridShowsStartPositions() {
        // Before any run the grid's middle row shows the pin each wheel reads first, the row
        // above the pin before it.
        TLorenzMachineSettings Settings;
        Settings.Start = ParseStartList(QStringLiteral("2,47,3,4,5,37,61,41,31,1,26,23"));
        FForm->UseMachine(Settings, ReadWheelFile(GenerateWheelFile(9), QStringLiteral("key")));
        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        for (int w = 0; w < WHEEL_COUNT; ++w) {
            const TLorenzWheel* Wheel = Wheels->Wheel(w + 1);
            QCOMPARE(Wheel->WheelPosition(), Settings.Start[w]);
            QCOMPARE(GridText(w, 2), QString::number(Wheel->PinData()[Settings.Start[w] - 1]));
            QCOMPARE(GridText(w, 1), QString::number(Wheel->PreviousWheelValue()));
        }
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowOptions)
#include "tst_window_options.moc"
