#include "LorenzKeys.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CONFIG = QStringLiteral(SKELLMAR_CONFIG_FILE);
const std::array<int, WHEEL_COUNT> START{7, 30, 2, 44, 51, 12, 60, 3, 25, 17, 9, 21};

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

TRun Run(const QStringList& AArguments, const QByteArray& AInput) {
    QProcess Process;
    Process.setProgram(QStringLiteral(SKELLMAR_BREAK_EXE));
    Process.setArguments(AArguments);
    Process.start();
    TRun Result;
    if (!Process.waitForStarted())
        return Result;
    Process.write(AInput);
    Process.closeWriteChannel();
    if (!Process.waitForFinished(300000) || Process.exitStatus() != QProcess::NormalExit)
        return Result;
    Result.Exit = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

bool WriteFile(const QString& AName, const QByteArray& AContent) {
    QFile File(AName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

std::vector<quint8> ProseCodes() {
    QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
    if (!File.open(QIODevice::ReadOnly))
        return {};
    const QByteArray Text = File.readAll();
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(Text.constData(), size_t(Text.size()), Codes);
    Reader.Finish();
    return Codes;
}

std::vector<quint8> Encipher(const TPinArray& APins, std::vector<quint8> APlain) {
    TLorenzMachineSettings Settings;
    Settings.Model = TLorenzModel::SZ40;
    Settings.Start = START;
    TLorenzCodeMachine Machine(APins, Settings);
    Machine.Process(APlain.data(), APlain.data(), qsizetype(APlain.size()));
    return APlain;
}

} // namespace

class TestBreakCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void setsAndDeciphers_data();
    void setsAndDeciphers();
    void drawsThePlot_data();
    void drawsThePlot();
    void refuses_data();
    void refuses();

private:
    QTemporaryDir FDir;
    QString FWheels;
    std::vector<quint8> FPlain; // 3,000 letters of prose
    QByteArray FCipher;         // the same on SZ40 at START, in Bletchley notation
};

void TestBreakCli::initTestCase() {
    QVERIFY(FDir.isValid());
    FWheels = FDir.filePath(QStringLiteral("wheels.txt"));
    const QByteArray WheelText = GenerateWheelFile(1944);
    QVERIFY(WriteFile(FWheels, WheelText));
    const std::vector<quint8> All = ProseCodes();
    QVERIFY(All.size() > 4000);
    FPlain.assign(All.begin() + 500, All.begin() + 3500);
    FCipher = QByteArray::fromStdString(
        CodesToBletchley(Encipher(ReadWheelFile(WheelText, FWheels), FPlain)));
}

// Whatever notation the plain text is asked in, the first line is the start list that
// skellmar-cipher takes and the rest is the whole message; the runs and the setting go to
// standard error.
void TestBreakCli::setsAndDeciphers_data() {
    QTest::addColumn<QString>("out");
    QTest::newRow("out bletchley") << "bletchley";
    QTest::newRow("out ita2") << "ita2";
}

void TestBreakCli::setsAndDeciphers() {
    QFETCH(QString, out);
    const TRun R =
        Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--out", out}, FCipher);
    QVERIFY2(R.Exit == 0, R.Err.constData());
    std::string Expected;
    if (out == QLatin1String("bletchley")) {
        Expected = CodesToBletchley(FPlain) + "\n";
    } else {
        TIta2Writer Writer;
        Writer.Feed(FPlain.data(), FPlain.size(), Expected);
        Writer.Finish(Expected);
    }
    QCOMPARE(R.Out, StartListText(START).toUtf8() + "\n" + QByteArray::fromStdString(Expected));
    QVERIFY(R.Err.contains("run M37 M61"));
    QVERIFY(R.Err.contains("set: " + StartListText(START).toUtf8()));
}

// The picture is written in the format its name asks for, and also when nothing stands out,
// for that is when its evidence is wanted most.
void TestBreakCli::drawsThePlot_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("magic");
    QTest::newRow("png, set") << "runs.png" << true << QByteArray("\x89PNG");
    QTest::newRow("svg in capitals, set") << "runs.SVG" << true << QByteArray("<?xml");
    QTest::newRow("png, nothing stands out") << "short.png" << false << QByteArray("\x89PNG");
}

void TestBreakCli::drawsThePlot() {
    QFETCH(QString, name);
    QFETCH(bool, found);
    QFETCH(QByteArray, magic);
    const QString File = FDir.filePath(name);
    const TRun R =
        Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--plot", File},
            found ? FCipher : FCipher.left(200));
    QCOMPARE(R.Exit, found ? 0 : 1);
    QFile Picture(File);
    QVERIFY(Picture.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Picture.readAll();
    QVERIFY(Bytes.startsWith(magic));
    if (name.endsWith(QLatin1String("SVG")))
        QVERIFY(Bytes.contains("<svg"));
}

