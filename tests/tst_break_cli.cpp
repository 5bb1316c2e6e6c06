#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <random>

namespace {

// Address-space limits mean nothing under the sanitizers, which reserve terabytes of shadow
// memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool MEMORY_LIMITS = false;
#else
constexpr bool MEMORY_LIMITS = true;
#endif

const QString CONFIG = QStringLiteral(SKELLMAR_CONFIG_FILE);
const std::array<int, WHEEL_COUNT> START{7, 30, 2, 44, 51, 12, 60, 3, 25, 17, 9, 21};

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the program on AInput; under the command AWrapper (prlimit, say) when one is given.
TRun Run(const QStringList& AArguments, const QByteArray& AInput, QStringList AWrapper = {},
         const QProcessEnvironment& AEnvironment = QProcessEnvironment::systemEnvironment()) {
    QProcess Process;
    AWrapper << QStringLiteral(SKELLMAR_BREAK_EXE);
    Process.setProgram(AWrapper.takeFirst());
    Process.setArguments(AWrapper + AArguments);
    Process.setProcessEnvironment(AEnvironment);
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

// Runs the program in AFolder with standard input and output from and to files (empty: none).
TRun RunOnFiles(const QStringList& AArguments, const QString& AFolder, const QString& AInput,
                const QString& AOutput) {
    QProcess Process;
    Process.setProgram(QStringLiteral(SKELLMAR_BREAK_EXE));
    Process.setArguments(AArguments);
    Process.setWorkingDirectory(AFolder);
    Process.setStandardInputFile(AInput.isEmpty() ? QProcess::nullDevice() : AInput);
    // Appended to, so that a file's older content shows whether the program wrote over it.
    if (!AOutput.isEmpty())
        Process.setStandardOutputFile(AOutput, QIODevice::Append);
    Process.start();
    TRun Result;
    if (!Process.waitForFinished(300000) || Process.exitStatus() != QProcess::NormalExit)
        return Result;
    Result.Exit = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

// Every entry of a folder, hidden ones too, with the content of its files.
QMap<QString, QByteArray> FolderContent(const QString& AFolder) {
    QMap<QString, QByteArray> Content;
    const QDir Dir(AFolder);
    for (const QString& Name :
         Dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        QFile File(Dir.filePath(Name));
        Content.insert(Name, File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray());
    }
    return Content;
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

// Whether AText holds a control character other than the line feed, which could act on the
// terminal that shows it.
bool HasControl(const QByteArray& AText) {
    return QString::fromUtf8(AText).contains(
        QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0B-\\x1F\\x7F-\\x9F]")));
}

std::vector<quint8> EncipherFrom(const TPinArray& APins, const std::array<int, WHEEL_COUNT>& AStart,
                                 std::vector<quint8> APlain,
                                 TLorenzModel AModel = TLorenzModel::SZ40, bool AP5 = false) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.P5 = AP5;
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    Machine.Process(APlain.data(), APlain.data(), qsizetype(APlain.size()));
    return APlain;
}

std::vector<quint8> Encipher(const TPinArray& APins, std::vector<quint8> APlain,
                             TLorenzModel AModel = TLorenzModel::SZ40, bool AP5 = false) {
    return EncipherFrom(APins, START, std::move(APlain), AModel, AP5);
}

} // namespace

class TestBreakCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void setsAndDeciphers_data();
    void setsAndDeciphers();
    void statisticsFollowThePlainText_data();
    void statisticsFollowThePlainText();
    void drawsThePlot_data();
    void drawsThePlot();
    void refuses_data();
    void refuses();
    void modelAuto_data();
    void modelAuto();
    void breaksFromTheCipherTextAlone();
    void helpExplainsTheFigures();
    void plotFailsAtOnce_data();
    void plotFailsAtOnce();
    void plotWholeOrNotAtAll_data();
    void plotWholeOrNotAtAll();
    void plotNeedsNoDisplay();
    void outputsNeverOverwriteInputs_data();
    void outputsNeverOverwriteInputs();
    void allOutputsOrNone_data();
    void allOutputsOrNone();
    void signalsLeaveNoTemporaryFiles_data();
    void signalsLeaveNoTemporaryFiles();
    void cribBytesNamed_data();
    void cribBytesNamed();
    void longInputsBounded_data();
    void longInputsBounded();
    void longTextInFlatMemory();
    void breaksACrib_data();
    void breaksACrib();
    void refusesACrib_data();
    void refusesACrib();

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

// The plain text's statistics follow how it was written down, whatever notation the ciphertext
// comes in: text typed through the code table and sent as Bletchley codes is read as typed
// text, and teleprinter text sent through the code table as teleprinter text.
void TestBreakCli::statisticsFollowThePlainText_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("typed text, bletchley ciphertext") << "bletchley"
                                                      << "text";
    QTest::newRow("teleprinter text, text ciphertext") << "text"
                                                       << "ita2";
}

void TestBreakCli::statisticsFollowThePlainText() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    const TLorenzMachine Table(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    // A letter the statistics never saw: read with the statistics of the other way of writing,
    // some stretch of it reads no better than random codes.
    QFile File(QStringLiteral(SKELLMAR_HELDOUT_FILE));
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QString Letter = QString::fromUtf8(File.readAll());
    std::vector<quint8> Plain;
    QByteArray Expected;
    if (out == QLatin1String("text")) {
        for (const QChar C : Letter.toLower()) {
            const quint8 Code = Table.CodeOfUnit(C.unicode());
            if (Code == TLorenzCodeMachine::NO_CODE)
                continue;
            Plain.push_back(Code);
            Expected += QString(QChar(Table.UnitOfCode(Code))).toUtf8();
        }
    } else {
        const QByteArray Bytes = Letter.toUtf8();
        TIta2Reader Reader;
        Reader.Feed(Bytes.constData(), size_t(Bytes.size()), Plain);
        Reader.Finish();
        std::string Text;
        TIta2Writer Writer;
        Writer.Feed(Plain.data(), Plain.size(), Text);
        Writer.Finish(Text);
        Expected = QByteArray::fromStdString(Text);
    }
    const std::vector<quint8> Cipher =
        Encipher(ReadWheelFile(GenerateWheelFile(1944), FWheels), Plain);
    QByteArray CipherText;
    if (in == QLatin1String("text")) {
        for (quint8 Code : Cipher)
            CipherText += QString(QChar(Table.UnitOfCode(Code))).toUtf8();
    } else {
        CipherText = QByteArray::fromStdString(CodesToBletchley(Cipher));
    }
    const TRun R = Run({"--model", "sz40", "--wheels", FWheels, "--config", SKELLMAR_CONFIG_FILE,
                        "--in", in, "--out", out},
                       CipherText);
    QVERIFY2(R.Exit == 0, R.Err.constData());
    QCOMPARE(R.Out, StartListText(START).toUtf8() + "\n" + Expected);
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
    const TRun R = Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--out",
                        "ita2", "--plot", File},
                       found ? FCipher : FCipher.left(200));
    QCOMPARE(R.Exit, found ? 0 : 1);
    QFile Picture(File);
    QVERIFY(Picture.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Picture.readAll();
    QVERIFY(Bytes.startsWith(magic));
    if (name.endsWith(QLatin1String("SVG")))
        QVERIFY(Bytes.contains("<svg"));
}

