// Input far outside what a user means to give: huge pastes, long runs, hostile configurations.
// Each must end in a clear error or a correct result, never a crash, a hang or unbounded memory.
// The large inputs are made here, not kept as files.

#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Address-space and peak-memory limits mean nothing under the sanitizers, which reserve
// terabytes of shadow memory and keep freed blocks in quarantine.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MEMORY_LIMITS = false;
#else
constexpr bool MEMORY_LIMITS = true;
#endif

constexpr qsizetype MB = 1024 * 1024;
// The sanitizers make a configuration's reading many times slower and larger: there the big
// configurations are smaller, as their bound is not checked anyway.
constexpr qsizetype CONFIG_MB = MEMORY_LIMITS ? 50 : 10;

// The process's peak resident size so far, in bytes.
qint64 PeakResident() {
    QFile Status(QStringLiteral("/proc/self/status"));
    if (!Status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& Line : Status.readAll().split('\n'))
        if (Line.startsWith("VmHWM:"))
            return Line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    return -1;
}

QByteArray ShippedConfig() {
    QFile File(QStringLiteral(SKELLMAR_CONFIG_FILE));
    if (!File.open(QIODevice::ReadOnly))
        qFatal("cannot read the shipped configuration");
    return File.readAll();
}

// The shipped configuration with AExtra put right before the first occurrence of ABefore.
QByteArray ShippedWith(const QByteArray& AExtra, const char* ABefore) {
    QByteArray Config = ShippedConfig();
    const qsizetype At = Config.indexOf(ABefore);
    if (At < 0)
        qFatal("no %s in the shipped configuration", ABefore);
    return Config.insert(At, AExtra);
}

QByteArray Repeated(const QByteArray& APiece, qsizetype ATotal) {
    return APiece.repeated(ATotal / APiece.size());
}

QByteArray Nested(const QByteArray& AName, int ADepth) {
    return ("<" + AName + ">").repeated(ADepth) + ("</" + AName + ">").repeated(ADepth);
}

// A text with upper and lower case, characters with no row in the code table and line breaks.
QString SampleText(qsizetype ALength, quint32 ASeed) {
    static const QString Alphabet =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ,.+-/\n?é");
    QRandomGenerator Random(ASeed);
    QString Text(ALength, Qt::Uninitialized);
    for (QChar& C : Text)
        C = Alphabet[Random.bounded(int(Alphabet.size()))];
    return Text;
}

} // namespace

