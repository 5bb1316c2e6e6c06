#include "LorenzRectangle.h"

#include "LorenzWheel.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <random>
#include <thread>

namespace {

constexpr int CODES = 32;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr int MAX_PERIOD = 64; // every R wheel is shorter: a wheel's flips fit a 64-bit mask
constexpr double EPSILON = 1e-9;

// The share of characters after which the motor moved the I wheels, with generated patterns
// (M37 and the X wheels about half crosses): about half under the SZ40 and the window's
// machine, about three quarters under the SZ42s, whose limitation forces a move after half
// the characters. The likelihood is not sharp in it.
double MotionShare(TLorenzModel AModel) {
    return HasLimitation(AModel) ? 0.75 : 0.5;
}

// Starts each thread makes at most, and how many independent starts must end on the best
// answer before the search stops early: an answer reached from several unrelated starts is
// the top of the landscape, not one hill among many.
constexpr int STARTS_PER_THREAD = 300;
constexpr int SEARCH_THREADS = 2;
constexpr int AGREEING_TO_STOP = 6;
// A thread whose best has not been reached twice after this many starts stops: on noise, on a
// text far too short and under the SZ42s' limitation the landscape has no summit to agree on,
// and the time is better spent refusing (bench_rectangle: the rows that reach a claim agree
// long before this).
constexpr int HOPELESS_AFTER = 100;
// What a claim needs besides the falls (TLorenzRectangler::FALL_TO_CLAIM): the answer reached
// from this many independent starts.
constexpr int AGREEING_TO_CLAIM = 3;
// A further message is placed on the patterns only when each wheel's best offset stands this
// many σ above the others by the whole de-chi: a message of 3,000 letters on the patterns stood
// 3.7 and 4.3σ out in the tests, one of 6,000 on other patterns 2.0σ.
constexpr double OFFSET_SIGMA_TO_FIT = 3.0;
// How many characters' worth the statistics of German count for when ΔP is read again from
// the message itself.
constexpr double STATISTICS_WEIGHT = 2000;
// Only an answer that starts agree on is worth reading ΔP from: on noise the search would
// only fit its own guess the better.
constexpr int AGREEING_TO_ADAPT = 2;
// Rounds of the rectangle before it is taken as it stands.
constexpr int RECTANGLE_ROUNDS = 30;
// Rounds of placing the further messages and climbing on all of them.
constexpr int POOLING_ROUNDS = 3;

using TDelta = std::array<std::vector<quint8>, IMPULSES>; // each R wheel's ΔR pattern

// Every ΔZ character of the messages, with the position each R wheel stands on for it.
struct TDeltaText {
    std::vector<quint8> Dz;
    std::array<std::vector<quint8>, IMPULSES> Pos;

    void Add(const std::vector<quint8>& AMessage, const std::array<int, IMPULSES>& AOffset,
             const std::array<int, IMPULSES>& ASizes) {
        for (size_t i = 1; i < AMessage.size(); ++i) {
            if (AMessage[i] == NO_CODE || AMessage[i - 1] == NO_CODE)
                continue;
            Dz.push_back(quint8((AMessage[i] ^ AMessage[i - 1]) & 0x1F));
            for (int j = 0; j < IMPULSES; ++j)
                Pos[size_t(j)].push_back(
                    quint8((size_t(AOffset[size_t(j)]) + i) % size_t(ASizes[size_t(j)])));
        }
    }
    qsizetype Size() const { return qsizetype(Dz.size()); }
};

qsizetype DeltaCount(const std::vector<quint8>& AMessage) {
    qsizetype Count = 0;
    for (size_t i = 1; i < AMessage.size(); ++i)
        Count += AMessage[i] != NO_CODE && AMessage[i - 1] != NO_CODE;
    return Count;
}

void MakeEven(std::vector<quint8>& APattern, int AAt) {
    int Crosses = 0;
    for (quint8 Bit : APattern)
        Crosses += Bit;
    if (Crosses % 2)
        APattern[size_t(AAt)] ^= 1;
}

// How the I wheels' motion is read. Each ΔD character is ΔP where they held and any code where
// they moved; whether they moved runs in stretches, since M37 stands still for several
// characters whenever M61 reads dots: after a character the motion stays as it was about three
// times in four. The chance that a character was held is read from its neighbours (a chain of
// two states, forward and backward, leaving the character itself out), in HELD_LEVELS steps.
constexpr int HELD_LEVELS = 32;
constexpr double MOTION_SWITCH = 0.5; // the chain's chance to redraw its state each character
constexpr int MOTION_ROUNDS = 4;      // climbs with the motion read again in between

struct TMotionModel {
    std::array<double, CODES> Plain{}; // ΔP's shares
    double Moved = 0.5;                // the share of characters after which the I wheels moved
    // log(32 q(d)) for a de-chi code d held with the chance of each level.
    std::array<std::array<double, CODES>, HELD_LEVELS> Scores{};