namespace {

// The setting of an SZ40 message from the test's wheel file, in Bletchley notation.
const QStringList Sz40 = {"--model", "sz40", "--wheels", "WHEELS", "--in", "bletchley"};

// Usage errors: exit status 2.
void UsageRefusals() {
    QTest::newRow("unknown model")
        << QStringList{"--model", "sz41"} << QByteArray() << 2 << "unknown model \"sz41\"";
    QTest::newRow("unknown notation")
        << QStringList{"--in", "morse"} << QByteArray() << 2 << "unknown notation \"morse\"";
    QTest::newRow("plot of another kind")
        << QStringList{"--plot", "runs.jpg"} << QByteArray() << 2 << ".png or .svg";
    QTest::newRow("unknown option")
        << QStringList{"--start", "1"} << QByteArray() << 2 << "Unknown option 'start'";
    QTest::newRow("P5 on a machine without a limitation")
        << QStringList{"--model", "sz40", "--p5"} << QByteArray() << 2
        << "--p5 needs --model sz42a or sz42b; sz40 has no limitation";
}

// Keys, files and input the notation cannot read: named, never sent to the terminal.
void FileAndInputRefusals() {
    // Keys.
    QTest::newRow("missing wheel file")
        << QStringList{"--model", "sz40",     "--wheels", "/nonexistent/wheels.txt",
                       "--in",    "bletchley"}
        << QByteArray("ABC") << 1 << "cannot open the wheel file";
    QTest::newRow("wheel file with a short wheel")
        << QStringList{"--model", "sz40", "--wheels", "SHORT", "--in", "bletchley"}
        << QByteArray("ABC") << 1 << "line";
    // Files that never end are refused after a bounded read, whatever their kind.
    QTest::newRow("wheel file that never ends")
        << QStringList{"--model", "sz40", "--wheels", "/dev/zero", "--in", "bletchley"}
        << QByteArray("ABC") << 1 << "\"/dev/zero\" is far too large for a wheel file";
    QTest::newRow("configuration that never ends")
        << QStringList{"--config", "/dev/zero"} << QByteArray("abc") << 1
        << "\"/dev/zero\" holds more than";
    // Control characters from outside are named, never sent to the terminal.
    QTest::newRow("escape and bell in the wheel file's name")
        << QStringList{"--model", "sz40",     "--wheels", "/nonexistent/a\x1b[2J\a.txt",
                       "--in",    "bletchley"}
        << QByteArray("ABC") << 1 << "\"/nonexistent/a<U+001B>[2J<U+0007>.txt\"";
    QTest::newRow("escape in the ciphertext, asked in bletchley")
        << QStringList{"--config", CONFIG, "--out", "bletchley"} << QByteArray("ab\x1b[2J") << 1
        << "column 3: the control character U+001B has no row";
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
        << "line 1, column 3: the control character U+000A has no row";
    QTest::newRow("text digit without a code, asked in ita2")
        << QStringList{"--config", CONFIG, "--out", "ita2"} << QByteArray("abcd7e") << 1
        << "line 1, column 5: \"7\" has no row";
    QTest::newRow("text emoji without a code, asked in bletchley")
        << QStringList{"--config", CONFIG, "--out", "bletchley"}
        << QByteArray("ab c\xF0\x9F\x98\x80"
                      "d")
        << 1 << "line 1, column 5: \"\U0001F600\" has no row";
    QTest::newRow("plot into a folder that is not there")
        << QStringList{"--model",   "sz40",  "--wheels", "WHEELS", "--in",
                       "bletchley", "--out", "ita2",     "--plot", "/nonexistent/runs.png"}
        << QByteArray("WHOLE CIPHER") << 1 << "cannot write the plot";
}

// Nothing stands out: too little to go on, or enough and the likely causes named.
void NothingStandsOutRefusals() {
    QTest::newRow("empty input") << Sz40 << QByteArray() << 1 << "holds no letters";
    QTest::newRow("200 letters")
        << Sz40 << QByteArray("CIPHER") << 1
        << "the text is shorter than the method needs: the method needs about 1,500 letters";
    QTest::newRow("3000 letters on other wheels")
        << QStringList{"--model", "sz40", "--wheels", "OTHER", "--in", "bletchley"}
        << QByteArray("WHOLE CIPHER") << 1
        << "though the text is long enough for the method; likely causes: the wrong wheel "
           "patterns, the wrong model (--model), or a message sent with the P5 limitation (--p5)";
    // A refusal names the cause it can find: the notation or the model that fits.
    QTest::newRow("teleprinter text asked as typed text")
        << QStringList{"--model", "sz40", "--wheels",  "WHEELS", "--config",
                       CONFIG,    "--in", "bletchley", "--out",  "text"}
        << QByteArray("WHOLE CIPHER") << 1 << "its decipherment reads as German under --out ita2";
    QTest::newRow("an SZ40 message set as the window's machine's")
        << QStringList{"--wheels", "WHEELS", "--in", "bletchley"} << QByteArray("WHOLE CIPHER") << 1
        << "the setting stands out under --model sz40";
    QTest::newRow("an SZ40 message, none of the models fitting the patterns")
        << QStringList{"--model", "auto", "--wheels", "OTHER", "--in", "bletchley"}
        << QByteArray("WHOLE CIPHER") << 1
        << "no model fits: tried sz40, sz42a, sz42b and skellmar";
}

// Cases not broken yet are refused at once, as such, and not as a usage error.
void NotBrokenYetRefusals() {
    QTest::newRow("the window's machine from the ciphertext alone")
        << QStringList{"--break-wheels", "FOUND", "--in", "bletchley"} << QByteArray("WHOLE CIPHER")
        << 1
        << "does not break the patterns of the window's machine (skellmar) from the ciphertext "
           "alone yet; it does from a crib or from a depth; from the ciphertext alone it breaks "
           "those of the SZ40 (--model sz40) or the SZ42A (--model sz42a)";
    QTest::newRow("SZ42B from the ciphertext alone")
        << QStringList{"--model", "sz42b", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("WHOLE CIPHER") << 1
        << "does not break the patterns of the SZ42B from the ciphertext alone yet";
    // Under the SZ42s' limitation the X patterns need far more text than the SZ40's.
    QTest::newRow("3,000 letters of the SZ42A from the ciphertext alone")
        << QStringList{"--model", "sz42a", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("SZ42A CIPHER") << 1
        << "too few for the X patterns under the SZ42A's limitation; it needs at least 5,000; the "
           "method needs about 20,000 letters of German on this machine; tried sz42a; sz42b and "
           "skellmar it does not break from the ciphertext alone yet";
    QTest::newRow("SZ42B from a depth")
        << QStringList{"--model", "sz42b", "--break-wheels", "FOUND",
                       "--depth", "DEPTH", "--in",           "bletchley"}
        << QByteArray("CIPHER") << 1 << "does not break the patterns of the SZ42B from a depth yet";
    // Under P5 only a crib gives the plain text the limitation takes in.
    QTest::newRow("P5 from a depth")
        << QStringList{"--model", "sz42a", "--p5",      "--break-wheels", "FOUND",    "--depth",
                       "DEPTH",   "--in",  "bletchley", "--out",          "bletchley"}
        << QByteArray("CIPHER") << 1
        << "does not break the patterns of a message sent with the P5 limitation from a depth yet";
    // The motor's count before the crib is sought by deciphering up to it once for each.
    QTest::newRow("P5 from a crib beyond the farthest searched")
        << QStringList{"--model", "sz42a", "--p5",      "--break-wheels", "FOUND",    "--crib-at",
                       "40002",   "--in",  "bletchley", "--out",          "bletchley"} +
               QStringList{"--crib", QString(1500, u'E')}
        << QByteArray(41600, 'A') << 1
        << "a message sent with the P5 limitation is broken from a crib at character 40,001 at "
           "the farthest";
    QTest::newRow("P5 from a crib with a character not known")
        << QStringList{"--model", "sz42a", "--p5",      "--break-wheels", "FOUND",    "--crib",
                       "A?C",     "--in",  "bletchley", "--out",          "bletchley"}
        << QByteArray("CIPHER") << 1
        << "a message sent with the P5 limitation is broken only from a crib known in every "
           "character";
    QTest::newRow("P5 from a crib shorter than the model needs")
        << QStringList{"--model", "sz42b", "--p5",      "--break-wheels", "FOUND",    "--crib",
                       "ABC",     "--in",  "bletchley", "--out",          "bletchley"}
        << QByteArray("CIPHER") << 1
        << "the crib of 3 letters is too short for the SZ42B under P5: it needs 1,500 or more";
    QTest::newRow("an SZ42A message as the SZ40's, from the ciphertext alone")
        << QStringList{"--model", "sz40", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("SZ42A CIPHER") << 1
        << "; tried sz40; sz42b and skellmar it does not break from the ciphertext alone yet";
    QTest::newRow("auto from the ciphertext alone, no model fitting")
        << QStringList{"--model", "auto", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("RANDOM") << 1
        << "no model fits: tried sz40 and sz42a; sz42b and skellmar it does not break from the "
           "ciphertext alone yet";
}

// Input no machine sends, and noise: a refusal that says so, never a figure made of 0/0 or
// a wheel "sure" of a pattern that no two starts agreed on.
void NoiseRefusals() {
    QTest::newRow("one letter repeated, from the ciphertext alone")
        << QStringList{"--model", "sz40", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("ONE LETTER") << 1
        << "the input is no machine's ciphertext: 100 % of its 3,000 letters are the one code A";
    QTest::newRow("one letter repeated, setting")
        << Sz40 << QByteArray("ONE LETTER") << 1 << "the input is no machine's ciphertext";
    QTest::newRow("random codes, from the ciphertext alone")
        << QStringList{"--model", "sz40", "--break-wheels", "FOUND", "--in", "bletchley"}
        << QByteArray("RANDOM") << 1 << "X patterns not found (X1 0 %, X2 0 %";
}

} // namespace

// Every refusal: a clear message on standard error, the documented exit status, and nothing
// on standard output.
void TestBreakCli::refuses_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    UsageRefusals();
    FileAndInputRefusals();
    NothingStandsOutRefusals();
    NotBrokenYetRefusals();
    NoiseRefusals();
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
    // The file --break-wheels would write, and a second ciphertext for a depth.
    const QString Found = FDir.filePath(QStringLiteral("found.txt"));
    QFile::remove(Found);
    arguments.replaceInStrings(QStringLiteral("FOUND"), Found);
    const QString Depth = FDir.filePath(QStringLiteral("depth.txt"));
    QVERIFY(WriteFile(Depth, FCipher.left(200)));
    arguments.replaceInStrings(QStringLiteral("DEPTH"), Depth);
    if (input == "CIPHER") {
        input = FCipher.left(200);
    } else if (input == "WHOLE CIPHER") {
        input = FCipher;
    } else if (input == "SZ42A CIPHER") {
        input = QByteArray::fromStdString(CodesToBletchley(Encipher(
            ReadWheelFile(GenerateWheelFile(1944), FWheels), FPlain, TLorenzModel::SZ42A)));
    } else if (input == "ONE LETTER") {
        input = QByteArray(3000, 'A');
    } else if (input == "RANDOM") {
        std::mt19937 Engine(21);
        std::vector<quint8> Codes(3000);
        for (quint8& Code : Codes)
            Code = quint8(Engine() % 32);
        input = QByteArray::fromStdString(CodesToBletchley(Codes));
    }

    const TRun R = Run(arguments, input);
    QCOMPARE(R.Exit, exit);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY2(!HasControl(R.Err), R.Err.constData());
    QVERIFY2(!R.Err.contains("nan") && !R.Err.contains("R patterns"), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
    QVERIFY(!QFile::exists(Found));
}

// --model auto tries the models in turn and says on standard error which one fits; the answer
// is the one that model gives.
void TestBreakCli::modelAuto_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("setting") << QStringList{"--wheels", FWheels};
    QTest::newRow("crib") << QStringList{
        "--break-wheels", FDir.filePath(QStringLiteral("auto.txt")), "--crib",
        QString::fromStdString(CodesToBletchley({FPlain.begin(), FPlain.begin() + 1000}))};
}

void TestBreakCli::modelAuto() {
    QFETCH(QStringList, arguments);
    const TRun R =
        Run(QStringList{"--model", "auto", "--in", "bletchley", "--out", "bletchley"} + arguments,
            FCipher);
    QVERIFY2(R.Exit == 0, R.Err.constData());
    QVERIFY2(R.Err.contains("model: sz40 fits"), R.Err.constData());
    // The patterns broken are written from a start of their own: the decipherment tells.
    QCOMPARE(R.Out.mid(R.Out.indexOf('\n') + 1),
             QByteArray::fromStdString(CodesToBletchley(FPlain)) + "\n");
}

// From the ciphertext alone, under --model auto, which tries the SZ40 first: 10,000 letters
// break (the one full break of these tests). The wheel file's patterns and start give the
// message's key, and standard output is that start and the decipherment.
void TestBreakCli::breaksFromTheCipherTextAlone() {
    const std::vector<quint8> All = ProseCodes();
    QVERIFY(All.size() > 10000);
    const std::vector<quint8> Plain(All.begin(), All.begin() + 10000);
    const std::vector<quint8> Cipher =
        Encipher(ReadWheelFile(GenerateWheelFile(1944), FWheels), Plain);
    const QString Found = FDir.filePath(QStringLiteral("cipher-only.txt"));
    const TRun R =
        Run({"--model", "auto", "--break-wheels", Found, "--in", "bletchley", "--out", "bletchley"},
            QByteArray::fromStdString(CodesToBletchley(Cipher)));
    QVERIFY2(R.Exit == 0, R.Err.constData());
    QVERIFY2(R.Err.contains("model: sz40 fits"), R.Err.constData());
    const qsizetype LineEnd = R.Out.indexOf('\n');
    const QString Start = QString::fromUtf8(R.Out.left(LineEnd));
    QCOMPARE(R.Out.mid(LineEnd + 1), QByteArray::fromStdString(CodesToBletchley(Plain)) + "\n");
    QFile File(Found);
    QVERIFY(File.open(QIODevice::ReadOnly));
    const QByteArray Wheels = File.readAll();
    QVERIFY2(Wheels.contains("start " + Start.toUtf8() + "\n"), Wheels.constData());
    QCOMPARE(EncipherFrom(ReadWheelFile(Wheels, Found), ParseStartList(Start), Plain), Cipher);
}

// The figures on standard error are explained where a user looks first.
void TestBreakCli::helpExplainsTheFigures() {
    const TRun R = Run({"--help"}, {});
    QCOMPARE(R.Exit, 0);
    for (const char* Words : {"σ: standard deviations", "nats:", "sure:", "or auto:"})
        QVERIFY2(R.Out.contains(Words), Words);
}

// A picture that cannot be written is refused before the runs, not after all the work.
void TestBreakCli::plotFailsAtOnce_data() {
    QTest::addColumn<QString>("name"); // in the test's folder
    QTest::addColumn<QString>("cause");
    QTest::newRow("folder not there") << "none/runs.png"
                                      << "No such file or directory";
    QTest::newRow("a folder of that name") << "folder.png"
                                           << "Is a directory";
}

void TestBreakCli::plotFailsAtOnce() {
    QFETCH(QString, name);
    QFETCH(QString, cause);
    QVERIFY(QDir(FDir.path()).mkpath(QStringLiteral("folder.png")));
    const QString File = FDir.filePath(name);
    const TRun R =
        Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--plot", File}, FCipher);
    QCOMPARE(R.Exit, 1);
    QVERIFY2(R.Err.startsWith("skellmar-break: cannot write the plot \"" + File.toUtf8()) &&
                 R.Err.contains(cause.toUtf8()),
             R.Err.constData());
    QVERIFY2(!R.Err.contains("run "), "the runs were made first");
    QVERIFY(R.Out.isEmpty());
}

// A write that fails half-way leaves no half picture: an older picture of that name stays
// whole and no temporary file is left beside it. A device is written as it is, never replaced.
void TestBreakCli::plotWholeOrNotAtAll_data() {
    QTest::addColumn<QStringList>("wrapper");
    QTest::addColumn<QString>("device"); // the picture's name links to it; empty: none
    QTest::addColumn<QString>("cause");
    // A file size limit fails the write as a full disk does; the signal it sends is ignored,
    // so that the write returns its error.
    QTest::newRow("disk full half-way")
        << QStringList{"sh", "-c", "trap '' XFSZ; exec prlimit --fsize=4096 \"$0\" \"$@\""}
        << QString() << "File too large";
    QTest::newRow("a full device") << QStringList{} << "/dev/full"
                                   << "No space left on device";
    // The signal's default would kill the program, leaving the temporary file behind.
    QTest::newRow("disk full half-way, the signal not ignored")
        << QStringList{"prlimit", "--fsize=4096"} << QString() << "File too large";
}

void TestBreakCli::plotWholeOrNotAtAll() {
    QFETCH(QStringList, wrapper);
    QFETCH(QString, device);
    QFETCH(QString, cause);
    if (!device.isEmpty() && !QFileInfo::exists(device))
        QSKIP("no such device here");
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString File = Dir.filePath(QStringLiteral("runs.png"));
    const QByteArray Older = "the picture of an earlier run";
    QVERIFY(device.isEmpty() ? WriteFile(File, Older) : QFile::link(device, File));
    const TRun R = Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--out",
                        "bletchley", "--plot", File},
                       FCipher, wrapper);
    QCOMPARE(R.Exit, 1);
    QVERIFY2(R.Err.contains("cannot write the plot \"" + File.toUtf8() + "\": " + cause.toUtf8()),
             R.Err.constData());
    QVERIFY(R.Out.isEmpty());
    QCOMPARE(QDir(Dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("runs.png")});
    if (device.isEmpty()) {
        QFile Picture(File);
        QVERIFY(Picture.open(QIODevice::ReadOnly));
        QCOMPARE(Picture.readAll(), Older);
    } else {
        const QFileInfo Device(device);
        QVERIFY2(Device.exists() && !Device.isFile(), "the device was replaced");
    }
}

// Drawing needs no display, whatever the environment names.
void TestBreakCli::plotNeedsNoDisplay() {
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    Environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":99"));
    Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString File = FDir.filePath(QStringLiteral("nodisplay.png"));
    const TRun R = Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--out",
                        "ita2", "--plot", File},
                       FCipher, {}, Environment);
    QVERIFY2(R.Exit == 0, R.Err.constData());
    QFile Picture(File);
    QVERIFY(Picture.open(QIODevice::ReadOnly));
    QVERIFY(Picture.read(4) == "\x89PNG");
}

