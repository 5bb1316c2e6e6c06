#pragma once

#include "LanguageStats.h"
#include "LorenzBreak.h"
#include "LorenzModel.h"
#include "LorenzRectangle.h"

#include <functional>
#include <memory>
#include <vector>

// The motor and I patterns (the wheels the motor moves) from the de-chi D = Z + R, once the R
// patterns are known, with the statistics of German; then every message's start and the whole
// machine. Δ is a character added to the one before it; I' the I key as the motor moves it.
//
// 1. The motion: D = P + I', so wherever the I wheels held after a character, ΔD = ΔP on all
//    five impulses at once, and ΔD leans towards the codes German sums to; where they moved,
//    ΔD is ΔP + ΔI, near even. Each character gets the odds that the basic motor (the M37 pin
//    it read) held; after a 0 of the SZ42s' limitation the wheels move whatever M37 says, so
//    those characters say nothing of M37.
// 2. M61: where M61's pin is 0, M37 reads the same pin for a character and the next, so the
//    odds of neighbouring characters agree in that column of 61; a column that agrees well is
//    a 0. Then a climb, flipping one or two M61 pins, on the likelihood of the motion with M37
//    taken as each of its columns' majority.
// 3. M37: the majority of each of its columns, as the M61 found places the characters.
// 4. The I patterns: with the motion from the machine, D + I' must read as German codes; each
//    pin is flipped while the likelihood of the codes grows, restarted from all 32 ways of
//    complementing the five wheels (a climb from one start settles on complemented wheels).
// Under the SZ42B the limitation reads Ψ1 too: the motion is found with Ψ1 unknown, then
//    Ψ1 climbed on the motion's likelihood by the machine's exact motion, then steps 2 to 4
//    again. The R patterns' complements are not known: under a limitation that reads X2 (and
//    X1 through Ψ1's complement) each way is tried and the best decipherment kept.
// The answer stands only when the machine, run from the pins found, deciphers every message
// as language along its whole length. Further messages are set by the setting tool.
// Why the de-chi stage claims nothing.
enum class TDechiRefusal {
    None,          // found, or not reached
    NotHistorical, // the window's machine: its patterns are not broken from ciphertext alone
    NoPatterns,    // the R patterns were not found (the result's Regular says why)
    NoMessage,     // no message, or no offsets for each
    PatternSizes,  // an X pattern not of its wheel's size
    NothingTried,  // no message placed on the patterns
    TooShort,      // the longest message de-chied (ShortLength characters) under SHORTEST
    Unread,        // no motor and Ψ patterns make the message's decipherment read (Unread)
    PinUnsure,     // it reads, but a pin's flip costs less than TPinCheck::PIN_FALL
    Unset,         // the patterns found set no start of message UnsetMessage (Unset)
};

// The de-chi of one message, the figures of its summary.
struct TDechiReading {
    bool Made = false;  // whether any message was de-chied
    size_t Message = 0; // 0-based
    qsizetype Length = 0;
    int M61Crosses = 0;
    int M37Crosses = 0;
    double MotorFit = 0; // nats the motion fits better than with no motor
    // The decipherment as first read: its weakest impulse (σ) and its ends, nats a letter
    // above random codes.
    double WeakestSigma = 0;
    double OpeningNats = 0;
    double EndingNats = 0;
    int Mended = 0;         // pins flipped, each reading better, once the decipherment read
    bool Earned = false;    // every pin earned its place
    double WeakestFall = 0; // when Earned: nats the weakest pin costs flipped
};

// What the de-chi stage came to: Reading is the last message de-chied, and the refusal's
// figures are those of the message it names.
struct TDechiOutcome {
    TDechiRefusal Refusal = TDechiRefusal::None;
    TDechiReading Reading;
    qsizetype ShortLength = 0; // TooShort
    TPlainReading Unread;      // Unread: how the decipherment, mended, reads
    // PinUnsure: the pin (wheel index, pin 0-based), and what its flip does to the
    // decipherment, nats (below 0: it reads better flipped).
    int PinWheel = 0;
    int Pin = 0;
    double PinFall = 0;
    // Unset: the message (0-based) and how the setting tool's best setting of it read.
    size_t UnsetMessage = 0;
    TBreakVerdict UnsetVerdict = TBreakVerdict::NoLetters;
    TPlainReading Unset;
};