    TMotionModel(const std::array<double, CODES>& ADelta, double AMoved) : Moved(AMoved) {
        const double Total = std::accumulate(ADelta.begin(), ADelta.end(), 0.0);
        for (int d = 0; d < CODES; ++d)
            Plain[size_t(d)] = ADelta[size_t(d)] / Total;
        for (int l = 0; l < HELD_LEVELS; ++l) {
            const double Held = Level(l);
            for (int d = 0; d < CODES; ++d)
                Scores[size_t(l)][size_t(d)] =
                    std::log(CODES * (Held * Plain[size_t(d)] + (1 - Held) / CODES));
        }
    }
    static double Level(int ALevel) { return (ALevel + 0.5) / HELD_LEVELS; }
    static quint8 LevelOf(double AHeld) {
        return quint8(std::clamp(int(AHeld * HELD_LEVELS), 0, HELD_LEVELS - 1));
    }
    quint8 Prior() const { return LevelOf(1 - Moved); }
};

// The climb on the whole de-chi's likelihood, one wheel at a time.
class TClimber {
public:
    TClimber(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
             const TMotionModel& AModel)
        : FText(AText), FSizes(ASizes), FModel(AModel), FD(AText.Dz.size()),
          FLevel(AText.Dz.size(), AModel.Prior()) {
        for (int j = 0; j < IMPULSES; ++j)
            for (int l = 0; l < HELD_LEVELS; ++l)
                for (int d = 0; d < CODES; ++d)
                    FGain[size_t(j)][size_t(l * CODES + d)] =
                        AModel.Scores[size_t(l)][size_t(d ^ (1 << j))] -
                        AModel.Scores[size_t(l)][size_t(d)];
    }

    void Set(const TDelta& ADelta) {
        FDelta = ADelta;
        std::copy(FText.Dz.begin(), FText.Dz.end(), FD.begin());
        for (int j = 0; j < IMPULSES; ++j) {
            const quint8* Pos = FText.Pos[size_t(j)].data();
            const quint8* Pattern = FDelta[size_t(j)].data();
            for (size_t i = 0; i < FD.size(); ++i)
                FD[i] ^= quint8(Pattern[Pos[i]] << j);
        }
        std::fill(FLevel.begin(), FLevel.end(), FModel.Prior());
        Rescore();
    }

    // Each pin's gain in likelihood were it flipped, the other pins and wheels as they are.
    void Gains(int AWheel, std::array<double, MAX_PERIOD>& AGains) const {
        AGains.fill(0);
        const quint8* Pos = FText.Pos[size_t(AWheel)].data();
        const auto& Gain = FGain[size_t(AWheel)];
        for (size_t i = 0; i < FD.size(); ++i)
            AGains[Pos[i]] += Gain[size_t(FLevel[i] * CODES + FD[i])];
    }

    // The best even number of flips on one wheel; returns the gain.
    double Step(int AWheel) {
        std::array<double, MAX_PERIOD> G;
        Gains(AWheel, G);
        const int n = FSizes[size_t(AWheel)];
        std::array<int, MAX_PERIOD> Order;
        std::iota(Order.begin(), Order.begin() + n, 0);
        std::sort(Order.begin(), Order.begin() + n,
                  [&](int a, int b) { return G[size_t(a)] > G[size_t(b)]; });
        int Take = 0;
        while (Take < n && G[size_t(Order[size_t(Take)])] > EPSILON)
            ++Take;
        if (Take % 2) {
            const double Drop = G[size_t(Order[size_t(Take - 1)])];
            const double Add = Take < n ? -G[size_t(Order[size_t(Take)])] : 1e300;
            Take += Drop <= Add ? -1 : 1;
        }
        double Total = 0;
        quint64 Mask = 0;
        for (int k = 0; k < Take; ++k) {
            Total += G[size_t(Order[size_t(k)])];
            Mask |= quint64(1) << Order[size_t(k)];
        }
        if (Total <= EPSILON)
            return 0;
        for (int k = 0; k < n; ++k)
            FDelta[size_t(AWheel)][size_t(k)] ^= quint8((Mask >> k) & 1);
        const quint8* Pos = FText.Pos[size_t(AWheel)].data();
        for (size_t i = 0; i < FD.size(); ++i)
            FD[i] ^= quint8(((Mask >> Pos[i]) & 1) << AWheel);
        FScore += Total;
        return Total;
    }

    // Climbs with the motion as it stands, then reads the motion again from the de-chi, until
    // neither changes; returns the likelihood of the answer with the motion summed out.
    double Climb() {
        for (int Round = 0; Round < MOTION_ROUNDS; ++Round) {
            for (bool Better = true; Better;) {
                Better = false;
                for (int j = 0; j < IMPULSES; ++j)
                    Better |= Step(j) > EPSILON;
            }
            if (!ReadMotion())
                break;
        }
        return FChain;
    }

