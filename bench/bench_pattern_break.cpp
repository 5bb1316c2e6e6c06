// The pattern breaker's evaluation: for each row, keys from --generate-wheels patterns and random
// start positions, the key over a crib broken, and the answer judged against the true machine.
//
//   bench_pattern_break [--keys N] [--row NAME] [--verbose]
//
// "Broken": the pins and starts found give the true key over the message and far beyond it, so
// every pin that matters is right. "Refused": the breaker said the crib does not fit. "Wrong": it
// claimed an answer that gives another key somewhere: the outcome that must not happen.
//
// The rows of a key read from a depth give the breaker a key with faults, as a reading makes
// them: characters wrong in runs (the reading swapped the two texts there), or characters with
// only some bits trusted (the rest garbled). For these the table also gives where the
// machine's agreement with the trusted bits fell: the least of the broken, the most of the rest.
//
// The first table's rows give the pattern breaker a key (the stage alone), so they call
// TLorenzPatternBreaker itself.
//
// The second table gives cribs as people have them, through the job skellmar-break runs
// (RunCribJob, as for --in ita2 --out ita2 --model with the row's model, --p5 on a P5 row), on
// messages of held-out prose: a crib with a few wrong letters, with characters not known (?),
// or from a character far into the message. "Broken" there: the start at character 1 and the
// pins found give the true key over the message and far beyond it (for a message sent with the
// P5 limitation, whose key hangs on its plain text: the same ciphertext of the prose, run on
// round again, for 30,000 characters); "named" counts the broken whose characters that did not
// fit are exactly the crib's wrong ones.

#include "BenchJobs.h"
#include "BenchSupport.h"
#include "CribBreak.h"
#include "JobWords.h"
#include "LorenzPatternBreak.h"
#include "PatternWords.h"

#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <string_view>

