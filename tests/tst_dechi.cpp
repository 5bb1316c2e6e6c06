#include "BreakTestSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzDechi.h"
#include "LorenzPatternBreak.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {

// Far beyond the messages here, so that every pin of every wheel is read many times.
constexpr qsizetype CHECKED_KEY = 30000;

// German prose as a teleprinter sends it, ALetters of it from AFrom, round to the start.
std::vector<quint8> Prose(qsizetype AFrom, qsizetype ALetters) {
    static const std::vector<quint8> Codes = [] {
        QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
        if (!File.open(QIODevice::ReadOnly))
            qFatal("cannot read the prose");
        const QByteArray Text = File.readAll();
        std::vector<quint8> Result;
        TIta2Reader Reader;
        Reader.Feed(Text.constData(), size_t(Text.size()), Result);
        Reader.Finish();
        return Result;
    }();
    std::vector<quint8> Result;
    for (qsizetype i = 0; i < ALetters; ++i)
        Result.push_back(Codes[size_t((AFrom + i) % qsizetype(Codes.size()))]);
    return Result;
}

// The X patterns as they stand at the first message's first character, complemented on the
// impulses in AComplement, and each message's offsets from there: what the rectangler gives.
TRegularPatterns TrueRegular(const TPinArray& APins, const std::vector<TStart>& AStarts,
                             int AComplement) {
    TRegularPatterns Regular;
    Regular.Found = true;
    for (int j = 0; j < IMPULSES; ++j) {
        const int w = X1_INDEX + j;
        Regular.Pins[size_t(j)] = WheelPattern(APins, w, AStarts[0][size_t(w)]);
        for (quint8& Pin : Regular.Pins[size_t(j)])
            Pin ^= quint8((AComplement >> j) & 1);
    }
    for (const TStart& Start : AStarts) {
        std::array<int, IMPULSES> Offset{};
        for (int j = 0; j < IMPULSES; ++j)
            Offset[size_t(j)] = Start[size_t(X1_INDEX + j)] - AStarts[0][size_t(X1_INDEX + j)];
        Regular.Offsets.push_back(Offset);
    }
    return Regular;
}

} // namespace

class TestDechi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void BreaksFromTheRegularPatterns_data();
    void BreaksFromTheRegularPatterns();
    void RefusesWhatDoesNotRead_data();
    void RefusesWhatDoesNotRead();
    void RefusesOnTheCommandLine_data();
    void RefusesOnTheCommandLine();
    void DrawsTheSearchEvenWhenRefused();
    void BreaksTheExampleOfTheReadme_data();
    void BreaksTheExampleOfTheReadme();
};

void TestDechi::BreaksFromTheRegularPatterns_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<quint64>("Seed");
    QTest::addColumn<int>("Messages");
    QTest::addColumn<int>("Complement");
    // The R patterns as the rectangler gives them: their complement is not known, and under
    // the SZ42A the limitation reads X2, so a complemented X2 gives another motion.
    QTest::newRow("sz40") << "sz40" << quint64(300) << 1 << 0;
    QTest::newRow("sz40, R complemented") << "sz40" << quint64(300) << 1 << 0b10110;
    QTest::newRow("sz42a, X2 complemented") << "sz42a" << quint64(502) << 1 << 0b00010;
    // A second message on the same patterns gets its own start.
    QTest::newRow("sz40, a second message") << "sz40" << quint64(301) << 2 << 0;
}

// The answer is judged by the true machine: every message's key, far beyond its end.
void TestDechi::BreaksFromTheRegularPatterns() {
    QFETCH(QString, Model);
    QFETCH(quint64, Seed);
    QFETCH(int, Messages);
    QFETCH(int, Complement);
    const TLorenzModel Machine = *ModelFromName(Model);
    const TPinArray Pins = GeneratedPins(Seed);
    std::mt19937_64 Engine(Seed);
    std::vector<TStart> Starts;
    std::vector<std::vector<quint8>> Cipher;
    for (int m = 0; m < Messages; ++m) {
        Starts.push_back(RandomStart(Engine));
        // The first message long enough for the de-chi, a further one for the setting tool.
        Cipher.push_back(
            Encipher(Machine, Pins, Starts.back(), Prose(m * 7000, m == 0 ? 20000 : 4000)));
    }
    const TDechiBreakResult Result = TLorenzDechiBreaker(Machine, TLanguageStats::Teleprinter())
                                         .Break(Cipher, TrueRegular(Pins, Starts, Complement));
    QVERIFY2(Result.Found, qPrintable(DechiReason(Result)));
    QCOMPARE(Result.Starts.size(), size_t(Messages));
    for (int m = 0; m < Messages; ++m)
        QVERIFY2(
            TLorenzPatternBreaker::KeyStream(Machine, Result.Pins, Result.Starts[size_t(m)],
                                             CHECKED_KEY) ==
                TLorenzPatternBreaker::KeyStream(Machine, Pins, Starts[size_t(m)], CHECKED_KEY),
            qPrintable(QStringLiteral("message %1").arg(m + 1)));
}

