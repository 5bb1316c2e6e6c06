#include "CipherTextWords.h"
#include "LorenzDepth.h"
#include "LorenzKeys.h"
#include "LorenzNotation.h"
#include "LorenzPatternBreak.h"
#include "WorkerPool.h"
#include "WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <bit>
#include <map>
#include <new>
#include <random>
#include <thread>

namespace {

// The example letter and its second keying with words dropped, shortened, doubled and letters
// swapped; neither was counted into the statistics.
std::vector<quint8> TextCodes(const char* AFile, qsizetype ACount) {
    QFile File(QString::fromUtf8(AFile));
    if (!File.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", AFile);
    const QByteArray Text = File.readAll();
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(Text.constData(), size_t(Text.size()), Codes);
    Reader.Finish();
    Codes.resize(size_t(ACount));
    return Codes;
}

std::vector<quint8> KeyOf(quint64 ASeed, qsizetype ACount) {
    const TPinArray Pins = ReadWheelFile(GenerateWheelFile(ASeed), "generated");
    std::mt19937_64 Engine(ASeed);
    std::array<int, WHEEL_COUNT> Start{};
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Start[size_t(w)] = 1 + int(Engine() % quint64(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]));
    return TLorenzPatternBreaker::KeyStream(TLorenzModel::SZ40, Pins, Start, ACount);
}

std::vector<quint8> Sum(const std::vector<quint8>& A, const std::vector<quint8>& B) {
    std::vector<quint8> Result(A.size());
    for (size_t i = 0; i < A.size(); ++i)
        Result[i] = A[i] ^ B[i];
    return Result;
}

// The share of the bits the reading trusts, and of those the share it got right.
std::pair<double, double> Trusted(const TDepthReading& AReading, const std::vector<quint8>& AKey) {
    size_t Bits = 0, Right = 0;
    for (size_t i = 0; i < AReading.Key.size(); ++i) {
        Bits += size_t(std::popcount(unsigned(AReading.Known[i])));
        Right += size_t(std::popcount(unsigned(AReading.Known[i] & ~(AReading.Key[i] ^ AKey[i]))));
    }
    return {double(Bits) / double(5 * AReading.Key.size()),
            Bits ? double(Right) / double(Bits) : 0};
}

// Small enough to read in seconds, also under the sanitizers.
TLorenzDepthReader SmallReader() {
    TDepthSearch Search;
    Search.SameBeam = 300;
    Search.PairBeam = 1024;
    return TLorenzDepthReader(TLanguageStats::Teleprinter(), TCodeNgrams::Teleprinter(), Search);
}

// A small depth of either kind, cheap enough for the sanitizers: one message keyed again, or
// two different ones.
std::pair<std::vector<quint8>, std::vector<quint8>> SmallDepth(bool ASameMessage, qsizetype n) {
    const std::vector<quint8> Key = KeyOf(47, n);
    const std::vector<quint8> Message = TextCodes(SKELLMAR_MESSAGE_FILE, 2 * n);
    const std::vector<quint8> P1(Message.begin(), Message.begin() + n);
    const std::vector<quint8> P2 = ASameMessage
                                       ? TextCodes(SKELLMAR_MESSAGE2_FILE, n)
                                       : std::vector<quint8>(Message.begin() + n, Message.end());
    return {Sum(P1, Key), Sum(P2, Key)};
}

TDepthReading ReadOnThreads(bool ASameMessage, int AThreads) {
    TDepthSearch Search;
    Search.SameBeam = 300;
    Search.PairBeam = 1024;
    Search.Threads = AThreads;
    const TLorenzDepthReader Reader(TLanguageStats::Teleprinter(), TCodeNgrams::Teleprinter(),
                                    Search);
    const auto [Z1, Z2] = SmallDepth(ASameMessage, 300);
    return ASameMessage ? Reader.ReadSame(Z1, Z2) : Reader.ReadPair(Z1, Z2);
}

// The cancel a progress callback throws.
struct ECancelled {};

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

TRun RunBreak(const QStringList& AArguments, const std::string& AInput, const QString& AFolder) {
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

class TDepthTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The code n-grams: German reads far cheaper than its letters shuffled, at every order.
    void CodeNgramsPreferLanguage_data() {
        QTest::addColumn<int>("Order");
        for (int Order = 1; Order <= TCodeNgrams::MAX_ORDER; ++Order)
            QTest::addRow("order %d", Order) << Order;
    }
    void CodeNgramsPreferLanguage() {
        QFETCH(int, Order);
        const TCodeNgrams Codes = TCodeNgrams::Teleprinter(Order);
        const std::vector<quint8> Text = TextCodes(SKELLMAR_MESSAGE_FILE, 1000);
        std::vector<quint8> Shuffled = Text;
        std::mt19937_64 Engine(7);
        std::shuffle(Shuffled.begin(), Shuffled.end(), Engine);
        auto Cost = [&](const std::vector<quint8>& ACodes) {
            double Total = 0;
            quint32 Context = 0;
            for (size_t i = 0; i < ACodes.size(); ++i) {
                Total += Codes.Cost(int(i), Context, ACodes[i]);
                Context = TCodeNgrams::Next(Context, ACodes[i]);
            }
            return Total / double(ACodes.size());
        };
        const double Prose = Cost(Text), Random = Cost(Shuffled);
        // Shuffling keeps the single codes, so order 1 cannot tell them apart.
        if (Order == 1)
            QCOMPARE(qRound(Prose * 1000), qRound(Random * 1000));
        else
            QVERIFY2(Prose < Random - 0.3 * (Order - 1),
                     qPrintable(QStringLiteral("%1 against %2").arg(Prose).arg(Random)));
    }

    // One message keyed again with changes: the key is read where the texts run apart, and
    // what the reading trusts is right.
    void SameMessageKeyedAgain() {
        const qsizetype n = 700;
        const std::vector<quint8> Key = KeyOf(41, n);
        const std::vector<quint8> P1 = TextCodes(SKELLMAR_MESSAGE_FILE, n);
        const std::vector<quint8> P2 = TextCodes(SKELLMAR_MESSAGE2_FILE, n);
        const TDepthReading Reading = SmallReader().Read(Sum(P1, Key), Sum(P2, Key));
        QVERIFY2(Reading.IsDepth && Reading.SameMessage, qPrintable(DepthReadingText(Reading)));
        const auto [Share, Right] = Trusted(Reading, Key);
        QVERIFY2(Share > 0.5 && Right > 0.97,
                 qPrintable(QStringLiteral("%1 trusted, %2 right").arg(Share).arg(Right)));
        QCOMPARE(Reading.ReadShare, Share);
        // Where the two texts run in step, before the first change, nothing of the key is
        // claimed.
        size_t InStep = 0;
        while (P1[InStep] == P2[InStep])
            ++InStep;
        QVERIFY(InStep > 3);
        for (size_t i = 0; i < InStep; ++i)
            QCOMPARE(Reading.Known[i], quint8(0));
    }

    // Two different messages: the key is trusted only where the texts agree, and mostly right.
    void TwoDifferentMessages() {
        const qsizetype n = 600;
        const std::vector<quint8> Key = KeyOf(42, n);
        const std::vector<quint8> Message = TextCodes(SKELLMAR_MESSAGE_FILE, 2 * n);
        const std::vector<quint8> P1(Message.begin(), Message.begin() + n);
        const std::vector<quint8> P2(Message.begin() + n, Message.end());
        const std::vector<quint8> Z1 = Sum(P1, Key), Z2 = Sum(P2, Key);
        const TDepthReading Reading = SmallReader().ReadPair(Z1, Z2);
        QVERIFY2(Reading.IsDepth, qPrintable(DepthReadingText(Reading)));
        for (qsizetype i = 0; i < n; ++i)
            QCOMPARE(Reading.Known[size_t(i)] & (Z1[size_t(i)] ^ Z2[size_t(i)]), 0);
        const auto [Share, Right] = Trusted(Reading, Key);
        QVERIFY2(Right > 0.8, qPrintable(QStringLiteral("%1 right").arg(Right)));
        QCOMPARE(Reading.Plain2, Sum(Reading.Plain1, Sum(Z1, Z2)));
    }

    // The reader's worker threads: what one of them throws reaches the thread that waits for
    // them, once every worker is done, where the program's error report sees it; it does not
    // end the program on the spot.
    void WorkerFailuresReachTheCaller() {
        std::atomic<int> Finished{0};
        TWorkerThreads Workers;
        Workers.Start([] { throw std::bad_alloc(); });
        Workers.Start([&] { ++Finished; });
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, Workers.Join());
        QCOMPARE(Finished.load(), 1);
        Workers.Join();
    }

