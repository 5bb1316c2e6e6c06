#include "BreakTestSupport.h"
#include "CribBreak.h"
#include "LorenzPatternBreak.h"
#include "PatternWords.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <bit>
#include <random>

namespace {

// Far enough beyond any crib here that every pin of every wheel is read many times: an answer
// that gives the true key this far has every pin right (or its equivalent).
constexpr qsizetype CHECKED_KEY = 20000;

struct TKey {
    TLorenzModel Model;
    TPinArray Pins;
    TStart Start;
    std::vector<quint8> Stream; // CHECKED_KEY characters
};

// Patterns as --generate-wheels makes them, and random start positions.
TKey MakeKey(const QString& AModel, quint64 ASeed) {
    TKey Key{*ModelFromName(AModel), GeneratedPins(ASeed), {}, {}};
    std::mt19937_64 Engine = KeyEngine(ASeed);
    Key.Start = RandomStart(Engine);
    Key.Stream = TLorenzPatternBreaker::KeyStream(Key.Model, Key.Pins, Key.Start, CHECKED_KEY);
    return Key;
}

std::vector<quint8> Crib(const TKey& AKey, qsizetype ALength) {
    return {AKey.Stream.begin(), AKey.Stream.begin() + ALength};
}

// A key as a depth's reading gives it: AWrong characters in runs of ten hold another code (the
// reading swapped the texts there; still trusted), and of the characters after APartlyFrom
// every other trusts only the bits in APartMask, the rest garbled. APair: every character
// trusts only a random half of its bits, as a reading of two different messages trusts only
// the impulses where both texts agree.
struct TReadKey {
    std::vector<quint8> Key, Known;
};

TReadKey ReadKey(const std::vector<quint8>& AKey, int AWrong, int APartlyFrom, quint8 APartMask,
                 bool APair = false) {
    TReadKey Read{AKey, std::vector<quint8>(AKey.size(), 0x1F)};
    std::mt19937 Engine(11);
    for (int Run = 0; Run < AWrong / 10; ++Run) {
        const size_t Start = size_t(Engine() % (AKey.size() / 10)) * 10;
        for (size_t t = Start; t < Start + 10; ++t)
            Read.Key[t] ^= quint8(1 + Engine() % 31);
    }
    for (size_t t = size_t(APartlyFrom); t < AKey.size(); t += 2) {
        Read.Known[t] = APartMask;
        Read.Key[t] ^= quint8(Engine() % 32) & ~APartMask & 0x1F;
    }
    for (size_t t = 0; APair && t < AKey.size(); ++t) {
        Read.Known[t] = quint8(Engine() % 32);
        Read.Key[t] ^= quint8(Engine() % 32) & ~Read.Known[t] & 0x1F;
    }
    return Read;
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
    void ReportsItsProgress();
    void ChoosesOpenPinsByThePatternRules();
    void SettlesOpenPinsByTheTextBeyondTheCrib();
    void BreaksAKeyReadWithFaults_data();
    void BreaksAKeyReadWithFaults();
    void RefusesAKeyReadThatDoesNotFit_data();
    void RefusesAKeyReadThatDoesNotFit();
    void RefusesPinsAKeyReadLeavesUnsettled();
    void BreaksWheelsFromTheCommandLine();
    void BreaksTheExampleOfTheReadme();
    void SettlesOpenPinsOnTheCommandLine();
    void DrawsTheRowsOfEachPeriod_data();
    void DrawsTheRowsOfEachPeriod();
    void RefusesOnTheCommandLine_data();
    void RefusesOnTheCommandLine();
    void RefusesOptionsBeforeTheWork_data();
    void RefusesOptionsBeforeTheWork();
    void FindsTheStartBeforeACrib_data();
    void FindsTheStartBeforeACrib();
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
    QVERIFY2(Result.Fits, qPrintable(PatternRefusalText(Result)));
    QCOMPARE(Result.Mismatches, 0);
    QCOMPARE(Result.Refusal, TPatternRefusal::None);
    // The answer's own key, far beyond the crib, is the true one: every pin is right.
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Result.Pins, Result.Start, CHECKED_KEY) ==
            Key.Stream);
    // Each step says what it found, and the last is the machine's check, sure at 1.
    QVERIFY(Result.Steps.size() >= 4);
    for (const TPatternStep& Step : Result.Steps) {
        QVERIFY2(!PatternStepFound(Step).isEmpty(), qPrintable(PatternStepName(Step)));
        QVERIFY2(Step.Sureness >= 0 && Step.Sureness <= 1, qPrintable(PatternStepName(Step)));
    }
    QCOMPARE(Result.Steps.back().Sureness, 1.0);
}