void TestDechi::RefusesWhatDoesNotRead_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<qsizetype>("Letters");
    QTest::addColumn<QString>("Reason");
    QTest::newRow("random codes") << "sz40"
                                  << "random" << qsizetype(12000) << "needs about 10,000";
    QTest::newRow("too short") << "sz40"
                               << "prose" << qsizetype(1000) << "fewer than the 2,000";
    QTest::newRow("enciphered on an SZ42B") << "sz40"
                                            << "sz42b" << qsizetype(12000) << "needs about 10,000";
    QTest::newRow("the window's machine")
        << "skellmar"
        << "prose" << qsizetype(12000) << "only for the historical machines";
}

// What the patterns do not make read as German is refused, saying why and what is needed;
// under the SZ42B the X patterns are right but the motion is another machine's.
void TestDechi::RefusesWhatDoesNotRead() {
    QFETCH(QString, Model);
    QFETCH(QString, Text);
    QFETCH(qsizetype, Letters);
    QFETCH(QString, Reason);
    const TLorenzModel Machine = *ModelFromName(Model);
    const TPinArray Pins = GeneratedPins(7);
    std::mt19937_64 Engine(7);
    const TStart Start = RandomStart(Engine);
    std::vector<quint8> Cipher;
    if (Text == QLatin1String("random"))
        for (qsizetype i = 0; i < Letters; ++i)
            Cipher.push_back(quint8(Engine() % 32));
    else
        Cipher = Encipher(Text == QLatin1String("sz42b") ? TLorenzModel::SZ42B : Machine, Pins,
                          Start, Prose(0, Letters));
    const TDechiBreakResult Result = TLorenzDechiBreaker(Machine, TLanguageStats::Teleprinter())
                                         .Break({Cipher}, TrueRegular(Pins, {Start}, 0));
    QVERIFY(!Result.Found);
    QVERIFY2(DechiReason(Result).contains(Reason), qPrintable(DechiReason(Result)));
}

void TestDechi::RefusesOnTheCommandLine_data() {
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<int>("Exit");
    QTest::addColumn<QString>("Message");
    QTest::newRow("random letters")
        << QStringList{"--break-wheels", "found.txt", "--also", "other.txt"} << 1
        << "no ciphertext of German (random letters)";
    QTest::newRow("--also without --break-wheels")
        << QStringList{"--also", "other.txt"} << 2 << "--also goes with --break-wheels";
    QTest::newRow("--also with --crib")
        << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--also", "other.txt"} << 2
        << "without --crib";
    QTest::newRow("--also-out without --also")
        << QStringList{"--break-wheels", "found.txt", "--also-out", "."} << 2 << "needs --also";
    QTest::newRow("two decipherments to one file")
        << QStringList{"--break-wheels", "found.txt", "--also",
                       "other.txt",      "--also",    "./other.txt"}
        << 2 << "two files would be written";
}

// A refusal writes nothing: not the wheel file, not an --also decipherment, not standard output.
void TestDechi::RefusesOnTheCommandLine() {
    QFETCH(QStringList, Arguments);
    QFETCH(int, Exit);
    QFETCH(QString, Message);
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    std::mt19937_64 Engine(11);
    std::vector<quint8> Random(12000);
    for (quint8& Code : Random)
        Code = quint8(Engine() % 32);
    QFile Other(Dir.filePath(QStringLiteral("other.txt")));
    QVERIFY(Other.open(QIODevice::WriteOnly));
    Other.write(QByteArray::fromStdString(Bletchley(Random)));
    Other.close();
    const TRun Run = RunBreak(
        QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley"} + Arguments,
        Bletchley(Random), Dir.path());
    QCOMPARE(Run.Exit, Exit);
    QVERIFY(Run.Out.isEmpty());
    QVERIFY2(Run.Err.contains(Message.toUtf8()), Run.Err.constData());
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), QStringList{"other.txt"});
}

