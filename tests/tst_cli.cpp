#include "EnvironmentVariable.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CONFIG = QStringLiteral(SKELLMAR_CONFIG_FILE);
const QString ZERO_PINS = QStringLiteral(SKELLMAR_TEST_DATA "/zero-pins.xml");
const QString GRT_WHEELS = QStringLiteral(SKELLMAR_TEST_DATA "/grt-11be.wheels");
constexpr qsizetype BLOCK = 1 << 20; // the tool reads its input in blocks of this size

struct TRun {
    int Exit = -1;
    QByteArray Out;
    QByteArray Err;
};

// Runs a program on AInput, handed over through a pipe, or from a file when AInputFile is
// given, so that every read but the last fills a whole block.
TRun RunProgram(const QString& AProgram, const QStringList& AArguments, const QByteArray& AInput,
                const QString& AWorkingDirectory = {}, const QString& AInputFile = {}) {
    QProcess Process;
    Process.setProgram(AProgram);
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

// The same, on skellmar-cipher.
TRun Run(const QStringList& AArguments, const QByteArray& AInput,
         const QString& AWorkingDirectory = {}, const QString& AInputFile = {}) {
    return RunProgram(QStringLiteral(SKELLMAR_CIPHER_EXE), AArguments, AInput, AWorkingDirectory,
                      AInputFile);
}

// The three programs by name, the window where it is built.
QMap<QString, QString> Programs() {
    QMap<QString, QString> Programs{{"skellmar-cipher", SKELLMAR_CIPHER_EXE},
                                    {"skellmar-break", SKELLMAR_BREAK_EXE}};
#ifdef SKELLMAR_WINDOW_EXE
    Programs.insert("skellmar", SKELLMAR_WINDOW_EXE);
#endif
    return Programs;
}

// A wheel file of twelve full wheels, every pin a cross, and AStartLine after them.
QByteArray CrossWheels(const QByteArray& AStartLine = {}) {
    QByteArray File;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        File += WheelName(w).toUtf8() + ' ' + QByteArray(TLorenzWheel::LORENZ_WHEEL_SIZES[w], 'x') +
                '\n';
    return File + AStartLine;
}

bool WriteFile(const QString& AName, const QByteArray& AContent) {
    QFile File(AName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

// Whether AText holds a control character other than the line feed, which could act on the
// terminal that shows it.
bool HasControl(const QByteArray& AText) {
    return QString::fromUtf8(AText).contains(
        QRegularExpression(QStringLiteral("[\\x00-\\x09\\x0B-\\x1F\\x7F-\\x9F]")));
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
    void grt11BeExample();
    void sendThenReceive_data();
    void sendThenReceive();
    void startOneIsTodaysMachine();
    void historicalTextPassesThrough();
    void wheelsWithoutConfiguration();
    void trace();
    void traceStreams();
    void generatedWheels();
    void wheelFileStart();
    void sharedRefusals_data();
    void sharedRefusals();
    void helpAndVersion_data();
    void helpAndVersion();
    void helpAndVersionWriteErrors_data();
    void helpAndVersionWriteErrors();
    void keyAndUsageErrors_data();
    void keyAndUsageErrors();
    void inputErrorsNamePlace_data();
    void inputErrorsNamePlace();
    void checkedTextKeptInTmpdir();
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
    // A device or pipe that never ends is refused after a bounded read.
    QTest::newRow("a device that never ends")
        << QStringList{QStringLiteral("--config"), QStringLiteral("/dev/zero")}
        << QStringLiteral("\"/dev/zero\" holds more than");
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
    for (const char* Option : {"--config", "--model", "--p5", "--receive", "--start", "--wheels",
                               "--in", "--out", "--trace", "--generate-wheels", "--seed"})
        QVERIFY2(R.Out.contains(Option), Option);
    QCOMPARE(R.Err, QByteArray());
}

void TestCli::grt11BeExample() {
    // GRT 11B(e): 9DIE9SCHOENE9JUN and the extended Ψ stream FLLDEEEQ/KKHB444 give
    // D5H3S9KAOCAYXDSC. The wheel file sets up an SZ40 whose key is that stream; no
    // configuration is needed.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QStringList Arguments{"--model", "sz40",      "--wheels", GRT_WHEELS,
                                "--in",    "bletchley", "--out",    "bletchley"};
    const TRun R = Run(Arguments, "9DIE9 SCHOE\nNE9JUN\n", Dir.path());
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Exit, 0);
    QCOMPARE(R.Out, QByteArray("D5H3S9KAOCAYXDSC\n"));
}

void TestCli::sendThenReceive_data() {
    QTest::addColumn<QStringList>("machine");
    QTest::addColumn<QString>("notation"); // of the plain text; the cipher is in bletchley
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("back");
    // Every model, and the SZ42s with P5, each way round with both notations: what is sent
    // comes back, with --receive where P5 needs it.
    const QByteArray German = "Angriff bei Nacht. 0500 Uhr, Grüße\nNOCKE";
    const QByteArray Printed = "ANGRIFF BEI NACHT. 0500 UHR, GRUESSE\nNOCKE";
    const QByteArray Codes = "9DIE9SCHOENE9JUN5M89AAAAAAAAAA/////\n";
    const QString Start = QStringLiteral("5,7,9,11,13,15,17,19,21,23,25,1");
    for (const char* Model : {"skellmar", "sz40", "sz42a", "sz42b"})
        for (bool P5 : {false, true}) {
            if (P5 && (QByteArray(Model) == "skellmar" || QByteArray(Model) == "sz40"))
                continue;
            QStringList Machine{"--model", Model, "--start", Start};
            if (P5)
                Machine << "--p5";
            const QString Name = QString::fromLatin1(Model) + (P5 ? " p5" : "");
            QTest::addRow("%s ita2", qPrintable(Name)) << Machine << "ita2" << German << Printed;
            QTest::addRow("%s bletchley", qPrintable(Name))
                << Machine << "bletchley" << Codes
                << QByteArray("9DIE9SCHOENE9JUN5M89AAAAAAAAAA/////\n");
            QTest::addRow("%s text", qPrintable(Name))
                << Machine << "text" << QByteArray("the quick brown fox.")
                << QByteArray("the quick brown fox.");
        }
}

void TestCli::sendThenReceive() {
    QFETCH(QStringList, machine);
    QFETCH(QString, notation);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, back);
    const QStringList Keys{"--config", CONFIG};
    const TRun Sent =
        Run(Keys + machine + QStringList{"--in", notation, "--out", "bletchley"}, plain);
    QCOMPARE(Sent.Err, QByteArray());
    QCOMPARE(Sent.Exit, 0);
    QVERIFY(Sent.Out.endsWith('\n'));
    const TRun Received =
        Run(Keys + machine + QStringList{"--receive", "--in", "bletchley", "--out", notation},
            Sent.Out);
    QCOMPARE(Received.Err, QByteArray());
    QCOMPARE(Received.Exit, 0);
    QCOMPARE(Received.Out, back);
}