// An output that names an input, standard output or another output, by whatever name, is
// refused before any work, and every file stays as it was.
void TestBreakCli::outputsNeverOverwriteInputs_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("input");  // standard input's file, in the folder
    QTest::addColumn<QString>("output"); // standard output's file, in the folder; empty: a pipe
    QTest::addColumn<QString>("message");
    const QString Cipher = QStringLiteral("cipher.txt");
    QTest::newRow("--break-wheels is standard input")
        << QStringList{"--break-wheels", "cipher.txt", "--crib", "AB"} << Cipher << QString()
        << "--break-wheels \"cipher.txt\" names the file that standard input reads";
    QTest::newRow("--break-wheels is standard input through a link")
        << QStringList{"--break-wheels", "link.txt", "--crib", "AB"} << Cipher << QString()
        << "--break-wheels \"link.txt\" names the file that standard input reads";
    QTest::newRow("--break-wheels is the second ciphertext")
        << QStringList{"--break-wheels", "./second.txt", "--depth", "second.txt"} << Cipher
        << QString() << "names the file that --depth reads";
    QTest::newRow("--break-wheels is an --also file")
        << QStringList{"--break-wheels", "second.txt", "--also", "second.txt"} << Cipher
        << QString() << "names the file that --also reads";
    QTest::newRow("--depth-out is standard input")
        << QStringList{"--break-wheels", "found.txt",   "--depth",
                       "second.txt",     "--depth-out", "../folder/cipher.txt"}
        << Cipher << QString()
        << "--depth-out \"../folder/cipher.txt\" names the file that "
           "standard input reads";
    QTest::newRow("--plot is standard input")
        << QStringList{"--wheels", "wheels.txt", "--plot", "cipher.png"} << "cipher.png"
        << QString() << "--plot \"cipher.png\" names the file that standard input reads";
    QTest::newRow("--plot is --wheels")
        << QStringList{"--wheels", "wheels.png", "--plot", "wheels.png"} << Cipher << QString()
        << "--plot \"wheels.png\" names the file that --wheels reads";
    QTest::newRow("--plot and --break-wheels")
        << QStringList{"--break-wheels", "found.png", "--plot", "./found.png", "--crib", "AB"}
        << Cipher << QString()
        << "two files would be written to \"found.png\" (--break-wheels "
           "and --plot)";
    QTest::newRow("--depth-out and --break-wheels")
        << QStringList{"--break-wheels", "found.txt",   "--depth",
                       "second.txt",     "--depth-out", "found.txt"}
        << Cipher << QString() << "two files would be written to \"found.txt\"";
    QTest::newRow("--break-wheels is standard output")
        << QStringList{"--break-wheels", "/dev/stdout", "--crib", "AB"} << Cipher << "out.txt"
        << "--break-wheels \"/dev/stdout\" names the file that standard output writes";
    QTest::newRow("--plot is standard output's file")
        << QStringList{"--wheels", "wheels.txt", "--plot", "out.png"} << Cipher << "out.png"
        << "--plot \"out.png\" names the file that standard output writes";
}

