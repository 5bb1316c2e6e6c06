#include "LorenzPatternBreak.h"

#include "LorenzKeys.h"
#include "MotorSearch.h"
#include "PlainEnds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
constexpr int M37_SIZE = SIZES[M37_INDEX];
constexpr int M61_SIZE = SIZES[M61_INDEX];

// Step 1: how often a column's ΔR pin is read wrong at a hold (the other wheels' pins are not
// yet all right), and how many rounds of reading the holds again.
constexpr double HOLD_ERROR = 0.05;
constexpr int HOLD_ROUNDS = 12;
// A column is clear when its vote stands at this share of the mean column's or more.
constexpr double CLEAR_COLUMN = 0.25;
// Passes of step 1 with the limitation's forced moves left out, each from the last one's X.
constexpr int LIMITATION_PASSES = 6;
// Under the SZ42B: X1's weakest columns, between two of which a stretch of X1 may be wrong.
constexpr int WEAK_X1_COLUMNS = 6;
// Step 2: what a character costs the motors when they say otherwise than D. A change of two or
// more impulses is a move for certain; a change of one may be a wrong R pin; no change is a hold
// but for about one move in 32.
constexpr int COST_HOLD_AT_CHANGE = 10;
constexpr int COST_HOLD_AT_ONE_CHANGE = 3;
constexpr int COST_MOVE_AT_NO_CHANGE = 1;
constexpr int MOTOR_SWEEPS = 30;
// Ways through M61's columns kept at each column: a narrow beam for every count of M61's
// crosses, a wide one for the counts that did best.
constexpr int NARROW_BEAM = 16;
constexpr int WIDE_BEAM = 128;
constexpr int WIDE_BEAM_COUNTS = 6;
// The cheapest ends of those beams that the machine's key decides between.
constexpr int MOTOR_CANDIDATES = 24;
// Pins a crib leaves open are chosen by the rules of the patterns at most this many times over.
constexpr int MAX_RULED_CHOICES = 3;
// The decipherment beyond the crib chooses between open pins only when one way reads this many
// nats likelier as language than every other (odds of e^20). The wrong way moves the I wheels
// once more or less at the first place where the pins differ, and garbles the text from there
// on: on a letter of 2,900 characters with a crib of 1,000 the right way reads 5,600 nats
// likelier.
constexpr double TEXT_MARGIN = 20;
// And only when the way chosen reads as language at all beyond the crib: neither end of that
// part like random codes (TPlainEnds). Its average is no test: telegraphic text full of
// figures reads far below prose.

using TPattern = std::vector<quint8>;

// The code the machine is given at character t under P5: impulse 5 of the plain there, the rest
// 0 (only impulse 5 moves the motor). A plain not known counts as 0.
quint8 PlainFiveCode(const TPlainFive* APlainFive, size_t t) {
    return APlainFive && t < APlainFive->Bits.size() && APlainFive->Bits[t] > 0
               ? quint8(1 << (IMPULSES - 1))
               : 0;
}

// The break's progress, passed on only as it rises.
class TProgress {
public:
    TProgress(const std::function<void(double)>& AReport, const std::function<void()>& AStop)
        : FReport(AReport), FStop(AStop) {}
    void operator()(double AShare) {
        if (FStop)
            FStop();
        if (FReport && AShare > FShown) {
            FShown = AShare;
            FReport(AShare);
        }
    }
    // From inside a long step: the caller's stop check, which may throw.
    void Tick() const {
        if (FStop)
            FStop();
    }

private:
    const std::function<void(double)>& FReport;
    const std::function<void()>& FStop;
    double FShown = 0;
};
// Shares of the work: step 1, then the rounds, then the check of the pins left open.
constexpr double PROGRESS_PERIODS = 0.2;
constexpr double PROGRESS_ROUNDS = 0.5;

constexpr int ALL_BITS = (1 << IMPULSES) - 1;

// A key read from a depth is wrong wherever the reading swapped the two texts. The motors'
// evidence then weighs each character by its likelihood: a change of D at a hold is a misread
// (about one transition in TRANSITION_ERROR), no change at a move has odds 2^-k on k trusted
// bits. Costs in tenths of a nat.
constexpr double TRANSITION_ERROR = 0.12;
constexpr int COST_SCALE = 10;
// A key with errors fits from TLorenzPatternBreaker::FITTING_AGREEMENT on; from LIKELY_AGREEMENT
// on, single pins that agree better are taken, up to BETTER_PINS of them. Measured on keys read
// with 5-10 % of the characters wrong: right answers agree with 94.8 % or more, wrong ones with
// up to 78.4 %.
constexpr double FITTING_AGREEMENT = TLorenzPatternBreaker::FITTING_AGREEMENT;
constexpr double LIKELY_AGREEMENT = 0.7;
constexpr int BETTER_PINS = 20;
// A key read with faults settles a pin only when changing it (or swapping it with its
// neighbour) costs this many more mismatched trusted bits: else a pin read a few times, one or
// two of them wrong, is claimed wrong. Measured on keys of 1,200 with 15 % of the characters
// wrong and half the rest partly trusted: 5 wrong answers of 60 at no margin, 1 of 150 at 2,
// none of 150 at 3 or 4; keys of 4,000 lose nothing.
constexpr qsizetype SETTLED_PIN_MARGIN = 4;

// The state of one break: the key, the patterns as read from the first character on (pin 0 is
// the one read for the first character), and where the I wheels stand for each character.
struct TState {
    TLorenzModel Model;
    const std::vector<quint8>* Key = nullptr;
    // The trusted bits of each key character, as a depth's reading gives them; none given, every
    // bit is trusted and the key is taken as exact.
    const std::vector<quint8>* Known = nullptr;
    // Under P5: impulse 5 of the plain text at each character, -1 where it is not known; null
    // without P5.
    const TPlainFive* PlainFive = nullptr;
    int Length = 0;
    bool Inclusive = false; // the window's M37 steps before the motor is read
    std::array<int, IMPULSES> RegularWheel{}, MotoredWheel{};
    std::array<TPattern, IMPULSES> Regular, Motored;
    TPattern M37, M61;
    std::vector<quint8> Moves; // whether the I wheels move after each character
    std::vector<int> Count;    // how often they have moved before each character
    const TProgress* Progress = nullptr;

    void Tick() const {
        if (Progress)
            Progress->Tick();
    }

