#pragma once

#include "LanguageStats.h"
#include "LorenzModel.h"
#include "LorenzRectangle.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The five X patterns of an SZ40, SZ42A or SZ42B message from its ciphertext alone.
//
// Δ is a character added to the one before it. The de-chi ΔD = ΔZ + ΔX is ΔP where the Ψ
// wheels held after the character before, and near even noise where they moved. Under the
// SZ42s they move whenever the limitation reads 0, whatever the basic motor (M37) says:
//
// - SZ42A: the limitation is X2 of the character before, so a candidate X2 says which
//   characters were forced to move. Those carry nothing; the others held with the basic
//   motor's chance.
// - SZ42B: the limitation adds Ψ1, unknown here, so any character may have held, with half the
//   basic motor's chance, and X2 counts only through ΔX2.
// - SZ40: no limitation; the basic motor alone moves the Ψ wheels, so any character may have
//   held, with the basic motor's chance. The rectangle breaks a long SZ40 message faster; this
//   search is for the shorter ones it refuses.
//
// The exact likelihood runs the basic motor as a hidden chain (M37 reads the same pin again
// where M61 stands it still) over the characters. It gives no credit to a part of the answer:
// four right wheels score about as little as none. So the search climbs a softened model in
// which every character counts on its own and an allowed hold has a small chance; there the
// score rises with every right wheel. The steps, from several random starts on two threads:
//
// 1. Annealing on the softened model, flipping one ΔX pin (one X2 pin under the SZ42A, where
//    X2 itself places the forced moves).
// 2. Ascent on the softened model at rising hold chances, up to the basic motor's own.
// 3. A last climb on the exact likelihood over two-pin changes of a ΔX pattern (a run of X2
//    pins under the SZ42A, and its complement), which keep every ΔX pattern an even number of
//    crosses, as a real one is.
//
// The best exact likelihood over all starts is the answer, claimed when it stands far enough
// above uniform text (the measure is absolute, as one message's evidence grows with its length)
// and each wheel's pattern far enough above its best rival.
// The refusals (TLimitedChiRefusal) are declared with TRegularPatterns, which carries them.
struct TLimitedChiResult {
    bool Found = false;
    TLimitedChiRefusal Refusal = TLimitedChiRefusal::None;
    TLorenzModel Model = TLorenzModel::Skellmar;
    // X1-X5 (0 or 1 a pin) as they stand at the message's first character; even when refused,
    // the best answer found. A pattern whose complement the ciphertext cannot tell is written
    // with a dot first: all but X2 under the SZ42A.
    std::array<std::vector<quint8>, IMPULSES> Pins;
    // Per wheel, how far the exact likelihood falls (natural units) when its pattern is
    // replaced by its best rival two ΔX pins away, and its sureness, 0 to 1: the answer's share
    // of the likelihood among it and all those rivals, 1 / (1 + Σ e^-fall).
    std::array<double, IMPULSES> Fall{};
    std::array<double, IMPULSES> Sureness{};
    double Score = 0;         // exact log-likelihood of the answer over uniform text, natural units
    qsizetype Characters = 0; // ΔZ characters read
    int Starts = 0;           // random starts made
    int Agreeing = 0;         // starts that ended on the answer

    // The answer as the de-chi stage takes the R patterns of a single message.
    TRegularPatterns Regular() const;
};

class TLorenzLimitedChiBreaker {
public:
    struct TOptions {
        quint64 Seed = 1;
        int Threads = 2;
        int Starts = 8;
        // Starts from these X patterns (as Pins holds them) instead of random ones, without
        // the annealing: for a caller that knows most of the answer. Break throws
        // std::invalid_argument when a pattern is not its wheel's size.
        std::optional<std::array<std::vector<quint8>, IMPULSES>> From;
        // Called on the calling thread with the share of the work done, 0 to 1, at least every
        // PROGRESS_EVERY_MS while the search runs. An exception it throws stops the workers at
        // their next step and leaves Break once they have ended: the way a job is cancelled.
        std::function<void(double)> Progress;
    };

    static constexpr int PROGRESS_EVERY_MS = 50;

    // Below this many ΔZ characters nothing is claimed: at 10,000 letters of held-out prose
    // (bench_limited_chi) the SZ42A search claimed 1 message of 10, and the summit of the
    // likelihood was the truth in 4; shorter messages hold still less.
    static constexpr qsizetype MINIMUM_CHARACTERS = 5000;
    // Under the SZ40 every character may hold, so fewer characters hold the patterns.
    // bench_limited_chi: at 4,000 letters the summit was the truth in 3 of 20 messages and the
    // de-chi broke none of them; at 5,000 in 7 of 20, the de-chi breaking all 7.
    static constexpr qsizetype SZ40_MINIMUM_CHARACTERS = 4500;
    static constexpr qsizetype MinimumCharacters(TLorenzModel AModel) {
        return AModel == TLorenzModel::SZ40 ? SZ40_MINIMUM_CHARACTERS : MINIMUM_CHARACTERS;
    }
    // A claim needs the answer's exact log-likelihood this far above uniform text (natural
    // units). bench_limited_chi: random codes scored at most 69 (SZ42A, 20,000 codes), 65
    // (SZ42A, 40,000) and 32 (SZ42B, 40,000); right answers at least 241 (SZ42A, 20,000
    // letters) and 226 (SZ42B, 40,000), 129 at 10,000.
    // The SZ40 the same: random codes at most 86 (5,000 codes), right answers at least 158 at
    // 5,000 letters.
    static constexpr double SCORE_TO_CLAIM = 120;
    // And every wheel's pattern this far (natural units) above its best rival two ΔX pins
    // away. Where the message is too short the summit of the likelihood is a few pins off the
    // truth, scoring above it (up to 296 at 40,000 letters of the SZ42B), and the score alone
    // lets it through. bench_limited_chi: such answers' weakest wheel fell at most 3.4 (0.1 to
    // 3.4 in 15 of them); the right answers claimed at least 3.6 (SZ42A, 20,000 letters, 19 of
    // 20) and 5.4 (SZ42B, 40,000, 16 of 20), while 3 right ones of those rows fell 1.2 to 2.8 and
    // were refused. The margin is thin: the de-chi stage's check of the whole machine stands behind
    // it.
    static constexpr double FALL_TO_CLAIM = 3.5;

    TLorenzLimitedChiBreaker(TLorenzModel AModel, const TLanguageStats& AStats);

    // AMessage holds five-bit codes, TLorenzCodeMachine::NO_CODE for a character without one.
    // The same message, options and seed give the same answer whatever the number of threads.
    TLimitedChiResult Break(const std::vector<quint8>& AMessage, const TOptions& AOptions) const;
    TLimitedChiResult Break(const std::vector<quint8>& AMessage) const {
        return Break(AMessage, TOptions());
    }

    // The exact log-likelihood of X patterns (as Pins holds them) over uniform text. Throws
    // std::invalid_argument when a pattern is not its wheel's size.
    double Score(const std::vector<quint8>& AMessage,
                 const std::array<std::vector<quint8>, IMPULSES>& APins) const;

private:
    TLorenzModel FModel;
    std::array<double, 32> FPlain{}; // ΔP's distribution, from the statistics
};
