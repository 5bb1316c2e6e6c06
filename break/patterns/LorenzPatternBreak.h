#pragma once

#include "LanguageStats.h"
#include "LorenzModel.h"

#include <array>
#include <functional>
#include <vector>

// skellmar-break --break-wheels: every pin of the twelve wheels and their start positions, from
// a stretch of key K = Z + P that a crib gives, from the message's first character on.
//
// Write R for the wheels that move every character (X under the SZ machines, Ψ under the
// window's machine) and I for the wheels the motor moves; K = R + I', and Δ is a character added
// to the one before it. The steps, as Tutte worked on the key of Tiltman's depth:
//
// 1. The R patterns from their periods: ΔK written in rows of each R wheel's period. Wherever the
//    motor held the I wheels, ΔK = ΔR on all five impulses at once, so each column leans towards
//    its ΔR pin; the characters where all five agree are counted as holds and the columns read
//    again from them alone, until nothing changes. The pattern is ΔR summed from its first pin.
//    Under the SZ42s, X2's columns after a 0 of the limitation never see a hold; X2 is read
//    instead from the limitation itself, after whose 0s the I wheels always move. Then the
//    forced moves are left out and the columns read again (under the SZ42B, which reads Ψ1 too,
//    with a stretch of X1 between its weakest columns complemented where that finds more holds).
// 2. The motors from the move/hold evidence of the de-chi D = K + R: wherever D changes, the I
//    wheels moved; where it does not, they almost always held (a move changes nothing in D about
//    once in 32). Where the limitation is 0 the move says nothing of M37. With W crosses on M61,
//    M37 stands at kW + P(x) for the character in row k and column x of M61's period, so M61 is
//    found column by column, keeping the cheapest ways so far (a beam), for every W; the machine's
//    own key decides between the cheapest few answers and corrects single motor pins.
// 3. The I patterns from D, each character at the I wheels' place that the motors give: so a move
//    that changed nothing in D does not make the count slip.
// 4. The R patterns once more from K + I', and steps 2 to 4 again, until the key comes right.
// The answer stands only when the cipher library's machine, run from the pins and starts found,
// gives K over the whole crib, and no answer one pin (or two neighbouring pins) away gives it as
// well: under the SZ42s the limitation can hide two neighbouring M61 pins from a whole crib.
// Where it does, the rules the German operators set patterns by (about half crosses, no more
// than four like pins in a row) still choose when only one of the answers keeps them.
//
// A key read from a depth has faults: bits not read at all, and stretches where the reading
// swapped the two texts. Untrusted bits are left out of every count above, and the motors weigh
// a change of D at a hold as a misread rather than an impossibility. The answer then stands
// when the machine's key agrees with the trusted bits far beyond chance: a wrong machine agrees
// with about half of them, the right one with all but the reading's errors.
//
// Complementing both Xj and Ψj leaves the key unchanged, so each pair is written with R's first
// pin a dot; under the SZ42s the limitation reads X2 (and Ψ1), and both ways of X2 are tried.

// Under P5, impulse 5 of the plain text at each character of a key (0 or 1, -1 where not known),
// and at the two characters before its first (0 or 1): two before, then one before. Before a
// message's first character the machine counts them 0.
struct TPlainFive {
    std::vector<qint8> Bits;
    std::array<qint8, 2> Before{0, 0};
};

// Two pins a break could not tell apart, or one: the pins of wheel Wheel (0-based, in wheel
// order), numbered from the wheel's start as the machine reads them; a pair is Pin and the one
// after it round the wheel.
struct TOpenPins {
    int Wheel = 0;
    int Pin = 1;
    bool Pair = false;
    bool operator==(const TOpenPins&) const = default;
};

// The steps of a break, in the order they are reported.
enum class TPatternStepKind {
    RegularFromPeriods, // step 1: Holds, Clear of Columns, Weakest
    MotorsFromMoves,    // step 2: Sureness of Telling characters; Moves of the I wheels
    MotoredFromD,       // step 3: Sureness the least agreeing pin's share; Unread pins
    X2ByLimitation,     // under the SZ42s: which way of X2 was written (Complemented)
    CheckByMachine,     // Sureness of Characters of key, after Rounds
    CheckReadByMachine, // Sureness of Trusted bits of a key read, after Rounds
    OpenPinsByRules,    // Open, which the rules of the patterns chose; ReadKey: the key's source
    OpenPinsByText,     // Open, chosen by Nats of language over Characters beyond the crib
};