    int K(int t) const { return (*Key)[size_t(t)]; }
    bool Tolerant() const { return Known != nullptr; }
    int Trust(int t) const { return Known ? (*Known)[size_t(t)] : ALL_BITS; }
    int RegularSize(int j) const { return SIZES[size_t(RegularWheel[size_t(j)])]; }
    int MotoredSize(int j) const { return SIZES[size_t(MotoredWheel[size_t(j)])]; }
    int RegularCode(int t) const {
        int Code = 0;
        for (int j = 0; j < IMPULSES; ++j)
            Code |= Regular[size_t(j)][size_t(t % RegularSize(j))] << j;
        return Code;
    }
    int MotoredCode(int ACount) const {
        int Code = 0;
        for (int j = 0; j < IMPULSES; ++j)
            Code |= Motored[size_t(j)][size_t(ACount % MotoredSize(j))] << j;
        return Code;
    }
    int Dechi(int t) const { return K(t) ^ RegularCode(t); }
    // Under P5, impulse 5 of the plain text at character t: before the first character as
    // PlainFive says (0 at a message's first); -1 where the plain is not known. 0 without P5.
    int PlainFiveAt(int t) const {
        if (!PlainFive)
            return 0;
        if (t < 0)
            return t >= -2 ? PlainFive->Before[size_t(t + 2)] : 0;
        return size_t(t) < PlainFive->Bits.size() ? PlainFive->Bits[size_t(t)] : -1;
    }
    // The limitation before the motor after character t, or -1 where D cannot tell it (Ψ1 one
    // back at the first character, or under P5 a plain character two back not known). Only the
    // SZ models have one; their R wheels are the X.
    int Limit(int t) const {
        if (!HasLimitation(Model))
            return 1;
        const int X2Size = RegularSize(1);
        const int X2Back = Regular[1][size_t((t + X2Size - 1) % X2Size)];
        int Psi1Back = 0;
        if (Model == TLorenzModel::SZ42B) {
            // Before the first character Ψ1 read the pin before its start, once that is known.
            if (t == 0 && Motored[0].empty())
                return -1;
            if (t > 0 && !(Trust(t - 1) & 1))
                return -1;
            Psi1Back = t == 0 ? Motored[0].back() : Dechi(t - 1) & 1;
        }
        const int Plain5 = PlainFiveAt(t - 2);
        if (Plain5 < 0)
            return -1;
        return Limitation(Model, PlainFive != nullptr, X2Back, Psi1Back, Plain5);
    }
};

// Step 1. Returns the share of characters read as holds.
// ACanHold, when given, tells where the motored wheels can have held before each character.
// AHolds, when given, gets the share of characters read as holds, and AX1Votes X1's column votes.
TPatternStep RegularFromPeriods(TState& S, const std::vector<quint8>* ACanHold = nullptr,
                                double* AHolds = nullptr, std::vector<double>* AX1Votes = nullptr) {
    const int N = S.Length;
    std::vector<double> Hold(size_t(N), 1.0);
    Hold[0] = 0;
    auto CanHold = [&](int t) { return !ACanHold || (*ACanHold)[size_t(t)]; };
    for (int t = 1; t < N; ++t)
        Hold[size_t(t)] = CanHold(t);
    std::array<std::vector<double>, IMPULSES> Vote;
    std::array<TPattern, IMPULSES> Delta;
    double Prior = 0.5;
    // The odds of a hold's ΔK with Wrong of its Bits seen against ΔR, and of a move's.
    std::array<std::array<double, IMPULSES + 1>, IMPULSES + 1> HoldOdds{};
    for (int Bits = 0; Bits <= IMPULSES; ++Bits)
        for (int Wrong = 0; Wrong <= Bits; ++Wrong)
            HoldOdds[size_t(Bits)][size_t(Wrong)] =
                std::pow(HOLD_ERROR, Wrong) * std::pow(1 - HOLD_ERROR, Bits - Wrong);
    for (int Round = 0; Round < HOLD_ROUNDS; ++Round) {
        for (int j = 0; j < IMPULSES; ++j) {
            Vote[size_t(j)].assign(size_t(S.RegularSize(j)), 0.0);
            for (int t = 1; t < N; ++t) {
                if (!((S.Trust(t) & S.Trust(t - 1)) >> j & 1))
                    continue;
                const int Bit = ((S.K(t) ^ S.K(t - 1)) >> j) & 1;
                Vote[size_t(j)][size_t(t % S.RegularSize(j))] +=
                    Bit ? Hold[size_t(t)] : -Hold[size_t(t)];
            }
            Delta[size_t(j)].resize(Vote[size_t(j)].size());
            for (size_t r = 0; r < Vote[size_t(j)].size(); ++r)
                Delta[size_t(j)][r] = Vote[size_t(j)][r] > 0;
        }
        // Each character a hold (ΔK = ΔR but for wrong pins) or a move (ΔK about even).
        double Sum = 0;
        int Possible = 0;
        for (int t = 1; t < N; ++t) {
            if (!CanHold(t))
                continue;
            ++Possible;
            int DeltaR = 0;
            for (int j = 0; j < IMPULSES; ++j)
                DeltaR |= Delta[size_t(j)][size_t(t % S.RegularSize(j))] << j;
            const int Seen = S.Trust(t) & S.Trust(t - 1);
            const int Bits = std::popcount(unsigned(Seen));
            const int Wrong = std::popcount(unsigned((S.K(t) ^ S.K(t - 1) ^ DeltaR) & Seen));
            const double H = Prior * HoldOdds[size_t(Bits)][size_t(Wrong)];
            const double M = (1 - Prior) / (1 << Bits);
            Hold[size_t(t)] = H / (H + M);
            Sum += Hold[size_t(t)];
        }
        Prior = std::clamp(Sum / std::max(1, Possible), 0.05, 0.95);
    }
    // ΔR sums to 0 round the wheel: where it does not, the weakest column is wrong.
    double Weakest = 1;
    int Clear = 0, Columns = 0;
    for (int j = 0; j < IMPULSES; ++j) {
        TPattern& D = Delta[size_t(j)];
        const std::vector<double>& V = Vote[size_t(j)];
        if (std::count(D.begin(), D.end(), 1) % 2) {
            size_t Least = 0;
            for (size_t r = 1; r < V.size(); ++r)
                if (std::abs(V[r]) < std::abs(V[Least]))
                    Least = r;
            D[Least] ^= 1;
        }
        double Total = 0;
        for (double v : V)
            Total += std::abs(v);
        for (double v : V) {
            const double Share = Total > 0 ? std::abs(v) * double(V.size()) / Total : 0.0;
            Weakest = std::min(Weakest, Share);
            Clear += Share >= CLEAR_COLUMN;
            ++Columns;
        }
        TPattern& P = S.Regular[size_t(j)];
        P.assign(D.size(), 0);
        for (size_t r = 1; r < D.size(); ++r)
            P[r] = P[r - 1] ^ D[r];
    }
    if (AHolds)
        *AHolds = Prior;
    if (AX1Votes)
        *AX1Votes = Vote[0];
    return {.Kind = TPatternStepKind::RegularFromPeriods,
            .Model = S.Model,
            .Sureness = double(Clear) / std::max(1, Columns),
            .Holds = Prior,
            .Clear = Clear,
            .Columns = Columns,
            .Weakest = Weakest};
}