void TestCli::startOneIsTodaysMachine() {
    // Position 1 on every wheel, by numbers or by name, and the skellmar model by name: the
    // window's machine of today.
    const QByteArray Text = "Position one is the window's start state.";
    const QByteArray Today = Run({"--config", CONFIG}, Text).Out;
    QVERIFY(!Today.isEmpty());
    for (const QStringList& Extra :
         {QStringList{"--start", "1,1,1,1,1,1,1,1,1,1,1,1"}, QStringList{"--start", "X1=1"},
          QStringList{"--model", "SKELLMAR"}}) {
        const TRun R = Run(QStringList{"--config", CONFIG} + Extra, Text);
        QCOMPARE(R.Exit, 0);
        QCOMPARE(R.Out, Today);
    }
    const TRun Moved = Run({"--config", CONFIG, "--start", "psi1=2"}, Text);
    QCOMPARE(Moved.Exit, 0);
    QVERIFY(Moved.Out != Today);
}

void TestCli::historicalTextPassesThrough() {
    // Under a historical model too, a character without a row passes through and the wheels
    // step for it, its plain impulse 5 counting as 0.
    const QByteArray Text = "Grüße aus Berlin.\nEnde";
    const QStringList Machine{"--config", CONFIG, "--model", "sz42b", "--p5"};
    const TRun Sent = Run(Machine, Text);
    QCOMPARE(Sent.Exit, 0);
    const QString Cipher = QString::fromUtf8(Sent.Out);
    QCOMPARE(Cipher.size(), QString::fromUtf8(Text).size());
    QCOMPARE(Cipher[2], u'ü');
    QCOMPARE(Cipher[3], u'ß');
    QCOMPARE(Cipher[17], u'\n');
    const TRun Back = Run(Machine + QStringList{"--receive"}, Sent.Out);
    QCOMPARE(Back.Exit, 0);
    QCOMPARE(Back.Out, QByteArray("grüße aus berlin.\nende"));
}

