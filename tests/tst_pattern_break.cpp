#include "LorenzKeys.h"
#include "LorenzNotation.h"
#include "LorenzPatternBreak.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {

// Far enough beyond any crib here that every pin of every wheel is read many times: an answer
// that gives the true key this far has every pin right (or its equivalent).
constexpr qsizetype CHECKED_KEY = 20000;

struct TKey {
    TLorenzModel Model;
    TPinArray Pins;
    std::array<int, WHEEL_COUNT> Start;
    std::vector<quint8> Stream; // CHECKED_KEY characters
};

// Patterns as --generate-wheels makes them, and random start positions.
TKey MakeKey(const QString& AModel, quint64 ASeed) {
    TKey Key{*ModelFromName(AModel), ReadWheelFile(GenerateWheelFile(ASeed), "generated"), {}, {}};
    std::mt19937_64 Engine(ASeed * 7919 + 1);
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Key.Start[size_t(w)] =
            1 + int(Engine() % quint64(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]));
    Key.Stream = TLorenzPatternBreaker::KeyStream(Key.Model, Key.Pins, Key.Start, CHECKED_KEY);
    return Key;
}

std::vector<quint8> Crib(const TKey& AKey, qsizetype ALength) {
    return {AKey.Stream.begin(), AKey.Stream.begin() + ALength};
}

std::string Bletchley(const std::vector<quint8>& ACodes) {
    std::string Text;
    TBletchleyWriter Writer;
    Writer.Feed(ACodes.data(), ACodes.size(), Text);
    Writer.Finish(Text);
    return Text;
}

struct TRun {
    int Exit = -1;
    QByteArray Out, Err;
};

TRun RunBreak(const QStringList& AArguments, const std::string& AInput,
              const QString& AFolder = QString()) {
    QProcess Process;
    Process.setWorkingDirectory(AFolder);
    Process.start(QStringLiteral(SKELLMAR_BREAK_EXE), AArguments);
    Process.write(AInput.data(), qint64(AInput.size()));
    Process.closeWriteChannel();
    if (!Process.waitForFinished(120000))
        Process.kill();
    return {Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1,
            Process.readAllStandardOutput(), Process.readAllStandardError()};
}

} // namespace

class TestPatternBreak : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void BreaksEveryPin_data();
    void BreaksEveryPin();
    void RefusesWhatDoesNotFit_data();
    void RefusesWhatDoesNotFit();
    void RefusesPinsTheCribLeavesOpen();
    void BreaksWheelsFromTheCommandLine();
    void RefusesOnTheCommandLine_data();
    void RefusesOnTheCommandLine();
    void RefusesOptionsBeforeTheWork_data();
    void RefusesOptionsBeforeTheWork();
};

void TestPatternBreak::BreaksEveryPin_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<quint64>("Seed");
    QTest::addColumn<int>("Length");
    // The whole crib of a 1,000-letter message, on each machine; under the SZ42s the limitation
    // hides M37 wherever it forces a move. The window's machine swaps the roles of X and Ψ.
    QTest::newRow("sz40, 1000 letters") << "sz40" << quint64(1000) << 1000;
    QTest::newRow("sz42a, 1000 letters") << "sz42a" << quint64(2001) << 1000;
    QTest::newRow("sz42b, 1000 letters") << "sz42b" << quint64(3001) << 1000;
    QTest::newRow("skellmar, 1000 letters") << "skellmar" << quint64(4000) << 1000;
    // Shorter cribs leave fewer reads of each Ψ pin and of M37.
    QTest::newRow("sz40, 500 letters") << "sz40" << quint64(6000) << 500;
}

void TestPatternBreak::BreaksEveryPin() {
    QFETCH(QString, Model);
    QFETCH(quint64, Seed);
    QFETCH(int, Length);
    const TKey Key = MakeKey(Model, Seed);
    const TPatternBreakResult Result = TLorenzPatternBreaker(Key.Model).Break(Crib(Key, Length));
    QVERIFY2(Result.Fits, qPrintable(Result.Reason));
    QCOMPARE(Result.Mismatches, 0);
    QVERIFY(Result.Reason.isEmpty());
    // The answer's own key, far beyond the crib, is the true one: every pin is right.
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Result.Pins, Result.Start, CHECKED_KEY) ==
            Key.Stream);
    // Each step says what it found, and the last is the machine's check, sure at 1.
    QVERIFY(Result.Steps.size() >= 4);
    for (const TPatternStep& Step : Result.Steps) {
        QVERIFY2(!Step.Found.isEmpty(), qPrintable(Step.Name));
        QVERIFY2(Step.Sureness >= 0 && Step.Sureness <= 1, qPrintable(Step.Name));
    }
    QCOMPARE(Result.Steps.back().Sureness, 1.0);
}

