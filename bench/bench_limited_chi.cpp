// The X patterns under the SZ42s' limitation from ciphertext alone, evaluated: for each row,
// keys from --generate-wheels patterns and random start positions, held-out German prose
// enciphered, and the five X patterns read back from one message's ciphertext alone.
//
//   bench_limited_chi [--keys N] [--row NAME] [--verbose]
//
// "Exact": all five patterns right, as they stand at the first character, up to what the
// ciphertext cannot see: the complement of each wheel but X2 under the SZ42A (under the SZ42B
// X2's complement goes with Ψ1's, unknown here). "Refused": nothing claimed. "Wrong": a claim
// with any pin wrong, the outcome that must not happen. "Right, unclaimed": of the refused,
// those whose answer was in fact exact. The scores (natural units over uniform text) of the
// exact answers and of the others, and of the true patterns where the answer was not exact,
// are what the claim threshold is chosen from.

#include "BenchSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzDechi.h"
#include "LorenzLimitedChi.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

struct TRow {
    const char* Name;
    TLorenzModel Model;
    qsizetype Letters;
    quint64 FirstSeed;   // each row its own keys
    bool Random = false; // random codes instead of a ciphertext: nothing may be claimed
};

constexpr TRow ROWS[] = {
    {"sz40 4000", TLorenzModel::SZ40, 4000, 41000},
    {"sz40 5000", TLorenzModel::SZ40, 5000, 38000},
    {"sz40 10000", TLorenzModel::SZ40, 10000, 39000},
    {"random sz40 5000", TLorenzModel::SZ40, 5000, 40000, true},
    {"sz42a 10000", TLorenzModel::SZ42A, 10000, 30000},
    {"sz42a 20000", TLorenzModel::SZ42A, 20000, 31000},
    {"sz42a 40000", TLorenzModel::SZ42A, 40000, 36000},
    {"sz42b 20000", TLorenzModel::SZ42B, 20000, 32000},
    {"sz42b 40000", TLorenzModel::SZ42B, 40000, 33000},
    {"random sz42a 20000", TLorenzModel::SZ42A, 20000, 34000, true},
    {"random sz42a 40000", TLorenzModel::SZ42A, 40000, 37000, true},
    {"random sz42b 40000", TLorenzModel::SZ42B, 40000, 35000, true},
};

// The held-out prose as a teleprinter sends it; characters it cannot send are left out.
std::vector<quint8> TeleprinterCodes(const QString& AText) {
    const QString Sendable =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß0123456789 \n-?:().,'=/+");
    QString Kept;
    for (QChar C : AText)
        if (Sendable.contains(C.toLower()))
            Kept += C;
    return Bench::TeleprinterCodes(Kept.toUtf8());
}

std::array<std::vector<quint8>, IMPULSES> TruePatterns(const TPinArray& APins,
                                                       const Bench::TStart& AStart) {
    std::array<std::vector<quint8>, IMPULSES> Result;
    for (int j = 0; j < IMPULSES; ++j)
        Result[size_t(j)] = Bench::WheelPattern(APins, X1_INDEX + j, AStart[size_t(X1_INDEX + j)]);
    return Result;
}