void TestPatternBreak::RefusesWhatDoesNotFit_data() {
    QTest::addColumn<QString>("KeyModel"); // empty: random codes
    QTest::addColumn<QString>("BreakModel");
    QTest::addColumn<int>("Length");
    QTest::addColumn<TPatternRefusal>("Refusal");
    // No machine gives random codes.
    QTest::newRow("random codes as sz40") << ""
                                          << "sz40" << 1000 << TPatternRefusal::CribUnfit;
    QTest::newRow("random codes as sz42b") << ""
                                           << "sz42b" << 1000 << TPatternRefusal::CribUnfit;
    // A key of one machine is no key of another: the limitation's forced moves, or the roles
    // of X and Ψ swapped, show.
    QTest::newRow("sz42a key as sz40") << "sz42a"
                                       << "sz40" << 1000 << TPatternRefusal::CribUnfit;
    QTest::newRow("sz40 key as sz42a") << "sz40"
                                       << "sz42a" << 1000 << TPatternRefusal::CribUnfit;
    QTest::newRow("sz40 key as skellmar") << "sz40"
                                          << "skellmar" << 1000 << TPatternRefusal::CribUnfit;
    QTest::newRow("skellmar key as sz40") << "skellmar"
                                          << "sz40" << 1000 << TPatternRefusal::CribUnfit;
    // Too short for the Ψ wheels to come round.
    QTest::newRow("sz40, 100 letters") << "sz40"
                                       << "sz40" << 100 << TPatternRefusal::TooShort;
}

void TestPatternBreak::RefusesWhatDoesNotFit() {
    QFETCH(QString, KeyModel);
    QFETCH(QString, BreakModel);
    QFETCH(int, Length);
    QFETCH(TPatternRefusal, Refusal);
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
    QVERIFY2(Result.Refusal == Refusal, qPrintable(PatternRefusalText(Result)));
}

void TestPatternBreak::RefusesPinsTheCribLeavesOpen() {
    // In this SZ42A key two neighbouring M61 pins change M37's place only at characters where
    // the limitation forced a move or M37 reads alike: the 1,000-letter crib fits both ways,
    // and both keep the rules of the patterns, so neither may be claimed. Two thousand letters
    // tell them apart.
    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2003);
    const TLorenzPatternBreaker Breaker(TLorenzModel::SZ42A);
    const TPatternBreakResult Short = Breaker.Break(Crib(Key, 1000));
    QVERIFY(!Short.Fits);
    QVERIFY2(Short.Refusal == TPatternRefusal::PinsOpen && !Short.Open.empty() &&
                 Short.Open.front().Wheel == M61_INDEX && Short.Open.front().Pair,
             qPrintable(PatternRefusalText(Short)));
    QCOMPARE(Short.Mismatches, 0);

    const TPatternBreakResult Long = Breaker.Break(Crib(Key, 2000));
    QVERIFY2(Long.Fits, qPrintable(PatternRefusalText(Long)));
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Long.Pins, Long.Start, CHECKED_KEY) ==
            Key.Stream);
}

