#include "BreakTestSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzLimitedChi.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <random>
#include <stdexcept>
#include <thread>

namespace {

using TPatterns = std::array<std::vector<quint8>, IMPULSES>;

struct TMessage {
    std::vector<quint8> Cipher;
    TPatterns X; // X1-X5 as they stand at the first character
};

// ALetters of the prose from a random place, enciphered on generated patterns from a random
// start.
TMessage Encipher(TLorenzModel AModel, quint64 ASeed, qsizetype ALetters) {
    static const std::vector<quint8> Prose = SendableProseCodes();
    const TPinArray Pins = GeneratedPins(ASeed);
    std::mt19937_64 Engine(ASeed);
    const TStart Start = RandomStart(Engine);
    const size_t From = size_t(Engine() % Prose.size());
    std::vector<quint8> Plain(static_cast<size_t>(ALetters));
    for (size_t i = 0; i < Plain.size(); ++i)
        Plain[i] = Prose[(From + i) % Prose.size()];
    TMessage Message;
    Message.Cipher = ::Encipher(AModel, Pins, Start, std::move(Plain));
    for (int j = 0; j < IMPULSES; ++j)
        Message.X[size_t(j)] = WheelPattern(Pins, X1_INDEX + j, Start[size_t(X1_INDEX + j)]);
    return Message;
}

// The patterns as the engine writes them: a dot first wherever the complement is not seen.
TPatterns AsWritten(TPatterns AX, TLorenzModel AModel) {
    for (int j = 0; j < IMPULSES; ++j) {
        if (j == 1 && AModel == TLorenzModel::SZ42A)
            continue;
        if (AX[size_t(j)][0] == 1)
            for (quint8& Pin : AX[size_t(j)])
                Pin ^= 1;
    }
    return AX;
}

const TLanguageStats& Stats() {
    static const TLanguageStats Teleprinter = TLanguageStats::Teleprinter();
    return Teleprinter;
}

} // namespace