void TestBreakCli::outputsNeverOverwriteInputs() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Folder = Dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(Folder));
    const QByteArray Wheels = GenerateWheelFile(1944);
    QVERIFY(WriteFile(Folder + "/cipher.txt", FCipher));
    QVERIFY(WriteFile(Folder + "/cipher.png", FCipher));
    QVERIFY(WriteFile(Folder + "/second.txt", FCipher.left(2000)));
    QVERIFY(WriteFile(Folder + "/wheels.txt", Wheels));
    QVERIFY(WriteFile(Folder + "/wheels.png", Wheels));
    QVERIFY(WriteFile(Folder + "/out.txt", "older output"));
    QVERIFY(WriteFile(Folder + "/out.png", "older picture"));
    QVERIFY(QFile::link(QStringLiteral("cipher.txt"), Folder + "/link.txt"));
    const QMap<QString, QByteArray> Before = FolderContent(Folder);

    const TRun R = RunOnFiles(
        QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley"} + arguments,
        Folder, Folder + '/' + input, output.isEmpty() ? QString() : Folder + '/' + output);
    QCOMPARE(R.Exit, 2);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
    QCOMPARE(FolderContent(Folder), Before);
}

// A break that stands writes every file it names or none of them, standard output included:
// standard output failing leaves no picture and no wheel file behind.
void TestBreakCli::allOutputsOrNone_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("setting the wheels, with a picture")
        << QStringList{"--wheels", "WHEELS", "--plot", "runs.png"};
    QTest::newRow("breaking the patterns from a crib, with a picture")
        << QStringList{"--break-wheels", "found.txt", "--crib", "CRIB", "--plot", "rows.png"};
}

