// The ciphertext-only break's evaluation: for each row, keys from --generate-wheels patterns and
// random start positions, held-out prose sent as a teleprinter sends it, and the answer judged
// against the true machine.
//
//   bench_cipher_only [--keys N] [--row TEXT] [--verbose]
//
// Rows "de-chi" give the de-chi breaker the true R patterns: the stage alone, so they call
// TLorenzDechiBreaker itself. Rows "whole" run the job skellmar-break runs (RunCipherTextJob,
// as for --in ita2 --out ita2 --model with the row's model): the R patterns from TLorenzRectangler,
// then the de-chi. The SZ42B's rows measure the job although the program refuses that model
// before any work. "Broken": the pins and starts found give every message's true
// key over the message and far beyond it. "Refused": the break claimed nothing. "Wrong": it
// claimed an answer that gives another key somewhere: the outcome that must not happen.

#include "BenchJobs.h"
#include "BenchSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzDechi.h"
#include "LorenzPatternBreak.h"
#include "LorenzRectangle.h"

#include <QCoreApplication>
#include <cstdio>
#include <random>

namespace {

// Far beyond any message, so that every pin of every wheel is read many times.
constexpr qsizetype CHECKED_KEY = 60000;

struct TRow {
    const char* Name;
    TLorenzModel Model;
    qsizetype Letters; // of each message
    int Messages;
    bool TrueRegular; // the de-chi stage alone, from the true R patterns
    quint64 FirstSeed;
};

constexpr TRow ROWS[] = {
    {"de-chi sz40 5000", TLorenzModel::SZ40, 5000, 1, true, 100},
    {"de-chi sz40 10000", TLorenzModel::SZ40, 10000, 1, true, 200},
    {"de-chi sz40 20000", TLorenzModel::SZ40, 20000, 1, true, 300},
    {"de-chi sz42a 10000", TLorenzModel::SZ42A, 10000, 1, true, 400},
    {"de-chi sz42a 20000", TLorenzModel::SZ42A, 20000, 1, true, 500},
    {"de-chi sz42b 10000", TLorenzModel::SZ42B, 10000, 1, true, 600},
    {"de-chi sz42b 20000", TLorenzModel::SZ42B, 20000, 1, true, 700},
    {"whole sz40 5000", TLorenzModel::SZ40, 5000, 1, false, 1100},
    {"whole sz40 10000", TLorenzModel::SZ40, 10000, 1, false, 1200},
    {"whole sz40 20000", TLorenzModel::SZ40, 20000, 1, false, 1300},
    {"whole sz40 40000", TLorenzModel::SZ40, 40000, 1, false, 1400},
    {"whole sz40 2 x 5000", TLorenzModel::SZ40, 5000, 2, false, 1500},
    {"whole sz42a 10000", TLorenzModel::SZ42A, 10000, 1, false, 1600},
    {"whole sz42a 20000", TLorenzModel::SZ42A, 20000, 1, false, 1700},
    {"whole sz42b 10000", TLorenzModel::SZ42B, 10000, 1, false, 1800},
    {"whole sz42b 20000", TLorenzModel::SZ42B, 20000, 1, false, 1900},
};

using Bench::TStart;

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const Bench::TOptions Options = Bench::ParseOptions(App.arguments());
    const int Keys = Options.Keys;
    // The held-out prose as a teleprinter sends it, the files one after the other.
    const std::vector<quint8> Prose = Bench::TeleprinterCodes(Bench::HeldOutJoined());
    const TLanguageStats Stats = TLanguageStats::Teleprinter();