class TestBadInput : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;

    TMemo* Memo(const char* AName = "ContentMemo") const { return Find<TMemo>(FForm.get(), AName); }
    QString Label(const char* AName) const { return Find<QLabel>(FForm.get(), AName)->text(); }
    QPushButton* Button() const { return Find<QPushButton>(FForm.get(), "EncryptButton"); }
    void Paste(TMemo* AMemo, const QString& AText) {
        QApplication::clipboard()->setText(AText);
        AMemo->setFocus();
        QTest::keyClick(AMemo, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(AMemo, Qt::Key_V, Qt::ControlModifier);
    }
    // Events still flow: a timer posted now fires.
    static bool Responsive() {
        bool Fired = false;
        QTimer::singleShot(0, [&Fired] { Fired = true; });
        return WaitFor([&Fired] { return Fired; });
    }
    QString RunToEnd() {
        Button()->click();
        // A hang guard only: the run takes a few seconds.
        if (!WaitFor([this] { return !FForm->RunActive(); }, 120000))
            return QStringLiteral("<the run did not end>");
        return Memo()->Text();
    }

private Q_SLOTS:
    void init() {
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        QTest::mouseClick(Memo()->viewport(), Qt::LeftButton); // the first click empties
    }
    void cleanup() { FForm.reset(); }

    // The text memo takes any amount; the window must keep handling events and be able to run
    // and cancel on it.
    void paste_5mb_into_text_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("lines of 80") << QString(QString(79, u'q') + u'\n').repeated(5 * MB / 80);
        QTest::newRow("one line") << QString(5 * MB, u'w');
    }
    void paste_5mb_into_text() {
        QFETCH(QString, text);
        Paste(Memo(), text);
        QVERIFY(Responsive());
        QCOMPARE(Memo()->Text(), text);
        QCOMPARE(Label("ContentStatusPanel0"),
                 QStringLiteral("%1 characters").arg(TMemo::Length(text)));
        QTest::keyClick(Memo(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(Memo(), Qt::Key_X);
        QCOMPARE(Memo()->Text(), text + u'x');

        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(1);
        Button()->click();
        QVERIFY(WaitFor([this] { return Memo()->Text().size() >= 3; }));
        Button()->click();
        QVERIFY(WaitFor([this] { return !FForm->RunActive(); }));
        QCOMPARE(Memo()->Text(), text + u'x');
        QVERIFY(Responsive());
    }

    // A long run at full speed: the output is handed over without copies, so memory follows
    // the text's length, and the result deciphers back.
    void run_200000_characters() {
        const QString Text = SampleText(200000, 20240601);
        Memo()->insertPlainText(Text);
        QCOMPARE(Memo()->Text(), Text);
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
        const qint64 PeakBefore = PeakResident();
        const QString Enciphered = RunToEnd();
        // The window runs the text as stored, each line break a CR LF.
        const QString Stored = QString(Text).replace(u'\n', QStringLiteral("\r\n"));
        QCOMPARE(Enciphered, TMemo::ShownText(TLorenzMachine().EncryptDecrypt(Stored)));
        QCOMPARE(RunToEnd(), Text.toLower());
        if (MEMORY_LIMITS) {
            const qint64 Growth = PeakResident() - PeakBefore;
            QVERIFY2(Growth < 200 * MB,
                     qPrintable(QStringLiteral("peak grew by %1 MB").arg(Growth / MB)));
        }
    }

    // The pin memo stops at 501, however much is pasted and however it breaks lines.
    void paste_5mb_into_pins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        const QString Pins = QStringLiteral("01101").repeated(5 * MB / 5);
        QTest::newRow("digits") << Pins << Pins.left(501);
        const QString Line = QStringLiteral("0110").repeated(25) + QStringLiteral("\r\n");
        // Five lines of 100 digits with four breaks counting two each: 508, cut to 501.
        QTest::newRow("CR LF lines")
            << Line.repeated(5 * MB / Line.size())
            << QString(Line.left(100) + u'\n').repeated(4) + Line.left(501 - 4 * 102);
    }
    void paste_5mb_into_pins() {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        Paste(Memo("PinDataMemo"), text);
        QVERIFY(Responsive());
        QCOMPARE(Memo("PinDataMemo")->Text(), kept);
        QCOMPARE(Memo("PinDataMemo")->Length(), 501);
        QCOMPARE(Label("PindataCountLabel"), QStringLiteral("501/501"));
    }

    // Hostile configurations, read by the command-line tool in a child limited to 1 GB of
    // address space and 10 seconds, then by the window at its start.
    void configuration_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("error"); // the refusal expected; empty: none is right
        QTest::addColumn<bool>("mayLoad");  // the shipped machine's result is right

        // Megabytes the loader has to walk through, each where it means most work. The extra
        // pins belong to no wheel, and a row whose code is not binary never answers a lookup.
        QTest::newRow(qPrintable(QStringLiteral("%1 MB of pins").arg(CONFIG_MB)))
            << ShippedWith(Repeated("0", CONFIG_MB * MB), "</pindata>") << QStringLiteral("at most")
            << false;
        // Under the size limit, extra pins load and show in the pin memo in one piece.
        QTest::newRow("2 MB of pins")
            << ShippedWith(Repeated("0", 2 * MB), "</pindata>") << QString() << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 MB of code table rows").arg(CONFIG_MB)))
            << ShippedWith(Repeated("<c><b>22222</b><a>\xc3\xa4</a></c>", CONFIG_MB * MB),
                           "</characters>")
            << QStringLiteral("at most") << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 MB of comment").arg(CONFIG_MB)))
            << ShippedWith("<!--" + Repeated("comment ", CONFIG_MB * MB) + "-->", "<pindata>")
            << QStringLiteral("at most") << false;

        // Nesting deep enough to break a recursive reader's stack.
        QTest::newRow("10,000 deep beside the data")
            << ShippedWith(Nested("n", 10000), "<pindata>") << QString() << true;
        QTest::newRow("10,000 deep in the pins") << ShippedWith(Nested("n", 10000), "</pindata>")
                                                 << QStringLiteral("single text node") << false;
        QTest::newRow("10,000 deep, not closed")
            << QByteArray("<lorenz>" + QByteArray("<n>").repeated(10000))
            << QStringLiteral("Line: 1") << false;

        // Entities are refused before they can expand.
        const QByteArray Laughs = "<!DOCTYPE lorenz [<!ENTITY l0 \"lol\">"
                                  "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\">"
                                  "<!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
                                  "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\">"
                                  "<!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
                                  "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\">"
                                  "<!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
                                  "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\">"
                                  "<!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
                                  "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]>"
                                  "<lorenz><pindata>&l9;</pindata><characters/></lorenz>";
        QTest::newRow("billion laughs") << Laughs << QStringLiteral("entity \"l0\"") << false;
        QTest::newRow("one big entity, many uses")
            << QByteArray("<!DOCTYPE lorenz [<!ENTITY e \"" + Repeated("0", 4000) +
                          "\">]><lorenz><pindata>" + QByteArray("&e;").repeated(60000) +
                          "</pindata><characters/></lorenz>")
            << QStringLiteral("entity \"e\"") << false;
        QTest::newRow("parameter entity")
            << ShippedWith("<!DOCTYPE lorenz [<!ENTITY % p \"<!ENTITY q 'x'>\"> %p;]>", "<lorenz>")
            << QStringLiteral("entit") << false;
        QTest::newRow("external entity")
            << QByteArray("<!DOCTYPE lorenz [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<lorenz><pindata>&x;</pindata><characters/></lorenz>")
            << QStringLiteral("entity \"x\"") << false;
        // PORT is replaced by a port that counts connections: nothing may be fetched.
        QTest::newRow("external document type")
            << ShippedWith("<!DOCTYPE lorenz SYSTEM \"http://127.0.0.1:PORT/lorenz.dtd\">",
                           "<lorenz>")
            << QString() << true;
    }
    void configuration() {
        QFETCH(QByteArray, config);
        QFETCH(QString, error);
        QFETCH(bool, mayLoad);

        QTcpServer Server;
        QVERIFY(Server.listen(QHostAddress::LocalHost));
        config.replace("PORT", QByteArray::number(Server.serverPort()));
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        {
            QFile File(Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME));
            QVERIFY(File.open(QIODevice::WriteOnly));
            QCOMPARE(File.write(config), config.size());
        }
        const QString Input = QStringLiteral("Lorem ipsum, dolor sit amet.");
        const QString Expected = TLorenzMachine().EncryptDecrypt(Input);

        QProcess Child;
        QStringList Arguments{QStringLiteral(SKELLMAR_CIPHER_EXE), QStringLiteral("--config"),
                              Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME)};
        if (MEMORY_LIMITS)
            Arguments =
                QStringList{QStringLiteral("--as=%1").arg(1024 * MB), QStringLiteral("--")} +
                Arguments;
        Child.start(MEMORY_LIMITS ? QStringLiteral("prlimit") : Arguments.takeFirst(), Arguments);
        QVERIFY(Child.waitForStarted());
        Child.write(Input.toUtf8());
        Child.closeWriteChannel();
        // The hang guard; the limit is 10 s of the child's own work, sanitizers slow it.
        if (!Child.waitForFinished(MEMORY_LIMITS ? 10000 : 60000)) {
            Child.kill();
            Child.waitForFinished();
            QFAIL("skellmar-cipher did not finish within the bound");
        }
        const QString Out = QString::fromUtf8(Child.readAllStandardOutput());
        const QString Err = QString::fromUtf8(Child.readAllStandardError());
        QVERIFY2(Child.exitStatus() == QProcess::NormalExit, qPrintable(Err));
        if (Child.exitCode() == 0 && mayLoad) {
            QCOMPARE(Out, Expected);
        } else {
            QVERIFY2(Child.exitCode() == 1 && !error.isEmpty(), qPrintable(Err));
            QVERIFY2(Err.startsWith(QStringLiteral("skellmar-cipher: ")) && Err.contains(error),
                     qPrintable(Err));
            QCOMPARE(Out, QString());
        }

        // The window loads the same file at its start: the error box, or a machine that runs.
        FForm.reset();
        TMessageBoxCatcher Catcher;
        {
            const TWorkingDirectory InDir(Dir.path());
            QVERIFY(InDir.Entered());
            FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        }
        if (FForm->LorenzMachine() && mayLoad) {
            QCOMPARE(Catcher.FTexts, QStringList());
            QTest::mouseClick(Memo()->viewport(), Qt::LeftButton);
            Memo()->insertPlainText(Input);
            Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
            QCOMPARE(RunToEnd(), Expected);
        } else {
            QCOMPARE(Catcher.FTexts.size(), 1);
            QVERIFY2(Catcher.FTexts.front().contains(error), qPrintable(Catcher.FTexts.front()));
            QVERIFY(!FForm->LorenzMachine());
        }
        QVERIFY2(!Server.hasPendingConnections() && !Server.waitForNewConnection(0),
                 "the document type was fetched");
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