void TestBreakCli::allOutputsOrNone() {
    QFETCH(QStringList, arguments);
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(WriteFile(Dir.filePath(QStringLiteral("cipher.txt")), FCipher));
    arguments.replaceInStrings(QStringLiteral("WHEELS"), FWheels);
    const std::vector<quint8> Crib(FPlain.begin(), FPlain.begin() + 1000);
    arguments.replaceInStrings(QStringLiteral("CRIB"),
                               QString::fromStdString(CodesToBletchley(Crib)));
    const TRun R = RunOnFiles(
        QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley"} + arguments,
        Dir.path(), Dir.filePath(QStringLiteral("cipher.txt")), QStringLiteral("/dev/full"));
    QCOMPARE(R.Exit, 1);
    QVERIFY2(R.Err.contains("cannot write the output: No space left on device"), R.Err.constData());
    QCOMPARE(FolderContent(Dir.path()).keys(), QStringList{QStringLiteral("cipher.txt")});
}

// A run ended by a signal takes its temporary files with it and dies of the signal.
void TestBreakCli::signalsLeaveNoTemporaryFiles_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void TestBreakCli::signalsLeaveNoTemporaryFiles() {
    QFETCH(int, signal);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QProcess Process;
    Process.setProgram(QStringLiteral(SKELLMAR_BREAK_EXE));
    Process.setArguments({"--model", "sz40", "--in", "bletchley", "--out", "bletchley",
                          "--break-wheels", "found.txt", "--plot", "search.png"});
    Process.setWorkingDirectory(Dir.path());
    Process.start();
    QVERIFY(Process.waitForStarted());
    // Both outputs' temporary files are made before the input is read, and standard input is
    // kept open: the program waits on it.
    QTRY_COMPARE_WITH_TIMEOUT(FolderContent(Dir.path()).size(), 2, 60000);
    QVERIFY(::kill(pid_t(Process.processId()), signal) == 0);
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(FolderContent(Dir.path()), (QMap<QString, QByteArray>()));
}