void TestPatternBreak::RefusesWhatDoesNotFit_data() {
    QTest::addColumn<QString>("KeyModel"); // empty: random codes
    QTest::addColumn<QString>("BreakModel");
    QTest::addColumn<int>("Length");
    QTest::addColumn<QString>("Reason");
    // No machine gives random codes.
    QTest::newRow("random codes as sz40") << ""
                                          << "sz40" << 1000 << "does not fit";
    QTest::newRow("random codes as sz42b") << ""
                                           << "sz42b" << 1000 << "does not fit";
    // A key of one machine is no key of another: the limitation's forced moves, or the roles
    // of X and Ψ swapped, show.
    QTest::newRow("sz42a key as sz40") << "sz42a"
                                       << "sz40" << 1000 << "does not fit";
    QTest::newRow("sz40 key as sz42a") << "sz40"
                                       << "sz42a" << 1000 << "does not fit";
    QTest::newRow("sz40 key as skellmar") << "sz40"
                                          << "skellmar" << 1000 << "does not fit";
    QTest::newRow("skellmar key as sz40") << "skellmar"
                                          << "sz40" << 1000 << "does not fit";
    // Too short for the Ψ wheels to come round.
    QTest::newRow("sz40, 100 letters") << "sz40"
                                       << "sz40" << 100 << "too short";
}

void TestPatternBreak::RefusesWhatDoesNotFit() {
    QFETCH(QString, KeyModel);
    QFETCH(QString, BreakModel);
    QFETCH(int, Length);
    QFETCH(QString, Reason);
    std::vector<quint8> Key;
    if (KeyModel.isEmpty()) {
        std::mt19937 Engine(7);
        for (int i = 0; i < Length; ++i)
            Key.push_back(quint8(Engine() % 32));
    } else {
        Key = Crib(MakeKey(KeyModel, 11), Length);
    }
    const TPatternBreakResult Result = TLorenzPatternBreaker(*ModelFromName(BreakModel)).Break(Key);
    QVERIFY(!Result.Fits);
    QVERIFY2(Result.Reason.contains(Reason), qPrintable(Result.Reason));
}

void TestPatternBreak::RefusesPinsTheCribLeavesOpen() {
    // In this SZ42A key two neighbouring M61 pins change M37's place only at characters where
    // the limitation forced a move or M37 reads alike: the 1,000-letter crib fits both ways,
    // so neither may be claimed. Two thousand letters tell them apart.
    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2003);
    const TLorenzPatternBreaker Breaker(TLorenzModel::SZ42A);
    const TPatternBreakResult Short = Breaker.Break(Crib(Key, 1000));
    QVERIFY(!Short.Fits);
    QVERIFY2(Short.Reason.contains("M61 pins"), qPrintable(Short.Reason));
    QCOMPARE(Short.Mismatches, 0);

    const TPatternBreakResult Long = Breaker.Break(Crib(Key, 2000));
    QVERIFY2(Long.Fits, qPrintable(Long.Reason));
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Long.Pins, Long.Start, CHECKED_KEY) ==
            Key.Stream);
}

// The program: the key from ciphertext and crib, FILE with the patterns and start line, then the
// start list and the whole message deciphered, beyond the crib too.
void TestPatternBreak::BreaksWheelsFromTheCommandLine() {
    const TKey Key = MakeKey(QStringLiteral("sz40"), 1000);
    std::mt19937 Engine(5);
    std::vector<quint8> Plain(1500);
    for (quint8& Code : Plain)
        Code = quint8(Engine() % 32);
    std::vector<quint8> Cipher(Plain.size());
    for (size_t i = 0; i < Plain.size(); ++i)
        Cipher[i] = Plain[i] ^ Key.Stream[i];
    const std::string Crib = Bletchley({Plain.begin(), Plain.begin() + 1000});

    const QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("found.txt"));
    const TRun Run = RunBreak({"--model", "sz40", "--in", "bletchley", "--out", "bletchley",
                               "--break-wheels", File, "--crib", QString::fromStdString(Crib)},
                              Bletchley(Cipher));
    QVERIFY2(Run.Exit == 0, Run.Err.constData());
    const QList<QByteArray> Lines = Run.Out.split('\n');
    QCOMPARE(Lines.size(), 3); // start list, decipherment, nothing after its line break
    QCOMPARE(Lines[1] + '\n', QByteArray::fromStdString(Bletchley(Plain)));
    const std::array<int, WHEEL_COUNT> Start = ParseStartList(QString::fromLatin1(Lines[0]));

    // FILE whole as --wheels reads it: its start line is the one printed.
    const TWheelKey Found = LoadWheelKey(File);
    QVERIFY(Found.Start);
    QCOMPARE(*Found.Start, Start);
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Found.Pins, Start, CHECKED_KEY) ==
            Key.Stream);
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), QStringList{"found.txt"});
}