void TestCli::wheelsWithoutConfiguration() {
    // With a wheel file and no text notation the configuration is not read: none here.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TRun R =
        Run({"--model", "sz42b", "--wheels", GRT_WHEELS, "--in", "ita2", "--out", "bletchley"},
            "Nocke. Nein", Dir.path());
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Exit, 0);
    QCOMPARE(R.Out.size(), qsizetype(14));
    // A text notation needs the code table: then a missing configuration is the error.
    const TRun Text = Run({"--model", "sz42b", "--wheels", GRT_WHEELS}, "Nocke", Dir.path());
    QCOMPARE(Text.Exit, 1);
    QVERIFY2(Text.Err.contains("LorenzMachineConfig.xml"), Text.Err.constData());
}

// The columns of a table line: where each of its fields ends.
QList<qsizetype> FieldEnds(const QString& ALine) {
    QList<qsizetype> Ends;
    for (qsizetype i = 0; i < ALine.size(); ++i)
        if (ALine[i] != u' ' && (i + 1 == ALine.size() || ALine[i + 1] == u' '))
            Ends.append(i);
    return Ends;
}

void TestCli::trace() {
    // A header names the columns; then one line per character, the table of GRT 11B's worked
    // example. 120 characters take the count past 99 and the wheels past position 9.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QStringList Arguments{"--model", "sz40",      "--wheels", GRT_WHEELS,
                                "--in",    "bletchley", "--trace"};
    const QByteArray Input = QByteArray("9DIE9SCHOENE9JUN").repeated(8).left(120);
    const TRun R = Run(Arguments, Input, Dir.path());
    QCOMPARE(R.Err, QByteArray());
    QCOMPARE(R.Exit, 0);
    const QStringList Lines = QString::fromUtf8(R.Out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(Lines.size(), 1 + 120);
    QCOMPARE(Lines[0].simplified(),
             QStringLiteral("char P X Ψ K Z Ψ1 Ψ2 Ψ3 Ψ4 Ψ5 M37 M61 X1 X2 X3 X4 X5 BM L TM"));
    QCOMPARE(Lines[1].simplified(), QStringLiteral("1 9 / F F D 1 1 1 1 1 1 1 1 1 1 1 1 x - x"));
    QCOMPARE(Lines[2].simplified(), QStringLiteral("2 D / L L 5 2 2 2 2 2 2 2 2 2 2 2 2 . - ."));
    QCOMPARE(Lines[3].simplified(), QStringLiteral("3 I / L L H 2 2 2 2 2 3 3 3 3 3 3 3 x - x"));
    // Every field ends under the end of its title, whatever the width of its number.
    const QList<qsizetype> Columns = FieldEnds(Lines[0]);
    for (const QString& Line : Lines)
        QVERIFY2(FieldEnds(Line) == Columns, qPrintable(Line));

    // --out has nothing to write: it is named as ignored, and the table is the same.
    const TRun WithOut = Run(Arguments + QStringList{"--out", "ita2"}, Input, Dir.path());
    QCOMPARE(WithOut.Exit, 0);
    QCOMPARE(WithOut.Out, R.Out);
    QVERIFY2(WithOut.Err.contains("--out is ignored"), WithOut.Err.constData());
}

void TestCli::traceStreams() {
    // Each line is written as its character arrives, not when the input ends: a reader
    // following a slow pipe sees the header and the first lines at once.
    QProcess Process;
    Process.start(QStringLiteral(SKELLMAR_CIPHER_EXE),
                  {"--model", "sz42a", "--wheels", GRT_WHEELS, "--in", "bletchley", "--trace"});
    QVERIFY(Process.waitForStarted());
    Process.write("9DI");
    QByteArray Out;
    QTRY_VERIFY_WITH_TIMEOUT((Out += Process.readAllStandardOutput()).count('\n') == 4, 20000);
    QVERIFY(Process.state() == QProcess::Running);
    Process.write("E9");
    Process.closeWriteChannel();
    QVERIFY(Process.waitForFinished(20000));
    Out += Process.readAllStandardOutput();
    QCOMPARE(Process.exitCode(), 0);
    QCOMPARE(Out.count('\n'), 6);
}