// Step 1 under the SZ42s: X2's columns that follow a 0 of the limitation never see a hold, so ΔK
// says nothing about them; but the limitation shows itself, as after each of its 0s the motored
// wheels always move. So X2 is read pin by pin from how often D changes (on the other four
// impulses, those trusted) after it is read, against how often it would with the limitation 0 or
// not.
void X2FromLimitation(TState& S) {
    const int Size = S.RegularSize(1);
    constexpr int OTHERS = ((1 << IMPULSES) - 1) & ~2;
    // A move changes k impulses of D seen on both sides but for one time in 2^k; M37 moves the
    // motored wheels about half the time.
    std::array<double, IMPULSES> ChangeForced[2]{}, ChangeFree[2]{};
    for (int k = 1; k < IMPULSES; ++k) {
        const double Seen = 1 - std::ldexp(1.0, -k);
        ChangeForced[0][size_t(k)] = std::log(1 - Seen);
        ChangeForced[1][size_t(k)] = std::log(Seen);
        ChangeFree[0][size_t(k)] = std::log(1 - Seen / 2);
        ChangeFree[1][size_t(k)] = std::log(Seen / 2);
    }
    std::vector<double> Score(size_t(Size), 0.0);
    for (int t = 2; t < S.Length; ++t) {
        // Only the other four impulses trusted on both sides tell it (a key read from two
        // different messages trusts a bit only where both texts agree on it, so rarely all
        // four). Under P5 the plain two before the motor's character must be known too.
        const int Plain5 = S.PlainFiveAt(t - 3);
        const int Seen = S.Trust(t) & S.Trust(t - 1) & OTHERS;
        const int k = std::popcount(unsigned(Seen));
        if (k == 0 || (S.Model == TLorenzModel::SZ42B && !(S.Trust(t - 2) & 1)) || Plain5 < 0)
            continue;
        const int Changed = ((S.Dechi(t) ^ S.Dechi(t - 1)) & Seen) != 0;
        const int Psi1Back = S.Model == TLorenzModel::SZ42B ? S.Dechi(t - 2) & 1 : 0;
        double Likelihood[2];
        for (int Pin = 0; Pin < 2; ++Pin)
            Likelihood[Pin] =
                Limitation(S.Model, S.PlainFive != nullptr, Pin, Psi1Back, Plain5) == 0
                    ? ChangeForced[Changed][size_t(k)]
                    : ChangeFree[Changed][size_t(k)];
        Score[size_t((t - 2) % Size)] += Likelihood[1] - Likelihood[0];
    }
    for (int p = 0; p < Size; ++p)
        S.Regular[1][size_t(p)] = Score[size_t(p)] > 0;
}

// Step 2's evidence: for each character, what saying "held" and "moved" about M37's pin would
// cost, and whether it tells about M37 at all.
struct TMotorEvidence {
    std::vector<int> CostHold, CostMove;
    std::vector<quint8> Tells;
};

TMotorEvidence MotorEvidence(const TState& S) {
    const int N = S.Length;
    TMotorEvidence E;
    E.CostHold.assign(size_t(N), 0);
    E.CostMove.assign(size_t(N), 0);
    E.Tells.assign(size_t(N), 0);
    const int HoldAtChange = int(std::lround(-COST_SCALE * std::log(TRANSITION_ERROR)));
    for (int t = 0; t + 1 < N; ++t) {
        if (S.Tolerant()) {
            const int Seen = S.Trust(t) & S.Trust(t + 1);
            const int Changed = std::popcount(unsigned((S.Dechi(t + 1) ^ S.Dechi(t)) & Seen));
            E.CostHold[size_t(t)] = Changed > 0 ? HoldAtChange : 0;
            E.CostMove[size_t(t)] =
                Changed == 0
                    ? int(std::lround(COST_SCALE * std::log(2.0) * std::popcount(unsigned(Seen))))
                    : 0;
            E.Tells[size_t(t)] = S.Limit(t) == 1;
            continue;
        }
        const int Changed = std::popcount(unsigned(S.Dechi(t + 1) ^ S.Dechi(t)));
        E.CostHold[size_t(t)] = Changed >= 2   ? COST_HOLD_AT_CHANGE
                                : Changed == 1 ? COST_HOLD_AT_ONE_CHANGE
                                               : 0;
        E.CostMove[size_t(t)] = Changed == 0 ? COST_MOVE_AT_NO_CHANGE : 0;
        // Where the limitation is 0 the motor moves whatever M37 says.
        E.Tells[size_t(t)] = S.Limit(t) == 1;
    }
    return E;
}

// M37's place for each character: the count of M61's crosses before it (and at it, for the
// window's machine, whose M37 steps before the motor is read).
template <class F> void ForEachM37Place(const TState& S, const TPattern& AM61, F AOp) {
    int Place = 0;
    for (int t = 0; t + 1 < S.Length; ++t) {
        const int Cross = AM61[size_t(t % M61_SIZE)];
        if (S.Inclusive && Cross)
            Place = Place + 1 == M37_SIZE ? 0 : Place + 1;
        AOp(t, Place);
        if (!S.Inclusive && Cross)
            Place = Place + 1 == M37_SIZE ? 0 : Place + 1;
    }
}

// The motors' evidence where it tells about M37, for the basic motor's search.
TMotorSearch<int> MotorSearch(const TState& S, const TMotorEvidence& E) {
    TMotorSearch<int> Search(S.Inclusive);
    for (int t = 0; t + 1 < S.Length; ++t)
        if (E.Tells[size_t(t)])
            Search.Add(t, E.CostHold[size_t(t)], E.CostMove[size_t(t)]);
    return Search;
}

// The moves the motors give, and where the I wheels stand for each character.
void MovesFromMotors(TState& S) {
    const int N = S.Length;
    S.Moves.assign(size_t(N), 0);
    S.Count.assign(size_t(N), 0);
    ForEachM37Place(S, S.M61, [&](int t, int APlace) {
        const int Basic = S.M37[size_t(APlace)];
        const int L = S.Limit(t);
        // Where the limitation is not known, D says whether the wheels moved.
        const int Seen = S.Trust(t) & S.Trust(t + 1);
        S.Moves[size_t(t)] = quint8(L < 0 ? Basic || ((S.Dechi(t + 1) ^ S.Dechi(t)) & Seen) != 0
                                          : TotalMotor(S.Model, Basic, L));
    });
    for (int t = 1; t < N; ++t)
        S.Count[size_t(t)] = S.Count[size_t(t - 1)] + S.Moves[size_t(t - 1)];
}

TPatternStep MotoredFromCounts(TState& S);
void WriteWheels(const TState& S, TPinArray& APins, std::array<int, WHEEL_COUNT>& AStart);
qsizetype Mismatches(const TState& S, const std::vector<quint8>& AOther);

// Steps 3 and the machine's check for the state's motors: the key characters it gets wrong.
qsizetype TryMotors(TState& S, const std::vector<quint8>& AKey, TPinArray& APins,
                    std::array<int, WHEEL_COUNT>& AStart) {
    MovesFromMotors(S);
    MotoredFromCounts(S);
    WriteWheels(S, APins, AStart);
    return Mismatches(S, TLorenzPatternBreaker::KeyStream(S.Model, APins, AStart,
                                                          qsizetype(AKey.size()), S.PlainFive));
}