void TestPatternBreak::RefusesOnTheCommandLine_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<int>("CribLength"); // letters of the true plain text
    QTest::addColumn<QString>("Extra");  // appended to the crib
    QTest::addColumn<QString>("Message");
    QTest::newRow("crib of another machine") << "sz42a" << 1000 << ""
                                             << "the crib does not fit: no sz42a machine";
    QTest::newRow("crib longer than the ciphertext") << "sz40" << 1200 << "AB"
                                                     << "more than the 1200 of the ciphertext";
    QTest::newRow("crib in another notation") << "sz40" << 1000 << "a!"
                                              << "the crib: line 1, column 1002";
}

// Exit 1, its reason, nothing on standard output and no FILE, not even a part of one.
void TestPatternBreak::RefusesOnTheCommandLine() {
    QFETCH(QString, Model);
    QFETCH(int, CribLength);
    QFETCH(QString, Extra);
    QFETCH(QString, Message);
    const TKey Key = MakeKey(QStringLiteral("sz40"), 1000);
    const std::vector<quint8> Plain(1200, 3);
    std::vector<quint8> Cipher(Plain.size());
    for (size_t i = 0; i < Plain.size(); ++i)
        Cipher[i] = Plain[i] ^ Key.Stream[i];
    const QString Crib =
        QString::fromStdString(Bletchley({Plain.begin(), Plain.begin() + CribLength})).trimmed() +
        Extra;
    const QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("found.txt"));
    const TRun Run = RunBreak({"--model", Model, "--in", "bletchley", "--out", "bletchley",
                               "--break-wheels", File, "--crib", Crib},
                              Bletchley(Cipher));
    QCOMPARE(Run.Exit, 1);
    QVERIFY2(Run.Err.contains(Message.toUtf8()), Run.Err.constData());
    QVERIFY(Run.Out.isEmpty());
    QVERIFY(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

void TestPatternBreak::RefusesOptionsBeforeTheWork_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("Exit");
    QTest::addColumn<QString>("Message");
    const QString Taken = QStringLiteral("it takes neither --wheels, --plot nor --p5");
    QTest::newRow("crib alone") << QStringList{"--crib", "AB"} << 2
                                << "--crib goes with --break-wheels";
    QTest::newRow("with --wheels")
        << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--wheels", "found.txt"} << 2
        << Taken;
    QTest::newRow("with --plot") << QStringList{"--break-wheels", "found.txt", "--crib", "AB",
                                                "--plot",         "runs.png"}
                                 << 2 << Taken;
    QTest::newRow("no file name") << QStringList{"--break-wheels", "", "--crib", "AB"} << 2
                                  << "--break-wheels needs a file name";
    QTest::newRow("a place that cannot be written")
        << QStringList{"--break-wheels", "missing/found.txt", "--crib", "AB"} << 1
        << "cannot write the wheel file \"missing/found.txt\"";
    // In the text notation the key under a character without a code is not known.
    QTest::newRow("crib character without a code")
        << QStringList{"--config", SKELLMAR_CONFIG_FILE, "--break-wheels", "found.txt", "--crib",
                       "ab\u00fc"}
        << 1 << "the crib: character 3: \"\u00fc\" has no row";
}

// Refused before the ciphertext is read: no file left behind, nothing on standard output.
void TestPatternBreak::RefusesOptionsBeforeTheWork() {
    QFETCH(QStringList, Arguments);
    QFETCH(int, Exit);
    QFETCH(QString, Message);
    const QTemporaryDir Dir;
    const TRun Run = RunBreak(QStringList{"--model", "sz40"} + Arguments, "AB", Dir.path());
    QCOMPARE(Run.Exit, Exit);
    QVERIFY2(Run.Err.contains(Message.toUtf8()), Run.Err.constData());
    QVERIFY(Run.Out.isEmpty());
    QVERIFY(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

QTEST_GUILESS_MAIN(TestPatternBreak)
#include "tst_pattern_break.moc"