void TestCli::generatedWheels() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TRun First = Run({"--generate-wheels", "--seed", "1944"}, {}, Dir.path());
    QCOMPARE(First.Exit, 0);
    QCOMPARE(Run({"--generate-wheels", "--seed", "1944"}, {}, Dir.path()).Out, First.Out);
    const TRun Unseeded = Run({"--generate-wheels"}, {}, Dir.path());
    QCOMPARE(Unseeded.Exit, 0);
    QVERIFY(Unseeded.Out != First.Out);

    // The file is a key as it stands: its start line sets the wheels, no --start needed.
    QVERIFY(QRegularExpression("^start \\d+(,\\d+){11}$", QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(First.Out))
                .hasMatch());
    const QString Key = Dir.filePath("key.txt");
    QVERIFY(WriteFile(Key, First.Out));
    const QStringList Machine{"--model", "sz42a", "--wheels", Key};
    const TRun Sent = Run(Machine + QStringList{"--in", "ita2", "--out", "bletchley"},
                          "Wetter klar.", Dir.path());
    QCOMPARE(Sent.Exit, 0);
    const TRun Back =
        Run(Machine + QStringList{"--in", "bletchley", "--out", "ita2"}, Sent.Out, Dir.path());
    QCOMPARE(Back.Out, QByteArray("WETTER KLAR."));
}

void TestCli::wheelFileStart() {
    // The start line of a wheel file gives the start; --start wins over it.
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TWheelKey Key = ReadWheelKey(GenerateWheelFile(7), QStringLiteral("generated"));
    QVERIFY(Key.Start);
    const QString WithStart = Dir.filePath("with-start.txt");
    const QString WithoutStart = Dir.filePath("without-start.txt");
    QVERIFY(WriteFile(WithStart, WheelFileText(Key.Pins, Key.Start)));
    QVERIFY(WriteFile(WithoutStart, WheelFileText(Key.Pins)));
    const QByteArray Plain = "NOCKE9NEIN9ENDE";
    auto Cipher = [&](const QString& AFile, const QStringList& AExtra) {
        const TRun R = Run(QStringList{"--model", "sz40", "--wheels", AFile, "--in", "bletchley",
                                       "--out", "bletchley"} +
                               AExtra,
                           Plain, Dir.path());
        return R.Exit == 0 ? R.Out : "exit " + QByteArray::number(R.Exit) + ": " + R.Err;
    };
    const QString FileStart = StartListText(*Key.Start);
    QCOMPARE(Cipher(WithStart, {}), Cipher(WithoutStart, {"--start", FileStart}));
    QCOMPARE(Cipher(WithStart, {"--start", "X1=2"}), Cipher(WithoutStart, {"--start", "X1=2"}));
    QVERIFY(Cipher(WithStart, {}) != Cipher(WithoutStart, {}));
}