struct TDechiBreakResult {
    bool Ran = false; // a break was made: not so in a job stopped before one
    bool Found = false;
    TLorenzModel Model = TLorenzModel::Skellmar;
    TPinArray Pins; // all 501 pins, wheel order
    // Each message's start list, 1-based, wheel order.
    std::vector<std::array<int, WHEEL_COUNT>> Starts;
    TDechiOutcome Dechi;
    // The R patterns stood below a claim and were tried all the same: Dechi says how it went.
    bool Tried = false;
    // What the search for the R patterns found, when the break started from ciphertext alone:
    // the evidence the plot draws.
    TRegularPatterns Regular;
    // Under the SZ40 where neither the rectangle's patterns nor the chained search's broke:
    // the break from the rectangle's, this result being the chained search's.
    std::shared_ptr<const TDechiBreakResult> ByRectangle;
};

class TLorenzDechiBreaker {
public:
    using TProgress = std::function<void(double)>;
    // Given the X patterns' search's answer as soon as it is found, before the de-chi starts.
    using TRegularFound = std::function<void(const TRegularPatterns&)>;

    // The share of BreakCipherText's progress that the search for the X patterns takes; the
    // de-chi takes the rest.
    static constexpr double REGULAR_SHARE = 0.5;

    TLorenzDechiBreaker(TLorenzModel AModel, const TLanguageStats& AStats);

    // AMessages as TLorenzRectangler::Break took them, ARegular what it found.
    TDechiBreakResult Break(const std::vector<std::vector<quint8>>& AMessages,
                            const TRegularPatterns& ARegular,
                            const TProgress& AProgress = {}) const;

    // The whole break from ciphertext alone: the R patterns by TLorenzRectangler, then Break.
    // Under the SZ42s, and under the SZ40 where the rectangle's answer does not break, the X
    // patterns by TLorenzLimitedChiBreaker instead.
    // The result holds what each stage found; a refusal, how far it came. AOnRegular, when given,
    // is called on the calling thread with what the search for the X patterns found, found or
    // not, as soon as it returns.
    TDechiBreakResult BreakCipherText(const std::vector<std::vector<quint8>>& AMessages,
                                      const TProgress& AProgress = {},
                                      const TRegularFound& AOnRegular = {}) const;

    // The statistics the decipherments are judged by.
    const TLanguageStats& Stats() const { return FStats; }

    // A message shorter than this cannot bring M37 round its columns often enough.
    static constexpr qsizetype SHORTEST = 2000;
    // About how much text the method needs for one message on this machine, for a refusal:
    // where held-out prose broke nearly every message (bench/break-eval.py --cipher-only: SZ40
    // 18 of 20 at 10,000 letters, SZ42A 19 of 20 at 20,000); for the SZ42B where its X
    // patterns come out (15 of 20 at 40,000), its motion not being broken yet.
    static constexpr qsizetype LettersNeeded(TLorenzModel AModel) {
        return AModel == TLorenzModel::SZ40 ? 10000 : AModel == TLorenzModel::SZ42A ? 20000 : 40000;
    }

private:
    class TState;
    struct TCandidate;

    TCandidate Dechi(const std::vector<quint8>& AZ,
                     const std::array<std::vector<quint8>, IMPULSES>& ARegular,
                     const std::function<void()>& ATick) const;
    // BreakCipherText's de-chi once the X patterns' search has answered.
    TDechiBreakResult FromRegular(const std::vector<std::vector<quint8>>& AMessages,
                                  const TRegularPatterns& ARegular, const TProgress& AProgress,
                                  const TRegularFound& AOnRegular) const;
    static TDechiReading ReadingOf(size_t AMessage, qsizetype ALength, const TCandidate& ABest);
    bool SetStarts(const std::vector<std::vector<quint8>>& AMessages, size_t AFrom,
                   const TPinArray& APins, TDechiBreakResult& AResult) const;

    TLorenzModel FModel;
    TLanguageStats FStats;
};