// Step 2.
TPatternStep MotorsFromMoves(TState& S) {
    const std::vector<quint8>& Key = *S.Key;
    const TMotorEvidence E = MotorEvidence(S);
    const TMotorSearch<int> Search = MotorSearch(S, E);
    // The first round searches M61 whole; later rounds start from the last round's.
    if (S.M61.empty()) {
        // Every count of crosses with a narrow beam, then the likeliest counts with a wide one.
        std::vector<std::pair<int, int>> Counts;
        for (int W = 1; W < M61_SIZE; ++W) {
            S.Tick();
            TPattern M61;
            if (int Cost = 0; Search.Beam(W, NARROW_BEAM, M61, Cost))
                Counts.push_back({Cost, W});
        }
        std::sort(Counts.begin(), Counts.end());
        int Best = std::numeric_limits<int>::max();
        TMotorSearch<int>::TEnds Ends;
        for (size_t k = 0; k < std::min(Counts.size(), size_t(WIDE_BEAM_COUNTS)); ++k) {
            S.Tick();
            TPattern M61;
            int Cost = 0;
            if (Search.Beam(Counts[k].second, WIDE_BEAM, M61, Cost, &Ends) && Cost < Best) {
                Best = Cost;
                S.M61 = M61;
            }
        }
        Search.Climb(S.M61, MOTOR_SWEEPS);
        Search.Cost(S.M61, &S.M37);
        // A move that changed nothing in D weighs as much as a hold, so several M61s can cost
        // the same or nearly: the machine's key decides between the cheapest few.
        std::sort(Ends.begin(), Ends.end());
        Ends.erase(std::unique(Ends.begin(), Ends.end()), Ends.end());
        TPinArray Pins;
        std::array<int, WHEEL_COUNT> Start{};
        qsizetype Wrong = TryMotors(S, Key, Pins, Start);
        const TPattern Chosen = S.M61;
        TPattern BestM61 = S.M61;
        for (size_t k = 0; k < std::min(Ends.size(), size_t(MOTOR_CANDIDATES)) && Wrong > 0; ++k) {
            S.M61 = TMotorSearch<int>::Pattern(Ends[k].second);
            if (S.M61 == Chosen)
                continue;
            S.Tick();
            Search.Cost(S.M61, &S.M37);
            if (const qsizetype w = TryMotors(S, Key, Pins, Start); w < Wrong) {
                Wrong = w;
                BestM61 = S.M61;
            }
        }
        S.M61 = BestM61;
    } else {
        const TPattern Last = S.M61;
        Search.Climb(S.M61, MOTOR_SWEEPS);
        // A key with errors: the climb may leave the motor the key chose for one its misreads
        // favour; the machine's key decides between the two.
        if (S.Tolerant() && S.M61 != Last) {
            TPinArray Pins;
            std::array<int, WHEEL_COUNT> Start{};
            Search.Cost(S.M61, &S.M37);
            const qsizetype Climbed = TryMotors(S, Key, Pins, Start);
            const TPattern Chosen = S.M61;
            S.M61 = Last;
            Search.Cost(S.M61, &S.M37);
            if (TryMotors(S, Key, Pins, Start) >= Climbed)
                S.M61 = Chosen;
        }
    }
    Search.Cost(S.M61, &S.M37);

    MovesFromMotors(S);
    int Telling = 0, Agreeing = 0;
    ForEachM37Place(S, S.M61, [&](int t, int APlace) {
        if (E.Tells[size_t(t)]) {
            const int Basic = S.M37[size_t(APlace)];
            ++Telling;
            Agreeing += (Basic ? E.CostMove[size_t(t)] : E.CostHold[size_t(t)]) == 0;
        }
    });
    const double Share = Telling ? double(Agreeing) / Telling : 0;
    return {.Kind = TPatternStepKind::MotorsFromMoves,
            .Model = S.Model,
            .Sureness = Share,
            .Telling = Telling,
            .Moves = S.Count.empty() ? 0 : S.Count.back() + S.Moves.back()};
}

// Step 3: each I pin the majority of D at its place. Returns the least share of agreeing reads
// and how many pins were never read.
TPatternStep MotoredFromCounts(TState& S) {
    double Least = 1;
    int Unread = 0;
    for (int j = 0; j < IMPULSES; ++j) {
        const int Size = S.MotoredSize(j);
        std::vector<int> Crosses(size_t(Size), 0), Reads(size_t(Size), 0);
        for (int t = 0; t < S.Length; ++t) {
            if (!(S.Trust(t) >> j & 1))
                continue;
            const int p = S.Count[size_t(t)] % Size;
            ++Reads[size_t(p)];
            Crosses[size_t(p)] += (S.Dechi(t) >> j) & 1;
        }
        TPattern& P = S.Motored[size_t(j)];
        P.assign(size_t(Size), 0);
        for (int p = 0; p < Size; ++p) {
            const int R = Reads[size_t(p)];
            if (R == 0) {
                ++Unread;
                continue;
            }
            P[size_t(p)] = 2 * Crosses[size_t(p)] > R;
            Least =
                std::min(Least, double(std::max(Crosses[size_t(p)], R - Crosses[size_t(p)])) / R);
        }
    }
    return {.Kind = TPatternStepKind::MotoredFromD,
            .Model = S.Model,
            .Sureness = Least,
            .Unread = Unread};
}

// Step 4: each R pin the majority of K + I' in its column. Returns whether any pin changed.
bool RegularFromMotored(TState& S) {
    bool Changed = false;
    for (int j = 0; j < IMPULSES; ++j) {
        const int Size = S.RegularSize(j);
        std::vector<int> Crosses(size_t(Size), 0), Reads(size_t(Size), 0);
        for (int t = 0; t < S.Length; ++t) {
            if (!(S.Trust(t) >> j & 1))
                continue;
            const int Bit = ((S.K(t) ^ S.MotoredCode(S.Count[size_t(t)])) >> j) & 1;
            ++Reads[size_t(t % Size)];
            Crosses[size_t(t % Size)] += Bit;
        }
        for (int p = 0; p < Size; ++p) {
            const quint8 Pin = 2 * Crosses[size_t(p)] > Reads[size_t(p)];
            Changed = Changed || Pin != S.Regular[size_t(j)][size_t(p)];
            S.Regular[size_t(j)][size_t(p)] = Pin;
        }
    }
    return Changed;
}

// The wheels as the machine takes them: every pattern from its first pin read, so every start
// at 1; but the window's motors read the pin one before their place, so theirs start at 2.
void WriteWheels(const TState& S, TPinArray& APins, std::array<int, WHEEL_COUNT>& AStart) {
    APins.fill(0, TLorenzWheel::PIN_COUNT);
    auto Put = [&](int AWheel, const TPattern& APattern) {
        for (size_t p = 0; p < APattern.size(); ++p)
            APins[FIRST_PIN[size_t(AWheel)] + qsizetype(p)] = APattern[p];
    };
    for (int j = 0; j < IMPULSES; ++j) {
        Put(S.RegularWheel[size_t(j)], S.Regular[size_t(j)]);
        Put(S.MotoredWheel[size_t(j)], S.Motored[size_t(j)]);
    }
    Put(M37_INDEX, S.M37);
    Put(M61_INDEX, S.M61);
    AStart.fill(1);
    if (S.Inclusive)
        AStart[M37_INDEX] = AStart[M61_INDEX] = 2;
}