// A crib that is not UTF-8 is refused naming its bytes, not the U+FFFD the command line
// decodes them to. The bytes go through a shell, as a QString argument cannot carry them.
void TestBreakCli::cribBytesNamed_data() {
    QTest::addColumn<QString>("crib"); // printf's format
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("message");
    QTest::newRow("a byte that starts nothing, bletchley")
        << "AB\\377CD"
        << "bletchley"
        << "the crib is not UTF-8: byte 0xFF at character 3";
    QTest::newRow("a sequence cut short, ita2")
        << "ABC\\303D"
        << "ita2"
        << "the crib is not UTF-8: byte 0xC3 at character 4";
    QTest::newRow("an encoded surrogate, given with =, text")
        << "=ab\\355\\240\\200"
        << "text"
        << "the crib is not UTF-8: bytes 0xED 0xA0 at character 3";
}

void TestBreakCli::cribBytesNamed() {
    QFETCH(QString, crib);
    QFETCH(QString, out);
    QFETCH(QString, message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Joined = crib.startsWith(u'=')
                               ? QStringLiteral("\"--crib$(printf '%1')\"").arg(crib)
                               : QStringLiteral("--crib \"$(printf '%1')\"").arg(crib);
    const TRun R = Run({"--model", "sz40", "--config", CONFIG, "--in", "bletchley", "--out", out,
                        "--break-wheels", Dir.filePath(QStringLiteral("found.txt"))},
                       FCipher, {"sh", "-c", "exec \"$0\" \"$@\" " + Joined});
    QCOMPARE(R.Exit, 1);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
    QVERIFY(QDir(Dir.path()).isEmpty());
}

// Standard input's first 4,194,304 characters are kept for the runs: the --also files, held
// whole, are bound to as many together, and a cut standard input is said to be cut. One
// character more than the bound shows either.
void TestBreakCli::longInputsBounded_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("longInput"); // else the long ciphertext is long.txt
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    // Standard input the notation refuses, which a program reading the --also file whole
    // first would complain of instead.
    QTest::newRow("an --also file past the bound")
        << QStringList{"--break-wheels", "found.txt", "--also", "short.txt", "--also", "long.txt"}
        << false << 1
        << "the --also file \"long.txt\" takes the --also files past 4194304 characters";
    QTest::newRow("standard input past the bound, with --depth")
        << QStringList{"--break-wheels", "found.txt", "--depth", "short.txt"} << true << 1
        << "standard input holds 4194305 characters, more than are kept: the first ciphertext "
           "is cut to its first 4194304";
}

void TestBreakCli::longInputsBounded() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, longInput);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QByteArray Long((4 << 20) - 10 + 1, 'A');
    // Too short a depth to read: the run ends as soon as both are read.
    QVERIFY(WriteFile(Dir.filePath(QStringLiteral("short.txt")), QByteArray(10, 'B')));
    if (!longInput)
        QVERIFY(WriteFile(Dir.filePath(QStringLiteral("long.txt")), Long));
    QVERIFY(WriteFile(Dir.filePath(QStringLiteral("input.txt")),
                      longInput ? QByteArray(10, 'B') + Long : QByteArray("!")));
    const TRun R = RunOnFiles(
        QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley"} + arguments,
        Dir.path(), Dir.filePath(QStringLiteral("input.txt")), QString());
    QCOMPARE(R.Exit, exit);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
}