// Every refusal: a clear message on standard error, the documented exit status, and nothing
// on standard output.
void TestBreakCli::refuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    const QStringList Sz40 = {"--model", "sz40", "--wheels", "WHEELS", "--in", "bletchley"};

    // Usage errors.
    QTest::newRow("unknown model")
        << QStringList{"--model", "sz41"} << QByteArray() << 2 << "unknown model 'sz41'";
    QTest::newRow("unknown notation")
        << QStringList{"--in", "morse"} << QByteArray() << 2 << "unknown notation 'morse'";
    QTest::newRow("plot of another kind")
        << QStringList{"--plot", "runs.jpg"} << QByteArray() << 2 << ".png or .svg";
    QTest::newRow("unknown option")
        << QStringList{"--start", "1"} << QByteArray() << 2 << "Unknown option 'start'";
    QTest::newRow("P5 on a machine without a limitation")
        << QStringList{"--model", "sz40", "--p5"} << QByteArray() << 2
        << "--p5 needs a model with a limitation, sz42a or sz42b";
    // Keys.
    QTest::newRow("missing wheel file")
        << QStringList{"--model", "sz40",     "--wheels", "/nonexistent/wheels.txt",
                       "--in",    "bletchley"}
        << QByteArray("ABC") << 1 << "cannot read the wheel file";
    QTest::newRow("wheel file with a short wheel")
        << QStringList{"--model", "sz40", "--wheels", "SHORT", "--in", "bletchley"}
        << QByteArray("ABC") << 1 << "line";
    QTest::newRow("missing configuration for the text notation")
        << QStringList{"--config", "/nonexistent/config.xml"} << QByteArray("abc") << 1
        << "/nonexistent/config.xml";
    // Input the notation cannot read.
    QTest::newRow("bletchley with a character outside it")
        << Sz40 << QByteArray("ABC\nDE!F") << 1 << "line 2, column 3";
    QTest::newRow("ita2 with a character a teleprinter lacks")
        << QStringList{"--model", "sz40", "--wheels", "WHEELS", "--in", "ita2"}
        << QByteArray("Gruss & Kuss") << 1 << "line 1, column 7";
    QTest::newRow("text that is not UTF-8")
        << QStringList{"--config", CONFIG} << QByteArray("ab\xff") << 1 << "byte offset 2";
    QTest::newRow("text character without a code, asked in bletchley")
        << QStringList{"--config", CONFIG, "--out", "bletchley"} << QByteArray("ab\ncd7e") << 1
        << "line 1, column 3: the character U+000A has no row";
    QTest::newRow("text digit without a code, asked in ita2")
        << QStringList{"--config", CONFIG, "--out", "ita2"} << QByteArray("abcd7e") << 1
        << "line 1, column 5: \"7\" has no row";
    QTest::newRow("plot into a folder that is not there")
        << QStringList{"--model",   "sz40",  "--wheels", "WHEELS", "--in",
                       "bletchley", "--out", "ita2",     "--plot", "/nonexistent/runs.png"}
        << QByteArray("WHOLE CIPHER") << 1 << "cannot write the plot";
    // Nothing stands out: too little to go on, or enough and the likely causes named.
    QTest::newRow("empty input") << Sz40 << QByteArray() << 1 << "holds no letters";
    QTest::newRow("200 letters")
        << Sz40 << QByteArray("CIPHER") << 1
        << "the text is shorter than the method needs: the method needs about 1,500 letters";
    QTest::newRow("3000 letters on other wheels")
        << QStringList{"--model", "sz40", "--wheels", "OTHER", "--in", "bletchley"}
        << QByteArray("WHOLE CIPHER") << 1
        << "though the text is long enough for the method; likely causes: the wrong wheel "
           "patterns, the wrong model (--model), or a message sent with the P5 limitation (--p5)";
}

void TestBreakCli::refuses() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(int, exit);
    QFETCH(QString, message);
    const QString Short = FDir.filePath(QStringLiteral("short.txt"));
    QByteArray ShortText = GenerateWheelFile(3);
    ShortText.replace(QByteArray("X1"), QByteArray("X1 ."));
    ShortText.replace(QByteArray("X1 ."), QByteArray("X1"));
    const int Cut = int(ShortText.indexOf("X5"));
    ShortText.remove(ShortText.indexOf('\n', Cut) - 1, 1); // one pin off X5
    QVERIFY(WriteFile(Short, ShortText));
    const QString Other = FDir.filePath(QStringLiteral("other.txt"));
    QVERIFY(WriteFile(Other, GenerateWheelFile(5)));
    arguments.replaceInStrings(QStringLiteral("WHEELS"), FWheels);
    arguments.replaceInStrings(QStringLiteral("OTHER"), Other);
    arguments.replaceInStrings(QStringLiteral("SHORT"), Short);
    if (input == "CIPHER")
        input = FCipher.left(200);
    else if (input == "WHOLE CIPHER")
        input = FCipher;

    const TRun R = Run(arguments, input);
    QCOMPARE(R.Exit, exit);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
}

QTEST_GUILESS_MAIN(TestBreakCli)
#include "tst_break_cli.moc"