// Shares of the work done, rising to the whole; the program shows them on a terminal only.
void TestPatternBreak::ReportsItsProgress() {
    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2001);
    TLorenzPatternBreaker Breaker(TLorenzModel::SZ42A);
    std::vector<double> Shares;
    Breaker.SetProgress([&](double AShare) { Shares.push_back(AShare); });
    QVERIFY(Breaker.Break(Crib(Key, 1000)).Fits);
    QVERIFY(Shares.size() > 2);
    QVERIFY(Shares.front() > 0);
    QVERIFY(std::is_sorted(Shares.begin(), Shares.end()));
    QVERIFY(std::adjacent_find(Shares.begin(), Shares.end()) == Shares.end());
    QCOMPARE(Shares.back(), 1.0);
}

// Where both ways of the open pins keep the rules, the message beyond the crib can still choose:
// the wrong way sends the Ψ wheels off by one from the first place where they differ, and the
// rest of the letter is garbled. Only language decides, and only by far.
void TestPatternBreak::SettlesOpenPinsByTheTextBeyondTheCrib() {
    QFile Letter(QDir(QStringLiteral(SKELLMAR_EXAMPLES_DIR)).filePath("message.txt"));
    QVERIFY(Letter.open(QIODevice::ReadOnly));
    const QByteArray Text = Letter.readAll();
    std::vector<quint8> Plain;
    TIta2Reader Reader;
    Reader.Feed(Text.constData(), size_t(Text.size()), Plain);
    Reader.Finish();
    QVERIFY(Plain.size() > 2500);
    std::mt19937 Engine(3);
    std::vector<quint8> Random(Plain.size());
    for (quint8& Code : Random)
        Code = quint8(Engine() % 32);

    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2000);
    const TPatternBreakResult Open =
        TLorenzPatternBreaker(TLorenzModel::SZ42A).Break(Crib(Key, 1000));
    QVERIFY(!Open.Fits);
    QCOMPARE(Open.OpenWays.size(), size_t(2));
    const TLanguageStats Stats = TLanguageStats::Teleprinter();
    // The break settled by the text beyond the crib, or left as it was; settling says whether it
    // settled.
    bool Consistent = true;
    auto Settle = [&](const std::vector<quint8>& APlain, size_t ALength) {
        std::vector<quint8> Cipher(ALength);
        for (size_t t = 0; t < ALength; ++t)
            Cipher[t] = APlain[t] ^ Key.Stream[t];
        TPatternBreakResult Result = Open;
        Consistent &= TLorenzPatternBreaker::SettleOpenPinsByTheText(
                          Result, TLorenzModel::SZ42A, Cipher, 1000, Stats) == Result.Fits;
        return Result;
    };
    // Nothing beyond the crib, or nothing there that reads as language: still open.
    QVERIFY(!Settle(Plain, 1000).Fits);
    QVERIFY(!Settle(Random, Random.size()).Fits);
    // The letter beyond the crib: the true pins, and a step that says why.
    const TPatternBreakResult Result = Settle(Plain, Plain.size());
    QVERIFY2(Result.Fits, qPrintable(PatternRefusalText(Result)));
    QVERIFY(Consistent);
    QCOMPARE(Result.Steps.back().Kind, TPatternStepKind::OpenPinsByText);
    QVERIFY(Result.Steps.back().Open == Open.Open);
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Result.Pins, Result.Start, CHECKED_KEY) ==
            Key.Stream);
}

void TestPatternBreak::ChoosesOpenPinsByThePatternRules() {
    // Here too the 1,000-letter crib fits two neighbouring M61 pins either way, but one way
    // puts five like pins in a row: the rules of the patterns choose the other, and say so.
    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2007);
    const TPatternBreakResult Result =
        TLorenzPatternBreaker(TLorenzModel::SZ42A).Break(Crib(Key, 1000));
    QVERIFY2(Result.Fits, qPrintable(PatternRefusalText(Result)));
    QCOMPARE(Result.Open.size(), size_t(1));
    QVERIFY2(Result.Open.front().Wheel == M61_INDEX && Result.Open.front().Pair,
             qPrintable(OpenPinsText(Result.Open.front())));
    QVERIFY(std::any_of(Result.Steps.begin(), Result.Steps.end(), [&](const TPatternStep& S) {
        return S.Kind == TPatternStepKind::OpenPinsByRules && S.Open == Result.Open;
    }));
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Result.Pins, Result.Start, CHECKED_KEY) ==
            Key.Stream);
}