void TestCli::sharedRefusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("programs"); // those that take the options; empty: all three
    QTest::addColumn<QByteArray>("wheelFile"); // written to key.txt when not empty
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("words"); // the whole message, or all of it before "; "
    const QStringList CipherAndWindow{"skellmar-cipher", "skellmar"};
    const QStringList CipherAndBreak{"skellmar-cipher", "skellmar-break"};
    // The parser's own words.
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << QStringList() << QByteArray()
                                    << 2 << "Unknown option 'frobnicate'.";
    QTest::newRow("option without its value")
        << QStringList{"--model"} << QStringList() << QByteArray() << 2
        << "Missing value after '--model'.";
    // Ours.
    QTest::newRow("unknown model")
        << QStringList{"--model", "sz43"} << QStringList() << QByteArray() << 2
        << "unknown model \"sz43\"; the models are skellmar, sz40, sz42a and sz42b";
    // skellmar-break alone picks the model itself; the machines need a real one.
    QTest::newRow("auto for a machine")
        << QStringList{"--model", "auto"} << CipherAndWindow << QByteArray() << 2
        << "unknown model \"auto\"; the models are skellmar, sz40, sz42a and sz42b";
    QTest::newRow("option given twice")
        << QStringList{"--model", "sz40", "--model", "sz40"} << QStringList() << QByteArray() << 2
        << "--model is given more than once";
    QTest::newRow("stray argument") << QStringList{"input.txt"} << QStringList() << QByteArray()
                                    << 2 << "unknown argument \"input.txt\"";
    QTest::newRow("empty wheel file name") << QStringList{"--wheels="} << QStringList()
                                           << QByteArray() << 2 << "--wheels needs a file name";
    QTest::newRow("unknown notation")
        << QStringList{"--in", "morse"} << CipherAndBreak << QByteArray() << 2
        << "unknown notation \"morse\" for --in; the notations are text, bletchley and ita2";
    QTest::newRow("p5 without a limitation")
        << QStringList{"--model", "sz40", "--p5"} << CipherAndWindow << QByteArray() << 2
        << "--p5 needs --model sz42a or sz42b; sz40 has no limitation";
    QTest::newRow("start list of one position")
        << QStringList{"--start", "5"} << CipherAndWindow << QByteArray() << 2
        << "the start list holds 1 position";
    // The wheel file, read through one reader whatever its kind.
    QTest::newRow("no such wheel file")
        << QStringList{"--wheels", "/nonexistent/key.txt"} << QStringList() << QByteArray() << 1
        << "cannot open the wheel file \"/nonexistent/key.txt\": No such file or directory";
    QTest::newRow("wheel file that never ends")
        << QStringList{"--wheels", "/dev/zero"} << QStringList() << QByteArray() << 1
        << "\"/dev/zero\" is far too large for a wheel file";
    QTest::newRow("start line outside a wheel")
        << QStringList{"--wheels", "key.txt"} << QStringList() << CrossWheels("start X5=24\n") << 1
        << "key.txt, line 13: position 24 of wheel X5 lies outside 1 to 23";
    QTest::newRow("wheel of one pin") << QStringList{"--wheels", "key.txt"} << QStringList()
                                      << CrossWheels().replace("X5 " + QByteArray(23, 'x'), "X5 x")
                                      << 1 << "key.txt, line 12: wheel X5 has 1 pin";
}

void TestCli::sharedRefusals() {
    // One fault, one wording, in all three programs: the same text after the program's name,
    // the same exit status, nothing on standard output.
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, programs);
    QFETCH(QByteArray, wheelFile);
    QFETCH(int, exit);
    QFETCH(QString, words);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(QFile::copy(CONFIG, Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME)));
    if (!wheelFile.isEmpty())
        QVERIFY(WriteFile(Dir.filePath("key.txt"), wheelFile));
    const QMap<QString, QString> All = Programs();
    for (auto It = All.cbegin(); It != All.cend(); ++It) {
        if (!programs.isEmpty() && !programs.contains(It.key()))
            continue;
        const TRun R = RunProgram(It.value(), arguments, {}, Dir.path());
        QVERIFY2(R.Exit == exit, qPrintable(It.key() + ": " + R.Err));
        QVERIFY(R.Out.isEmpty());
        // The window's platform may add lines of its own: the program's is the one it names.
        const QString Prefix = It.key() + QStringLiteral(": ");
        QString Message;
        for (const QString& Line : QString::fromUtf8(R.Err).split(u'\n'))
            if (Line.startsWith(Prefix) && Message.isEmpty())
                Message = Line.mid(Prefix.size());
        QVERIFY2(Message == words || Message.startsWith(words + QStringLiteral("; ")),
                 qPrintable(It.key() + ": " + Message));
        QCOMPARE(R.Err.contains("--help"), exit == 2);
    }
}

void TestCli::helpAndVersion_data() {
    QTest::addColumn<QString>("program");
    for (const QString& Program : Programs().keys())
        QTest::newRow(qPrintable(Program)) << Program;
}