    // How far the likelihood falls when the wheel's pattern is replaced by its best rival (two
    // pins flipped), and the share of the likelihood the answer holds against all such rivals.
    std::pair<double, double> Fall(int AWheel) const {
        std::array<double, MAX_PERIOD> G;
        Gains(AWheel, G);
        const int n = FSizes[size_t(AWheel)];
        std::sort(G.begin(), G.begin() + n, std::greater<>());
        // A text with no variation (one code repeated) leaves gains that are no numbers: then
        // there is no fall to claim and nothing is sure.
        if (!std::all_of(G.begin(), G.begin() + n,
                         [](double AGain) { return std::isfinite(AGain); }))
            return {0, 0};
        // The rivals' likelihood against the answer's, every pair of pins flipped, summed with
        // the largest gain taken out, so that long texts, whose gains run to thousands of nats,
        // neither overflow nor lose the pairs to rounding.
        const double Top = G[0];
        double Pairs = 0, After = 0;
        for (int k = n - 1; k >= 0; --k) {
            const double Share = std::exp(G[size_t(k)] - Top);
            Pairs += Share * After;
            After += Share;
        }
        const double LogPairs =
            Pairs > 0 ? 2 * Top + std::log(Pairs) : -std::numeric_limits<double>::infinity();
        const double Sure = LogPairs > 0 ? std::exp(-LogPairs) / (1 + std::exp(-LogPairs))
                                         : 1 / (1 + std::exp(LogPairs));
        return {-(G[0] + G[1]), Sure};
    }

    double Score() const { return FChain; }

    // ΔP as this message writes it: each de-chi code counted by the chance that the I wheels
    // held for it, its own evidence included.
    std::array<double, CODES> HeldCounts() const {
        std::array<double, CODES> Counts{};
        for (size_t i = 0; i < FD.size(); ++i) {
            const double Prior = TMotionModel::Level(FLevel[i]);
            const double Held = Prior * FModel.Plain[FD[i]] * CODES;
            Counts[FD[i]] += Held / (Held + 1 - Prior);
        }
        return Counts;
    }
    const TDelta& Delta() const { return FDelta; }

private:
    void Rescore() {
        FScore = 0;
        for (size_t i = 0; i < FD.size(); ++i)
            FScore += FModel.Scores[FLevel[i]][FD[i]];
    }

    // The chance each character was held, from the others (forward and backward over the
    // chain); the chain's own likelihood of the de-chi goes to FChain. True when a level moved.
    bool ReadMotion() {
        const size_t N = FD.size();
        if (N == 0)
            return false;
        const double Held = 1 - FModel.Moved;
        // T[from][to], state 0 held, 1 moved.
        const double T[2][2] = {{1 - MOTION_SWITCH * FModel.Moved, MOTION_SWITCH * FModel.Moved},
                                {MOTION_SWITCH * Held, 1 - MOTION_SWITCH * Held}};
        auto Emit = [&](size_t i, int s) { return s == 0 ? FModel.Plain[FD[i]] * CODES : 1.0; };
        FAhead.resize(N);
        FChain = 0;
        std::array<double, 2> Before{Held, FModel.Moved}; // the prior of character i
        for (size_t i = 0; i < N; ++i) {
            FAhead[i] = Before;
            const double A = Before[0] * Emit(i, 0), B = Before[1] * Emit(i, 1);
            const double Sum = A + B;
            FChain += std::log(Sum);
            Before = {(A * T[0][0] + B * T[1][0]) / Sum, (A * T[0][1] + B * T[1][1]) / Sum};
        }
        bool Moved = false;
        std::array<double, 2> After{1, 1}; // the evidence of the characters after i
        for (size_t i = N; i-- > 0;) {
            const double H = FAhead[i][0] * After[0], M = FAhead[i][1] * After[1];
            const quint8 Level = TMotionModel::LevelOf(H / (H + M));
            Moved |= Level != FLevel[i];
            FLevel[i] = Level;
            const double E0 = After[0] * Emit(i, 0), E1 = After[1] * Emit(i, 1);
            After = {T[0][0] * E0 + T[0][1] * E1, T[1][0] * E0 + T[1][1] * E1};
            const double Norm = After[0] + After[1];
            After = {After[0] / Norm, After[1] / Norm};
        }
        Rescore();
        return Moved;
    }