// Key characters a machine's key gets wrong; for a key with errors, trusted bits.
qsizetype Mismatches(const std::vector<quint8>& AKey, const std::vector<quint8>* AKnown,
                     const std::vector<quint8>& AOther) {
    qsizetype Count = 0;
    if (!AKnown) {
        for (size_t i = 0; i < AKey.size(); ++i)
            Count += AKey[i] != AOther[i];
        return Count;
    }
    for (size_t i = 0; i < AKey.size(); ++i)
        Count += std::popcount(unsigned((AKey[i] ^ AOther[i]) & (*AKnown)[i]));
    return Count;
}

qsizetype Mismatches(const TState& S, const std::vector<quint8>& AOther) {
    return Mismatches(*S.Key, S.Known, AOther);
}

// When the motors' evidence leaves them a few pins wrong (a move that changed nothing in D
// weighs as much as a hold), the machine's own key decides: single motor pins and neighbouring
// M61 pins are changed while the key characters it gets wrong fall.
qsizetype MotorsByTheKey(TState& S, const std::vector<quint8>& AKey, qsizetype AWrong,
                         TPinArray& APins, std::array<int, WHEEL_COUNT>& AStart) {
    auto Try = [&](auto AChange) {
        AChange();
        if (const qsizetype Wrong = TryMotors(S, AKey, APins, AStart); Wrong < AWrong) {
            AWrong = Wrong;
            return true;
        }
        AChange();
        return false;
    };
    for (int Sweep = 0; Sweep < MOTOR_SWEEPS && AWrong > 0; ++Sweep) {
        bool Better = false;
        for (size_t r = 0; r < M61_SIZE && AWrong > 0; ++r) {
            const size_t Next = (r + 1) % M61_SIZE;
            Better = Try([&] { S.M61[r] ^= 1; }) || Better;
            if (S.M61[r] != S.M61[Next])
                Better = Try([&] { std::swap(S.M61[r], S.M61[Next]); }) || Better;
        }
        for (size_t a = 0; a < M37_SIZE && AWrong > 0; ++a)
            Better = Try([&] { S.M37[a] ^= 1; }) || Better;
        if (!Better)
            break;
    }
    return TryMotors(S, AKey, APins, AStart);
}

// The mismatches of the machine from APins with the key, counted only until they pass ALimit:
// most answers near the right one part from its key within a few hundred characters.
qsizetype MismatchesUpTo(TLorenzModel AModel, const TPinArray& APins,
                         const std::array<int, WHEEL_COUNT>& AStart,
                         const std::vector<quint8>& AKey, const std::vector<quint8>* AKnown,
                         qsizetype ALimit, const TPlainFive* APlainFive) {
    constexpr size_t BLOCK = 256;
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.P5 = APlainFive != nullptr;
    if (APlainFive)
        Settings.Plain5Before = {APlainFive->Before[0], APlainFive->Before[1]};
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    std::array<quint8, BLOCK> In, Block;
    qsizetype Count = 0;
    for (size_t From = 0; From < AKey.size() && Count <= ALimit; From += BLOCK) {
        const size_t Length = std::min(BLOCK, AKey.size() - From);
        for (size_t i = 0; i < Length; ++i)
            In[i] = PlainFiveCode(APlainFive, From + i);
        Machine.Process(In.data(), Block.data(), qsizetype(Length));
        for (size_t i = 0; i < Length; ++i) {
            const quint8 Key = Block[i] ^ In[i];
            Count += AKnown ? std::popcount(unsigned((AKey[From + i] ^ Key) & (*AKnown)[From + i]))
                            : AKey[From + i] != Key;
        }
    }
    return Count;
}

// Another answer that gives the same key over the crib, and the pins it changes.
struct TOpenAnswer {
    TPinArray Pins;
    TOpenPins Change;
};

// Other answers that give the key as well as APins does (AWrong mismatches), or within
// AMargin of it: one pin changed, or two neighbouring pins swapped. A crib too short to tell
// them apart leaves those pins open. An answer that gives it better is put in ABetter, when
// given, and the search stops there.
std::vector<TOpenAnswer>
OpenAnswers(TLorenzModel AModel, const TPinArray& APins, const std::array<int, WHEEL_COUNT>& AStart,
            const std::vector<quint8>& AKey, const std::vector<quint8>* AKnown,
            const TPlainFive* APlainFive, qsizetype AWrong, qsizetype AMargin,
            TOpenAnswer* ABetter = nullptr, TProgress* AProgress = nullptr) {
    std::vector<TOpenAnswer> Open;
    TPinArray Other = APins;
    bool Better = false;
    auto Same = [&] {
        const qsizetype Wrong =
            MismatchesUpTo(AModel, Other, AStart, AKey, AKnown, AWrong + AMargin, APlainFive);
        Better = ABetter && Wrong < AWrong;
        return Wrong <= AWrong + AMargin;
    };
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        const int Size = SIZES[size_t(w)];
        if (AProgress)
            (*AProgress)(PROGRESS_PERIODS + PROGRESS_ROUNDS +
                         (1 - PROGRESS_PERIODS - PROGRESS_ROUNDS) * w / WHEEL_COUNT);
        for (int p = 0; p < Size; ++p) {
            const qsizetype Here = FIRST_PIN[size_t(w)] + p;
            const qsizetype Next = FIRST_PIN[size_t(w)] + (p + 1) % Size;
            // Pins are numbered from the wheel's start, as the machine reads them.
            const int Pin = (p - (AStart[size_t(w)] - 1) + Size) % Size + 1;
            Other[Here] ^= 1;
            if (Same())
                Open.push_back({Other, {.Wheel = w, .Pin = Pin}});
            if (Better) {
                *ABetter = Open.back();
                return Open;
            }
            Other[Here] ^= 1;
            if (Other[Here] == Other[Next])
                continue;
            std::swap(Other[Here], Other[Next]);
            if (Same())
                Open.push_back({Other, {.Wheel = w, .Pin = Pin, .Pair = true}});
            if (Better) {
                *ABetter = Open.back();
                return Open;
            }
            std::swap(Other[Here], Other[Next]);
        }
    }
    return Open;
}

// Whether every wheel keeps the rules the German operators set their patterns by.
bool KeepsPatternRules(const TPinArray& APins) {
    for (int w = 0; w < WHEEL_COUNT; ++w)
        if (!PatternKeepsRules(APins.mid(FIRST_PIN[size_t(w)], SIZES[size_t(w)])))
            return false;
    return true;
}

// Why AKey cannot be broken at all: too short, not five-bit codes, or too little of it trusted.
// AResult gets the figures the refusal needs.
TPatternRefusal Unbreakable(const std::vector<quint8>& AKey, const std::vector<quint8>* AKnown,
                            TPatternBreakResult& AResult) {
    const qsizetype Length = qsizetype(AKey.size());
    if (Length < TLorenzPatternBreaker::SHORTEST_KEY)
        return TPatternRefusal::TooShort;
    for (quint8 Code : AKey)
        if (Code > ALL_BITS)
            return TPatternRefusal::NotFiveBit;
    if (!AKnown)
        return TPatternRefusal::None;
    if (AKnown->size() != AKey.size()) {
        AResult.Covered = qsizetype(AKnown->size());
        return TPatternRefusal::KnownOtherLength;
    }
    qsizetype Trusted = 0;
    for (quint8 Mask : *AKnown) {
        if (Mask > ALL_BITS)
            return TPatternRefusal::KnownNotFiveBit;
        Trusted += std::popcount(unsigned(Mask));
    }
    AResult.Trusted = Trusted;
    if (Trusted < TLorenzPatternBreaker::SHORTEST_KEY * IMPULSES)
        return TPatternRefusal::TooFewTrusted;
    return TPatternRefusal::None;
}

