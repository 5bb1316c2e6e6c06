#pragma once

#include "LanguageStats.h"
#include "LorenzModel.h"
#include "PlainEnds.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

// skellmar-break: the start positions of all twelve wheels of a ciphertext whose pin patterns
// are known, found from the ciphertext alone.
//
// The method follows what plain text does to the sums of the key. Write R for the wheels that
// move every character (X under the SZ machines, Ψ under the window's machine) and I for the
// wheels the motor moves; Z = P + R + I', and Δ is a character added to the one before it.
//
// 1. The R wheels, one at a time (one run each, then a second round with the other four set):
//    ΔZ + ΔR = ΔP + ΔI', and ΔI' is 0 wherever the motor holds the I wheels, so ΔZ + ΔR leans
//    towards ΔP. On German prose sent as a teleprinter sends it, single impulses carry the
//    signal: ΔP5 is 0 for 60 % of characters and ΔP1 for 41 %, while ΔP1 + ΔP2 is 0 for 52 %.
//    At the right setting of 4,000-letter SZ40 messages the 1+2 count stands 1.3σ above its
//    random mean, the impulse-5 count 6.2σ above and the impulse-1 count 5.7σ below it. Each
//    run scores every setting of one wheel by the likelihood of the impulses set so far
//    against a mixture of "motor held" (ΔP) and "motor moved" (ΔP + ΔI).
// 2. The motors (M37 and M61, and under the SZ42B Ψ1, which the limitation reads): where the
//    I wheels stand still, the de-chi's sum ΔD is ΔP on every impulse at once, a far stronger
//    signal than any one impulse; each motor setting is scored by how language-like ΔD is at
//    the characters where the machine says the I wheels held.
// 3. The I wheels, on the de-chi itself: D = P + I', and P's 32 codes are far from even
//    (4.2 bits of entropy out of 5), so each I wheel (with its R wheel, when that run was
//    weak) is set by the likelihood of the plain codes, then every chi and psi wheel is set
//    once more against all the others.
// 4. The check: each impulse of the decipherment must fit the other four far better than a
//    coin would, and neither end of it may read like random codes (TPlainEnds); a wrong wheel
//    or wrong motors leave some impulse a coin, a setting right only from some character on
//    or up to some character leaves an end of garbage. Only then is the setting found. Under
//    the SZ42B, I-wheel settings a few steps apart can give the same key from an early
//    character on: the one whose opening reads best is kept, the others named. A stretch in
//    the middle that reads badly comes from the text (figures, call signs, another language),
//    not from the key: it is named, not refused.
//
// Under P5 the limitation also reads the plain text two characters back, which the machine
// learns as it deciphers: the motor runs take that bit as unknown, and every later run lets
// the machine decipher with each setting it tries.
//
// Every key stream and every move of the I wheels comes from the cipher library's machine:
// the breaker never steps or counts a wheel itself.

// What a run scored its settings against.
enum class TRunKind {
    CipherSums,   // R wheel: the sums of the ciphertext with the impulses set before it
    OtherFour,    // R wheel: the sums, against the other four R wheels
    MotorOpening, // motors: where the I wheels held, over the first stretch of the text
    MotorHeld,    // motors: where the I wheels held, over all the text read
    DeChi,        // R and/or I wheel: the plain codes on the de-chi
    Last,         // one wheel against all the others, the last round
    Together      // an R wheel and its I wheel at once
};

// One run: every setting of one wheel (or of a few together) scored.
struct TBreakRun {
    TRunKind Kind = TRunKind::CipherSums;
    std::vector<int> Wheels;    // the wheels tried, as list indices, the slowest first
    std::vector<int> Positions; // the chosen start of each
    std::vector<float> Sigma;   // each setting's score in σ from the mean of the others
    // The chosen setting's index in Sigma: the highest, but in the first R run, of two wheels,
    // one of the best few, the one that led to the most likely setting of all five.
    int Best = 0;
    qsizetype Characters = 0; // characters the run read
    double Seconds = 0;
    double BestSigma() const { return Sigma.empty() ? 0 : Sigma[size_t(Best)]; }
};