void TestCli::helpAndVersion() {
    // One layout of help, and --version, in all three; neither needs a configuration.
    QFETCH(QString, program);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString Exe = Programs().value(program);
    const TRun Help = RunProgram(Exe, {"--help"}, {}, Dir.path());
    QCOMPARE(Help.Exit, 0);
    QVERIFY2(Help.Out.startsWith("Usage: " + program.toUtf8() + ' '), Help.Out.constData());
    for (const char* Part : {"\nMachine:\n  --model M  ", "\n  --wheels FILE  ", "\nOther:\n",
                             "\n  -h, --help  ", "\n  --version  "})
        QVERIFY2(Help.Out.contains(Part), Part);
    // Every option's text starts in one column.
    QSet<qsizetype> Columns;
    for (const QString& Line : QString::fromUtf8(Help.Out).split(u'\n'))
        if (const auto Match = QRegularExpression("^  -\\S.*?  +(\\S)").match(Line);
            Match.hasMatch())
            Columns.insert(Match.capturedStart(1));
    QCOMPARE(Columns.size(), 1);
    const TRun Version = RunProgram(Exe, {"--version"}, {}, Dir.path());
    QCOMPARE(Version.Exit, 0);
    QVERIFY2(QRegularExpression("^" + program + " \\d+\\.\\d+\\.\\d+\n$")
                 .match(QString::fromUtf8(Version.Out))
                 .hasMatch(),
             Version.Out.constData());
}

// Help or version that cannot be written is an error, not a success with nothing shown.
void TestCli::helpAndVersionWriteErrors_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        QSKIP("no /dev/full here");
    for (const QString& Program : Programs().keys())
        for (const char* Option : {"--help", "--version"})
            QTest::addRow("%s %s", qPrintable(Program), Option) << Program << Option;
}

void TestCli::helpAndVersionWriteErrors() {
    QFETCH(QString, program);
    QFETCH(QString, option);
    QProcess Process;
    Process.setProgram(Programs().value(program));
    Process.setArguments({option});
    Process.setStandardOutputFile(QStringLiteral("/dev/full"));
    Process.start();
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
    const QByteArray Err = Process.readAllStandardError();
    QCOMPARE(Process.exitCode(), 1);
    QVERIFY2(Err ==
                 program.toUtf8() + ": cannot write to standard output: No space left on device\n",
             Err.constData());
}

