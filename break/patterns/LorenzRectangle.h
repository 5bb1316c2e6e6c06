#pragma once

#include "LanguageStats.h"
#include "LorenzModel.h"

#include <array>
#include <functional>
#include <vector>

// The patterns of the five wheels that move every character (R: X under the SZ machines, Ψ
// under the window's machine) from ciphertext alone, as the Newmanry broke the chi patterns.
//
// Write I for the wheels the motor moves and Δ for a character added to the one before it.
// ΔZ = ΔP + ΔR + ΔI', and ΔI' is nothing where the motor held the I wheels: so the de-chi
// ΔD = ΔZ + ΔR reads as ΔP where they held and as noise where they moved. The steps:
//
// 1. Rectangling (Tutte): ΔZ1 + ΔZ2 written in a rectangle of R1's period by R2's, and ΔR1, ΔR2
//    read from it in turn until they stand still. Its rounds are the evidence of `Scores`; on
//    its own it seldom gets every pin, so it serves as a starting point.
// 2. A climb on the likelihood of the whole de-chi: every ΔD character scored by the 32-code
//    distribution of ΔP mixed with the I wheels' moves, the chance that they held for it read
//    from its neighbours (the motion runs in stretches while M61 holds M37). One wheel at a
//    time, with the others held, the best change of its ΔR pattern is exact: the characters
//    of one pin do not meet those of another, so each pin's gain adds up, and the best even
//    number of flips (a ΔR pattern has an even number of crosses) is taken until no wheel
//    gains; then the motion is read again and the climb goes on.
// 3. Restarts: from the rectangle, from single-impulse counts, at random and from the best so
//    far with a wheel or two shaken, on two threads; the best likelihood is kept. Then ΔP is
//    read again from the message where the answer says the I wheels held, leaning on the
//    statistics, and the search runs once more with it. A pattern is claimed only when
//    several starts agree on it and each wheel stands clearly above its nearest rival.
// 4. Further messages: each wheel's offset found against the patterns so far, the message
//    refused when no offset stands out, then the climb again on all messages together.
//
// Under the SZ42s the limitation moves the I wheels after about half the characters whatever
// the motor reads, so only about a quarter of ΔD reads as language, where the SZ40 gives half:
// at 20,000 letters the search finds no summit that its starts agree on, and refuses.
//
// Which search read the R patterns.
enum class TRegularSearch {
    None,      // none made: no message
    Rectangle, // TLorenzRectangler, every message pooled
    Chained,   // TLorenzLimitedChiBreaker, on one message
};

// Why the rectangle claims nothing.
enum class TRectangleRefusal {
    None,        // found
    TooShort,    // fewer ΔZ characters (Characters) than MINIMUM_CHARACTERS
    Unfitted,    // the first message not Fitted stands out at no offset (its OffsetSigma)
    FewAgreeing, // the best was reached from too few of the Starts (Agreeing)
    NotSure,     // a wheel's Fall below FALL_TO_CLAIM
};

// Why the chained search (TLorenzLimitedChiBreaker) claims nothing; here, as its answer is
// carried as R patterns too.
enum class TLimitedChiRefusal {
    None,       // found
    NotLimited, // neither limitation nor the SZ40's motion: TLorenzRectangler breaks it
    TooShort,   // too few characters to hold the patterns
    WeakScore,  // the best answer scores too little over uniform text
    WeakWheel,  // a wheel's pattern stands too little above its best rival
};

// A ΔR pattern gives R up to its complement, which the de-chi stage decides: each pattern is
// written with a dot as the pin it reads at the first message's first character.
struct TRegularPatterns {
    bool Found = false;
    TLorenzModel Model = TLorenzModel::Skellmar;
    TRegularSearch Search = TRegularSearch::None;
    TRectangleRefusal Refusal = TRectangleRefusal::None;          // by the rectangle
    TLimitedChiRefusal ChainedRefusal = TLimitedChiRefusal::None; // by the chained search
    // Each R wheel's pattern (0 or 1 a pin, impulse order), as it stands at the first
    // message's first character.
    std::array<std::vector<quint8>, IMPULSES> Pins;
    // For each message, how many steps each R wheel stands on from where it stood at the first
    // message's first character (0 for the first message).
    std::vector<std::array<int, IMPULSES>> Offsets;
    std::array<double, IMPULSES> Sureness{}; // 0 to 1, per wheel
    // Evidence for the plot: the score of each round of the search.
    std::vector<double> Scores;

    // The rectangle's rounds (`Scores`) are the agreement of ΔZ1 + ΔZ2 with ΔR1 + ΔR2 in σ
    // above chance. The climb's evidence: the best log-likelihood (natural units over
    // chance) after each start, and per wheel how far the likelihood falls when its pattern is
    // replaced by the best other one (two pins changed).
    std::vector<double> SearchScores;
    std::array<double, IMPULSES> Fall{};
    double FallToClaim = 0;          // the fall a claim needs, by the search that read them
    double Likelihood = 0;           // of the answer, natural units over chance
    int Agreeing = 0;                // starts that ended on the answer
    int Starts = 0;                  // starts made
    qsizetype Characters = 0;        // ΔZ characters the patterns were read from, all messages
    std::vector<bool> Fitted;        // per message: whether it was placed on the patterns
    std::vector<double> OffsetSigma; // per message: how far its weakest offset stands out
};

class TLorenzRectangler {
public:
    using TProgress = std::function<void(double)>;

    // Below this many ΔZ characters in all no pattern is claimed: the prototype and the bench
    // found the five patterns in about half the messages of 5,000 letters.
    static constexpr qsizetype MINIMUM_CHARACTERS = 2500;
    // A claim needs every wheel to lose at least this much likelihood (natural units) when its
    // pattern is replaced by the best other one. On held-out prose (bench_rectangle), wrong
    // answers at 5,000 letters had a wheel below it; right ones at 10,000 mostly stood above.
    static constexpr double FALL_TO_CLAIM = 4.0;

    TLorenzRectangler(TLorenzModel AModel, const TLanguageStats& AStats);

    // Each message holds five-bit codes, TLorenzCodeMachine::NO_CODE for a character without
    // one; the first is the message the patterns are written from.
    TRegularPatterns Break(const std::vector<std::vector<quint8>>& AMessages,
                           const TProgress& AProgress = {}) const;

    // The R wheels' list indices, in impulse order: X1-X5 or, under the window's machine,
    // Ψ1-Ψ5.
    static std::array<int, IMPULSES> RegularWheels(TLorenzModel AModel);

private:
    TLorenzModel FModel;
    TLanguageStats FStats;
};