// Each wheel's wrong pins, against the nearer of the pattern and its complement where the
// ciphertext cannot tell them apart.
std::array<int, IMPULSES> WrongPins(const TLimitedChiResult& AResult, TLorenzModel AModel,
                                    const std::array<std::vector<quint8>, IMPULSES>& ATrue) {
    std::array<int, IMPULSES> Wrong{};
    for (int j = 0; j < IMPULSES; ++j) {
        const auto& True = ATrue[size_t(j)];
        const auto& Found = AResult.Pins[size_t(j)];
        const int n = int(True.size());
        if (int(Found.size()) != n) {
            Wrong[size_t(j)] = n;
            continue;
        }
        int Differ = 0;
        for (int k = 0; k < n; ++k)
            Differ += Found[size_t(k)] != True[size_t(k)];
        const bool Seen = j == 1 && AModel == TLorenzModel::SZ42A;
        Wrong[size_t(j)] = Seen ? Differ : std::min(Differ, n - Differ);
    }
    return Wrong;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const Bench::TOptions Options = Bench::ParseOptions(App.arguments());
    const int Keys = Options.Keys;

    const std::vector<quint8> Prose = TeleprinterCodes(QString::fromUtf8(Bench::HeldOutJoined()));
    const TLanguageStats Stats = TLanguageStats::Teleprinter();
    std::fprintf(stderr, "held-out prose: %zu teleprinter codes\n", Prose.size());

    Bench::PrintTableHead({"row", "exact", "refused (right, unclaimed)", "wrong",
                           "lowest exact score", "highest other score", "mean time", "slowest",
                           "mean CPU"});
    for (const TRow& Row : ROWS) {
        if (Options.Skips(Row.Name))
            continue;
        int Right = 0, Refused = 0, Unclaimed = 0, Wrong = 0;
        double LowestRight = HUGE_VAL, HighestOther = -HUGE_VAL;
        Bench::TRowTimes Times;
        for (int k = 0; k < Keys; ++k) {
            const quint64 Seed = Row.FirstSeed + quint64(k);
            const TPinArray Pins = Bench::GeneratedPins(Seed);
            std::mt19937_64 Engine = Bench::KeyEngine(Seed);
            Bench::TMessage Message =
                Bench::RandomMessage(Row.Model, Pins, Prose, Row.Letters, Engine);
            if (Row.Random)
                for (quint8& Code : Message.Cipher)
                    Code = quint8(Engine() % 32);
            const TLorenzLimitedChiBreaker Breaker(Row.Model, Stats);
            TLorenzLimitedChiBreaker::TOptions BreakOptions;
            BreakOptions.Seed = Seed;
            Times.Begin();
            const TLimitedChiResult Result = Breaker.Break(Message.Cipher, BreakOptions);
            const double Seconds = Times.End();
            const auto True = TruePatterns(Pins, Message.Start);
            const std::array<int, IMPULSES> Pinned = WrongPins(Result, Row.Model, True);
            const bool IsExact = !Row.Random && std::all_of(Pinned.begin(), Pinned.end(),
                                                            [](int w) { return w == 0; });
            if (IsExact)
                LowestRight = std::min(LowestRight, Result.Score);
            else
                HighestOther = std::max(HighestOther, Result.Score);
            const char* Outcome = "exact";
            if (!Result.Found) {
                ++Refused;
                Unclaimed += IsExact;
                Outcome = IsExact ? "refused, right" : "refused";
            } else if (IsExact) {
                ++Right;
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (Options.Verbose)
                std::fprintf(
                    stderr,
                    "%s, seed %llu: %s in %.1f s (wrong pins %d %d %d %d %d; score %.1f, "
                    "true patterns %.1f; %d of %d starts agreeing; falls %.1f %.1f %.1f %.1f "
                    "%.1f)\n",
                    Row.Name, static_cast<unsigned long long>(Seed), Outcome, Seconds, Pinned[0],
                    Pinned[1], Pinned[2], Pinned[3], Pinned[4], Result.Score,
                    Row.Random ? 0.0 : Breaker.Score(Message.Cipher, True), Result.Agreeing,
                    Result.Starts, Result.Fall[0], Result.Fall[1], Result.Fall[2], Result.Fall[3],
                    Result.Fall[4]);
            // With --verbose, whether the de-chi breaks the rest of the machine from the answer.
            if (Options.Verbose && !Row.Random) {
                TRegularPatterns Tried = Result.Regular();
                Tried.Found = true;
                const TDechiBreakResult Dechi =
                    TLorenzDechiBreaker(Row.Model, Stats).Break({Message.Cipher}, Tried);
                std::fprintf(stderr, "  de-chi: %s\n",
                             Dechi.Found ? "broken" : qPrintable(DechiReason(Dechi).left(300)));
            }
        }
        std::printf("| %s | %d/%d | %d (%d) | %d | %.0f | %.0f |", Row.Name, Right, Keys, Refused,
                    Unclaimed, Wrong, LowestRight, HighestOther);
        Times.Print(Keys, 1);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