// The break of AKey before any pattern is read: which wheels are R and which I.
TState FirstState(TLorenzModel AModel, const std::vector<quint8>& AKey) {
    TState S;
    S.Model = AModel;
    S.Key = &AKey;
    S.Length = int(std::min<qsizetype>(qsizetype(AKey.size()), 1 << 30));
    const bool Skellmar = AModel == TLorenzModel::Skellmar;
    S.Inclusive = Skellmar;
    for (int j = 0; j < IMPULSES; ++j) {
        S.RegularWheel[size_t(j)] = RegularWheel(AModel, j);
        S.MotoredWheel[size_t(j)] = MotoredWheel(AModel, j);
    }
    return S;
}

// Step 1 under the SZ42s: once X2 is known, so are the places where the limitation forced a
// move, which can be no holds; the columns are read again without them. Under the SZ42B the
// limitation reads Ψ1 through X1 too, so each pass can sharpen the next.
TPatternStep RegularWithoutForcedMoves(TState& S, const TPatternStep& APeriods, double* AHolds,
                                       std::vector<double>* AX1Votes) {
    X2FromLimitation(S);
    TPatternStep Step = APeriods;
    for (int Pass = 0; Pass < LIMITATION_PASSES; ++Pass) {
        S.Tick();
        const auto Before = S.Regular;
        std::vector<quint8> CanHold(size_t(S.Length), 0);
        for (int t = 1; t < S.Length; ++t)
            CanHold[size_t(t)] = S.Limit(t - 1) != 0;
        Step = RegularFromPeriods(S, &CanHold, AHolds, AX1Votes);
        X2FromLimitation(S);
        if (S.Regular == Before)
            break;
    }
    return Step;
}

// Step 1 under the SZ42B: a stretch of X1 read complemented puts the limitation wrong all along
// it, and the holds then read confirm the mistake. A stretch between two of X1's weakest
// columns is complemented, and kept where it lets more characters read as holds.
void ComplementWeakX1Stretch(TState& ABase, TPatternStep& APeriods, double AHolds,
                             const std::vector<double>& AX1Votes) {
    std::vector<int> Weak(AX1Votes.size());
    for (size_t c = 0; c < Weak.size(); ++c)
        Weak[c] = int(c);
    std::sort(Weak.begin(), Weak.end(), [&](int a, int b) {
        return std::abs(AX1Votes[size_t(a)]) < std::abs(AX1Votes[size_t(b)]);
    });
    Weak.resize(std::min(Weak.size(), size_t(WEAK_X1_COLUMNS)));
    TState Best = ABase;
    for (size_t i = 0; i < Weak.size(); ++i)
        for (size_t k = i + 1; k < Weak.size(); ++k) {
            ABase.Tick();
            TState Other = ABase;
            for (int p = std::min(Weak[i], Weak[k]); p < std::max(Weak[i], Weak[k]); ++p)
                Other.Regular[0][size_t(p)] ^= 1;
            double OtherHolds = 0;
            const TPatternStep Step =
                RegularWithoutForcedMoves(Other, APeriods, &OtherHolds, nullptr);
            if (OtherHolds > AHolds) {
                AHolds = OtherHolds;
                Best = Other;
                APeriods = Step;
            }
        }
    ABase = Best;
}

// Step 1: the R patterns from their periods, in ABase.
TPatternStep RegularPatternsFromPeriods(TState& ABase) {
    TPatternStep Periods = RegularFromPeriods(ABase);
    if (!HasLimitation(ABase.Model))
        return Periods;
    double Holds = 0;
    std::vector<double> X1Votes;
    Periods = RegularWithoutForcedMoves(ABase, Periods, &Holds, &X1Votes);
    if (ABase.Model == TLorenzModel::SZ42B)
        ComplementWeakX1Stretch(ABase, Periods, Holds, X1Votes);
    return Periods;
}

// What the rounds of steps 2 to 4 came to from one reading of the R patterns.
struct TRounds {
    qsizetype Wrong = 0; // key characters the machine from Pins and Start gets wrong
    TPinArray Pins;
    std::array<int, WHEEL_COUNT> Start{};
    int Count = 0;
    std::vector<TPatternStep> Steps;
};

qsizetype TrustedBits(const TState& S) {
    if (!S.Known)
        return qsizetype(S.Length) * IMPULSES;
    qsizetype Bits = 0;
    for (quint8 Mask : *S.Known)
        Bits += std::popcount(unsigned(Mask));
    return Bits;
}

// Steps 2 to 4 again and again from S, until the key comes right, a round brings it no
// nearer, or MAX_ROUNDS have run.
// AProgress rises from AFrom by ASpan over MAX_ROUNDS.
TRounds RoundsOfSteps2To4(TState S, const std::vector<quint8>& AKey, const TPatternStep& APeriods,
                          TProgress& AProgress, double AFrom, double ASpan) {
    const qsizetype Length = qsizetype(AKey.size());
    TRounds Rounds;
    Rounds.Steps = {APeriods};
    Rounds.Wrong = std::numeric_limits<qsizetype>::max();
    qsizetype LastWrong = Rounds.Wrong;
    while (Rounds.Count < TLorenzPatternBreaker::MAX_ROUNDS) {
        AProgress(AFrom + ASpan * Rounds.Count / TLorenzPatternBreaker::MAX_ROUNDS);
        ++Rounds.Count;
        const TPatternStep Motors = MotorsFromMoves(S);
        const TPatternStep Motored = MotoredFromCounts(S);
        WriteWheels(S, Rounds.Pins, Rounds.Start);
        Rounds.Wrong = Mismatches(S, TLorenzPatternBreaker::KeyStream(
                                         S.Model, Rounds.Pins, Rounds.Start, Length, S.PlainFive));
        // A key with errors counts trusted bits, about half of them wrong in a wrong character.
        const qsizetype Near = S.Tolerant()
                                   ? TrustedBits(S) / (2 * TLorenzPatternBreaker::NEAR_MISS)
                                   : Length / TLorenzPatternBreaker::NEAR_MISS;
        if (Rounds.Wrong > 0 && Rounds.Wrong <= Near)
            Rounds.Wrong = MotorsByTheKey(S, AKey, Rounds.Wrong, Rounds.Pins, Rounds.Start);
        // A round that brings the key no nearer will not be followed by one that does.
        const bool Stuck = Rounds.Wrong >= LastWrong;
        LastWrong = Rounds.Wrong;
        if (Rounds.Wrong == 0 || Stuck || Rounds.Count == TLorenzPatternBreaker::MAX_ROUNDS ||
            !RegularFromMotored(S)) {
            Rounds.Steps.push_back(Motors);
            Rounds.Steps.push_back(Motored);
            break;
        }
    }
    return Rounds;
}