// What one step found and how sure it is, as figures; the jobs' words (PatternWords.h) tell it.
struct TPatternStep {
    TPatternStepKind Kind = TPatternStepKind::RegularFromPeriods;
    TLorenzModel Model = TLorenzModel::SZ40;
    double Sureness = 0; // 0 to 1: the share of the evidence that agrees with it
    double Holds = 0;    // the share of characters read as holds of the motored wheels
    int Clear = 0;       // columns that read clearly, of Columns
    int Columns = 0;
    double Weakest = 0;       // the weakest column's votes, as a share of the mean
    qsizetype Telling = 0;    // characters that tell about M37
    qsizetype Moves = 0;      // times the motored wheels move
    qsizetype Unread = 0;     // motored pins never read
    qsizetype Characters = 0; // of key checked, or beyond the crib where open ways differ
    qsizetype Trusted = 0;    // trusted bits of a key read
    int Rounds = 0;
    bool Complemented = false;
    bool ReadKey = false; // the key was read with errors, not given by a crib
    std::vector<TOpenPins> Open{};
    double Nats = 0; // how much likelier as language the way written reads
};

// Why a break claims nothing; the figures it needs are in TPatternBreakResult.
enum class TPatternRefusal {
    None,
    TooShort,         // KeyLength below SHORTEST_KEY
    NotFiveBit,       // the key holds a character that is no five-bit code
    KnownOtherLength, // a key read whose trusted bits cover Covered characters
    KnownNotFiveBit,  // a key read whose trusted bits hold a mask that is no five-bit code
    TooFewTrusted,    // a key read trusting only Trusted bits
    CribUnfit,        // the best machine misses Mismatches of KeyLength characters
    ReadUnfit,        // the best machine agrees with Agreement of Trusted bits
    PinsOpen,         // Open pins give the key either way; RuleKeeping ways keep the rules
};

struct TPatternBreakResult {
    bool Fits = false;
    TPatternRefusal Refusal = TPatternRefusal::None; // why nothing is claimed
    bool ReadKey = false; // the key was read with errors (Break with AKnown), not from a crib
    TLorenzModel Model = TLorenzModel::SZ40; // the machine the break sought
    TPinArray Pins; // the 501 pins in wheel order (the best found, also when it does not fit)
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    qsizetype KeyLength = 0;
    qsizetype Mismatches = 0;  // key characters the best answer gets wrong
    qsizetype Trusted = 0;     // a key read's trusted bits
    qsizetype Covered = 0;     // KnownOtherLength: the characters the trusted bits cover
    double Agreement = 0;      // ReadUnfit: the share of trusted bits the best machine gives
    qsizetype RuleKeeping = 0; // PinsOpen: the ways that keep the rules of the patterns
    // Pins the crib leaves open that the rules of the patterns chose: another answer gives the
    // same key over the crib but breaks those rules. Under PinsOpen, the pins of each answer
    // that gives the key as well.
    std::vector<TOpenPins> Open;
    // When the crib leaves pins open that the rules cannot choose: the answers that give its
    // key (those that keep the rules, or all when none does). The rest of the message can.
    std::vector<TPinArray> OpenWays;
    int Rounds = 0; // rounds of steps 2 to 4
    std::vector<TPatternStep> Steps;
};

class TLorenzPatternBreaker {
public:
    // Below this many characters of key the I wheels cannot all come round.
    static constexpr qsizetype SHORTEST_KEY = 200;
    // Rounds of steps 2 to 4 before the breaker gives up.
    static constexpr int MAX_ROUNDS = 12;
    // The key decides the motors pin by pin only when the answer is this near: a key wrong at
    // more than one character in NEAR_MISS has more than a few motor pins wrong.
    static constexpr int NEAR_MISS = 4;
    // A key with errors: the machine's key fits when it agrees with this share of the trusted
    // bits or more (a wrong machine agrees with about half). Measured on keys read with 5-10 %
    // of the characters wrong: right answers agree with 94.8 % or more, wrong ones with up to
    // 78.4 % (motors partly wrong, from a key of 1,500), or 91.5 % for one pin off that the
    // check of open pins refused. Each character wrong costs about half its five bits.
    static constexpr double FITTING_AGREEMENT = 0.85;