void TestPatternBreak::BreaksAKeyReadWithFaults_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<quint64>("Seed");
    QTest::addColumn<int>("Wrong");      // characters wrong, in runs
    QTest::addColumn<int>("PartlyFrom"); // from here on every other character partly trusted
    QTest::addColumn<int>("PartMask");
    QTest::addColumn<bool>("Pair"); // every character trusts a random half of its bits
    // Runs of wrong characters look like moves of the I wheels and stray reads of every pin.
    QTest::newRow("sz40, 8% wrong in runs") << "sz40" << quint64(21) << 320 << 4000 << 0 << false;
    // Bits not trusted are missing data, not votes; a mask without impulse 1 leaves X1's and
    // Ψ1's columns only the other half of their reads.
    QTest::newRow("sz40, half the characters without impulses 1 and 3")
        << "sz40" << quint64(22) << 0 << 0 << 0b11010 << false;
    // Under the SZ42A the limitation reads X2: here every other character lacks it.
    QTest::newRow("sz42a, 6% wrong, a quarter without impulse 2")
        << "sz42a" << quint64(23) << 240 << 2000 << 0b11101 << false;
    // X2 is read from how often the other four impulses of D change: a pair's reading seldom
    // trusts all four, so each character tells by the ones it trusts.
    QTest::newRow("sz42a, 6% wrong, each character trusting half its bits")
        << "sz42a" << quint64(25) << 240 << 4000 << 0 << true;
    QTest::newRow("skellmar, 6% wrong, half without impulse 5")
        << "skellmar" << quint64(24) << 240 << 0 << 0b01111 << false;
}

// A key read with errors and gaps, 4,000 characters as a depth gives: every pin right, and
// Mismatches counts the trusted bits the answer disagrees with, a few percent of them.
void TestPatternBreak::BreaksAKeyReadWithFaults() {
    QFETCH(QString, Model);
    QFETCH(quint64, Seed);
    QFETCH(int, Wrong);
    QFETCH(int, PartlyFrom);
    QFETCH(int, PartMask);
    QFETCH(bool, Pair);
    const TKey Key = MakeKey(Model, Seed);
    const TReadKey Read = ReadKey(Crib(Key, 4000), Wrong, PartlyFrom, quint8(PartMask), Pair);
    const TPatternBreakResult Result = TLorenzPatternBreaker(Key.Model).Break(Read.Key, Read.Known);
    QVERIFY2(Result.Fits, qPrintable(PatternRefusalText(Result)));
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Result.Pins, Result.Start, CHECKED_KEY) ==
            Key.Stream);
    qsizetype Disagreeing = 0;
    for (size_t t = 0; t < Read.Key.size(); ++t)
        Disagreeing += std::popcount(unsigned((Read.Key[t] ^ Key.Stream[t]) & Read.Known[t]));
    QCOMPARE(Result.Mismatches, Disagreeing);
    QCOMPARE(Disagreeing > 0, Wrong > 0);
}