// The picture of the search for the X patterns is what a user looks at when the break is
// refused, so it is written then too; the wheel file is not.
void TestDechi::DrawsTheSearchEvenWhenRefused() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    std::mt19937_64 Engine(12);
    std::vector<quint8> Random(3000);
    for (quint8& Code : Random)
        Code = quint8(Engine() % 32);
    const TRun Run =
        RunBreak(QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley",
                             "--break-wheels", "found.txt", "--plot", "search.png"},
                 Bletchley(Random), Dir.path());
    QCOMPARE(Run.Exit, 1);
    QVERIFY(Run.Out.isEmpty());
    QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), QStringList{"search.png"});
    QFile Picture(Dir.filePath(QStringLiteral("search.png")));
    QVERIFY(Picture.open(QIODevice::ReadOnly));
    QVERIFY(Picture.read(8).startsWith("\x89PNG"));
}

// The README's example as it stands in docs/examples: one text sent as two messages on
// month.txt's patterns from two starts, broken from the ciphertext alone, each message coming
// out as the key it was sent on gives it. The --also file's name is shown on standard error
// with its control characters written out, never sent to the terminal.
void TestDechi::BreaksTheExampleOfTheReadme_data() {
    QTest::addColumn<QString>("Second"); // the name the second message goes by
    QTest::newRow("as the README gives it") << "second.txt";
    QTest::newRow("an --also file named with an escape") << "second\x1b[2J.txt";
}

void TestDechi::BreaksTheExampleOfTheReadme() {
    QFETCH(QString, Second);
    const QDir Examples(QStringLiteral(SKELLMAR_EXAMPLES_DIR));
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    QVERIFY(QFile::copy(Examples.filePath(QStringLiteral("second.txt")), Dir.filePath(Second)));
    auto Read = [](const QString& AName) {
        QFile File(AName);
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    };
    const QByteArray First = Read(Examples.filePath(QStringLiteral("first.txt")));
    const TRun Run = RunBreak({"--model", "sz40", "--break-wheels", "found.txt", "--also", Second,
                               "--in", "bletchley", "--out", "ita2"},
                              First.toStdString(), Dir.path());
    QVERIFY2(Run.Exit == 0, Run.Err.constData());

    // The starts the README names.
    const TPinArray Month = ReadWheelFile(Read(Examples.filePath(QStringLiteral("month.txt"))),
                                          QStringLiteral("month.txt"));
    auto Deciphered = [&](const QByteArray& ACipher, const TStart& AStart) {
        std::vector<quint8> Codes;
        TBletchleyReader Reader;
        Reader.Feed(ACipher.constData(), size_t(ACipher.size()), Codes);
        Reader.Finish();
        TLorenzMachineSettings Settings;
        Settings.Model = TLorenzModel::SZ40;
        Settings.Start = AStart;
        TLorenzCodeMachine(Month, Settings)
            .Process(Codes.data(), Codes.data(), qsizetype(Codes.size()));
        std::string Text;
        TIta2Writer Writer;
        Writer.Feed(Codes.data(), Codes.size(), Text);
        Writer.Finish(Text);
        return QByteArray::fromStdString(Text);
    };
    QCOMPARE(Run.Out.mid(Run.Out.indexOf('\n') + 1),
             Deciphered(First, {12, 40, 7, 33, 19, 5, 51, 27, 9, 14, 20, 18}));
    QCOMPARE(Read(Dir.filePath(Second + ".plain")),
             Deciphered(Read(Dir.filePath(Second)), {25, 3, 41, 8, 50, 17, 22, 36, 20, 6, 11, 15}));
    const QString Shown = QString(Second).replace(QChar(0x1b), QStringLiteral("<U+001B>"));
    QVERIFY2(Run.Err.contains('\n' + Shown.toUtf8() + ": "), Run.Err.constData());
    QVERIFY2(!Run.Err.contains('\x1b'), Run.Err.constData());
}

QTEST_GUILESS_MAIN(TestDechi)
#include "tst_dechi.moc"