    Bench::PrintTableHead(
        {"row", "broken", "refused", "wrong", "mean time per break", "slowest", "mean CPU"});
    for (const TRow& Row : ROWS) {
        if (Options.Skips(Row.Name))
            continue;
        int Broken = 0, Refused = 0, Wrong = 0;
        Bench::TRowTimes Times;
        for (int k = 0; k < Keys; ++k) {
            const quint64 Seed = Row.FirstSeed + quint64(k);
            const TPinArray Pins = Bench::GeneratedPins(Seed);
            std::mt19937_64 Engine = Bench::KeyEngine(Seed);
            std::vector<TStart> Starts;
            std::vector<std::vector<quint8>> Cipher;
            for (int m = 0; m < Row.Messages; ++m) {
                Bench::TMessage Message =
                    Bench::RandomMessage(Row.Model, Pins, Prose, Row.Letters, Engine);
                Starts.push_back(Message.Start);
                Cipher.push_back(std::move(Message.Cipher));
            }

            Times.Begin();
            TRegularPatterns Regular;
            if (Row.TrueRegular) {
                Regular.Found = true;
                for (int j = 0; j < IMPULSES; ++j)
                    Regular.Pins[size_t(j)] =
                        Bench::WheelPattern(Pins, X1_INDEX + j, Starts[0][size_t(X1_INDEX + j)]);
                for (const TStart& Start : Starts) {
                    std::array<int, IMPULSES> Offset{};
                    for (int j = 0; j < IMPULSES; ++j)
                        Offset[size_t(j)] =
                            Start[size_t(X1_INDEX + j)] - Starts[0][size_t(X1_INDEX + j)];
                    Regular.Offsets.push_back(Offset);
                }
            }
            // The whole break as the program runs it.
            TCipherTextJob Job;
            Bench::AskAsTheProgram(Job, Row.Model);
            Job.Messages = Cipher;
            const TDechiBreakResult Result =
                !Row.TrueRegular ? RunCipherTextJob(Job).Broken
                                 : TLorenzDechiBreaker(Row.Model, Stats).Break(Cipher, Regular);
            const double Seconds = Times.End();

            const char* Outcome = "broken";
            bool Right = Result.Found && Result.Starts.size() == Starts.size();
            for (size_t m = 0; Right && m < Starts.size(); ++m)
                Right = TLorenzPatternBreaker::KeyStream(Row.Model, Result.Pins, Result.Starts[m],
                                                         CHECKED_KEY) ==
                        TLorenzPatternBreaker::KeyStream(Row.Model, Pins, Starts[m], CHECKED_KEY);
            // A wrong claim: where its key parts from the true one, to tell a slip at the
            // opening from a wrong pattern.
            if (Result.Found && !Right && Options.Verbose)
                for (size_t m = 0; m < Starts.size(); ++m) {
                    const auto Found = TLorenzPatternBreaker::KeyStream(
                        Row.Model, Result.Pins, Result.Starts[m], CHECKED_KEY);
                    const auto True =
                        TLorenzPatternBreaker::KeyStream(Row.Model, Pins, Starts[m], CHECKED_KEY);
                    qsizetype Inside = 0, Beyond = 0, First = -1;
                    for (qsizetype t = 0; t < CHECKED_KEY; ++t)
                        if (Found[size_t(t)] != True[size_t(t)]) {
                            (t < Row.Letters ? Inside : Beyond) += 1;
                            if (First < 0)
                                First = t;
                        }
                    std::fprintf(stderr,
                                 "message %zu: key wrong at %lld characters of the message "
                                 "(first at %lld) and %lld beyond it\n",
                                 m + 1, static_cast<long long>(Inside),
                                 static_cast<long long>(First), static_cast<long long>(Beyond));
                }
            if (!Result.Found) {
                ++Refused;
                Outcome = "refused";
            } else if (Right) {
                ++Broken;
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (Options.Verbose)
                std::fprintf(
                    stderr, "%s, seed %llu: %s in %.2f s. %s %s\n", Row.Name,
                    static_cast<unsigned long long>(Seed), Outcome, Seconds,
                    qPrintable(Row.TrueRegular ? DechiSummary(Result) : CipherTextSummary(Result)),
                    qPrintable(Row.TrueRegular ? DechiReason(Result) : CipherTextReason(Result)));
        }
        std::printf("| %s | %d/%d | %d | %d |", Row.Name, Broken, Keys, Refused, Wrong);
        Times.Print(Keys, 3);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