namespace {

// Far enough beyond any crib that every pin of every wheel is read many times.
constexpr qsizetype CHECKED_KEY = 30000;

// What is wrong with the key the breaker is given.
enum class TFault {
    None,
    WrongRuns,     // 5-10 % of characters wrong, in runs of 2 to 30
    PartlyTrusted, // 40-60 % of characters with only some bits trusted, the rest garbled
    Both,          // both at once
};

struct TRow {
    const char* Name;
    TLorenzModel Model;
    qsizetype Crib;
    qsizetype Message;
    quint64 FirstSeed; // each row its own keys
    TFault Fault = TFault::None;
    // The message is held-out German prose as a teleprinter sends it, and the pins a crib
    // leaves open are settled by the message beyond it, as the program does.
    bool Text = false;
};

constexpr TRow ROWS[] = {
    {"sz40 crib 1000", TLorenzModel::SZ40, 1000, 1000, 1000},
    {"sz42a crib 1000", TLorenzModel::SZ42A, 1000, 1000, 2000},
    {"sz42a crib 1500", TLorenzModel::SZ42A, 1500, 1500, 2000},
    {"sz42b crib 1000", TLorenzModel::SZ42B, 1000, 1000, 3000},
    {"skellmar crib 1000", TLorenzModel::Skellmar, 1000, 1000, 4000},
    {"sz40 crib 700", TLorenzModel::SZ40, 700, 700, 5000},
    {"sz40 crib 500", TLorenzModel::SZ40, 500, 500, 6000},
    {"sz40 first 1000 of 8000", TLorenzModel::SZ40, 1000, 8000, 7000},
    {"sz42a first 1000 of 8000", TLorenzModel::SZ42A, 1000, 8000, 8000},
    {"sz42a first 1000 of 3000 of prose", TLorenzModel::SZ42A, 1000, 3000, 2000, TFault::None,
     true},
    {"sz42b first 1000 of 3000 of prose", TLorenzModel::SZ42B, 1000, 3000, 3000, TFault::None,
     true},
    {"sz40 read 4000, runs wrong", TLorenzModel::SZ40, 4000, 4000, 9000, TFault::WrongRuns},
    {"sz40 read 4000, bits untrusted", TLorenzModel::SZ40, 4000, 4000, 10000,
     TFault::PartlyTrusted},
    {"sz40 read 4000, both", TLorenzModel::SZ40, 4000, 4000, 11000, TFault::Both},
    {"sz42a read 4000, runs wrong", TLorenzModel::SZ42A, 4000, 4000, 12000, TFault::WrongRuns},
    {"sz42a read 4000, bits untrusted", TLorenzModel::SZ42A, 4000, 4000, 13000,
     TFault::PartlyTrusted},
    {"sz42a read 4000, both", TLorenzModel::SZ42A, 4000, 4000, 14000, TFault::Both},
    {"sz42b read 4000, both", TLorenzModel::SZ42B, 4000, 4000, 15000, TFault::Both},
    {"skellmar read 4000, both", TLorenzModel::Skellmar, 4000, 4000, 16000, TFault::Both},
    // The shortest whole cribs that break, for the crib breaker's refusal as too short.
    {"sz40 crib short 250", TLorenzModel::SZ40, 250, 250, 19000},
    {"sz40 crib short 300", TLorenzModel::SZ40, 300, 300, 19000},
    {"sz40 crib short 400", TLorenzModel::SZ40, 400, 400, 19000},
    {"sz40 crib short 500", TLorenzModel::SZ40, 500, 500, 19000},
    {"sz42a crib short 600", TLorenzModel::SZ42A, 600, 600, 20000},
    {"sz42a crib short 800", TLorenzModel::SZ42A, 800, 800, 20000},
    {"sz42a crib short 1000", TLorenzModel::SZ42A, 1000, 1000, 20000},
    {"sz42a crib short 1200", TLorenzModel::SZ42A, 1200, 1200, 20000},
    {"sz42b crib short 1000", TLorenzModel::SZ42B, 1000, 1000, 21000},
    {"sz42b crib short 1200", TLorenzModel::SZ42B, 1200, 1200, 21000},
    {"sz42b crib short 1500", TLorenzModel::SZ42B, 1500, 1500, 21000},
    {"skellmar crib short 400", TLorenzModel::Skellmar, 400, 400, 22000},
    {"skellmar crib short 500", TLorenzModel::Skellmar, 500, 500, 22000},
    {"skellmar crib short 600", TLorenzModel::Skellmar, 600, 600, 22000},
    {"skellmar crib short 800", TLorenzModel::Skellmar, 800, 800, 22000},
    // Shorter keys, where breaks begin to fail: where the wrong ones fall.
    {"sz40 read 1500, both", TLorenzModel::SZ40, 1500, 1500, 17000, TFault::Both},
    {"sz42a read 1500, both", TLorenzModel::SZ42A, 1500, 1500, 18000, TFault::Both},
};

// What is done to a crib of held-out prose before the crib breaker gets it.
enum class TCribFault {
    None,
    WrongLetters, // Percent of its letters replaced by another letter
    Unknown,      // Percent of its characters given as ? (not known)
    OtherText,    // prose from elsewhere, not the message's: must be refused
};

struct TCribRow {
    const char* Name;
    TLorenzModel Model;
    qsizetype Crib;
    qsizetype At; // the crib's first character, 0-based
    qsizetype Message;
    quint64 FirstSeed;
    TCribFault Fault;
    int Percent = 1;
    // Sent with the P5 limitation: the machine takes in impulse 5 of the plain two back.
    bool P5 = false;
};

constexpr TCribRow CRIB_ROWS[] = {
    {"sz40 crib 1000 of 4000, 1 % wrong letters", TLorenzModel::SZ40, 1000, 0, 4000, 30000,
     TCribFault::WrongLetters},
    {"sz40 crib 1000 at 2000 of 4000", TLorenzModel::SZ40, 1000, 1999, 4000, 31000,
     TCribFault::None},
    {"sz40 crib 1000 of 4000, 1 % unknown", TLorenzModel::SZ40, 1000, 0, 4000, 32000,
     TCribFault::Unknown},
    {"sz40 crib 1000 at 2000 of 4000, 1 % wrong letters", TLorenzModel::SZ40, 1000, 1999, 4000,
     33000, TCribFault::WrongLetters},
    {"sz42a crib 1500 at 2000 of 4000, 1 % wrong letters", TLorenzModel::SZ42A, 1500, 1999, 4000,
     34000, TCribFault::WrongLetters},
    {"sz42b crib 1500 at 2000 of 4000", TLorenzModel::SZ42B, 1500, 1999, 4000, 35000,
     TCribFault::None},
    // Where wrong letters become too many, and a crib of another text.
    {"sz40 crib 1000 of 4000, 4 % wrong letters", TLorenzModel::SZ40, 1000, 0, 4000, 37000,
     TCribFault::WrongLetters, 4},
    {"sz40 crib 1000 of 4000, 8 % wrong letters", TLorenzModel::SZ40, 1000, 0, 4000, 38000,
     TCribFault::WrongLetters, 8},
    {"sz40 crib 1000 of 4000, 12 % wrong letters", TLorenzModel::SZ40, 1000, 0, 4000, 40000,
     TCribFault::WrongLetters, 12},
    {"sz40 crib 1000 of 4000, 20 % wrong letters", TLorenzModel::SZ40, 1000, 0, 4000, 41000,
     TCribFault::WrongLetters, 20},
    {"sz40 crib 1000 of 4000, another text", TLorenzModel::SZ40, 1000, 0, 4000, 39000,
     TCribFault::OtherText},
    {"skellmar crib 1000 at 2000 of 4000, 1 % wrong letters", TLorenzModel::Skellmar, 1000, 1999,
     4000, 36000, TCribFault::WrongLetters},
    // Messages sent with the P5 limitation, a whole right crib from the first character.
    {"sz42a p5 crib 2000", TLorenzModel::SZ42A, 2000, 0, 4000, 50000, TCribFault::None, 1, true},
    {"sz42b p5 crib 2000", TLorenzModel::SZ42B, 2000, 0, 4000, 51000, TCribFault::None, 1, true},
    // The cribs the tests break under P5.
    {"sz42a p5 crib 1000", TLorenzModel::SZ42A, 1000, 0, 4000, 52000, TCribFault::None, 1, true},
    {"sz42b p5 crib 1500", TLorenzModel::SZ42B, 1500, 0, 4000, 53000, TCribFault::None, 1, true},
    // Under P5 a crib further in: the motor's count before it is sought by deciphering.
    {"sz42a p5 crib 2000 at 1500 of 4000", TLorenzModel::SZ42A, 2000, 1499, 4000, 58000,
     TCribFault::None, 1, true},
    {"sz42b p5 crib 2000 at 1500 of 4000", TLorenzModel::SZ42B, 2000, 1499, 4000, 59000,
     TCribFault::None, 1, true},
    // The crib the tests break further in, and cribs far in.
    {"sz42b p5 crib 1500 at 1000 of 4000", TLorenzModel::SZ42B, 1500, 999, 4000, 60000,
     TCribFault::None, 1, true},
    {"sz42a p5 crib 2000 at 10001 of 14000", TLorenzModel::SZ42A, 2000, 10000, 14000, 61000,
     TCribFault::None, 1, true},
    {"sz42b p5 crib 2000 at 10001 of 14000", TLorenzModel::SZ42B, 2000, 10000, 14000, 62000,
     TCribFault::None, 1, true},
    {"sz42a p5 crib 2000 at 40001 of 44000", TLorenzModel::SZ42A, 2000, 40000, 44000, 63000,
     TCribFault::None, 1, true},
    {"sz42b p5 crib 2000 at 40001 of 44000", TLorenzModel::SZ42B, 2000, 40000, 44000, 64000,
     TCribFault::None, 1, true},
    // Under P5 a crib with characters not known or letters wrong is refused.
    {"sz42a p5 crib 2000, 1 % unknown", TLorenzModel::SZ42A, 2000, 0, 4000, 54000,
     TCribFault::Unknown, 1, true},
    {"sz42b p5 crib 2000, 1 % unknown", TLorenzModel::SZ42B, 2000, 0, 4000, 55000,
     TCribFault::Unknown, 1, true},
    {"sz42a p5 crib 2000, 1 % wrong letters", TLorenzModel::SZ42A, 2000, 0, 4000, 56000,
     TCribFault::WrongLetters, 1, true},
    {"sz42b p5 crib 2000, 1 % wrong letters", TLorenzModel::SZ42B, 2000, 0, 4000, 57000,
     TCribFault::WrongLetters, 1, true},
};

// The codes of the 26 letters.
std::vector<quint8> LetterCodes() {
    std::vector<quint8> Codes;
    for (char Letter = 'A'; Letter <= 'Z'; ++Letter)
        Codes.push_back(*BletchleyCode(char32_t(Letter)));
    return Codes;
}

struct TKey {
    TPinArray Pins;
    Bench::TStart Start;
};

TKey MakeKey(quint64 ASeed) {
    TKey Key;
    Key.Pins = Bench::GeneratedPins(ASeed);
    std::mt19937_64 Engine = Bench::KeyEngine(ASeed);
    Key.Start = Bench::RandomStart(Engine);
    return Key;
}

// The key as a reading gives it: AKey garbled as AFault says, and the bits trusted.
void Garble(TFault AFault, quint64 ASeed, std::vector<quint8>& AKey, std::vector<quint8>& AKnown) {
    std::mt19937_64 Engine(ASeed * 104729 + 3);
    auto Share = [&](double ALow, double AHigh) {
        return ALow + (AHigh - ALow) * double(Engine() % 1000) / 1000;
    };
    const size_t N = AKey.size();
    AKnown.assign(N, 0x1F);
    if (AFault == TFault::WrongRuns || AFault == TFault::Both) {
        // A swapped reading puts P1 + P2 into the key: about a random code.
        const size_t Wrong = size_t(Share(0.05, 0.10) * double(N));
        std::vector<quint8> Hit(N, 0);
        size_t Count = 0;
        while (Count < Wrong) {
            const size_t Start = size_t(Engine() % N);
            const size_t Run = 2 + size_t(Engine() % 29);
            for (size_t t = Start; t < std::min(N, Start + Run) && Count < Wrong; ++t)
                if (!Hit[t]) {
                    Hit[t] = 1;
                    ++Count;
                    AKey[t] ^= quint8(1 + Engine() % 31);
                }
        }
    }
    if (AFault == TFault::PartlyTrusted || AFault == TFault::Both) {
        const double Partly = Share(0.40, 0.60);
        for (size_t t = 0; t < N; ++t)
            if (double(Engine() % 1000) / 1000 < Partly) {
                AKnown[t] = quint8(Engine() % 31); // never all five
                AKey[t] ^= quint8(Engine() % 32) & ~AKnown[t] & 0x1F;
            }
    }
}

double Agreement(const std::vector<quint8>& AKey, const std::vector<quint8>& AKnown,
                 const std::vector<quint8>& AOther) {
    qsizetype Trusted = 0, Wrong = 0;
    for (size_t t = 0; t < AKey.size(); ++t) {
        Trusted += std::popcount(unsigned(AKnown[t]));
        Wrong += std::popcount(unsigned((AKey[t] ^ AOther[t]) & AKnown[t]));
    }
    return Trusted ? 1 - double(Wrong) / double(Trusted) : 0;
}

// The held-out prose as teleprinter codes, whole: each file sent on its own; or AFile alone,
// such as one kind of the sealed text.
std::vector<quint8> HeldOutProse(const QString& AFile) {
    if (!AFile.isEmpty()) {
        QFile File(AFile);
        if (!File.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(AFile));
        return Bench::TeleprinterCodes(File.readAll());
    }
    std::vector<quint8> Codes;
    for (const QByteArray& Text : Bench::HeldOutTexts()) {
        const std::vector<quint8> Sent = Bench::TeleprinterCodes(Text);
        Codes.insert(Codes.end(), Sent.begin(), Sent.end());
    }
    return Codes;
}

// The rows of breaks from a key: each key's crib, garbled as the row says, broken.
void RunKeyRows(const Bench::TOptions& AOptions, const std::vector<quint8>& AProse,
                const TLanguageStats& ATeleprinter) {
    const int Keys = AOptions.Keys;
    Bench::PrintTableHead(
        {"row", "broken", "refused", "wrong", "mean time per break", "slowest", "mean CPU"});
    for (const TRow& Row : ROWS) {
        if (AOptions.Skips(Row.Name))
            continue;
        int Broken = 0, Refused = 0, Wrong = 0;
        Bench::TRowTimes Times;
        double LeastBroken = 1, MostOther = 0;
        int RightAnswers = 0;
        for (int k = 0; k < Keys; ++k) {
            const TKey Key = MakeKey(Row.FirstSeed + quint64(k));
            const qsizetype Checked = std::max(CHECKED_KEY, Row.Message);
            const std::vector<quint8> True =
                TLorenzPatternBreaker::KeyStream(Row.Model, Key.Pins, Key.Start, Checked);
            std::vector<quint8> Crib(True.begin(), True.begin() + Row.Crib);
            std::vector<quint8> Known;
            if (Row.Fault != TFault::None)
                Garble(Row.Fault, Row.FirstSeed + quint64(k), Crib, Known);
            Times.Begin();
            const TLorenzPatternBreaker Breaker(Row.Model);
            TPatternBreakResult Result =
                Row.Fault == TFault::None ? Breaker.Break(Crib) : Breaker.Break(Crib, Known);
            if (Row.Text && !Result.OpenWays.empty() && AProse.size() > size_t(Row.Message)) {
                // The message: a stretch of the prose of its own for each key.
                const size_t From = size_t(k) * 997 % (AProse.size() - size_t(Row.Message));
                std::vector<quint8> Cipher(size_t(Row.Message));
                for (size_t t = 0; t < Cipher.size(); ++t)
                    Cipher[t] = AProse[From + t] ^ True[t];
                TLorenzPatternBreaker::SettleOpenPinsByTheText(Result, Row.Model, Cipher, Row.Crib,
                                                               ATeleprinter);
            }
            Times.End();
            const char* Outcome = "broken";
            const bool Right = TLorenzPatternBreaker::KeyStream(Row.Model, Result.Pins,
                                                                Result.Start, Checked) == True;
            if (Row.Fault != TFault::None) {
                const double Agrees =
                    Agreement(Crib, Known,
                              TLorenzPatternBreaker::KeyStream(Row.Model, Result.Pins, Result.Start,
                                                               Row.Crib));
                RightAnswers += Right;
                if (Right)
                    LeastBroken = std::min(LeastBroken, Agrees);
                else
                    MostOther = std::max(MostOther, Agrees);
            }
            if (!Result.Fits) {
                ++Refused;
                Outcome = "refused";
            } else if (Right) {
                ++Broken;
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (AOptions.Verbose && Outcome != std::string_view("broken"))
                std::fprintf(stderr, "%s, seed %llu: %s. %s\n", Row.Name,
                             static_cast<unsigned long long>(Row.FirstSeed + quint64(k)), Outcome,
                             qPrintable(PatternRefusalText(Result)));
        }
        std::printf("| %s | %d/%d | %d | %d |", Row.Name, Broken, Keys, Refused, Wrong);
        Times.Print(Keys, 3);
        if (Row.Fault != TFault::None) {
            std::printf(" agreement:");
            if (RightAnswers > 0)
                std::printf(" right answers from %.1f %%", 100 * LeastBroken);
            if (RightAnswers < Keys)
                std::printf("%s others up to %.1f %%", RightAnswers > 0 ? "," : "",
                            100 * MostOther);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}

// A crib of the prose from character From + Row.At on, spoilt as the row says: letters
// mistyped, another stretch of the text, or characters not known. The characters spoilt come
// back sorted.
std::vector<qsizetype> SpoilCrib(const TCribRow& ARow, quint64 ASeed, size_t AFrom,
                                 const std::vector<quint8>& AProse,
                                 const std::vector<quint8>& ALetters, std::vector<quint8>& ACrib,
                                 std::vector<quint8>& AKnown) {
    std::vector<qsizetype> Spoilt;
    std::mt19937_64 Engine(ASeed * 31 + 7);
    if (ARow.Fault == TCribFault::WrongLetters) {
        // Only letters are replaced, each by another letter, as a clerk mistypes.
        while (Spoilt.size() < size_t(ARow.Crib * ARow.Percent / 100)) {
            const qsizetype i = qsizetype(Engine() % quint64(ARow.Crib));
            if (std::find(ALetters.begin(), ALetters.end(), ACrib[size_t(i)]) == ALetters.end() ||
                std::find(Spoilt.begin(), Spoilt.end(), i) != Spoilt.end())
                continue;
            quint8 Other;
            do
                Other = ALetters[Engine() % ALetters.size()];
            while (Other == ACrib[size_t(i)]);
            ACrib[size_t(i)] = Other;
            Spoilt.push_back(i);
        }
    } else if (ARow.Fault == TCribFault::OtherText) {
        const size_t Elsewhere = (AFrom + AProse.size() / 2) % (AProse.size() - ACrib.size());
        ACrib.assign(AProse.begin() + qsizetype(Elsewhere),
                     AProse.begin() + qsizetype(Elsewhere + ACrib.size()));
    } else if (ARow.Fault == TCribFault::Unknown) {
        while (Spoilt.size() < size_t(ARow.Crib * ARow.Percent / 100)) {
            const qsizetype i = qsizetype(Engine() % quint64(ARow.Crib));
            if (AKnown[size_t(i)] == 0)
                continue;
            AKnown[size_t(i)] = 0;
            ACrib[size_t(i)] = 0;
            Spoilt.push_back(i);
        }
    }
    std::sort(Spoilt.begin(), Spoilt.end());
    return Spoilt;
}

// APlain as the machine sends it with the P5 limitation.
std::vector<quint8> SentUnderP5(TLorenzModel AModel, const TPinArray& APins,
                                const Bench::TStart& AStart, const std::vector<quint8>& APlain) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.P5 = true;
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    std::vector<quint8> Cipher(APlain.size());
    Machine.Process(APlain.data(), Cipher.data(), qsizetype(APlain.size()));
    return Cipher;
}

// Whether the machine APins from AStart sends the message as the key does (under P5 the key
// hangs on the plain, so the ciphertexts are compared), over ATrue's length.
bool SendsLikeTheKey(const TCribRow& ARow, const TPinArray& APins, const Bench::TStart& AStart,
                     const TKey& AKey, const std::vector<quint8>& ALongPlain,
                     const std::vector<quint8>& ATrue) {
    return ARow.P5 ? SentUnderP5(ARow.Model, APins, AStart, ALongPlain) ==
                         SentUnderP5(ARow.Model, AKey.Pins, AKey.Start, ALongPlain)
                   : TLorenzPatternBreaker::KeyStream(ARow.Model, APins, AStart,
                                                      qsizetype(ATrue.size())) == ATrue;
}

// The rows of breaks from a crib of the message's plain text.
void RunCribRows(const Bench::TOptions& AOptions, const std::vector<quint8>& AProse) {
    const int Keys = AOptions.Keys;
    Bench::PrintTableHead({"crib row", "broken", "refused", "wrong", "named", "mean time per break",
                           "slowest", "mean CPU"});
    const std::vector<quint8> Letters = LetterCodes();
    for (const TCribRow& Row : CRIB_ROWS) {
        if (AOptions.Skips(Row.Name))
            continue;
        // Each message is a stretch of the prose: a shorter text measures nothing.
        if (AProse.size() <= size_t(Row.Message)) {
            std::printf("| %s | the prose is shorter than the message |\n", Row.Name);
            continue;
        }
        int Broken = 0, Refused = 0, Wrong = 0, Named = 0, Doubted = 0;
        Bench::TRowTimes Times;
        for (int k = 0; k < Keys; ++k) {
            const quint64 Seed = Row.FirstSeed + quint64(k);
            const TKey Key = MakeKey(Seed);
            const qsizetype Checked = std::max(CHECKED_KEY, Row.Message);
            const std::vector<quint8> True =
                TLorenzPatternBreaker::KeyStream(Row.Model, Key.Pins, Key.Start, Checked);
            // The message: a stretch of the prose of its own for each key.
            const size_t From = size_t(k) * 4999 % (AProse.size() - size_t(Row.Message));
            std::vector<quint8> Cipher(size_t(Row.Message));
            for (size_t t = 0; t < Cipher.size(); ++t)
                Cipher[t] = AProse[From + t] ^ True[t];
            // Under P5 the key hangs on the plain: the prose from the message's first
            // character on, round again where it ends, sent by the machine.
            std::vector<quint8> LongPlain;
            if (Row.P5) {
                for (qsizetype t = 0; t < Checked; ++t)
                    LongPlain.push_back(AProse[(From + size_t(t)) % AProse.size()]);
                Cipher = SentUnderP5(Row.Model, Key.Pins, Key.Start, LongPlain);
                Cipher.resize(size_t(Row.Message));
            }
            std::vector<quint8> Crib(AProse.begin() + qsizetype(From) + Row.At,
                                     AProse.begin() + qsizetype(From) + Row.At + Row.Crib);
            std::vector<quint8> Known(Crib.size(), 0x1F);
            const std::vector<qsizetype> Spoilt =
                SpoilCrib(Row, Seed, From, AProse, Letters, Crib, Known);
            TCribJob Job;
            Bench::AskAsTheProgram(Job, Row.Model);
            Job.P5 = Row.P5;
            Job.Cipher = Cipher;
            Job.Crib = Crib;
            Job.Known = Known;
            Job.At = Row.At;
            Times.Begin();
            const TCribJobResult Ran = RunCribJob(Job);
            Times.End();
            const TCribBreakResult& Result = Ran.Result;
            const char* Outcome = "broken";
            if (Ran.Verdict != TJobVerdict::Done) {
                ++Refused;
                Outcome = "refused";
            } else if (SendsLikeTheKey(Row, Result.Broken.Pins, Result.Start, Key, LongPlain,
                                       True)) {
                ++Broken;
                std::vector<qsizetype> Unfit;
                for (const auto& [A, B] : Result.Unfit)
                    for (qsizetype i = A; i < B; ++i)
                        Unfit.push_back(i);
                if (Row.Fault != TCribFault::WrongLetters || Unfit == Spoilt)
                    ++Named;
            } else if (std::any_of(Result.OtherStarts.begin(), Result.OtherStarts.end(),
                                   [&](const TOtherStart& AOther) {
                                       return SendsLikeTheKey(Row, Result.Broken.Pins, AOther.Start,
                                                              Key, LongPlain, True);
                                   })) {
                // The opening before the crib read otherwise, and a note names the true start
                // as another reading of it.
                ++Doubted;
                Outcome = "opening named as in doubt";
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (AOptions.Verbose && Outcome != std::string_view("broken"))
                std::fprintf(stderr, "%s, seed %llu: %s. %s\n", Row.Name,
                             static_cast<unsigned long long>(Seed), Outcome,
                             qPrintable(Ran.Verdict == TJobVerdict::Done
                                            ? CribBreakRefusalText(Result)
                                            : CribRefusalText(Job, Ran)));
        }
        std::printf("| %s | %d/%d | %d | %d | %d |", Row.Name, Broken, Keys, Refused, Wrong, Named);
        Times.Print(Keys, 3);
        if (Doubted > 0)
            std::printf(" opening read otherwise, the true start named as another reading: %d",
                        Doubted);
        std::printf("\n");
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const Bench::TOptions Options = Bench::ParseOptions(App.arguments());
    const std::vector<quint8> Prose = HeldOutProse(Options.Prose);
    const TLanguageStats Teleprinter = TLanguageStats::Teleprinter();
    RunKeyRows(Options, Prose, Teleprinter);
    if (std::none_of(std::begin(CRIB_ROWS), std::end(CRIB_ROWS),
                     [&](const TCribRow& ARow) { return !Options.Skips(ARow.Name); }))
        return 0;
    std::printf("\n");
    RunCribRows(Options, Prose);
    return 0;
}