// A text far longer than the runs read is kept aside as it came and deciphered block by block:
// 64 MB through a pipe fit in an address space of 128 MB, where the text held twice over
// would not, and the temporary file goes to $TMPDIR and is gone at the end.
void TestBreakCli::longTextInFlatMemory() {
    constexpr size_t LENGTH = 64 << 20;
    std::vector<quint8> Plain;
    Plain.reserve(LENGTH);
    while (Plain.size() < LENGTH)
        Plain.insert(Plain.end(), FPlain.begin(),
                     FPlain.begin() + qsizetype(std::min(FPlain.size(), LENGTH - Plain.size())));
    const TPinArray Pins = ReadWheelFile(GenerateWheelFile(1944), FWheels);
    const QByteArray Cipher = QByteArray::fromStdString(CodesToBletchley(Encipher(Pins, Plain)));
    QTemporaryDir Spool;
    QVERIFY(Spool.isValid());
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("TMPDIR"), Spool.path());
    const QStringList Limit =
        MEMORY_LIMITS ? QStringList{"prlimit", "--as=" + QString::number(128 << 20), "--"}
                      : QStringList{};
    const TRun R =
        Run({"--model", "sz40", "--wheels", FWheels, "--in", "bletchley", "--out", "bletchley"},
            Cipher, Limit, Environment);
    QVERIFY2(R.Exit == 0, R.Err.constData());
    QVERIFY(R.Out == StartListText(START).toUtf8() + "\n" +
                         QByteArray::fromStdString(CodesToBletchley(Plain)) + "\n");
    QVERIFY(QDir(Spool.path()).isEmpty());
}

// Cribs as people have them: from a file, from a character well into the message, with
// characters not known (?), and with a few wrong letters, which are named. Whatever the crib,
// the start list is the message's own and the decipherment whole.
void TestBreakCli::breaksACrib_data() {
    QTest::addColumn<QStringList>("arguments"); // CRIB: the crib; CRIBFILE: a file holding it
    QTest::addColumn<QByteArray>("crib");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("message"); // on standard error; empty: no character named
    QTest::addColumn<QString>("model");
    const QByteArray Plain = QByteArray::fromStdString(CodesToBletchley(FPlain));
    // A letter put in place of the crib's character AAt (0-based).
    auto Replaced = [](QByteArray ACrib, qsizetype AAt) {
        ACrib[AAt] = ACrib[AAt] == 'E' ? 'R' : 'E';
        return ACrib;
    };
    const QByteArray Crib = Plain.left(600);
    QVERIFY(Crib.mid(408, 12).contains("9"));
    const QStringList File = {"--crib-file", "CRIBFILE"};
    QTest::newRow("a crib file, its last line break not part of it")
        << File << Crib + "\n"
        << "bletchley"
        << "" << QStringLiteral("sz40");
    QTest::newRow("a crib from character 1501")
        << QStringList{"--crib-file", "CRIBFILE", "--crib-at", "1501"} << Plain.mid(1500, 600)
        << "bletchley"
        << "" << QStringLiteral("sz40");
    QByteArray Unknown = Crib;
    for (qsizetype i : {0, 200, 201, 599})
        Unknown[i] = '?';
    QTest::newRow("? for characters not known")
        << QStringList{"--crib", "CRIB"} << Unknown << "bletchley"
        << "" << QStringLiteral("sz40");
    QTest::newRow("a wrong letter")
        << File << Replaced(Crib, 299) << "bletchley"
        << QStringLiteral("the crib's character 300 did not fit: read as \"%1\" where the crib "
                          "says \"%2\"")
               .arg(QChar(Crib[299]), QChar(Replaced(Crib, 299)[299]))
        << QStringLiteral("sz40");
    // A space swapped with the letter beside it.
    const qsizetype Space = Crib.indexOf('9', 408);
    QByteArray Swapped = Crib;
    std::swap(Swapped[Space], Swapped[Space + 1]);
    QTest::newRow("a swapped pair")
        << File << Swapped << "bletchley"
        << QStringLiteral("the crib's characters %1-%2 did not fit: read as \"%3\" where the crib "
                          "says \"%4\"")
               .arg(Space + 1)
               .arg(Space + 2)
               .arg(QString::fromLatin1(Crib.mid(Space, 2)),
                    QString::fromLatin1(Swapped.mid(Space, 2)))
        << QStringLiteral("sz40");
    QTest::newRow("a wrong letter in a crib from character 1501")
        << QStringList{"--crib-file", "CRIBFILE", "--crib-at", "1501"}
        << Replaced(Plain.mid(1500, 600), 99) << "bletchley"
        << "the crib's character 100 did not fit: read as" << QStringLiteral("sz40");
    // Under the SZ42B the motor reads Ψ1, and starts can meet before the crib: the text before
    // it chooses.
    QTest::newRow("an SZ42B crib from character 1001")
        << QStringList{"--crib", "CRIB", "--crib-at", "1001"} << Plain.mid(1000, 1500)
        << "bletchley"
        << "" << QStringLiteral("sz42b");
    // Sent with the P5 limitation, which takes in the plain text: the crib gives it, and the
    // decipherment takes in the plain it gives. The shortest cribs that broke 20 of 20 messages
    // in bench_pattern_break.
    QTest::newRow("an SZ42A crib under P5")
        << QStringList{"--p5", "--crib", "CRIB"} << Plain.left(1000) << "bletchley"
        << "" << QStringLiteral("sz42a");
    QTest::newRow("an SZ42B crib under P5")
        << QStringList{"--p5", "--crib", "CRIB"} << Plain.left(1500) << "bletchley"
        << "" << QStringLiteral("sz42b");
    // Further in, the plain before the crib is not known, nor the motor's count over it: each
    // count is tried by deciphering the message up to the crib.
    QTest::newRow("an SZ42B crib from character 1001 under P5")
        << QStringList{"--p5", "--crib", "CRIB", "--crib-at", "1001"} << Plain.mid(1000, 1500)
        << "bletchley"
        << "" << QStringLiteral("sz42b");
    // As a teleprinter prints it, ? is still a character not known, never the figure B.
    std::string Printed;
    TIta2Writer Writer;
    Writer.Feed(FPlain.data(), 600, Printed);
    QByteArray Ita2 = QByteArray::fromStdString(Printed);
    const qsizetype Letter = Ita2.indexOf('E', 100);
    Ita2[Letter] = '?';
    QTest::newRow("ita2 with ?") << QStringList{"--crib", "CRIB"} << Ita2 << "ita2"
                                 << "" << QStringLiteral("sz40");
}