    explicit TLorenzPatternBreaker(TLorenzModel AModel);

    // Called now and then during a break with the share of the work done (0 to 1, rising).
    void SetProgress(std::function<void(double)> AProgress);
    // Called every few milliseconds of a break: it may throw to stop the break, which leaves
    // nothing behind.
    void SetStopCheck(std::function<void()> ACheck);
    // A message sent with the P5 limitation (SZ42A and SZ42B): impulse 5 of the plain text at
    // each character of the key, 0 or 1, or -1 where the plain is not known. The limitation
    // after a character takes in the plain two before it, so the break knows it wherever that
    // is known, and leaves it unknown elsewhere. ABefore: the plain's impulse 5 two characters
    // and one character before the key's first (0 or 1): 0 at a message's first character, the
    // crib's own for a key taken from within it. Every machine the break runs takes these bits
    // as its plain text.
    void SetPlainFive(std::vector<qint8> APlainFive, std::array<qint8, 2> ABefore = {0, 0});

    // AKey holds five-bit codes (impulse j in bit j-1), from the message's first character.
    TPatternBreakResult Break(const std::vector<quint8>& AKey) const;
    // A key with errors, as a depth's reading gives it: AKnown[i] has bit j-1 set where impulse
    // j of AKey[i] is trusted (0x1F for a character read whole, 0 for one not read at all).
    // The answer fits when the machine's key agrees with the trusted bits far beyond chance;
    // Mismatches then counts the trusted bits it disagrees with.
    TPatternBreakResult Break(const std::vector<quint8>& AKey,
                              const std::vector<quint8>& AKnown) const;

    // Where the crib left pins open (AResult.OpenWays), the way whose decipherment of the
    // message beyond the crib (ACipher from ACribLength on) reads as language far likelier than
    // every other's, by AStats: then AResult fits with it, a step saying why. Returns whether.
    // Under P5 (AP5) each way deciphers ACipher as the receiving machine does, taking in the
    // plain it gives (APlainBefore before its first character, as KeyDeciphering).
    static bool SettleOpenPinsByTheText(TPatternBreakResult& AResult, TLorenzModel AModel,
                                        const std::vector<quint8>& ACipher, qsizetype ACribLength,
                                        const TLanguageStats& AStats, bool AP5 = false,
                                        std::array<int, 2> APlainBefore = {0, 0});

    // The key of a machine from its start, for ACount characters; under P5 (APlainFive given,
    // as SetPlainFive takes it, a bit not known counted as 0) the key of a message with that
    // plain text.
    static std::vector<quint8> KeyStream(TLorenzModel AModel, const TPinArray& APins,
                                         const std::array<int, WHEEL_COUNT>& AStart,
                                         qsizetype ACount, const TPlainFive* APlainFive = nullptr);
    // The key of a message sent with P5 as the receiving machine finds it: ACipher (NO_CODE
    // where a character has none) deciphered from its first character, the machine taking in
    // the plain it gives, and Z + P at each character (0 where the cipher has no code).
    // APlainBefore: the plain's impulse 5 two and one characters before ACipher's first, as
    // TLorenzMachineSettings::Plain5Before.
    static std::vector<quint8> KeyDeciphering(TLorenzModel AModel, const TPinArray& APins,
                                              const std::array<int, WHEEL_COUNT>& AStart,
                                              const std::vector<quint8>& ACipher,
                                              std::array<int, 2> APlainBefore = {0, 0});

private:
    TLorenzModel FModel;
    std::function<void(double)> FProgress;
    std::function<void()> FStop;
    bool FP5 = false;
    TPlainFive FPlainFive;
    const TPlainFive* PlainFive() const { return FP5 ? &FPlainFive : nullptr; }
};