class TestLimitedChi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The exact likelihood places the limitation where the machine reads it: the true patterns
    // score clearly above the same with X2 read one character off or, under the SZ42A, which
    // sees X2 itself, with X2 complemented.
    void scoresTheLimitation_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<bool>("Complement");
        QTest::newRow("sz42a, X2 one on") << int(TLorenzModel::SZ42A) << false;
        QTest::newRow("sz42a, X2 complemented") << int(TLorenzModel::SZ42A) << true;
        QTest::newRow("sz42b, X2 one on") << int(TLorenzModel::SZ42B) << false;
    }
    void scoresTheLimitation() {
        QFETCH(int, Model);
        QFETCH(bool, Complement);
        const TMessage Message = Encipher(TLorenzModel(Model), 7, 6000);
        TPatterns Changed = Message.X;
        std::vector<quint8>& X2 = Changed[1];
        if (Complement)
            for (quint8& Pin : X2)
                Pin ^= 1;
        else
            std::rotate(X2.begin(), X2.begin() + 1, X2.end());
        const TLorenzLimitedChiBreaker Breaker(TLorenzModel(Model), Stats());
        const double True = Breaker.Score(Message.Cipher, Message.X);
        QVERIFY2(True > Breaker.Score(Message.Cipher, Changed) + 10,
                 qPrintable(QString::number(True)));
        QVERIFY(True > 0);
    }

    // From the true patterns with some pins wrong, the climbs come back to them exactly.
    void climbsToThePatterns_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<qsizetype>("Letters");
        // At 9,000 letters a run of X1 pins wrong scored above the truth.
        QTest::newRow("sz42a") << int(TLorenzModel::SZ42A) << qsizetype(12000);
        // Every character may hold under the SZ40: it needs the fewest.
        QTest::newRow("sz40") << int(TLorenzModel::SZ40) << qsizetype(6000);
        // Holds show less often under the SZ42B: at 20,000 letters of this message a run of X1
        // pins wrong scored above the truth.
        QTest::newRow("sz42b") << int(TLorenzModel::SZ42B) << qsizetype(24000);
    }
    void climbsToThePatterns() {
        QFETCH(int, Model);
        QFETCH(qsizetype, Letters);
        const TMessage Message = Encipher(TLorenzModel(Model), 11, Letters);
        TLorenzLimitedChiBreaker::TOptions Options;
        TPatterns From = Message.X;
        // A pin of each wheel wrong, and two of X2, which places the limitation.
        for (int j = 0; j < IMPULSES; ++j)
            From[size_t(j)][size_t(3 * j + 2)] ^= 1;
        From[1][20] ^= 1;
        Options.From = From;
        const TLimitedChiResult Result =
            TLorenzLimitedChiBreaker(TLorenzModel(Model), Stats()).Break(Message.Cipher, Options);
        QCOMPARE(Result.Pins, AsWritten(Message.X, TLorenzModel(Model)));
        QVERIFY2(Result.Score > 0, qPrintable(LimitedChiSummary(Result)));
        for (int j = 0; j < IMPULSES; ++j) {
            QVERIFY(Result.Fall[size_t(j)] > 0);
            QVERIFY(Result.Sureness[size_t(j)] > 0.5);
        }
        QCOMPARE(Result.Characters, Letters - 1);
    }

    // Whatever comes in, an answer it cannot stand behind is refused with its reason.
    void refuses_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<std::vector<quint8>>("Message");
        QTest::addColumn<int>("Refusal");
        QTest::newRow("skellmar") << int(TLorenzModel::Skellmar)
                                  << Encipher(TLorenzModel::SZ40, 5, 6000).Cipher
                                  << int(TLimitedChiRefusal::NotLimited);
        QTest::newRow("empty") << int(TLorenzModel::SZ42A) << std::vector<quint8>{}
                               << int(TLimitedChiRefusal::TooShort);
        // Characters without a code give no ΔZ: they count for nothing.
        QTest::newRow("codes only every other character") << int(TLorenzModel::SZ42B) << [] {
            std::vector<quint8> Message = Encipher(TLorenzModel::SZ42B, 5, 9000).Cipher;
            for (size_t i = 0; i < Message.size(); i += 2)
                Message[i] = TLorenzCodeMachine::NO_CODE;
            return Message;
        }() << int(TLimitedChiRefusal::TooShort);
    }
    void refuses() {
        QFETCH(int, Model);
        QFETCH(std::vector<quint8>, Message);
        QFETCH(int, Refusal);
        const TLimitedChiResult Result =
            TLorenzLimitedChiBreaker(TLorenzModel(Model), Stats()).Break(Message);
        QVERIFY(!Result.Found);
        QCOMPARE(int(Result.Refusal), Refusal);
        QVERIFY(!LimitedChiReason(Result).isEmpty());
        QVERIFY(!Result.Regular().Found);
    }

    // Patterns of the wrong size are the caller's fault, said at once, never read past.
    void rejectsPatternsOfTheWrongSize() {
        const TMessage Message = Encipher(TLorenzModel::SZ42A, 7, 6000);
        TPatterns Short = Message.X;
        Short[4].pop_back();
        const TLorenzLimitedChiBreaker Breaker(TLorenzModel::SZ42A, Stats());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Breaker.Score(Message.Cipher, Short));
        TLorenzLimitedChiBreaker::TOptions Options;
        Options.From = Short;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Breaker.Break(Message.Cipher, Options));
    }

    // Random codes: the search runs and refuses, and one thread or two find the same, the two
    // reporting their progress to the calling thread as they go.
    void refusesRandomCodesAlike() {
        std::mt19937_64 Engine(3);
        std::vector<quint8> Random(size_t(TLorenzLimitedChiBreaker::MINIMUM_CHARACTERS + 1));
        for (quint8& Code : Random)
            Code = quint8(Engine() % 32);
        const TLorenzLimitedChiBreaker Breaker(TLorenzModel::SZ42A, Stats());
        TLorenzLimitedChiBreaker::TOptions Options;
        Options.Starts = 2;
        Options.Threads = 1;
        const TLimitedChiResult One = Breaker.Break(Random, Options);
        Options.Threads = 2;
        std::vector<double> Shares;
        const std::thread::id Caller = std::this_thread::get_id();
        bool OnCaller = true;
        Options.Progress = [&](double AShare) {
            Shares.push_back(AShare);
            OnCaller = OnCaller && std::this_thread::get_id() == Caller;
        };
        const TLimitedChiResult Two = Breaker.Break(Random, Options);
        QVERIFY(OnCaller);
        QVERIFY(!Shares.empty());
        QVERIFY(std::is_sorted(Shares.begin(), Shares.end()));
        QVERIFY(Shares.front() >= 0);
        QCOMPARE(Shares.back(), 1.0);
        QVERIFY(!One.Found);
        QVERIFY2(One.Refusal == TLimitedChiRefusal::WeakScore, qPrintable(LimitedChiReason(One)));
        QCOMPARE(One.Pins, Two.Pins);
        QCOMPARE(One.Score, Two.Score);
        QCOMPARE(One.Fall, Two.Fall);
        QCOMPARE(One.Starts, 2);
    }

    // A job is cancelled by throwing from the progress callback: the workers stop, the
    // exception comes out of Break, and nothing is reported after it.
    void stopsWhenProgressThrows() {
        const TMessage Message = Encipher(TLorenzModel::SZ42B, 5, 6000);
        TLorenzLimitedChiBreaker::TOptions Options;
        int Calls = 0;
        Options.Progress = [&](double) {
            if (++Calls == 2)
                throw std::runtime_error("cancelled");
        };
        QVERIFY_THROWS_EXCEPTION(
            std::runtime_error,
            TLorenzLimitedChiBreaker(TLorenzModel::SZ42B, Stats()).Break(Message.Cipher, Options));
        QCOMPARE(Calls, 2);
    }
};

QTEST_MAIN(TestLimitedChi)
#include "tst_limited_chi.moc"
