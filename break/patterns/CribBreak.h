#pragma once

#include "LanguageStats.h"
#include "LorenzPatternBreak.h"

#include <functional>
#include <utility>
#include <vector>

// skellmar-break --break-wheels with a crib as people have it: from any character of the
// message, with characters not known (given as ?) and a few wrong ones.
//
// The key over the crib, K = Z + P, goes to the pattern breaker as it stands. When no machine
// gives it exactly, the crib may hold wrong letters: the breaker is run again with every bit of
// the key trusted but able to be outvoted (as for a key read from a depth), and the characters
// where the machine found disagrees with the crib are the ones that did not fit. An answer of
// that kind stands only when they are few: a wrong machine misses nearly every character.
// A crib with unknown characters goes to the tolerant breaker at once, those characters
// untrusted.
//
// A crib from character N on gives the machine's state at N: the wheels that move every
// character (and M61, and M37, which only M61 drives) are moved back N - 1 steps at once; the
// wheels the motor drives move back by the motor's count over those steps, which the machine
// itself gives when it does not depend on them (every model but the SZ42B), and else is found
// by trying every count. Every answer is checked by the machine from character 1.
//
// A message sent with the P5 limitation (SZ42A, SZ42B): the limitation takes in impulse 5 of the
// plain two characters back, which the crib gives, so the break knows the limitation wherever
// the crib runs. The answer is checked by deciphering the message as the receiving machine
// does, which takes in the plain it gives. Only a crib known and right in every letter is taken:
// the machines the break tries take in whatever plain the crib gives, a guess under a ? or a
// wrong letter included. Before a crib further in the plain is not known: the key is broken from
// the crib's third character, where the limitation takes in the crib's own plain, and the
// motor's count before it (which the plain moved too) is found by trying each, the receiving
// machine deciphering the message from character 1 to the crib for each.
// Why a break from a crib claims nothing; the figures it needs are in TCribBreakResult.
enum class TCribRefusal {
    None,
    P5NoLimitation, // P5 asked of a model without the limitation
    P5TooFar,       // under P5 a crib beyond P5_FARTHEST_CRIB, at At
    P5Unknown,      // under P5 a crib with characters not known
    P5TooShort,     // under P5 a crib of Letters, shorter than CribNeeded
    Patterns,       // the pattern breaker's refusal of the key over the crib, in Broken; Parted
                    // the crib's characters where its best machine parts from the crib, when few
    NoStartLeads,   // the crib fits, but no start at character 1 leads to it at At
    TooManyUnfit,   // the best machine differs from the crib at Parted, of Letters
    RandomBeyond,   // the crib fits, but the message deciphers into random codes from RandomFrom
};

// Another start at character 1 that meets the one chosen before the crib: its text before the
// crib differs in its first Characters, and reads Nats less likely.
struct TOtherStart {
    std::array<int, WHEEL_COUNT> Start{};
    qsizetype Characters = 0;
    double Nats = 0;
};

struct TCribBreakResult {
    bool Fits = false;
    TCribRefusal Refusal = TCribRefusal::None; // why nothing is claimed
    // Under P5 (Patterns): the crib must be right in every letter, so wrong ones were not sought.
    bool P5RightLetters = false;
    // The crib is shorter than the model needs to break reliably: said after any other reason.
    bool TooShort = false;
    TLorenzModel Model = TLorenzModel::SZ40;
    qsizetype At = 0;         // the crib's first character, 0-based
    qsizetype Letters = 0;    // the crib's known characters
    qsizetype RandomFrom = 0; // RandomBeyond: the character (1-based) from which it reads badly
    // Runs of the crib's characters (0-based, end excluded) where the best machine found parts
    // from the crib, in a refusal.
    std::vector<std::pair<qsizetype, qsizetype>> Parted;
    // The break of the key over the crib: its pins, steps and the rest, as the plot draws it;
    // its Start is where the wheels stand at the crib's first character.
    TPatternBreakResult Broken;
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}; // at character 1
    // The crib's characters (0-based, end excluded) whose key the machine found does not give,
    // in runs; and the machine's key over the crib, which reads them as the message has them.
    std::vector<std::pair<qsizetype, qsizetype>> Unfit;
    std::vector<quint8> MachineKey;
    // Other starts at character 1 that meet the one chosen before the crib and read nearly as
    // likely; and how many more do, the least of their margins FarNats.
    std::vector<TOtherStart> OtherStarts;
    qsizetype FarStarts = 0;
    double FarNats = 0;
};