    const TDeltaText& FText;
    std::array<int, IMPULSES> FSizes;
    const TMotionModel& FModel;
    std::array<std::vector<double>, IMPULSES> FGain{
        std::vector<double>(HELD_LEVELS * CODES), std::vector<double>(HELD_LEVELS* CODES),
        std::vector<double>(HELD_LEVELS* CODES), std::vector<double>(HELD_LEVELS* CODES),
        std::vector<double>(HELD_LEVELS* CODES)};
    TDelta FDelta;
    std::vector<quint8> FD;
    std::vector<quint8> FLevel;
    std::vector<std::array<double, 2>> FAhead;
    double FScore = 0;
    double FChain = 0;
};

// Tutte's rectangle: ΔZ1 + ΔZ2 at R1's position by R2's, ΔR1 and ΔR2 read from it in turn.
// Returns the seed (ΔR1, ΔR2, the rest dots) and the rounds' scores in σ.
TDelta Rectangle(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
                 std::vector<double>& AScores) {
    const int Rows = ASizes[0], Columns = ASizes[1];
    std::vector<double> Cell(size_t(Rows * Columns), 0);
    for (size_t i = 0; i < AText.Dz.size(); ++i)
        Cell[size_t(AText.Pos[0][i] * Columns + AText.Pos[1][i])] +=
            ((AText.Dz[i] ^ (AText.Dz[i] >> 1)) & 1) ? -1 : 1;
    const double Norm = std::sqrt(std::max<double>(1, double(AText.Dz.size())));

    // The first guess at ΔR2: the row that says most.
    int First = 0;
    double Most = -1;
    for (int a = 0; a < Rows; ++a) {
        double Said = 0;
        for (int b = 0; b < Columns; ++b)
            Said += std::abs(Cell[size_t(a * Columns + b)]);
        if (Said > Most)
            Most = Said, First = a;
    }
    std::vector<int> X1(size_t(Rows), 1), X2(size_t(Columns), 1);
    for (int b = 0; b < Columns; ++b)
        X2[size_t(b)] = Cell[size_t(First * Columns + b)] < 0 ? -1 : 1;
    for (int Round = 0; Round < RECTANGLE_ROUNDS; ++Round) {
        bool Changed = false;
        for (int a = 0; a < Rows; ++a) {
            double Sum = 0;
            for (int b = 0; b < Columns; ++b)
                Sum += Cell[size_t(a * Columns + b)] * X2[size_t(b)];
            const int Sign = Sum < 0 ? -1 : 1;
            Changed |= Sign != X1[size_t(a)];
            X1[size_t(a)] = Sign;
        }
        double Agreement = 0;
        for (int b = 0; b < Columns; ++b) {
            double Sum = 0;
            for (int a = 0; a < Rows; ++a)
                Sum += Cell[size_t(a * Columns + b)] * X1[size_t(a)];
            const int Sign = Sum < 0 ? -1 : 1;
            Changed |= Sign != X2[size_t(b)];
            X2[size_t(b)] = Sign;
            Agreement += Sum * Sign;
        }
        AScores.push_back(Agreement / Norm);
        if (!Changed)
            break;
    }

    // The rectangle leaves ΔR1 and ΔR2 up to complementing both: ΔD1 leans to a dot.
    int Dots = 0;
    for (size_t i = 0; i < AText.Dz.size(); ++i)
        Dots += ((AText.Dz[i] & 1) ^ (X1[AText.Pos[0][i]] < 0)) == 0;
    const bool Flip = 2 * qsizetype(Dots) < AText.Size();
    TDelta Seed;
    for (int j = 0; j < IMPULSES; ++j)
        Seed[size_t(j)].assign(size_t(ASizes[size_t(j)]), 0);
    for (int a = 0; a < Rows; ++a)
        Seed[0][size_t(a)] = quint8((X1[size_t(a)] < 0) ^ Flip);
    for (int b = 0; b < Columns; ++b)
        Seed[1][size_t(b)] = quint8((X2[size_t(b)] < 0) ^ Flip);
    MakeEven(Seed[0], 0);
    MakeEven(Seed[1], 0);
    return Seed;
}

// Each ΔR pin from its own impulse alone: the count of crosses in its column of ΔZ.
TDelta Counts(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes) {
    TDelta Seed;
    for (int j = 0; j < IMPULSES; ++j) {
        std::array<int, MAX_PERIOD> Lean{};
        for (size_t i = 0; i < AText.Dz.size(); ++i)
            Lean[AText.Pos[size_t(j)][i]] += (AText.Dz[i] >> j) & 1 ? 1 : -1;
        Seed[size_t(j)].resize(size_t(ASizes[size_t(j)]));
        int Weakest = 0;
        for (int k = 0; k < ASizes[size_t(j)]; ++k) {
            Seed[size_t(j)][size_t(k)] = Lean[size_t(k)] > 0;
            if (std::abs(Lean[size_t(k)]) < std::abs(Lean[size_t(Weakest)]))
                Weakest = k;
        }
        MakeEven(Seed[size_t(j)], Weakest);
    }
    return Seed;
}

struct TSearchResult {
    TDelta Best;
    double Score = -1e300;
    int Agreeing = 0; // independent starts that ended on Best
    int Starts = 0;
    std::vector<double> Progress; // the best after each start
};

using TReport = std::function<void(double)>;

// One thread's starts: the seeds it is given, then random patterns and the best shaken.
// AReport, when given, hears the share of the starts made after each: on a long text a climb
// takes long, and the search is most of the break's time.
TSearchResult Search(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
                     const TMotionModel& AModel, const std::vector<TDelta>& ASeeds, quint64 ASeed,
                     int AStarts, const TReport& AReport = {},
                     const std::atomic<bool>* AAbandoned = nullptr) {
    TClimber Climber(AText, ASizes, AModel);
    std::mt19937_64 Random(ASeed);
    TSearchResult Result;
    auto Consider = [&](bool AIndependent) {
        const double Score = Climber.Climb();
        ++Result.Starts;
        if (Score > Result.Score + 1e-6) {
            if (Climber.Delta() != Result.Best) {
                Result.Agreeing = 0;
                Result.Best = Climber.Delta();
            }
            Result.Score = Score;
        }
        if (AIndependent && Climber.Delta() == Result.Best)
            ++Result.Agreeing;
        Result.Progress.push_back(Result.Score);
        if (AReport)
            AReport(std::min(1.0, double(Result.Starts) / AStarts));
    };
    for (const TDelta& Seed : ASeeds) {
        Climber.Set(Seed);
        Consider(true);
    }
    while (Result.Starts < AStarts && Result.Agreeing < AGREEING_TO_STOP &&
           (Result.Starts < HOPELESS_AFTER || Result.Agreeing >= AGREEING_TO_ADAPT) &&
           !(AAbandoned && AAbandoned->load(std::memory_order_relaxed))) {
        TDelta Start;
        const bool Shake = !Result.Best[0].empty() && Random() % 3 != 0;
        if (Shake) {
            // One or two wheels shaken hard, the rest kept: a hill next to the best one.
            Start = Result.Best;
            const int Wheels = 1 + int(Random() % 2);
            const double Share = 0.15 + 0.35 * double(Random() % 1000) / 1000;
            for (int w = 0; w < Wheels; ++w) {
                std::vector<quint8>& Pattern = Start[size_t(Random() % IMPULSES)];
                for (quint8& Bit : Pattern)
                    Bit ^= double(Random() % 1000) / 1000 < Share;
                MakeEven(Pattern, int(Random() % Pattern.size()));
            }
        } else {
            for (int j = 0; j < IMPULSES; ++j) {
                Start[size_t(j)].resize(size_t(ASizes[size_t(j)]));
                for (quint8& Bit : Start[size_t(j)])
                    Bit = quint8(Random() & 1);
                MakeEven(Start[size_t(j)], int(Random() % Start[size_t(j)].size()));
            }
        }
        Climber.Set(Start);
        Consider(!Shake);
    }
    return Result;
}

// The search on two threads, the answers joined. AReport hears the calling thread's share of
// its starts, from that thread alone.
TSearchResult SearchAll(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
                        const TMotionModel& AModel, const std::vector<TDelta>& ASeeds,
                        quint64 ASeed, const TReport& AReport = {}) {
    std::array<TSearchResult, SEARCH_THREADS> Results;
    // When the calling thread's report throws (its caller stopped the break), the other
    // threads leave their search at the next start rather than finish it unheard.
    std::atomic<bool> Abandoned{false};
    TWorkerThreads Threads;
    for (int t = 1; t < SEARCH_THREADS; ++t)
        Threads.Start([&, t] {
            Results[size_t(t)] = Search(AText, ASizes, AModel, {}, ASeed + quint64(t),
                                        STARTS_PER_THREAD, {}, &Abandoned);
        });
    try {
        Results[0] = Search(AText, ASizes, AModel, ASeeds, ASeed, STARTS_PER_THREAD, AReport);
    } catch (...) {
        Abandoned = true;
        throw;
    }
    Threads.Join();
    TSearchResult Joined = Results[0];
    for (int t = 1; t < SEARCH_THREADS; ++t) {
        const TSearchResult& Other = Results[size_t(t)];
        if (Other.Best == Joined.Best)
            Joined.Agreeing += Other.Agreeing;
        else if (Other.Score > Joined.Score) {
            Joined.Best = Other.Best;
            Joined.Score = Other.Score;
            Joined.Agreeing = Other.Agreeing;
        }
        Joined.Starts += Other.Starts;
        for (size_t k = 0; k < Other.Progress.size(); ++k) {
            if (k < Joined.Progress.size())
                Joined.Progress[k] = std::max(Joined.Progress[k], Other.Progress[k]);
            else
                Joined.Progress.push_back(Other.Progress[k]);
        }
    }
    return Joined;
}

// Where a further message stands on the patterns. The first two wheels' offsets together, by
// ΔD1 + ΔD2 as in the rectangle; each other wheel's with those two, by three impulses of ΔD;
// then each wheel again against the other four by the whole de-chi. Returns the offsets and
// how far the weakest wheel's offset stands above its others by the whole de-chi, in σ.
std::pair<std::array<int, IMPULSES>, double> Place(const std::vector<quint8>& AMessage,
                                                   const TDelta& ADelta,
                                                   const std::array<int, IMPULSES>& ASizes,
                                                   const TMotionModel& AModel) {
    const auto& Scores = AModel.Scores[AModel.Prior()];
    // The shares of ΔD's codes, and of their impulses 1, 2 and j, as logarithms.
    std::array<double, CODES> Share{};
    for (int d = 0; d < CODES; ++d)
        Share[size_t(d)] = std::exp(Scores[size_t(d)]) / CODES;
    auto Marginal = [&](int AMask) {
        std::array<double, CODES> Sum{};
        for (int d = 0; d < CODES; ++d)
            Sum[size_t(d & AMask)] += Share[size_t(d)];
        for (double& s : Sum)
            s = std::log(std::max(s, 1e-12));
        return Sum;
    };
    TDeltaText Text;
    Text.Add(AMessage, {}, ASizes);
    const size_t N = Text.Dz.size();
    std::array<int, IMPULSES> Offset{};

    const int n1 = ASizes[0], n2 = ASizes[1];
    {
        const auto Two = Marginal(3);
        std::vector<std::array<int, 4>> Cells(size_t(n1 * n2));
        for (size_t i = 0; i < N; ++i)
            ++Cells[size_t(Text.Pos[0][i] * n2 + Text.Pos[1][i])][Text.Dz[i] & 3];
        double Best = -1e300;
        for (int o1 = 0; o1 < n1; ++o1)
            for (int o2 = 0; o2 < n2; ++o2) {
                double Score = 0;
                for (int c1 = 0; c1 < n1; ++c1) {
                    const int Bit1 = ADelta[0][size_t((o1 + c1) % n1)];
                    for (int c2 = 0; c2 < n2; ++c2) {
                        const int Flip = Bit1 | (ADelta[1][size_t((o2 + c2) % n2)] << 1);
                        const auto& Cell = Cells[size_t(c1 * n2 + c2)];
                        for (int v = 0; v < 4; ++v)
                            Score += Cell[size_t(v)] * Two[size_t(v ^ Flip)];
                    }
                }
                if (Score > Best)
                    Best = Score, Offset[0] = o1, Offset[1] = o2;
            }
    }
    for (int j = 2; j < IMPULSES; ++j) {
        const int Mask = 3 | (1 << j);
        const auto Three = Marginal(Mask);
        double Best = -1e300;
        for (int o = 0; o < ASizes[size_t(j)]; ++o) {
            double Score = 0;
            for (size_t i = 0; i < N; ++i) {
                const int Flip =
                    ADelta[0][size_t((Offset[0] + Text.Pos[0][i]) % n1)] |
                    (ADelta[1][size_t((Offset[1] + Text.Pos[1][i]) % n2)] << 1) |
                    (ADelta[size_t(j)][size_t((o + Text.Pos[size_t(j)][i]) % ASizes[size_t(j)])]
                     << j);
                Score += Three[size_t((Text.Dz[i] & Mask) ^ Flip)];
            }
            if (Score > Best)
                Best = Score, Offset[size_t(j)] = o;
        }
    }

    // Each wheel against the other four by the whole de-chi, and how far its best stands out.
    double Weakest = 1e300;
    std::vector<quint8> Others(N);
    for (int Round = 0; Round < 3; ++Round) {
        Weakest = 1e300;
        for (int j = 0; j < IMPULSES; ++j) {
            const int n = ASizes[size_t(j)];
            for (size_t i = 0; i < N; ++i) {
                quint8 d = Text.Dz[i];
                for (int w = 0; w < IMPULSES; ++w)
                    if (w != j)
                        d ^= quint8(
                            ADelta[size_t(w)][size_t((Offset[size_t(w)] + Text.Pos[size_t(w)][i]) %
                                                     ASizes[size_t(w)])]
                            << w);
                Others[i] = d;
            }
            std::array<double, MAX_PERIOD> Score{};
            for (int o = 0; o < n; ++o)
                for (size_t i = 0; i < N; ++i)
                    Score[size_t(o)] += Scores[size_t(
                        Others[i] ^
                        (ADelta[size_t(j)][size_t((o + Text.Pos[size_t(j)][i]) % n)] << j))];
            const int Best =
                int(std::max_element(Score.begin(), Score.begin() + n) - Score.begin());
            double Mean = 0, Square = 0;
            for (int o = 0; o < n; ++o)
                if (o != Best)
                    Mean += Score[size_t(o)], Square += Score[size_t(o)] * Score[size_t(o)];
            Mean /= n - 1;
            const double Sd = std::sqrt(std::max(1e-9, Square / (n - 1) - Mean * Mean));
            Weakest = std::min(Weakest, (Score[size_t(Best)] - Mean) / Sd);
            Offset[size_t(j)] = Best;
        }
    }
    return {Offset, Weakest};
}

std::vector<quint8> Integrate(const std::vector<quint8>& ADelta) {
    std::vector<quint8> Pins(ADelta.size());
    for (size_t k = 1; k < ADelta.size(); ++k)
        Pins[k] = Pins[k - 1] ^ ADelta[k];
    return Pins;
}

// The message the patterns are read from first: the one with the most ΔZ characters (the
// first of them where several have as many).
size_t Longest(const std::vector<std::vector<quint8>>& AMessages) {
    size_t Base = 0;
    for (size_t m = 0; m < AMessages.size(); ++m)
        if (DeltaCount(AMessages[m]) > DeltaCount(AMessages[Base]))
            Base = m;
    return Base;
}

// The search on one message, seeded by the rectangle and by the plain counts. When starts
// agree on an answer, the ΔP of this text is read where the answer says the I wheels held,
// leaning on the statistics, and the search made again with it: prose of another kind than
// the statistics' shifts the codes' shares enough to matter. AMotion becomes the model read.
TSearchResult SearchOne(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
                        TMotionModel& AMotion, TRegularPatterns& AResult, const TReport& AReport) {
    std::vector<TDelta> Seeds{Rectangle(AText, ASizes, AResult.Scores), Counts(AText, ASizes)};
    TSearchResult Found =
        SearchAll(AText, ASizes, AMotion, Seeds, 1, [&](double ADone) { AReport(ADone / 2); });
    AResult.SearchScores = Found.Progress;
    if (Found.Agreeing < AGREEING_TO_ADAPT)
        return Found;
    TClimber Climber(AText, ASizes, AMotion);
    Climber.Set(Found.Best);
    Climber.Climb();
    const std::array<double, CODES> Held = Climber.HeldCounts();
    const double Seen = std::accumulate(Held.begin(), Held.end(), 0.0);
    std::array<double, CODES> Mixed{};
    for (int d = 0; d < CODES; ++d)
        Mixed[size_t(d)] =
            (Held[size_t(d)] / Seen) * Seen / (Seen + STATISTICS_WEIGHT) +
            AMotion.Plain[size_t(d)] * STATISTICS_WEIGHT / (Seen + STATISTICS_WEIGHT);
    AMotion = TMotionModel(Mixed, AMotion.Moved);
    const TSearchResult Again = SearchAll(AText, ASizes, AMotion, {Found.Best}, 50,
                                          [&](double ADone) { AReport(0.5 + ADone / 2); });
    AResult.SearchScores.insert(AResult.SearchScores.end(), Again.Progress.begin(),
                                Again.Progress.end());
    return Again;
}

// The further messages placed on the patterns found, then the search on all that fit, round
// after round until no placing changes. AText becomes the text of the messages placed.
void Pool(const std::vector<std::vector<quint8>>& AMessages, size_t ABase,
          const std::array<int, IMPULSES>& ASizes, const TMotionModel& AMotion, TDeltaText& AText,
          TSearchResult& AFound, TRegularPatterns& AResult, const TReport& AReport) {
    for (int Round = 0; Round < POOLING_ROUNDS && AMessages.size() > 1; ++Round) {
        bool Changed = false;
        TDeltaText All;
        for (size_t m = 0; m < AMessages.size(); ++m) {
            if (m != ABase) {
                const auto [Offset, Sigma] = Place(AMessages[m], AFound.Best, ASizes, AMotion);
                const bool Fits = Sigma >= OFFSET_SIGMA_TO_FIT;
                Changed |= Fits != AResult.Fitted[m] || (Fits && Offset != AResult.Offsets[m]);
                AResult.Offsets[m] = Offset;
                AResult.OffsetSigma[m] = Sigma;
                AResult.Fitted[m] = Fits;
            }
            if (AResult.Fitted[m])
                All.Add(AMessages[m], AResult.Offsets[m], ASizes);
        }
        if (!Changed)
            break;
        AText = std::move(All);
        const TSearchResult Pooled =
            SearchAll(AText, ASizes, AMotion, {AFound.Best}, 100 + quint64(Round));
        AFound = Pooled;
        AResult.SearchScores.insert(AResult.SearchScores.end(), Pooled.Progress.begin(),
                                    Pooled.Progress.end());
        AReport(0.5 + 0.4 * (Round + 1) / POOLING_ROUNDS);
    }
}

// The last climb from the answer on all the text: its likelihood, and each wheel's fall to its
// nearest rival and how sure that is.
void Settle(const TDeltaText& AText, const std::array<int, IMPULSES>& ASizes,
            const TMotionModel& AMotion, TSearchResult& AFound, TRegularPatterns& AResult) {
    TClimber Climber(AText, ASizes, AMotion);
    Climber.Set(AFound.Best);
    AFound.Score = Climber.Climb();
    AFound.Best = Climber.Delta();
    AResult.Likelihood = AFound.Score;
    AResult.Agreeing = AFound.Agreeing;
    AResult.Starts = AFound.Starts;
    // An answer that too few starts reached is one hill among many, however steeply its own
    // pins fall off it: on noise (random letters) every wheel's rivals fall far on a long text.
    const bool Agreed = AFound.Agreeing >= AGREEING_TO_CLAIM;
    for (int j = 0; j < IMPULSES; ++j) {
        const auto [Fall, Share] = Climber.Fall(j);
        AResult.Fall[size_t(j)] = Fall;
        AResult.Sureness[size_t(j)] = Agreed ? Share : 0;
    }
}

// The patterns from the ΔR found, written from the first message's first character with a dot
// there, and every message's offsets from it.
void WritePatterns(const TDelta& ADelta, const std::array<int, IMPULSES>& ASizes,
                   TRegularPatterns& AResult) {
    const std::array<int, IMPULSES> Shift = AResult.Offsets[0];
    for (int j = 0; j < IMPULSES; ++j) {
        const int n = ASizes[size_t(j)];
        const std::vector<quint8> Pins = Integrate(ADelta[size_t(j)]);
        auto& Written = AResult.Pins[size_t(j)];
        Written.resize(size_t(n));
        for (int k = 0; k < n; ++k)
            Written[size_t(k)] = Pins[size_t((k + Shift[size_t(j)]) % n)];
        const quint8 First = Written[0];
        for (quint8& Pin : Written)
            Pin ^= First;
        for (auto& Offset : AResult.Offsets)
            Offset[size_t(j)] = (Offset[size_t(j)] - Shift[size_t(j)] + n) % n;
    }
}

// Whether the answer may be claimed: every message placed, the answer reached from enough
// starts and every wheel's pattern clear of its rivals. Sets Found, or the Refusal.
void Judge(TRegularPatterns& AResult) {
    const double Weakest = *std::min_element(AResult.Fall.begin(), AResult.Fall.end());
    if (std::find(AResult.Fitted.begin(), AResult.Fitted.end(), false) != AResult.Fitted.end())
        AResult.Refusal = TRectangleRefusal::Unfitted;
    else if (AResult.Agreeing < AGREEING_TO_CLAIM)
        AResult.Refusal = TRectangleRefusal::FewAgreeing;
    else if (Weakest < TLorenzRectangler::FALL_TO_CLAIM)
        AResult.Refusal = TRectangleRefusal::NotSure;
    else
        AResult.Found = true;
}

} // namespace