// A setting that gives the same decipherment as the one chosen but for its first characters.
struct TBreakAlternative {
    std::array<int, WHEEL_COUNT> Start{};
    int Differing = 0; // opening characters that read otherwise
    double Odds = 1;   // how many times less likely that opening is, by the pairs of codes
};

// How a break ended.
enum class TBreakVerdict {
    Set,              // every check passed: the setting is printed
    NoLetters,        // nothing to work on
    NothingStandsOut, // some impulse of the best setting's decipherment fits no better than a coin
    OpeningUnread,    // every impulse fits, but the decipherment opens with random codes
    EndingUnread      // every impulse fits, but the decipherment ends in random codes
};

struct TBreakResult {
    TBreakVerdict Verdict = TBreakVerdict::NoLetters;
    bool Found() const { return Verdict == TBreakVerdict::Set; }
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    qsizetype Letters = 0;     // codes in the text (characters without a code not counted)
    qsizetype LettersUsed = 0; // of which the runs read
    double Sigma = 0;          // the decipherment's score, σ above a random text's mean
    double WeakestSigma = 0;   // the weakest impulse of the decipherment
    // Per impulse of the decipherment: how far its bit fits the other four better than a coin.
    std::array<double, IMPULSES> ImpulseSigma{};
    // How the whole decipherment reads at its ends and in its weakest stretch.
    TPlainEnds Ends;
    std::vector<TBreakRun> Runs;
    std::vector<TBreakAlternative> Alternatives;
};

// How a decipherment made elsewhere reads, by the checks a setting must pass.
struct TPlainReading {
    qsizetype Letters = 0;
    std::array<double, IMPULSES> ImpulseSigma{};
    double WeakestSigma = 0;
    TPlainEnds Ends;
    bool Reads() const;
};

class TLorenzBreaker {
public:
    // Fraction done, 0 to 1.
    using TProgress = std::function<void(double)>;

    // The runs read at most this many characters: more letters add little certainty, and the
    // time stays bounded however long the text.
    static constexpr qsizetype MAX_CHARACTERS = 12000;
    // Every impulse of the decipherment must fit the others this much better than a coin.
    // Right settings of held-out prose: 11σ and more at 1,500 letters, far above at 4,000;
    // wrong ones, with one wheel or the motors off: under 4σ.
    static constexpr double IMPULSE_SIGMA = 8.0;
    // About how many letters of German prose the method needs on a machine, for the message
    // shown when it finds nothing.
    static constexpr int LettersNeeded(TLorenzModel AModel) {
        switch (AModel) {
        case TLorenzModel::SZ40:
            return 1500;
        case TLorenzModel::Skellmar:
            return 2500;
        case TLorenzModel::SZ42A:
            return 6000;
        case TLorenzModel::SZ42B:
            break;
        }
        return 9000;
    }

    // Throws std::invalid_argument for fewer than 501 pins, or P5 under a model without a
    // limitation.
    TLorenzBreaker(const TPinArray& APins, TLorenzModel AModel, const TLanguageStats& AStats,
                   bool AP5 = false);

    // ACipher holds five-bit codes, TLorenzCodeMachine::NO_CODE for a character without one.
    TBreakResult Break(const quint8* ACipher, qsizetype ACount, const TProgress& AProgress = {});

    // The checks of step 4 on a whole decipherment: each impulse against the others, and its
    // two ends against random codes.
    static TPlainReading ReadPlain(const quint8* APlain, qsizetype ACount,
                                   const TLanguageStats& AStats);

    // The machine that deciphers with a setting found (under P5 it takes the plain text from
    // its output).
    TLorenzMachineSettings Settings(const std::array<int, WHEEL_COUNT>& AStart) const;

private:
    class TState;

    TPinArray FPins;
    TLorenzModel FModel;
    bool FP5;
    TLanguageStats FStats;
    std::array<int, IMPULSES> FRegular{}; // wheel indices, impulse order
    std::array<int, IMPULSES> FMotored{};
};

inline bool TPlainReading::Reads() const {
    return WeakestSigma >= TLorenzBreaker::IMPULSE_SIGMA && Ends.Reads();
}