class TCribBreaker {
public:
    // The shortest crib, in characters, that breaks reliably on each model; below it a crib
    // that does not fit is refused as too short. Measured by bench_pattern_break --keys 20
    // --row short (whole right cribs of random keys): the SZ40 broke 4 of 20 at 250
    // characters, 12 at 300, 16 at 400 and 20 at 500; the SZ42A 11 at 600, 16 at 800 and 20 at
    // 1,000 and 1,200; the SZ42B 13 at 1,000, 20 at 1,200 and 19 at 1,500 (one key fits at
    // neither 1,000 nor 1,500); the window's machine 2 at 400, 9 at 500, 17 at 600 and 20 at
    // 800. The rest of the refusals said the crib does not fit, or left pins open.
    static constexpr qsizetype SZ40_CRIB = 500;
    static constexpr qsizetype SZ42A_CRIB = 1000;
    static constexpr qsizetype SZ42B_CRIB = 1500;
    static constexpr qsizetype SKELLMAR_CRIB = 800;
    static qsizetype CribNeeded(TLorenzModel AModel);

    // A crib with wrong letters is believed only when the machine found misses at most this
    // share of its known characters. A wrong machine misses about 31 in 32. Measured by
    // bench_pattern_break --keys 10 --row "% wrong letters" (SZ40, cribs of 1,000 letters of
    // held-out prose): with 1, 4 and 8 % of the letters wrong 10 of 10 broke, each naming
    // exactly the wrong ones; with 12 % 9 (the tenth the tolerant breaker did not find); with
    // 20 % none, the machine found (the true one for half of them) missing 20 %. None wrong.
    static constexpr double UNFIT_SHARE = 0.15;
    // Under the SZ42B the motor's count before the crib is found by trying each, which costs
    // the square of the crib's place: beyond this character the crib is refused.
    static constexpr qsizetype SZ42B_FARTHEST_CRIB = 40000;
    // Under P5 the count is sought by deciphering the message up to the crib once for each,
    // character by character: beyond this character the crib is refused. bench_pattern_break
    // --row "p5 crib 2000 at 40001": a break there took 3 to 4 s of CPU, nearly all of it the
    // search (0.15 s from character 1).
    static constexpr qsizetype P5_FARTHEST_CRIB = 40000;

    TCribBreaker(TLorenzModel AModel, TLanguageStats AStats);
    void SetProgress(std::function<void(double)> AProgress);
    // The message was sent with the P5 limitation (SZ42A and SZ42B only).
    void SetP5(bool AP5);

    // ACipher: the whole ciphertext (NO_CODE where a character has none); ACrib the crib's
    // codes from character AAt + 1 on (AAt 0-based), AKnown 0x1F where its character is known
    // and 0 where it is not.
    TCribBreakResult Break(const std::vector<quint8>& ACipher, const std::vector<quint8>& ACrib,
                           const std::vector<quint8>& AKnown, qsizetype AAt) const;

    // The starts at character 1 of the machine (APins, AModel) that stand at AThere after
    // ASteps characters: one, or under the SZ42B any number, when starts meet before AThere.
    // The SZ42B's search costs the square of ASteps: ATick, when given, is called every few
    // milliseconds of it (and may throw to stop it).
    static std::vector<std::array<int, WHEEL_COUNT>>
    StartsBefore(TLorenzModel AModel, const TPinArray& APins,
                 const std::array<int, WHEEL_COUNT>& AThere, qsizetype ASteps,
                 const std::function<void()>& ATick = {});
    // The same under P5, where the motor's count before AThere hangs on the plain text there:
    // the starts from which the receiving machine, deciphering ACipher (the message's first
    // characters, as many as the steps to AThere), stands at AThere. Every count is tried, each
    // a decipherment: the square of ACipher's length. ATick as above.
    static std::vector<std::array<int, WHEEL_COUNT>> StartsBeforeDeciphering(
        TLorenzModel AModel, const TPinArray& APins, const std::array<int, WHEEL_COUNT>& AThere,
        const std::vector<quint8>& ACipher, const std::function<void()>& ATick = {});

private:
    class TState;

    TLorenzModel FModel;
    bool FP5 = false;
    TLanguageStats FStats;
    std::function<void(double)> FProgress;
};