void TestPatternBreak::RefusesAKeyReadThatDoesNotFit_data() {
    QTest::addColumn<QString>("KeyModel"); // empty: random codes
    QTest::addColumn<QString>("BreakModel");
    QTest::addColumn<int>("Wrong");
    QTest::addColumn<int>("KnownLength");
    QTest::addColumn<int>("PartMask"); // every character trusts these bits only
    QTest::addColumn<TPatternRefusal>("Refusal");
    // A wrong machine agrees with about half of the trusted bits, far below a right one.
    QTest::newRow("random codes") << ""
                                  << "sz40" << 0 << 4000 << 0x1F << TPatternRefusal::ReadUnfit;
    QTest::newRow("sz42a key as sz40, 6% wrong")
        << "sz42a"
        << "sz40" << 240 << 4000 << 0x1F << TPatternRefusal::ReadUnfit;
    // What no break can start from.
    QTest::newRow("trusted bits of another length")
        << "sz40"
        << "sz40" << 0 << 3999 << 0x1F << TPatternRefusal::KnownOtherLength;
    QTest::newRow("a mask of six bits")
        << "sz40"
        << "sz40" << 0 << 4000 << 0x3F << TPatternRefusal::KnownNotFiveBit;
    QTest::newRow("nothing trusted") << "sz40"
                                     << "sz40" << 0 << 4000 << 0 << TPatternRefusal::TooFewTrusted;
}

void TestPatternBreak::RefusesAKeyReadThatDoesNotFit() {
    QFETCH(QString, KeyModel);
    QFETCH(QString, BreakModel);
    QFETCH(int, Wrong);
    QFETCH(int, KnownLength);
    QFETCH(int, PartMask);
    QFETCH(TPatternRefusal, Refusal);
    std::vector<quint8> Key;
    if (KeyModel.isEmpty()) {
        std::mt19937 Engine(7);
        for (int i = 0; i < 4000; ++i)
            Key.push_back(quint8(Engine() % 32));
    } else {
        Key = Crib(MakeKey(KeyModel, 12), 4000);
    }
    TReadKey Read = ReadKey(Key, Wrong, 4000, 0);
    Read.Known.assign(size_t(KnownLength), quint8(PartMask));
    const TPatternBreakResult Result =
        TLorenzPatternBreaker(*ModelFromName(BreakModel)).Break(Read.Key, Read.Known);
    QVERIFY(!Result.Fits);
    QVERIFY2(Result.Refusal == Refusal, qPrintable(PatternRefusalText(Result)));
}