TLorenzRectangler::TLorenzRectangler(TLorenzModel AModel, const TLanguageStats& AStats)
    : FModel(AModel), FStats(AStats) {}

std::array<int, IMPULSES> TLorenzRectangler::RegularWheels(TLorenzModel AModel) {
    std::array<int, IMPULSES> Wheels{};
    for (int j = 0; j < IMPULSES; ++j)
        Wheels[size_t(j)] = RegularWheel(AModel, j);
    return Wheels;
}

TRegularPatterns TLorenzRectangler::Break(const std::vector<std::vector<quint8>>& AMessages,
                                          const TProgress& AProgress) const {
    TRegularPatterns Result;
    Result.Model = FModel;
    Result.Search = TRegularSearch::Rectangle;
    Result.FallToClaim = FALL_TO_CLAIM;
    const std::array<int, IMPULSES> Wheels = RegularWheels(FModel);
    std::array<int, IMPULSES> Sizes;
    for (int j = 0; j < IMPULSES; ++j)
        Sizes[size_t(j)] = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(Wheels[size_t(j)])];
    const size_t Messages = AMessages.size();
    Result.Offsets.assign(Messages, {});
    Result.Fitted.assign(Messages, false);
    Result.OffsetSigma.assign(Messages, 0);
    const TReport Report = [&](double ADone) {
        if (AProgress)
            AProgress(ADone);
    };

    for (const std::vector<quint8>& Message : AMessages)
        Result.Characters += DeltaCount(Message);
    if (Result.Characters < MINIMUM_CHARACTERS) {
        Result.Refusal = TRectangleRefusal::TooShort;
        Report(1);
        return Result;
    }

    // The longest message first, on its own.
    const size_t Base = Longest(AMessages);
    TMotionModel Motion(FStats.Delta, MotionShare(FModel));
    TDeltaText Text;
    Text.Add(AMessages[Base], {}, Sizes);
    const double Searched = Messages > 1 ? 0.5 : 0.8;
    TSearchResult Found =
        SearchOne(Text, Sizes, Motion, Result, [&](double ADone) { Report(Searched * ADone); });
    Result.Fitted[Base] = true;
    Report(Searched);

    Pool(AMessages, Base, Sizes, Motion, Text, Found, Result, Report);
    Settle(Text, Sizes, Motion, Found, Result);
    WritePatterns(Found.Best, Sizes, Result);
    Judge(Result);
    Report(1);
    return Result;
}
