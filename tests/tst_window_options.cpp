// The window on the historical machines: its command-line options, a run through the real
// window, the grid and the reset at the start positions, the machine named in the title, the
// Receive box, Import on a wheel file's machine, and the program without a display.

#include "GridPanel.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowOptions.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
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
    QCheckBox* ReceiveBox() const { return Find<QCheckBox>(FForm.get(), "ReceiveCheckBox"); }
    // The window as the program opens it for AArguments.
    void Open(const QStringList& AArguments) {
        const TWindowOptions Options = ParseWindowOptions(QStringList{"skellmar"} + AArguments);
        FForm->UseMachine(Options.Settings, Options.Pins, Options.WheelFile);
    }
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

    // The title and the status line name any machine but the window's own, whose window stays
    // as designed; the send or receive word appears only where P5 makes them differ.
    void machineNamed_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("model"); // the status line's second panel
        QTest::addColumn<QString>("way");   // and its third
        QTest::newRow("no options") << QStringList{} << "Skellmar"
                                    << ""
                                    << "";
        QTest::newRow("window's machine, own wheels and start")
            << QStringList{"--wheels", GRT_WHEELS, "--start", "X1=5"} << "Skellmar"
            << ""
            << "";
        QTest::newRow("sz40") << QStringList{"--model", "sz40"} << "Skellmar: SZ40"
                              << "SZ40"
                              << "";
        QTest::newRow("receive without p5 changes nothing")
            << QStringList{"--model", "sz42b", "--receive"} << "Skellmar: SZ42B"
            << "SZ42B"
            << "";
        QTest::newRow("p5 sending")
            << QStringList{"--model", "sz42a", "--p5"} << "Skellmar: SZ42A, P5, sending"
            << "SZ42A, P5"
            << "sending";
        QTest::newRow("p5 receiving") << QStringList{"--model", "SZ42B", "--p5", "--receive"}
                                      << "Skellmar: SZ42B, P5, receiving"
                                      << "SZ42B, P5"
                                      << "receiving";
    }
    void machineNamed() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, title);
        QFETCH(QString, model);
        QFETCH(QString, way);
        Open(arguments);
        QCOMPARE(FForm->windowTitle(), title);
        const QString Panels[] = {model, way};
        for (int I = 0; I < 2; ++I) {
            auto* Panel =
                Find<QLabel>(FForm.get(), I == 0 ? "ContentStatusPanel1" : "ContentStatusPanel2");
            QCOMPARE(Panel->text(), Panels[I]);
            QVERIFY2(Panel->fontMetrics().horizontalAdvance(Panel->text()) <= Panel->width(),
                     qPrintable(Panel->text()));
        }
        QCOMPARE(ReceiveBox()->isVisible(), !way.isEmpty());
        if (!way.isEmpty())
            QCOMPARE(ReceiveBox()->isChecked(), way == u"receiving");
    }

    // With P5 a text enciphered in the window deciphers back in it once Receive is ticked; with
    // the box clear again the window sends as before.
    void receiveBoxDeciphers_data() {
        QTest::addColumn<QString>("model");
        QTest::newRow("sz42a") << "sz42a";
        QTest::newRow("sz42b") << "sz42b";
    }
    void receiveBoxDeciphers() {
        QFETCH(QString, model);
        Open({"--model", model, "--p5", "--wheels", GRT_WHEELS, "--start", "psi2=7,x2=30"});
        const QString Text = QStringLiteral("angriff im morgengrauen. gruss, x/y.");
        RunText(Text);
        const QString Cipher = Memo()->Text();
        QVERIFY(Cipher != Text);

        QTest::mouseClick(ReceiveBox(), Qt::LeftButton);
        QVERIFY(ReceiveBox()->isChecked());
        QCOMPARE(FForm->windowTitle(), "Skellmar: " + model.toUpper() + ", P5, receiving");
        QVERIFY(FForm->LorenzMachine()->MachineSettings().Receive);
        RunText(Cipher);
        QCOMPARE(Memo()->Text(), Text);

        QTest::mouseClick(ReceiveBox(), Qt::LeftButton);
        QCOMPARE(Find<QLabel>(FForm.get(), "ContentStatusPanel2")->text(), "sending");
        RunText(Text);
        QCOMPARE(Memo()->Text(), Cipher);
    }

    // A run keeps the machine it started with: the box is disabled until the run has ended.
    void receiveBoxDisabledDuringRun() {
        Open({"--model", "sz42a", "--p5"});
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(20);
        Memo()->SetText(QStringLiteral("eine lange nachricht"));
        auto* Encrypt = Find<QPushButton>(FForm.get(), "EncryptButton");
        QTest::mouseClick(Encrypt, Qt::LeftButton);
        QVERIFY(FForm->RunActive());
        QVERIFY(!ReceiveBox()->isEnabled());
        QTest::mouseClick(ReceiveBox(), Qt::LeftButton);
        QVERIFY(!ReceiveBox()->isChecked());
        QCOMPARE(FForm->windowTitle(), "Skellmar: SZ42A, P5, sending");
        QTRY_COMPARE_WITH_TIMEOUT(Encrypt->text(), QStringLiteral("Cancel"), 10000);
        QVERIFY(!ReceiveBox()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!FForm->RunActive(), 20000);
        QVERIFY(ReceiveBox()->isEnabled());
        QVERIFY(!FForm->LorenzMachine()->MachineSettings().Receive);
    }

    // Import reads again the wheel file the machine came from, given by a relative name from a
    // folder left since, and keeps the machine the options named; a file gone is refused with
    // nothing changed.
    void importReadsTheWheelFile() {
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QString Key = Dir.filePath(QStringLiteral("key.wheels"));
        QVERIFY(QFile::copy(GRT_WHEELS, Key));
        {
            const TWorkingDirectory InDir(Dir.path());
            QVERIFY(InDir.Entered());
            Open({"--model", "sz42b", "--p5", "--receive", "--wheels", "key.wheels", "--start",
                  "psi1=40,x2=31"});
        }
        const TLorenzMachineSettings Named = FForm->LorenzMachine()->MachineSettings();
        const auto Press = [this](const char* AName) {
            QTest::mouseClick(Find<QPushButton>(FForm.get(), AName), Qt::LeftButton);
        };
        const auto VerifyMachine = [&](const TPinArray& APins) {
            const TLorenzMachine* Machine = FForm->LorenzMachine();
            QCOMPARE(Machine->WheelCollection()->Pindata(), APins);
            QCOMPARE(Find<TMemo>(FForm.get(), "PinDataMemo")->Length(), 501);
            const TLorenzMachineSettings& S = Machine->MachineSettings();
            QVERIFY(S.Model == Named.Model && S.P5 && S.Receive && S.Start == Named.Start);
            for (int w = 0; w < WHEEL_COUNT; ++w)
                QCOMPARE(Machine->WheelCollection()->Wheel(w + 1)->WheelPosition(), S.Start[w]);
            QCOMPARE(FForm->windowTitle(), "Skellmar: SZ42B, P5, receiving");
        };

        TMessageBoxCatcher Catcher;
        Press("ApplyRandomPindataButton");
        Press("ImportPindataButton");
        VerifyMachine(LoadWheelFile(GRT_WHEELS));

        QFile File(Key);
        QVERIFY(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(GenerateWheelFile(5));
        File.close();
        Press("ImportPindataButton");
        const TPinArray Changed = LoadWheelFile(Key);
        VerifyMachine(Changed);
        QCOMPARE(Catcher.FTexts, QStringList());

        QVERIFY(File.remove());
        Press("ImportPindataButton");
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
        QVERIFY2(Catcher.FTexts[0].contains(Key), qPrintable(Catcher.FTexts[0]));
        VerifyMachine(Changed);
    }

    // What shows no window needs no display: the program is run with none at all, or with one
    // that cannot be reached, and standard error is not a terminal, as from a menu.
    void programWithoutDisplay_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display"); // empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // a pattern for standard output
        QTest::addColumn<QString>("err"); // and one for standard error
        QTest::newRow("help") << QStringList{"--help"} << "" << 0
                              << "^Usage: skellmar .*--version +show the version"
                              << "^$";
        QTest::newRow("version") << QStringList{"--version"} << "" << 0
                                 << "^skellmar \\d+\\.\\d+\\.\\d+\n$"
                                 << "^$";
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << "" << 2 << "^$"
            << "^skellmar: Unknown option 'bogus'.\nTry 'skellmar --help'.\n$";
        QTest::newRow("unknown option, display out of reach")
            << QStringList{"--model", "sz41"} << ":4093" << 2 << "^$"
            << "^skellmar: unknown model \"sz41\".*\nTry 'skellmar --help'.\n$";
        QTest::newRow("missing wheel file")
            << QStringList{"--wheels", "/nonexistent/k.txt"} << "" << 1 << "^$"
            << "^skellmar: cannot open the wheel file \"/nonexistent/k.txt\".*\n$";
    }
    void programWithoutDisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        for (const char* Name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            Environment.remove(QLatin1String(Name));
        if (!display.isEmpty())
            Environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess Program;
        Program.setProcessEnvironment(Environment);
        Program.start(QStringLiteral(SKELLMAR_WINDOW_EXE), arguments);
        QVERIFY(Program.waitForFinished(30000));
        const QString Out = QString::fromLocal8Bit(Program.readAllStandardOutput());
        const QString Err = QString::fromLocal8Bit(Program.readAllStandardError());
        QCOMPARE(Program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(Program.exitCode() == status, qPrintable(Err));
        const auto Options = QRegularExpression::DotMatchesEverythingOption;
        QVERIFY2(QRegularExpression(out, Options).match(Out).hasMatch(), qPrintable(Out));
        QVERIFY2(QRegularExpression(err, Options).match(Err).hasMatch(), qPrintable(Err));
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowOptions)
#include "tst_window_options.moc"