// 1,200 characters, 15 % wrong and every other one with only impulses 2 and 4: some pins are
// read so few times that a wrong read or two outweighs them. The machine from the likeliest
// pins then agrees with the key read as well as any answer near it, yet is not the true one;
// only a pin that the faults could not have turned is claimed.
void TestPatternBreak::RefusesPinsAKeyReadLeavesUnsettled() {
    const TKey Key = MakeKey(QStringLiteral("sz40"), 111);
    const TReadKey Read = ReadKey(Crib(Key, 1200), 180, 0, 0b01010);
    const TPatternBreakResult Result = TLorenzPatternBreaker(Key.Model).Break(Read.Key, Read.Known);
    QVERIFY2(!Result.Fits, "a wrong answer claimed");
    QVERIFY2(Result.Refusal == TPatternRefusal::PinsOpen, qPrintable(PatternRefusalText(Result)));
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
    QVERIFY2(!Run.Err.contains('\r'), "progress shown where standard error is no terminal");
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

// The README's example as it stands in docs/examples: the crib of the letter's first 1,016
// characters breaks the key, and the letter comes out whole, as the key it was sent on gives it.
void TestPatternBreak::BreaksTheExampleOfTheReadme() {
    const QDir Examples(QStringLiteral(SKELLMAR_EXAMPLES_DIR));
    QFile Crib(Examples.filePath(QStringLiteral("crib.txt")));
    QFile Cipher(Examples.filePath(QStringLiteral("cipher.txt")));
    QVERIFY(Crib.open(QIODevice::ReadOnly) && Cipher.open(QIODevice::ReadOnly));
    const QTemporaryDir Dir;
    const QString Found = Dir.filePath(QStringLiteral("found.txt"));
    const TRun Run = RunBreak({"--model", "sz40", "--break-wheels", Found, "--crib",
                               QString::fromUtf8(Crib.readAll()).trimmed(), "--in", "bletchley",
                               "--out", "ita2"},
                              Cipher.readAll().toStdString());
    QVERIFY2(Run.Exit == 0, Run.Err.constData());
    const TWheelKey Month = LoadWheelKey(Examples.filePath(QStringLiteral("month.txt")));
    const TWheelKey Broken = LoadWheelKey(Found);
    QVERIFY(Month.Start && Broken.Start);
    QVERIFY(TLorenzPatternBreaker::KeyStream(TLorenzModel::SZ40, Broken.Pins, *Broken.Start,
                                             CHECKED_KEY) ==
            TLorenzPatternBreaker::KeyStream(TLorenzModel::SZ40, Month.Pins, *Month.Start,
                                             CHECKED_KEY));
}

// The program reads the message beyond a crib that leaves pins open: the SZ42A key whose
// 1,000-letter crib fits two ways is broken from the letter sent on it, and says why.
void TestPatternBreak::SettlesOpenPinsOnTheCommandLine() {
    QFile Letter(QDir(QStringLiteral(SKELLMAR_EXAMPLES_DIR)).filePath("message.txt"));
    QVERIFY(Letter.open(QIODevice::ReadOnly));
    const QByteArray Text = Letter.readAll();
    std::vector<quint8> Plain;
    TIta2Reader Reader;
    Reader.Feed(Text.constData(), size_t(Text.size()), Plain);
    Reader.Finish();
    const TKey Key = MakeKey(QStringLiteral("sz42a"), 2000);
    std::vector<quint8> Cipher(Plain.size());
    for (size_t i = 0; i < Plain.size(); ++i)
        Cipher[i] = Plain[i] ^ Key.Stream[i];
    const QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("found.txt"));
    const TRun Run = RunBreak(
        {"--model", "sz42a", "--in", "bletchley", "--out", "bletchley", "--break-wheels", File,
         "--crib", QString::fromStdString(Bletchley({Plain.begin(), Plain.begin() + 1000}))},
        Bletchley(Cipher));
    QVERIFY2(Run.Exit == 0, Run.Err.constData());
    QVERIFY2(Run.Err.contains("likelier as language"), Run.Err.constData());
    const TWheelKey Found = LoadWheelKey(File);
    QVERIFY(TLorenzPatternBreaker::KeyStream(Key.Model, Found.Pins, *Found.Start, CHECKED_KEY) ==
            Key.Stream);
}

void TestPatternBreak::DrawsTheRowsOfEachPeriod_data() {
    QTest::addColumn<QString>("Name");
    QTest::addColumn<QString>("Model"); // the model broken; the key is sz40's
    QTest::addColumn<int>("Exit");
    QTest::newRow("PNG of a break") << "rows.png"
                                    << "sz40" << 0;
    QTest::newRow("SVG of a break") << "rows.SVG"
                                    << "sz40" << 0;
    // The best try is drawn too when the crib does not fit: it shows why.
    QTest::newRow("PNG of a crib that does not fit") << "rows.png"
                                                     << "sz42a" << 1;
}