    // The pool of the reader's threads: what a share throws, the caller's own or a worker's,
    // reaches the caller once every share is done, and the pool serves the next round.
    void WorkerPoolFailuresReachTheCaller_data() {
        QTest::addColumn<unsigned>("Failing");
        QTest::newRow("the caller's share") << 0u;
        QTest::newRow("a worker's share") << 2u;
    }
    void WorkerPoolFailuresReachTheCaller() {
        QFETCH(unsigned, Failing);
        TWorkerPool Pool(3);
        QCOMPARE(Pool.Size(), 3u);
        std::array<std::atomic<int>, 3> Done{};
        const auto Failure = [&](unsigned AShare) {
            if (AShare == Failing)
                throw std::bad_alloc();
            ++Done[AShare];
        };
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, Pool.Run(Failure));
        for (unsigned w = 0; w < 3; ++w)
            QCOMPARE(Done[w].load(), w == Failing ? 0 : 1);
        std::array<unsigned, 3> Ran{};
        Pool.Run([&](unsigned AShare) { Ran[AShare] = AShare + 1; });
        QCOMPARE(Ran, (std::array<unsigned, 3>{1, 2, 3}));
    }

    // The threads share each character's work but never change the reading.
    void SameReadingOnAnyThreads_data() {
        QTest::addColumn<bool>("SameMessage");
        QTest::addColumn<int>("Threads");
        for (bool Same : {true, false})
            for (int Threads : {2, 3})
                QTest::addRow("%s, %d threads", Same ? "one message" : "two messages", Threads)
                    << Same << Threads;
    }
    void SameReadingOnAnyThreads() {
        QFETCH(bool, SameMessage);
        QFETCH(int, Threads);
        static std::map<bool, TDepthReading> Alone;
        if (!Alone.count(SameMessage))
            Alone[SameMessage] = ReadOnThreads(SameMessage, 1);
        const TDepthReading& Expected = Alone[SameMessage];
        const TDepthReading Reading = ReadOnThreads(SameMessage, Threads);
        QVERIFY(Expected.IsDepth);
        QCOMPARE(Reading.Plain1, Expected.Plain1);
        QCOMPARE(Reading.Known, Expected.Known);
        // Not the fuzzy comparison of doubles: the very same sums.
        QVERIFY(Reading.Cost == Expected.Cost);
        QVERIFY(Reading.CopyShare == Expected.CopyShare);
        QCOMPARE(Reading.IsDepth, Expected.IsDepth);
    }

    // The progress callback is how a reading is cancelled: it is called on the reading's own
    // thread, in order, and what it throws leaves Read with the workers stopped (the sanitizers
    // see any thread or memory left behind).
    void CancelledByProgress_data() {
        QTest::addColumn<bool>("SameMessage");
        QTest::addColumn<int>("Calls");
        QTest::newRow("one message, at once") << true << 1;
        QTest::newRow("one message, once under way") << true << 2;
        QTest::newRow("two messages, once under way") << false << 2;
    }
    void CancelledByProgress() {
        QFETCH(bool, SameMessage);
        QFETCH(int, Calls);
        TDepthSearch Search;
        Search.SameBeam = 300;
        Search.PairBeam = 1024;
        Search.Threads = 3;
        const TLorenzDepthReader Reader(TLanguageStats::Teleprinter(), TCodeNgrams::Teleprinter(),
                                        Search);
        const auto [Z1, Z2] = SmallDepth(SameMessage, 300);
        std::vector<double> Seen;
        bool OtherThread = false;
        const std::thread::id Caller = std::this_thread::get_id();
        const auto Progress = [&](double AFraction) {
            OtherThread = OtherThread || std::this_thread::get_id() != Caller;
            Seen.push_back(AFraction);
            if (int(Seen.size()) == Calls)
                throw ECancelled();
        };
        if (SameMessage)
            QVERIFY_THROWS_EXCEPTION(ECancelled, Reader.Read(Z1, Z2, Progress));
        else
            QVERIFY_THROWS_EXCEPTION(ECancelled, Reader.ReadPair(Z1, Z2, Progress));
        QCOMPARE(int(Seen.size()), Calls);
        QVERIFY(!OtherThread);
        QVERIFY(std::is_sorted(Seen.begin(), Seen.end()));
        QVERIFY(Seen.front() > 0 && Seen.back() <= 1);
    }

    // Ciphertexts on different keys, or nothing at all, are not a depth.
    void NotADepth() {
        const qsizetype n = 600;
        const std::vector<quint8> P1 = TextCodes(SKELLMAR_MESSAGE_FILE, n);
        const std::vector<quint8> P2 = TextCodes(SKELLMAR_MESSAGE2_FILE, n);
        const TDepthReading Reading =
            SmallReader().Read(Sum(P1, KeyOf(43, n)), Sum(P2, KeyOf(44, n)));
        QVERIFY2(!Reading.IsDepth, qPrintable(DepthReadingText(Reading)));
        QVERIFY(!SmallReader().Read({}, {}).IsDepth);
    }

    // The program: what it refuses, and that nothing is written when it does.
    void ProgramRefuses_data() {
        QTest::addColumn<QStringList>("Arguments");
        QTest::addColumn<int>("Exit");
        QTest::addColumn<QString>("Message");
        QTest::newRow("depth-out alone")
            << QStringList{"--break-wheels", "found.txt", "--depth-out", "plain2.txt"} << 2
            << "--depth-out goes with --depth";
        QTest::newRow("depth alone")
            << QStringList{"--depth", "c2.txt"} << 2 << "--depth goes with --break-wheels";
        QTest::newRow("crib and depth")
            << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--depth", "c2.txt"} << 2
            << "give one";
        QTest::newRow("no second ciphertext")
            << QStringList{"--break-wheels", "found.txt", "--depth", "missing.txt"} << 1
            << "cannot read the second ciphertext";
        QTest::newRow("second plain text unwritable")
            << QStringList{"--break-wheels", "found.txt",   "--depth",
                           "c2.txt",         "--depth-out", "no/such/folder/plain2.txt"}
            << 1 << "cannot write the second decipherment";
        QTest::newRow("second ciphertext in the wrong notation")
            << QStringList{"--break-wheels", "found.txt", "--depth", "bad.txt"} << 1
            << "the second ciphertext";
        QTest::newRow("the same ciphertext twice")
            << QStringList{"--break-wheels", "found.txt", "--depth", "same.txt"} << 1
            << "too little of the key";
        QTest::newRow("not a depth") << QStringList{"--break-wheels", "found.txt",   "--depth",
                                                    "other.txt",      "--depth-out", "plain2.txt"}
                                     << 1 << "not a depth";
    }
    void ProgramRefuses() {
        QFETCH(QStringList, Arguments);
        QFETCH(int, Exit);
        QFETCH(QString, Message);
        QTemporaryDir Dir;
        const qsizetype n = 400;
        const std::vector<quint8> Key = KeyOf(45, n);
        const std::vector<quint8> P1 = TextCodes(SKELLMAR_MESSAGE_FILE, n);
        const std::vector<quint8> P2 = TextCodes(SKELLMAR_MESSAGE2_FILE, n);
        auto Write = [&](const char* AName, const std::string& AText) {
            QFile File(Dir.filePath(QString::fromUtf8(AName)));
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(AText.data(), qint64(AText.size()));
        };
        Write("c2.txt", Bletchley(Sum(P2, Key)));
        Write("other.txt", Bletchley(Sum(P2, KeyOf(46, n))));
        Write("bad.txt", "ABC!");
        Write("same.txt", Bletchley(Sum(P1, Key)));
        const TRun Run = RunBreak(
            QStringList{"--model", "sz40", "--in", "bletchley", "--out", "bletchley"} + Arguments,
            Bletchley(Sum(P1, Key)), Dir.path());
        QCOMPARE(Run.Exit, Exit);
        QVERIFY2(Run.Err.contains(Message.toUtf8()), Run.Err.constData());
        QVERIFY(Run.Out.isEmpty());
        QVERIFY(!QFile::exists(Dir.filePath("found.txt")));
        QVERIFY(!QFile::exists(Dir.filePath("plain2.txt")));
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files).size(), 4);
    }
};

QTEST_GUILESS_MAIN(TDepthTest)
#include "tst_depth.moc"