// Pins the key leaves open: other answers one pin (or two neighbouring pins) away that give
// it as well. The rules the patterns were set by can still choose, when exactly one of the
// answers keeps them; the one chosen is checked in its turn. AWhat names the key's source.
void ChooseOpenPins(TPatternBreakResult& AResult, TLorenzModel AModel,
                    const std::vector<quint8>& AKey, const std::vector<quint8>* AKnown,
                    const TPlainFive* APlainFive, TProgress& AProgress) {
    for (int Choice = 0; Choice <= MAX_RULED_CHOICES; ++Choice) {
        const std::vector<TOpenAnswer> Open = OpenAnswers(
            AModel, AResult.Pins, AResult.Start, AKey, AKnown, APlainFive, AResult.Mismatches,
            AKnown ? SETTLED_PIN_MARGIN : 0, nullptr, Choice == 0 ? &AProgress : nullptr);
        std::vector<const TOpenAnswer*> Keeping;
        for (const TOpenAnswer& Other : Open)
            if (KeepsPatternRules(Other.Pins))
                Keeping.push_back(&Other);
        const bool Keeps = KeepsPatternRules(AResult.Pins);
        if (Open.empty() || (Keeps && Keeping.empty())) {
            for (const TOpenAnswer& Other : Open)
                AResult.Open.push_back(Other.Change);
            if (!Open.empty())
                AResult.Steps.push_back({.Kind = TPatternStepKind::OpenPinsByRules,
                                         .Model = AModel,
                                         .Sureness = 1,
                                         .ReadKey = AKnown != nullptr,
                                         .Open = AResult.Open});
            AResult.Fits = true;
            return;
        }
        if (Keeps || Keeping.size() != 1 || Choice == MAX_RULED_CHOICES) {
            const qsizetype Ways = qsizetype(Keeping.size()) + Keeps;
            AResult.OpenWays.clear();
            if (Keeps || Keeping.empty())
                AResult.OpenWays.push_back(AResult.Pins);
            for (const TOpenAnswer& Other : Open)
                if (Keeping.empty() || KeepsPatternRules(Other.Pins))
                    AResult.OpenWays.push_back(Other.Pins);
            AResult.Open.clear();
            for (const TOpenAnswer& Other : Open)
                AResult.Open.push_back(Other.Change);
            AResult.Refusal = TPatternRefusal::PinsOpen;
            AResult.RuleKeeping = Ways;
            return;
        }
        AResult.Pins = Keeping.front()->Pins;
    }
}

// The check by the cipher library's machine: the answer stands only when it gives AKey over
// the whole crib and no answer one pin (or two neighbouring pins) away gives it as well.
void CheckByTheMachine(TPatternBreakResult& AResult, TLorenzModel AModel,
                       const std::vector<quint8>& AKey, const TPlainFive* APlainFive,
                       TProgress& AProgress) {
    const double Agree = 1 - double(AResult.Mismatches) / double(AResult.KeyLength);
    AResult.Steps.push_back({.Kind = TPatternStepKind::CheckByMachine,
                             .Model = AModel,
                             .Sureness = Agree,
                             .Characters = AResult.KeyLength,
                             .Rounds = AResult.Rounds});
    if (AResult.Mismatches > 0) {
        AResult.Refusal = TPatternRefusal::CribUnfit;
        return;
    }
    ChooseOpenPins(AResult, AModel, AKey, nullptr, APlainFive, AProgress);
}

// The check of a key with errors: the machine's key, once single pins that agree better are
// taken, must agree with the trusted bits far beyond chance (a wrong machine agrees with about
// half of them, and a reading's errors cost a right one only a few percent).
void CheckReadKeyByTheMachine(TPatternBreakResult& AResult, TLorenzModel AModel,
                              const std::vector<quint8>& AKey, const std::vector<quint8>& AKnown,
                              const TPlainFive* APlainFive, qsizetype ATrusted,
                              TProgress& AProgress) {
    if (double(AResult.Mismatches) <= (1 - LIKELY_AGREEMENT) * double(ATrusted))
        for (int Pin = 0; Pin < BETTER_PINS; ++Pin) {
            TOpenAnswer Better;
            OpenAnswers(AModel, AResult.Pins, AResult.Start, AKey, &AKnown, APlainFive,
                        AResult.Mismatches, 0, &Better);
            if (Better.Pins.isEmpty())
                break;
            AResult.Pins = Better.Pins;
            AResult.Mismatches =
                Mismatches(AKey, &AKnown,
                           TLorenzPatternBreaker::KeyStream(AModel, AResult.Pins, AResult.Start,
                                                            AResult.KeyLength, APlainFive));
        }
    const double Agree = 1 - double(AResult.Mismatches) / double(std::max<qsizetype>(1, ATrusted));
    AResult.Steps.push_back({.Kind = TPatternStepKind::CheckReadByMachine,
                             .Model = AModel,
                             .Sureness = Agree,
                             .Trusted = ATrusted,
                             .Rounds = AResult.Rounds});
    if (Agree < FITTING_AGREEMENT) {
        AResult.Refusal = TPatternRefusal::ReadUnfit;
        AResult.Trusted = ATrusted;
        AResult.Agreement = Agree;
        return;
    }
    ChooseOpenPins(AResult, AModel, AKey, &AKnown, APlainFive, AProgress);
}

// The break itself, for an exact key (AKnown null) or one read with errors.
TPatternBreakResult BreakKey(TLorenzModel AModel, const std::vector<quint8>& AKey,
                             const std::vector<quint8>* AKnown, const TPlainFive* APlainFive,
                             const std::function<void(double)>& AReport,
                             const std::function<void()>& AStop) {
    TProgress Progress(AReport, AStop);
    TPatternBreakResult Result;
    Result.KeyLength = qsizetype(AKey.size());
    Result.ReadKey = AKnown != nullptr;
    Result.Model = AModel;
    Result.Pins.fill(0, TLorenzWheel::PIN_COUNT);
    Result.Refusal = Unbreakable(AKey, AKnown, Result);
    if (Result.Refusal != TPatternRefusal::None) {
        Result.Mismatches = Result.KeyLength;
        return Result;
    }
    TState Base = FirstState(AModel, AKey);
    Base.Known = AKnown;
    Base.PlainFive = APlainFive;
    Base.Progress = &Progress;
    const qsizetype Trusted = TrustedBits(Base);
    Result.Mismatches = AKnown ? Trusted : Result.KeyLength;
    const TPatternStep Periods = RegularPatternsFromPeriods(Base);
    Progress(PROGRESS_PERIODS);
    // Under the SZ42s X2 cannot be complemented freely: the limitation reads it.
    const int Ways = HasLimitation(AModel) ? 2 : 1;
    for (int Way = 0; Way < Ways; ++Way) {
        TState S = Base;
        if (Way == 1)
            for (quint8& Pin : S.Regular[1])
                Pin ^= 1;
        const TRounds Rounds = RoundsOfSteps2To4(S, AKey, Periods, Progress,
                                                 PROGRESS_PERIODS + PROGRESS_ROUNDS * Way / Ways,
                                                 PROGRESS_ROUNDS / Ways);
        if (Rounds.Wrong < Result.Mismatches) {
            Result.Mismatches = Rounds.Wrong;
            Result.Pins = Rounds.Pins;
            Result.Start = Rounds.Start;
            Result.Rounds = Rounds.Count;
            Result.Steps = Rounds.Steps;
            if (HasLimitation(AModel))
                Result.Steps.push_back(
                    {.Kind = TPatternStepKind::X2ByLimitation,
                     .Model = AModel,
                     .Sureness =
                         1 - double(Rounds.Wrong) / double(AKnown ? Trusted : Result.KeyLength),
                     .Complemented = Way == 1});
        }
        if (Rounds.Wrong == 0)
            break;
    }
    Progress(PROGRESS_PERIODS + PROGRESS_ROUNDS);
    if (AKnown)
        CheckReadKeyByTheMachine(Result, AModel, AKey, *AKnown, APlainFive, Trusted, Progress);
    else
        CheckByTheMachine(Result, AModel, AKey, APlainFive, Progress);
    Progress(1);
    return Result;
}

} // namespace

