#include "EnvironmentVariable.h"
#include "LorenzMachine.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CONFIG = QStringLiteral(SKELLMAR_CONFIG_FILE);
const QString ZERO_PINS = QStringLiteral(SKELLMAR_TEST_DATA "/zero-pins.xml");
constexpr qsizetype BLOCK = 1 << 20; // the tool reads its input in blocks of this size

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs the tool on AInput, handed over through a pipe, or from a file when AInputFile is
// given, so that every read but the last fills a whole block.
TRun Run(const QStringList& AArguments, const QByteArray& AInput,
         const QString& AWorkingDirectory = {}, const QString& AInputFile = {}) {
    QProcess Process;
    Process.setProgram(QStringLiteral(SKELLMAR_CIPHER_EXE));
    Process.setArguments(AArguments);
    if (!AWorkingDirectory.isEmpty())
        Process.setWorkingDirectory(AWorkingDirectory);
    if (!AInputFile.isEmpty())
        Process.setStandardInputFile(AInputFile);
    Process.start();
    TRun Result;
    if (!Process.waitForStarted())
        return Result;
    if (AInputFile.isEmpty()) {
        Process.write(AInput);
        Process.closeWriteChannel();
    }
    if (!Process.waitForFinished(120000) || Process.exitStatus() != QProcess::NormalExit)
        return Result;
    Result.Exit = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

QString WriteInputFile(const QTemporaryDir& ADir, const QByteArray& AContent) {
    const QString Name = ADir.filePath(QStringLiteral("input"));
    QFile File(Name);
    if (!File.open(QIODevice::WriteOnly) || File.write(AContent) != AContent.size())
        return QString();
    return Name;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void configurationChosen_data();
    void configurationChosen();
    void inputLargerThanOneBlock();
    void invalidUtf8NamesOffset_data();
    void invalidUtf8NamesOffset();
    void configurationErrors_data();
    void configurationErrors();
    void usageErrors_data();
    void usageErrors();
    void help_data();
    void help();
};

void TestCli::roundTrip_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("back");
    QTest::newRow("sentence") << QByteArray("The Quick Brown Fox, jumps.")
                              << QByteArray("the quick brown fox, jumps.");
    QTest::newRow("empty input") << QByteArray() << QByteArray();
    // Characters without a row pass through, a four-byte one included.
    QTest::newRow("umlauts, sharp s, emoji") << QByteArray("Grüße 😀") << QByteArray("grüße 😀");
    QTest::newRow("line breaks and tabs")
        << QByteArray("ab\ncd\tE\r\n") << QByteArray("ab\ncd\te\r\n");
}

void TestCli::roundTrip() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, back);
    const TRun There = Run({QStringLiteral("--config"), CONFIG}, input);
    QCOMPARE(There.Exit, 0);
    QCOMPARE(There.Err, QByteArray());
    // Nothing added: one character out for each character in.
    QCOMPARE(QString::fromUtf8(There.Out).size(), QString::fromUtf8(input).size());
    if (input.contains("Quick"))
        QVERIFY(There.Out != back);

    const TRun Back = Run({QStringLiteral("--config"), CONFIG}, There.Out);
    QCOMPARE(Back.Exit, 0);
    QCOMPARE(Back.Out, back);
}

void TestCli::configurationChosen_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("inWorkingDirectory"); // the file put there, if any
    QTest::addColumn<QString>("inDataFolder");       // the file put in skellmar/ of XDG_DATA_DIRS
    // With every pin 0 the key adds nothing: the output is the input lower-cased, which shows
    // that this file, and no other, made the machine.
    QTest::newRow("--config FILE")
        << QStringList{QStringLiteral("--config"), ZERO_PINS} << CONFIG << CONFIG;
    QTest::newRow("--config=FILE")
        << QStringList{QStringLiteral("--config=") + ZERO_PINS} << CONFIG << CONFIG;
    QTest::newRow("working directory before the data folder")
        << QStringList{} << ZERO_PINS << CONFIG;
    QTest::newRow("data folder, as installed") << QStringList{} << QString() << ZERO_PINS;
}

void TestCli::configurationChosen() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, inWorkingDirectory);
    QFETCH(QString, inDataFolder);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    if (!inWorkingDirectory.isEmpty())
        QVERIFY(QFile::copy(inWorkingDirectory, Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME)));
    QTemporaryDir Data;
    QVERIFY(Data.isValid());
    QVERIFY(QDir(Data.path()).mkdir(QStringLiteral("skellmar")));
    QVERIFY(QFile::copy(inDataFolder, Data.filePath(QStringLiteral("skellmar/")) +
                                          TLorenzMachine::CONFIG_FILE_NAME));
    const TEnvironmentVariable DataDirs("XDG_DATA_DIRS", Data.path());
    const TRun R = Run(arguments, "Hello, World. Ünïcode", Dir.path());
    QCOMPARE(R.Exit, 0);
    QCOMPARE(R.Out, QByteArray("hello, world. Ünïcode"));
}