void TestBreakCli::breaksACrib() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, crib);
    QFETCH(QString, out);
    QFETCH(QString, message);
    QFETCH(QString, model);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString CribFile = Dir.filePath(QStringLiteral("crib.txt"));
    QVERIFY(WriteFile(CribFile, crib));
    arguments.replaceInStrings(QStringLiteral("CRIBFILE"), CribFile);
    arguments.replaceInStrings(QStringLiteral("CRIB"), QString::fromUtf8(crib));
    const QString Found = Dir.filePath(QStringLiteral("found.txt"));
    const TLorenzModel Model = *ModelFromName(model);
    const TPinArray Pins = ReadWheelFile(GenerateWheelFile(1944), FWheels);
    const bool P5 = arguments.contains(QStringLiteral("--p5"));
    const TRun R = Run(
        QStringList{"--model", model, "--break-wheels", Found, "--in", "bletchley", "--out", out} +
            arguments,
        QByteArray::fromStdString(CodesToBletchley(Encipher(Pins, FPlain, Model, P5))));
    QVERIFY2(R.Exit == 0, R.Err.constData());
    std::string Expected;
    if (out == QLatin1String("bletchley")) {
        Expected = CodesToBletchley(FPlain) + "\n";
    } else {
        TIta2Writer Writer;
        Writer.Feed(FPlain.data(), FPlain.size(), Expected);
        Writer.Finish(Expected);
    }
    // The start list printed and the wheel file's give the true key over the message and far
    // beyond it, however the patterns are written.
    const qsizetype Line = R.Out.indexOf('\n');
    QCOMPARE(R.Out.mid(Line + 1), QByteArray::fromStdString(Expected));
    const TWheelKey Broken = LoadWheelKey(Found);
    QVERIFY(Broken.Start);
    QCOMPARE(R.Out.left(Line), StartListText(*Broken.Start).toUtf8());
    const std::vector<quint8> Zeros(20000, 0);
    QVERIFY(EncipherFrom(Broken.Pins, *Broken.Start, Zeros, Model) ==
            EncipherFrom(Pins, START, Zeros, Model));
    if (message.isEmpty())
        QVERIFY2(!R.Err.contains("did not fit"), R.Err.constData());
    else
        QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(QFileInfo(Found).size() > 0);
}

// A crib refused: a clear message, the documented exit status, nothing on standard output and
// no wheel file.
void TestBreakCli::refusesACrib_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("arguments"); // CRIB, CRIBFILE as for breaksACrib
    QTest::addColumn<QByteArray>("crib");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("message");
    const QByteArray Plain = QByteArray::fromStdString(CodesToBletchley(FPlain));
    QTest::newRow("two cribs") << "sz40" << QStringList{"--crib", "CRIB", "--crib-file", "CRIBFILE"}
                               << Plain.left(600) << 2
                               << "--crib and --crib-file both give the crib: give one";
    QTest::newRow("--crib-at without a crib")
        << "sz40" << QStringList{"--crib-at", "3"} << QByteArray() << 2
        << "--crib-at needs --crib or --crib-file";
    QTest::newRow("--crib-at 0") << "sz40" << QStringList{"--crib", "CRIB", "--crib-at", "0"}
                                 << Plain.left(600) << 2
                                 << "--crib-at needs a character number from 1, not \"0\"";
    QTest::newRow("--crib-at of no number")
        << "sz40" << QStringList{"--crib", "CRIB", "--crib-at", "2k"} << Plain.left(600) << 2
        << "--crib-at needs a character number from 1, not \"2k\"";
    QTest::newRow("a crib file not there")
        << "sz40" << QStringList{"--crib-file", "/nonexistent/crib.txt"} << QByteArray() << 1
        << "cannot read the crib file \"/nonexistent/crib.txt\"";
    QTest::newRow("a crib file that never ends")
        << "sz40" << QStringList{"--crib-file", "/dev/zero"} << QByteArray() << 1
        << "the crib file \"/dev/zero\" is far too large for a crib";
    QTest::newRow("a crib that runs past the end")
        << "sz40" << QStringList{"--crib", "CRIB", "--crib-at", "2501"}
        << Plain.mid(2500) + Plain.left(100) << 1
        << "the crib holds 600 characters from character 2501 on, beyond the end of the 3000 "
           "of the ciphertext";
    // Right cribs, too short to break on their machine.
    QTest::newRow("250 letters on the SZ40")
        << "sz40" << QStringList{"--crib", "CRIB"} << Plain.left(250) << 1
        << "the crib of 250 letters is too short for the SZ40: it needs about 500";
    QTest::newRow("600 letters on the SZ42A")
        << "sz42a" << QStringList{"--crib", "CRIB"} << Plain.left(600) << 1
        << "the crib of 600 letters is too short for the SZ42A: it needs about 1,000";
}

void TestBreakCli::refusesACrib() {
    QFETCH(QString, model);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, crib);
    QFETCH(int, exit);
    QFETCH(QString, message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString CribFile = Dir.filePath(QStringLiteral("crib.txt"));
    QVERIFY(WriteFile(CribFile, crib));
    arguments.replaceInStrings(QStringLiteral("CRIBFILE"), CribFile);
    arguments.replaceInStrings(QStringLiteral("CRIB"), QString::fromUtf8(crib));
    const TPinArray Pins = ReadWheelFile(GenerateWheelFile(1944), FWheels);
    const QByteArray Cipher =
        QByteArray::fromStdString(CodesToBletchley(Encipher(Pins, FPlain, *ModelFromName(model))));
    const QString Found = Dir.filePath(QStringLiteral("found.txt"));
    const TRun R = Run(QStringList{"--model", model, "--break-wheels", Found, "--in", "bletchley",
                                   "--out", "bletchley"} +
                           arguments,
                       Cipher);
    QCOMPARE(R.Exit, exit);
    QVERIFY2(R.Err.contains(message.toUtf8()), R.Err.constData());
    QVERIFY(R.Out.isEmpty());
    QVERIFY(!QFileInfo::exists(Found));
}

QTEST_GUILESS_MAIN(TestBreakCli)
#include "tst_break_cli.moc"