TLorenzPatternBreaker::TLorenzPatternBreaker(TLorenzModel AModel) : FModel(AModel) {}

void TLorenzPatternBreaker::SetProgress(std::function<void(double)> AProgress) {
    FProgress = std::move(AProgress);
}

void TLorenzPatternBreaker::SetStopCheck(std::function<void()> ACheck) {
    FStop = std::move(ACheck);
}

bool TLorenzPatternBreaker::SettleOpenPinsByTheText(TPatternBreakResult& AResult,
                                                    TLorenzModel AModel,
                                                    const std::vector<quint8>& ACipher,
                                                    qsizetype ACribLength,
                                                    const TLanguageStats& AStats, bool AP5,
                                                    std::array<int, 2> APlainBefore) {
    const qsizetype Length = qsizetype(ACipher.size());
    if (AResult.Fits || AResult.OpenWays.size() < 2 || Length <= ACribLength)
        return false;
    // The plain text beyond the crib, scored as pairs of codes; a character without a code
    // passes through and breaks the pairs.
    std::vector<double> Scores;
    std::vector<std::vector<quint8>> Plains;
    for (const TPinArray& Way : AResult.OpenWays) {
        const std::vector<quint8> Key =
            AP5 ? KeyDeciphering(AModel, Way, AResult.Start, ACipher, APlainBefore)
                : KeyStream(AModel, Way, AResult.Start, Length);
        std::vector<quint8> Plain(size_t(Length), 0);
        double Score = 0;
        for (qsizetype t = 0; t < Length; ++t) {
            const quint8 Z = ACipher[size_t(t)];
            Plain[size_t(t)] = Z == TLorenzCodeMachine::NO_CODE ? Z : quint8(Z ^ Key[size_t(t)]);
            if (t <= ACribLength || Z == TLorenzCodeMachine::NO_CODE ||
                ACipher[size_t(t - 1)] == TLorenzCodeMachine::NO_CODE)
                continue;
            const int b = Plain[size_t(t - 1)], c = Plain[size_t(t)];
            Score += AStats.PairNats(b, c);
        }
        Scores.push_back(Score);
        Plains.push_back(std::move(Plain));
    }
    const size_t Best = size_t(std::max_element(Scores.begin(), Scores.end()) - Scores.begin());
    double Margin = std::numeric_limits<double>::infinity();
    qsizetype Differing = 0;
    for (size_t w = 0; w < Scores.size(); ++w) {
        if (w == Best)
            continue;
        Margin = std::min(Margin, Scores[Best] - Scores[w]);
        for (qsizetype t = ACribLength; t < Length; ++t)
            Differing += Plains[w][size_t(t)] != Plains[Best][size_t(t)];
    }
    if (Margin < TEXT_MARGIN ||
        !TPlainEnds::Read(AStats, Plains[Best].data() + ACribLength, Length - ACribLength).Reads())
        return false;
    AResult.Pins = AResult.OpenWays[Best];
    AResult.OpenWays.clear();
    AResult.Refusal = TPatternRefusal::None;
    AResult.Fits = true;
    AResult.Steps.push_back({.Kind = TPatternStepKind::OpenPinsByText,
                             .Model = AModel,
                             .Sureness = 1,
                             .Characters = Differing,
                             .Open = AResult.Open,
                             .Nats = Margin});
    return true;
}

std::vector<quint8> TLorenzPatternBreaker::KeyStream(TLorenzModel AModel, const TPinArray& APins,
                                                     const std::array<int, WHEEL_COUNT>& AStart,
                                                     qsizetype ACount,
                                                     const TPlainFive* APlainFive) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.P5 = APlainFive != nullptr;
    if (APlainFive)
        Settings.Plain5Before = {APlainFive->Before[0], APlainFive->Before[1]};
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    std::vector<quint8> Key(size_t(ACount), 0);
    if (!APlainFive) {
        Machine.Process(Key.data(), Key.data(), ACount);
        return Key;
    }
    // Only impulse 5 of the plain moves the machine: the key is what it adds to it.
    std::vector<quint8> In(static_cast<size_t>(ACount));
    for (size_t t = 0; t < In.size(); ++t)
        In[t] = PlainFiveCode(APlainFive, t);
    Machine.Process(In.data(), Key.data(), ACount);
    for (size_t t = 0; t < In.size(); ++t)
        Key[t] ^= In[t];
    return Key;
}

std::vector<quint8> TLorenzPatternBreaker::KeyDeciphering(
    TLorenzModel AModel, const TPinArray& APins, const std::array<int, WHEEL_COUNT>& AStart,
    const std::vector<quint8>& ACipher, std::array<int, 2> APlainBefore) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.P5 = true;
    Settings.Plain5Before = APlainBefore;
    Settings.Receive = true;
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    std::vector<quint8> Key(ACipher.size(), 0);
    Machine.Process(ACipher.data(), Key.data(), qsizetype(ACipher.size()));
    for (size_t t = 0; t < Key.size(); ++t)
        Key[t] = ACipher[t] == TLorenzCodeMachine::NO_CODE ? 0 : quint8(Key[t] ^ ACipher[t]);
    return Key;
}

void TLorenzPatternBreaker::SetPlainFive(std::vector<qint8> APlainFive,
                                         std::array<qint8, 2> ABefore) {
    FPlainFive.Bits = std::move(APlainFive);
    FPlainFive.Before = ABefore;
    FP5 = true;
}

TPatternBreakResult TLorenzPatternBreaker::Break(const std::vector<quint8>& AKey) const {
    return BreakKey(FModel, AKey, nullptr, PlainFive(), FProgress, FStop);
}

TPatternBreakResult TLorenzPatternBreaker::Break(const std::vector<quint8>& AKey,
                                                 const std::vector<quint8>& AKnown) const {
    return BreakKey(FModel, AKey, &AKnown, PlainFive(), FProgress, FStop);
}
