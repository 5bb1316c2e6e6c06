// The codebreaking desk, driven as a user drives it: a message opened or dropped, a cheap job
// run to its key, a longer one cancelled, refusals in the command line's words, and the key
// opened in the simulator, which deciphers the message there.

#include "BreakRefusals.h"
#include "BreakTestSupport.h"
#include "CodebreakingDesk.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzSZ40.h"
#include "Memo.h"
#include "PlatformTestSupport.h"
#include "PlotView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <random>

namespace {

// Generous bounds: the suites also run under the sanitizers, on two shared cores.
constexpr int JOB_TIMEOUT_MS = 60000;
// A cancelled job must end within 200 ms; the bound leaves room for the sanitizers.
constexpr int CANCEL_TIMEOUT_MS = 5000;

bool WriteAll(const QString& AFileName, const QByteArray& AContent) {
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

// German prose on one line: enough letters for the setting on the SZ40 (it needs about 1,500)
// and no more, so that the job stays cheap under the sanitizers.
QString Prose() {
    QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
    if (!File.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(File.read(8000)).left(2400).simplified();
}

} // namespace

class TestDesk : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TCodebreakingDesk> FDesk;
    std::unique_ptr<TLorenzSZ40Form> FSimulator;
    QString FAnswer; // the file name the desk's next question gets

    template <class T> T* Get(const char* AName) const { return Find<T>(FDesk.get(), AName); }
    QString Verdict() const { return Get<QLabel>("VerdictLabel")->text(); }
    void Choose(const char* ABox, const QString& AText) {
        QComboBox* Box = Get<QComboBox>(ABox);
        Box->setCurrentIndex(Box->findText(AText));
    }
    void Run() { QTest::mouseClick(Get<QPushButton>("RunButton"), Qt::LeftButton); }
    bool Ended() const { return Get<QPushButton>("RunButton")->isEnabled(); }
    // A drag of AFile entering, moving over and dropped on ATarget; whether the drop was taken.
    static bool Drop(QWidget* ATarget, const QString& AFile) {
        QMimeData Data;
        Data.setUrls({QUrl::fromLocalFile(AFile)});
        const QPoint At = ATarget->rect().center();
        QDragEnterEvent Enter(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget, &Enter);
        QDragMoveEvent Move(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget, &Move);
        QDropEvent Dropped(At, Qt::CopyAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(ATarget, &Dropped);
        return Dropped.isAccepted();
    }

private Q_SLOTS:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        FDesk = std::make_unique<TCodebreakingDesk>([this] {
            if (!FSimulator)
                FSimulator = std::make_unique<TLorenzSZ40Form>();
            return FSimulator.get();
        });
        FDesk->SetFileNameQuery([this](QWidget*, bool, const QString&) { return FAnswer; });
        FDesk->show();
        QVERIFY(QTest::qWaitForWindowExposed(FDesk.get()));
    }
    void cleanup() {
        FDesk.reset();
        FSimulator.reset();
        FDir.reset();
    }

    // Ctrl+O and a drop on the window both bring a file's text into the message box; a file
    // that is not UTF-8 is refused with the box as it was.
    void openAndDropFiles() {
        const QString First = FDir->filePath(QStringLiteral("first.txt"));
        const QString Second = FDir->filePath(QStringLiteral("second.txt"));
        const QString Bad = FDir->filePath(QStringLiteral("bad.txt"));
        QVERIFY(WriteAll(First, "4YTQDC/DHXAEOD\n"));
        QVERIFY(WriteAll(Second, "NXORL3NJAMCJPH"));
        QVERIFY(WriteAll(Bad, "AB\xff"));
        TMemo* Cipher = Get<TMemo>("CipherEdit");

        FAnswer = First;
        QTest::keyClick(FDesk.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Cipher->Text(), QStringLiteral("4YTQDC/DHXAEOD\n"));

        // On the message box, and anywhere else on the window.
        QVERIFY(Drop(Cipher->viewport(), Second));
        QTRY_COMPARE_WITH_TIMEOUT(Cipher->Text(), QStringLiteral("NXORL3NJAMCJPH"), 5000);
        QVERIFY(Drop(FDesk.get(), First));
        QTRY_COMPARE_WITH_TIMEOUT(Cipher->Text(), QStringLiteral("4YTQDC/DHXAEOD\n"), 5000);

        TMessageBoxCatcher Boxes;
        FAnswer = Bad;
        QTest::keyClick(FDesk.get(), Qt::Key_O, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(Boxes.FTexts.size(), 1, 5000);
        QVERIFY2(Boxes.FTexts.front().contains(QStringLiteral("offset 2")),
                 qPrintable(Boxes.FTexts.front()));
        QCOMPARE(Cipher->Text(), QStringLiteral("4YTQDC/DHXAEOD\n"));
    }

    // The cheap job end to end: a short SZ40 message set from the configuration's pins, its
    // start, patterns and decipherment shown, the runs drawn, the key saved as --wheels reads
    // it, and the key opened in the simulator, whose Encrypt/Decrypt gives the plain text.
    void setsAndOpensInSimulator() {
        // A line break in the middle runs as CR LF, as the simulator runs it: both step the
        // wheels, so a desk that took it as one character would lose the key after it.
        QString Plain = Prose();
        QVERIFY(Plain.size() > 2000);
        Plain.insert(Plain.size() / 2, QStringLiteral("\r\n"));
        const std::array<int, WHEEL_COUNT> Start{5, 17, 33, 2, 40, 21, 3, 9, 30, 11, 25, 7};
        TLorenzMachine Machine(
            TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
        TLorenzMachineSettings Settings;
        Settings.Model = TLorenzModel::SZ40;
        Settings.Start = Start;
        Machine.SetMachineSettings(Settings);
        const QString Sent = Machine.EncryptDecrypt(Plain);
        Machine.Reset();
        // Both as the text boxes show them; the plain text in lower case.
        const QString Cipher = TMemo::ShownText(Sent);
        const QString Expected = TMemo::ShownText(Machine.EncryptDecrypt(Sent));

        Get<TMemo>("CipherEdit")->SetText(Cipher);
        Choose("ModelBox", QStringLiteral("sz40"));
        Run();
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), JOB_TIMEOUT_MS);
        QVERIFY2(Verdict().startsWith(QStringLiteral("Found on the sz40")), qPrintable(Verdict()));
        QVERIFY2(Get<QLabel>("StartLabel")->text().contains(QStringLiteral("M37=21 M61=3")),
                 qPrintable(Get<QLabel>("StartLabel")->text()));
        QCOMPARE(Get<QPlainTextEdit>("PlainView")->toPlainText(), Expected);
        QVERIFY(
            Get<QLabel>("NotesLabel")
                ->text()
                .contains(QStringLiteral("The patterns are those of the wheel file, as given.")));

        // The runs' picture, in either format by the name; another name is refused.
        TPlotView* Runs = Get<TPlotView>("RunsPlot");
        QVERIFY(Runs->HasPicture());
        QCOMPARE(Runs->SaveTo(FDir->filePath(QStringLiteral("runs.svg"))), QString());
        QFile Svg(FDir->filePath(QStringLiteral("runs.svg")));
        QVERIFY(Svg.open(QIODevice::ReadOnly));
        QVERIFY(Svg.readAll().contains("<svg"));
        QVERIFY(Runs->SaveTo(FDir->filePath(QStringLiteral("runs.txt"))).contains(u".png"));

        FAnswer = FDir->filePath(QStringLiteral("key.txt"));
        QTest::mouseClick(Get<QPushButton>("SaveKeyButton"), Qt::LeftButton);
        const TWheelKey Key = LoadWheelKey(FAnswer);
        QCOMPARE(Key.Pins, Machine.WheelCollection()->Pindata());
        QVERIFY(Key.Start && *Key.Start == Start);

        QTest::mouseClick(Get<QPushButton>("SimulatorButton"), Qt::LeftButton);
        QVERIFY(FSimulator && FSimulator->isVisible());
        TMemo* Memo = Find<TMemo>(FSimulator.get(), "ContentMemo");
        QCOMPARE(Memo->Text(), Cipher);
        Find<QSlider>(FSimulator.get(), "SimulationSpeedTrackBar")->setValue(0);
        QTest::mouseClick(Find<QPushButton>(FSimulator.get(), "EncryptButton"), Qt::LeftButton);
        QVERIFY(WaitFor([&] { return !FSimulator->RunActive(); }, JOB_TIMEOUT_MS));
        QCOMPARE(Memo->Text(), Expected);
    }

    // From the ciphertext alone with a further message of the same day: the patterns from the
    // first, the further one set from its own start and deciphered under a line naming it.
    void breaksWithAFurtherMessage() {
        const std::vector<quint8> Prose = SendableProseCodes();
        QVERIFY(Prose.size() > 12500);
        const TPinArray Pins = GeneratedPins(1944);
        std::mt19937_64 Engine = KeyEngine(1944);
        const TStart First = RandomStart(Engine);
        const TStart Second = RandomStart(Engine);
        const std::vector<quint8> Main(Prose.begin(), Prose.begin() + 10000);
        const std::vector<quint8> Further(Prose.begin() + 10000, Prose.begin() + 12500);
        const QString FurtherFile = FDir->filePath(QStringLiteral("further.txt"));
        QVERIFY(WriteAll(FurtherFile, QByteArray::fromStdString(Bletchley(
                                          Encipher(TLorenzModel::SZ40, Pins, Second, Further)))));

        Get<TMemo>("CipherEdit")
            ->SetText(
                QString::fromStdString(Bletchley(Encipher(TLorenzModel::SZ40, Pins, First, Main))));
        Choose("InBox", QStringLiteral("bletchley"));
        Choose("OutBox", QStringLiteral("bletchley"));
        Choose("ModelBox", QStringLiteral("sz40"));
        Choose("JobBox", QStringLiteral("Break the patterns from the ciphertext alone"));
        FAnswer = FurtherFile;
        QTest::mouseClick(Get<QPushButton>("AddAlsoButton"), Qt::LeftButton);
        Run();
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), JOB_TIMEOUT_MS);
        QVERIFY2(Verdict().startsWith(QStringLiteral("Found on the sz40")), qPrintable(Verdict()));
        // The starts are those of the patterns as found, which stand anywhere on their wheels.
        const QString Shown = Get<QPlainTextEdit>("PlainView")->toPlainText();
        const qsizetype At =
            Shown.indexOf(QStringLiteral("\n\n— further message 1, further.txt, from "));
        QVERIFY2(At > 0, qPrintable(Shown.right(300)));
        QCOMPARE(Shown.left(At), QString::fromStdString(Bletchley(Main)));
        QCOMPARE(Shown.mid(Shown.indexOf(QLatin1Char('\n'), At + 2) + 1),
                 QString::fromStdString(Bletchley(Further)));
    }

    // Ctrl+B in the simulator asks for the desk; the simulator has no control for it.
    void simulatorAsksForTheDesk() {
        TLorenzSZ40Form Simulator;
        Simulator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Simulator));
        QSignalSpy Asked(&Simulator, &TLorenzSZ40Form::DeskAsked);
        QTest::keyClick(&Simulator, Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(Asked.count(), 1);
        // Told apart in the task bar: the desk shows its own icon, at the sizes the simulator's
        // has.
        const QIcon Desk = FDesk->windowIcon();
        QCOMPARE(Desk.availableSizes(), Simulator.windowIcon().availableSizes());
        QVERIFY(Desk.pixmap(32).toImage() != Simulator.windowIcon().pixmap(32).toImage());
    }

    // Cancel frees the window at once and says so; the worker ends soon after, and what it
    // sends late changes nothing.
    void cancelAnswersAtOnce() {
        // The patterns from the ciphertext alone, on 12,000 random codes: the rectangle alone
        // takes far longer than the cancel.
        std::mt19937 Random(1944);
        std::vector<quint8> Codes(12000);
        for (quint8& Code : Codes)
            Code = quint8(Random() % 32);
        Get<TMemo>("CipherEdit")->SetText(QString::fromStdString(CodesToBletchley(Codes)));
        Choose("InBox", QStringLiteral("bletchley"));
        Choose("OutBox", QStringLiteral("ita2"));
        Choose("ModelBox", QStringLiteral("sz40"));
        Choose("JobBox", QStringLiteral("Break the patterns from the ciphertext alone"));
        Run();
        QVERIFY(!Ended());
        QTRY_VERIFY_WITH_TIMEOUT(!Get<QLabel>("StageLabel")->text().contains(u"starting"),
                                 JOB_TIMEOUT_MS);
        QVERIFY(FDesk->WorkerRunning());
        QTest::mouseClick(Get<QPushButton>("CancelButton"), Qt::LeftButton);
        QVERIFY(Ended());
        QVERIFY2(Verdict().startsWith(QStringLiteral("Cancelled")), qPrintable(Verdict()));
        QTRY_VERIFY_WITH_TIMEOUT(!FDesk->WorkerRunning(), CANCEL_TIMEOUT_MS);
        QCoreApplication::processEvents();
        QVERIFY2(Verdict().startsWith(QStringLiteral("Cancelled")), qPrintable(Verdict()));
        QVERIFY(!Get<QPushButton>("SimulatorButton")->isEnabled());
    }

    // A refusal shows the words the command line prints for the same case.
    void refusalsInTheCommandLinesWords_data() {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("cipher");
        QTest::addColumn<bool>("missingWheels");
        QTest::addColumn<QString>("crib");
        QTest::addColumn<QString>("expected");
        const auto Row = [](const char* AName, const QString& AJob, const QString& AModel,
                            const QString& AIn, const QString& ACipher, bool AMissingWheels,
                            const QString& ACrib, const QString& AExpected) {
            QTest::newRow(AName) << AJob << AModel << AIn << ACipher << AMissingWheels << ACrib
                                 << AExpected;
        };
        const auto Capital = [](QString AWords) {
            AWords[0] = AWords[0].toUpper();
            return AWords;
        };
        const QString Set = QStringLiteral("Set the wheels from a wheel file");
        const QString Crib = QStringLiteral("Break the patterns from a crib");
        const QString Alone = QStringLiteral("Break the patterns from the ciphertext alone");
        const QString Sz40 = QStringLiteral("sz40"), Text = QStringLiteral("text"),
                      Bletchley = QStringLiteral("bletchley");
        // Refused before the job starts.
        Row("no ciphertext", Set, Sz40, Text, "", false, "", "There is no ciphertext");
        Row("wheel file missing", Set, Sz40, Bletchley, "4YTQDC", true, "", "missing.txt");
        Row("character the notation lacks", Set, Sz40, Bletchley, "4YT!QDC", false, "", "column 4");
        Row("a case not broken yet", Alone, "sz42b", Bletchley, "4YTQDC", false, "",
            Capital(NotBrokenYet(TBreakWay::CipherText, TLorenzModel::SZ42B, false)));
        Row("crib character without a code", Crib, Sz40, Text, "abcdefgh", false,
            QStringLiteral("ab\u20accd"), "The crib: character 3: ");
        // Read by skellmar-break's own reading of a crib: a character past U+FFFF named whole.
        Row("crib character past U+FFFF without a code", Crib, Sz40, Text, "abcdefgh", false,
            QStringLiteral("ab\U0001F600cd"),
            QStringLiteral("The crib: character 3: \"\U0001F600\""));
        // Refused by the job, in the sentences skellmar-break prints for the same case.
        Row("one letter repeated", Set, Sz40, Bletchley, QString(400, u'E'), false, "",
            Capital(NoMachineSends(std::vector<quint8>(400, *BletchleyCode(U'E')))));
        Row("crib longer than the message", Crib, Sz40, Text, "abcd", false, "abcdefgh",
            "The crib holds 8 characters, more than the 4 of the ciphertext");
    }
    void refusalsInTheCommandLinesWords() {
        QFETCH(QString, job);
        QFETCH(QString, model);
        QFETCH(QString, in);
        QFETCH(QString, cipher);
        QFETCH(bool, missingWheels);
        QFETCH(QString, crib);
        QFETCH(QString, expected);
        Choose("JobBox", job);
        Choose("ModelBox", model);
        Choose("InBox", in);
        Get<TMemo>("CipherEdit")->SetText(cipher);
        if (missingWheels)
            Get<QLineEdit>("WheelFileEdit")->setText(FDir->filePath(QStringLiteral("missing.txt")));
        Get<QPlainTextEdit>("CribEdit")->setPlainText(crib);
        Run();
        QTRY_VERIFY_WITH_TIMEOUT(Ended(), JOB_TIMEOUT_MS);
        QVERIFY2(Verdict().contains(expected), qPrintable(Verdict()));
        QVERIFY(!Get<QPushButton>("SaveKeyButton")->isEnabled());
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestDesk)
#include "tst_desk.moc"