void TestCli::keyAndUsageErrors_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("wheelFile"); // written to key.txt when not empty
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("mention");
    QString Good;
    for (int w = 0; w < 12; ++w) {
        static const char* NAMES[] = {"psi1", "psi2", "psi3", "psi4", "psi5", "mu37",
                                      "mu61", "chi1", "chi2", "chi3", "chi4", "chi5"};
        Good += QString::fromLatin1(NAMES[w]) + u' ' +
                QString(TLorenzWheel::LORENZ_WHEEL_SIZES[w], u'x') + u'\n';
    }
    const QStringList Keyed{"--model", "sz42a",     "--wheels", "key.txt",
                            "--in",    "bletchley", "--out",    "bletchley"};
    // Usage: exit 2.
    QTest::newRow("start list of 11") << QStringList{"--start", "1,1,1,1,1,1,1,1,1,1,1"}
                                      << QByteArray() << 2 << "holds 11 positions";
    QTest::newRow("start past a wheel") << QStringList{"--start", "M37=38"} << QByteArray() << 2
                                        << "position 38 of wheel M37 lies outside 1 to 37";
    QTest::newRow("unknown wheel name")
        << QStringList{"--start", "chi6=1"} << QByteArray() << 2 << "\"chi6\" is not a wheel name";
    QTest::newRow("repeated wheel name")
        << QStringList{"--start", "x1=2,X1=3"} << QByteArray() << 2 << "X1 is named twice";
    QTest::newRow("p5 on sz40") << QStringList{"--model", "sz40", "--p5"} << QByteArray() << 2
                                << "--p5 needs --model sz42a or sz42b";
    QTest::newRow("p5 on the default model")
        << QStringList{"--p5"} << QByteArray() << 2 << "--p5 needs";
    QTest::newRow("unknown model")
        << QStringList{"--model", "sz43"} << QByteArray() << 2 << "unknown model \"sz43\"";
    QTest::newRow("unknown notation") << QStringList{"--out", "morse"} << QByteArray() << 2
                                      << "unknown notation \"morse\" for --out";
    QTest::newRow("seed alone") << QStringList{"--seed", "5"} << QByteArray() << 2
                                << "--seed goes with --generate-wheels";
    QTest::newRow("seed not a number") << QStringList{"--generate-wheels", "--seed", "x"}
                                       << QByteArray() << 2 << "--seed needs a whole number";
    QTest::newRow("generate with a model") << QStringList{"--generate-wheels", "--model", "sz40"}
                                           << QByteArray() << 2 << "takes only --seed";
    QTest::newRow("repeated option") << QStringList{"--model", "sz40", "--model", "sz42a"}
                                     << QByteArray() << 2 << "--model is given more than once";
    // Keys: exit 1, the file and the line named.
    QTest::newRow("wheel file missing M61")
        << Keyed << QString(Good).remove(QRegularExpression("mu61[^\n]*\n")).toUtf8() << 1
        << "key.txt: no pattern for wheel M61";
    QTest::newRow("wheel file with a short wheel")
        << Keyed << QString(Good).replace("chi5 xxxxxxxxxxxxxxxxxxxxxxx", "chi5 xxxx").toUtf8() << 1
        << "key.txt, line 12: wheel X5 has 4 pins; it needs 23";
    QTest::newRow("wheel file with a repeated wheel")
        << Keyed << (Good + QStringLiteral("x3 ") + QString(29, u'.') + u'\n').toUtf8() << 1
        << "key.txt, line 13: wheel X3 is given again (first on line 10)";
    QTest::newRow("wheel file with a long wheel")
        << Keyed << QString(Good).replace("mu37 x", "mu37 xx").toUtf8() << 1
        << "key.txt, line 6: wheel M37 has 38 pins; it needs 37";
    QTest::newRow("wheel file with a bad pin")
        << Keyed << QString(Good).replace("psi2 xx", "psi2 x-").toUtf8() << 1
        << "key.txt, line 2: \"-\" in the pattern of wheel Ψ2";
    QTest::newRow("no such wheel file")
        << Keyed << QByteArray() << 1 << "cannot open the wheel file \"key.txt\"";
    // Control characters from the command line and from files are named, never sent to the
    // terminal: an escape could clear it, a NUL cut the message short.
    QTest::newRow("escape in a start position")
        << QStringList{"--start", "X1=\x1b[2J"} << QByteArray() << 2
        << "\"<U+001B>[2J\" is not a position (for wheel X1)";
    QTest::newRow("escape in a start list's wheel name")
        << QStringList{"--start", "\x1b[2J=1"} << QByteArray() << 2
        << "\"<U+001B>[2J\" is not a wheel name";
    QTest::newRow("escape in the seed") << QStringList{"--generate-wheels", "--seed", "\x1b[2J"}
                                        << QByteArray() << 2 << "not \"<U+001B>[2J\"";
    QTest::newRow("escape in the wheel file's name")
        << QStringList{"--model", "sz42a", "--wheels", "key\x1b[2J.txt"} << QByteArray() << 1
        << "cannot open the wheel file \"key<U+001B>[2J.txt\"";
    QTest::newRow("escape for a wheel name in the wheel file")
        << Keyed << (QStringLiteral("\x1b[2J xx\n") + Good).toUtf8() << 1
        << "key.txt, line 1: \"<U+001B>[2J\" is not a wheel name";
    QTest::newRow("NUL for a pin in the wheel file")
        << Keyed << QString(Good).replace("psi2 xx", QStringLiteral("psi2 x") + QChar(0)).toUtf8()
        << 1 << "key.txt, line 2: the control character U+0000 in the pattern of wheel Ψ2";
}

void TestCli::keyAndUsageErrors() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, wheelFile);
    QFETCH(int, exit);
    QFETCH(QString, mention);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(QFile::copy(CONFIG, Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME)));
    if (!wheelFile.isEmpty()) {
        QFile File(Dir.filePath("key.txt"));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.write(wheelFile);
    }
    const TRun R = Run(arguments, "ABC", Dir.path());
    QCOMPARE(R.Exit, exit);
    QCOMPARE(R.Out, QByteArray());
    QVERIFY2(QString::fromUtf8(R.Err).contains(mention), R.Err.constData());
    QVERIFY2(!HasControl(R.Err), R.Err.constData());
}