// --plot with --break-wheels: a whole picture, PNG or SVG by the name, with a panel for each X
// wheel; where the break stands the columns' holds are drawn in their own dark colour.
void TestPatternBreak::DrawsTheRowsOfEachPeriod() {
    QFETCH(QString, Name);
    QFETCH(QString, Model);
    QFETCH(int, Exit);
    const TKey Key = MakeKey(QStringLiteral("sz40"), 1000);
    std::vector<quint8> Plain(1000, 4);
    std::vector<quint8> Cipher(Plain.size());
    for (size_t i = 0; i < Plain.size(); ++i)
        Cipher[i] = Plain[i] ^ Key.Stream[i];
    const QTemporaryDir Dir;
    const QString File = Dir.filePath(Name);
    const TRun Run = RunBreak({"--model", Model, "--in", "bletchley", "--out", "bletchley",
                               "--break-wheels", Dir.filePath("found.txt"), "--crib",
                               QString::fromStdString(Bletchley(Plain)), "--plot", File},
                              Bletchley(Cipher), Dir.path());
    QVERIFY2(Run.Exit == Exit, Run.Err.constData());
    QFile Picture(File);
    QVERIFY(Picture.open(QIODevice::ReadOnly));
    const QByteArray Bytes = Picture.readAll();
    if (Name.endsWith(QLatin1String(".SVG"))) {
        QXmlStreamReader Xml(Bytes);
        QVERIFY(Xml.readNextStartElement());
        QCOMPARE(Xml.name(), QLatin1String("svg"));
        while (!Xml.atEnd())
            Xml.readNext();
        QVERIFY2(!Xml.hasError(), qPrintable(Xml.errorString()));
        // The panel's title (Δ may be drawn apart, in another font).
        QVERIFY(Bytes.contains("K1 in rows of 41"));
        return;
    }
    const QImage Image = QImage::fromData(Bytes, "PNG");
    QVERIFY(!Image.isNull());
    QVERIFY(Image.width() > 5 * 23 * 8 && Image.height() > 200);
    // The dark of a hold, found wherever ΔK = ΔR on all five impulses.
    bool HoldDrawn = false;
    for (int y = 0; y < Image.height() && !HoldDrawn; ++y)
        for (int x = 0; x < Image.width() && !HoldDrawn; ++x)
            HoldDrawn = Image.pixelColor(x, y) == QColor(20, 45, 130);
    QVERIFY(HoldDrawn);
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
    const QString Taken = QStringLiteral("it takes no --wheels");
    QTest::newRow("crib alone") << QStringList{"--crib", "AB"} << 2
                                << "--crib goes with --break-wheels";
    QTest::newRow("with --wheels")
        << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--wheels", "found.txt"} << 2
        << Taken;
    QTest::newRow("plot of another kind")
        << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--plot", "rows.jpg"} << 2
        << "--plot needs a file name ending in .png or .svg";
    QTest::newRow("plot into a folder that is not there")
        << QStringList{"--break-wheels", "found.txt", "--crib", "AB", "--plot", "missing/rows.png"}
        << 1 << "cannot write the plot \"missing/rows.png\"";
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

void TestPatternBreak::FindsTheStartBeforeACrib_data() {
    QTest::addColumn<QString>("Model");
    QTest::addColumn<int>("Steps");
    // The motor's count back to character 1 comes from the machine itself; under the SZ42B,
    // whose limitation reads Ψ1, from trying each count, and starts may meet on the way.
    QTest::newRow("sz40, one step") << "sz40" << 1;
    QTest::newRow("sz40, 2500 steps") << "sz40" << 2500;
    QTest::newRow("sz42a, 2500 steps") << "sz42a" << 2500;
    QTest::newRow("sz42b, one step") << "sz42b" << 1;
    QTest::newRow("sz42b, 700 steps") << "sz42b" << 700;
    // The window's machine: Ψ every character, X under the motor, M37 read after it steps.
    QTest::newRow("skellmar, 2500 steps") << "skellmar" << 2500;
}

// The machine's start at character 1 from where it stands some characters on: among the
// starts found is the true one, and but for the SZ42B it is the only one.
void TestPatternBreak::FindsTheStartBeforeACrib() {
    QFETCH(QString, Model);
    QFETCH(int, Steps);
    const TKey Key = MakeKey(Model, 41);
    TLorenzMachineSettings Settings;
    Settings.Model = Key.Model;
    Settings.Start = Key.Start;
    TLorenzCodeMachine Machine(Key.Pins, Settings);
    std::vector<quint8> Codes(size_t(Steps), 0);
    Machine.Process(Codes.data(), Codes.data(), Steps);
    const std::vector<TStart> Starts =
        TCribBreaker::StartsBefore(Key.Model, Key.Pins, Machine.Positions(), Steps);
    QVERIFY(std::find(Starts.begin(), Starts.end(), Key.Start) != Starts.end());
    if (Key.Model != TLorenzModel::SZ42B)
        QCOMPARE(Starts.size(), size_t(1));
}

QTEST_GUILESS_MAIN(TestPatternBreak)
#include "tst_pattern_break.moc"