void TestCli::inputLargerThanOneBlock() {
    // Over three blocks, with multi-byte characters cut by each block boundary: the wheels
    // must carry on across blocks, and no character may be lost or doubled at a boundary.
    QByteArray Input(3 * BLOCK + 100, 'a');
    for (qsizetype i = 0; i < Input.size(); ++i)
        Input[i] = "abcdefghijklmnopqrstuvwxyz ,."[(i * 7919) % 29];
    Input.replace(BLOCK - 1, 2, "é");
    Input.replace(2 * BLOCK - 2, 4, "😀");
    Input.replace(3 * BLOCK - 1, 3, "€");
    Input.append("Ende");

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString InputFile = WriteInputFile(Dir, Input);
    QVERIFY(!InputFile.isEmpty());
    const TRun There = Run({QStringLiteral("--config"), CONFIG}, {}, {}, InputFile);
    QCOMPARE(There.Exit, 0);

    TLorenzMachine Machine(TLorenzMachine::LoadConfigDocument(CONFIG));
    const QByteArray Expected = Machine.EncryptDecrypt(QString::fromUtf8(Input)).toUtf8();
    QVERIFY2(There.Out == Expected, "differs from the machine run in one call");

    // Back through a pipe, which hands the tool blocks of other sizes.
    const TRun Back = Run({QStringLiteral("--config"), CONFIG}, There.Out);
    QCOMPARE(Back.Exit, 0);
    QVERIFY2(Back.Out == QString::fromUtf8(Input).toLower().toUtf8(), "round trip differs");
}

void TestCli::invalidUtf8NamesOffset_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<qint64>("offset");

    // The offset is that of the first byte that cannot belong to a valid sequence.
    QTest::newRow("lone FF") << QByteArray("abc\xFF"
                                           "def")
                             << qint64(3);
    QTest::newRow("lone continuation byte") << QByteArray("a\x80") << qint64(1);
    QTest::newRow("overlong slash C0 AF") << QByteArray("ab\xC0\xAF") << qint64(2);
    QTest::newRow("overlong E0 80 AF") << QByteArray("ab\xE0\x80\xAF") << qint64(3);
    QTest::newRow("surrogate ED A0 80") << QByteArray("abcde\xED\xA0\x80") << qint64(6);
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << qint64(1);
    QTest::newRow("sequence cut by the end") << QByteArray("ab\xE2\x82") << qint64(4);

    // Offsets count from the first byte of the input, across blocks and across a character
    // that a block boundary cut in two.
    const QByteArray Straddling = QByteArray(BLOCK - 1, 'a') + "é";
    QTest::newRow("FF in the second block")
        << QByteArray(BLOCK + 10, 'a') + "\xFF" << qint64(BLOCK + 10);
    QTest::newRow("FF after a character cut by the block boundary")
        << Straddling + "bcd\xFF" << qint64(BLOCK + 4);
    QTest::newRow("cut by the end after a character cut by the block boundary")
        << Straddling + "b\xE2\x82" << qint64(BLOCK + 4);
}

void TestCli::invalidUtf8NamesOffset() {
    QFETCH(QByteArray, input);
    QFETCH(qint64, offset);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString InputFile = WriteInputFile(Dir, input);
    QVERIFY(!InputFile.isEmpty());
    const TRun R = Run({QStringLiteral("--config"), CONFIG}, {}, {}, InputFile);
    QCOMPARE(R.Exit, 1);
    const QString Err = QString::fromUtf8(R.Err);
    const auto Match = QRegularExpression(QStringLiteral("offset (\\d+)")).match(Err);
    QVERIFY2(Match.hasMatch(), qPrintable(Err));
    QCOMPARE(Match.captured(1).toLongLong(), offset);
}

void TestCli::configurationErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("mention");
    const QString Missing = QStringLiteral("/nonexistent-skellmar/none.xml");
    QTest::newRow("missing file") << QStringList{QStringLiteral("--config"), Missing} << Missing;
    QTest::newRow("malformed file")
        << QStringList{QStringLiteral("--config"),
                       QStringLiteral(SKELLMAR_TEST_DATA "/malformed.xml")}
        << QStringLiteral("Line: 5");
    QTest::newRow("no file in the working directory")
        << QStringList{} << QStringLiteral("LorenzMachineConfig.xml");
}

void TestCli::configurationErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, mention);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TRun R = Run(arguments, "some text", Dir.path());
    QCOMPARE(R.Exit, 1);
    QCOMPARE(R.Out, QByteArray());
    QVERIFY2(QString::fromUtf8(R.Err).contains(mention), R.Err.constData());
}

void TestCli::usageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--frobnicate")};
    QTest::newRow("--config without a value") << QStringList{QStringLiteral("--config")};
    QTest::newRow("--config= with nothing") << QStringList{QStringLiteral("--config=")};
    QTest::newRow("stray file name") << QStringList{QStringLiteral("input.txt")};
}

void TestCli::usageErrors() {
    QFETCH(QStringList, arguments);
    const TRun R = Run(arguments, "some text", QFileInfo(CONFIG).path());
    QCOMPARE(R.Exit, 2);
    QCOMPARE(R.Out, QByteArray());
    QVERIFY(!R.Err.isEmpty());
}

void TestCli::help_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << QStringLiteral("--help");
    QTest::newRow("-h") << QStringLiteral("-h");
}

void TestCli::help() {
    QFETCH(QString, option);
    QTemporaryDir Dir; // no configuration needed to ask for help
    QVERIFY(Dir.isValid());
    const TRun R = Run({option}, "some text", Dir.path());
    QCOMPARE(R.Exit, 0);
    QVERIFY(R.Out.startsWith("Usage: skellmar-cipher"));
    QVERIFY(R.Out.contains("--config"));
    QCOMPARE(R.Err, QByteArray());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