void TestCli::inputErrorsNamePlace_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("mention");
    QTest::addColumn<int>("written"); // bytes written before the fault
    QTest::addColumn<bool>("fromFile");
    const QStringList Sz40{"--config", CONFIG, "--model", "sz40"};
    QTest::newRow("bletchley: a comma on line 2")
        << Sz40 + QStringList{"--in", "bletchley", "--out", "bletchley"} << QByteArray("ABC\nDE,F")
        << "line 2, column 3: \",\"" << 5 << false;
    QTest::newRow("bletchley: a byte that is not UTF-8")
        << Sz40 + QStringList{"--in", "bletchley", "--out", "bletchley"} << QByteArray("AB\xFF")
        << "line 1, column 3: the byte 0xFF, which is not UTF-8, is not" << 2 << false;
    QTest::newRow("ita2: an asterisk")
        << Sz40 + QStringList{"--in", "ita2", "--out", "bletchley"} << QByteArray("ab*")
        << "line 1, column 3: \"*\"" << 2 << false;
    // A text character without a row cannot be written as a code: nothing is written at
    // all, whether the input comes through a pipe or from a file. The shipped table has no
    // row for a line break either.
    for (bool File : {false, true})
        for (const char* Out : {"bletchley", "ita2"})
            QTest::addRow("text to %s: no row for Ä, %s", Out, File ? "file" : "pipe")
                << Sz40 + QStringList{"--in", "text", "--out", Out} << QByteArray("abc, de fÄ")
                << "line 1, column 10: \"Ä\" has no row" << 0 << File;
    QTest::newRow("text to bletchley: no row for the line break")
        << Sz40 + QStringList{"--in", "text", "--out", "bletchley"} << QByteArray("abc\n")
        << "line 1, column 4: the control character U+000A has no row" << 0 << false;
    // A character outside the first plane is named whole, not by half of its pair.
    QTest::newRow("text to bletchley: no row for an emoji")
        << Sz40 + QStringList{"--in", "text", "--out", "bletchley"}
        << QByteArray("ab c\xF0\x9F\x98\x80"
                      "d")
        << "line 1, column 5: \"\U0001F600\" has no row" << 0 << false;
}

void TestCli::inputErrorsNamePlace() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, input);
    QFETCH(QString, mention);
    QFETCH(int, written);
    QFETCH(bool, fromFile);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TRun R =
        fromFile ? Run(arguments, {}, {}, WriteInputFile(Dir, input)) : Run(arguments, input);
    QCOMPARE(R.Exit, 1);
    QVERIFY2(QString::fromUtf8(R.Err).contains(mention), R.Err.constData());
    QCOMPARE(R.Out.size(), qsizetype(written));
}

void TestCli::checkedTextKeptInTmpdir() {
    // Text to be written as codes is checked whole before anything is written; from a pipe,
    // past a few megabytes, it is kept meanwhile in a temporary file in $TMPDIR, which goes at
    // the end. Where $TMPDIR cannot take one, the error names it.
    QByteArray Input(5 * BLOCK, 'a');
    for (qsizetype i = 0; i < Input.size(); ++i)
        Input[i] = "abcdefghijklmnopqrstuvwxyz ,."[(i * 7919) % 29];
    const QStringList Arguments{"--config", CONFIG, "--model", "sz40", "--out", "bletchley"};
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const TRun FromFile = Run(Arguments, {}, {}, WriteInputFile(Dir, Input));
    QCOMPARE(FromFile.Exit, 0);
    QVERIFY(FromFile.Out.size() == Input.size() + 1);

    QTemporaryDir Spool;
    QVERIFY(Spool.isValid());
    {
        const TEnvironmentVariable Tmpdir("TMPDIR", Spool.path());
        const TRun Piped = Run(Arguments, Input);
        QVERIFY2(Piped.Exit == 0, Piped.Err.constData());
        QVERIFY(Piped.Out == FromFile.Out);
    }
    QVERIFY(QDir(Spool.path()).isEmpty());

    const QString Missing = Spool.filePath(QStringLiteral("none"));
    const TEnvironmentVariable Tmpdir("TMPDIR", Missing);
    const TRun Refused = Run(Arguments, Input);
    QCOMPARE(Refused.Exit, 1);
    QVERIFY2(Refused.Err.contains("cannot make a temporary file in " + Missing.toUtf8()),
             Refused.Err.constData());
    QCOMPARE(Refused.Out, QByteArray());
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
