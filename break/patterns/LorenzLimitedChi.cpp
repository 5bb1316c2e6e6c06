#include "LorenzLimitedChi.h"

#include "LorenzWheel.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <numeric>
#include <random>
#include <stdexcept>

namespace {

constexpr int CODES = 32;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr quint8 NO_DELTA = 0xFF;
constexpr int X2 = 1; // X2's impulse index
constexpr double IMPROVES = 1e-9;

// The basic motor is the pin M37 reads, 1 = go. With generated patterns (the operators' rules:
// every wheel about half crosses, its changes about half) M37 stops the Ψ wheels about half the
// time, and M61, which moves every character, leaves M37 on the same pin about half the time:
// so the basic motor says the same for a character as for the one before three times in four.
constexpr double BASIC_STOP = 0.5;
constexpr double M37_STILL = 0.5;
// Under the SZ42B the limitation adds Ψ1 of the character before, unknown at this stage. The
// softened model lets it allow a hold half the time whatever X2 reads; the exact one follows Ψ1
// as a hidden pin, which stays while the Ψ wheels hold and after a move reads a new pin, even
// odds (the operators' rules: a pattern changes from pin to pin about half the time).
constexpr double PSI1_ALLOWANCE = 0.5;
// The softened model's chance that an allowed character held, rising for the ascent to the
// basic motor's own. At the basic motor's chance the softened score barely rewards a part of
// the answer; at 0.15 it rises with each right wheel.
constexpr std::array<double, 4> SOFT_HOLDS{0.15, 0.25, 0.35, BASIC_STOP};
// Annealing: sweeps over every pin, the temperature (natural units of the softened score)
// falling geometrically from the first to the last, the first scaled with the message length
// since a pin's gain grows with the characters that read it.
constexpr int ANNEAL_SWEEPS = 600;
constexpr double FIRST_TEMPERATURE_PER_1000 = 0.25;
constexpr double LAST_TEMPERATURE = 0.05;

using TPins = std::array<std::vector<quint8>, IMPULSES>;

// The progress a start reports, in units: one a sweep of the annealing, then the ascent, then
// the exact climb, half of what is left of its share a round (its rounds are not known ahead).
constexpr qint64 ASCENT_UNITS = 100;
constexpr qint64 CLIMB_UNITS = 300;
constexpr qint64 UNITS_PER_START = ANNEAL_SWEEPS + ASCENT_UNITS + CLIMB_UNITS;

// Thrown inside a worker when the search is stopped, to leave the start under way at once.
struct TStopped {};

// What the workers share with the thread that waits for them: the work done, and whether to
// stop. Each start keeps its own count (TTally), so that a finished start adds what its climb
// did not: every start counts UNITS_PER_START in the end.
class TControl {
public:
    void Add(qint64 AUnits) { FDone.fetch_add(AUnits, std::memory_order_relaxed); }
    qint64 Done() const { return FDone.load(std::memory_order_relaxed); }
    void Stop() { FStop.store(true, std::memory_order_relaxed); }
    bool Stopped() const { return FStop.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> FDone{0};
    std::atomic<bool> FStop{false};
};

class TTally {
public:
    explicit TTally(TControl& AControl) : FControl(AControl) {}
    void Add(qint64 AUnits) {
        FAdded += AUnits;
        FControl.Add(AUnits);
    }
    void Finish() { Add(std::max<qint64>(0, UNITS_PER_START - FAdded)); }
    qint64 Added() const { return FAdded; }
    void Check() const {
        if (FControl.Stopped())
            throw TStopped();
    }

private:
    TControl& FControl;
    qint64 FAdded = 0;
};

std::array<int, IMPULSES> XSizes() {
    std::array<int, IMPULSES> Sizes;
    for (int j = 0; j < IMPULSES; ++j)
        Sizes[size_t(j)] = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(X1_INDEX + j)];
    return Sizes;
}

int Mod(int A, int N) {
    return ((A % N) + N) % N;
}

void CheckSizes(const TPins& APins) {
    const auto Sizes = XSizes();
    for (int j = 0; j < IMPULSES; ++j)
        if (APins[size_t(j)].size() != size_t(Sizes[size_t(j)]))
            throw std::invalid_argument("X patterns of the wrong size");
}

// Every ΔZ character of the message, and which characters each pin meets.
struct TText {
    int Length = 0;
    qsizetype Deltas = 0;
    std::vector<quint8> Dz; // per character, NO_DELTA where it or the one before has no code
    // Per X wheel and pin: the characters whose ΔX that pin's ΔX pattern gives (the pin is
    // read for the character, the pin before for the one before).
    std::array<std::vector<std::vector<int>>, IMPULSES> At;
    // Per X2 pin: the characters whose hold its limitation allows (it is read two before).
    std::vector<std::vector<int>> Limited;

    explicit TText(const std::vector<quint8>& AMessage) {
        const auto Sizes = XSizes();
        Length = int(AMessage.size());
        Dz.assign(AMessage.size(), NO_DELTA);
        for (int j = 0; j < IMPULSES; ++j)
            At[size_t(j)].resize(size_t(Sizes[size_t(j)]));
        Limited.resize(size_t(Sizes[X2]));
        for (int i = 1; i < Length; ++i) {
            const quint8 A = AMessage[size_t(i - 1)], B = AMessage[size_t(i)];
            if (A == NO_CODE || B == NO_CODE)
                continue;
            Dz[size_t(i)] = quint8((A ^ B) & (CODES - 1));
            ++Deltas;
            for (int j = 0; j < IMPULSES; ++j)
                At[size_t(j)][size_t(i % Sizes[size_t(j)])].push_back(i);
            Limited[size_t(Mod(i - 2, Sizes[X2]))].push_back(i);
        }
    }
};

// One search's state: the ΔX patterns, X2's pins under the SZ42A, and per character its ΔD
// code and whether its limitation allowed a hold.
class TSearch {
public:
    // A move: one ΔX pin of a wheel, or under the SZ42A one X2 pin (two ΔX2 pins and the
    // limitation it sets).
    struct TMove {
        int Wheel;
        int Pin;
    };

    TSearch(const TText& AText, TLorenzModel AModel, const std::array<double, CODES>& APlain)
        : FText(AText), FSizes(XSizes()), FLimitedByX2(AModel == TLorenzModel::SZ42A),
          FByPsi1(AModel == TLorenzModel::SZ42B), FPlain(APlain) {
        FCode.assign(size_t(AText.Length), 0);
        FAllowed.assign(size_t(AText.Length), 1);
        for (int j = 0; j < IMPULSES; ++j)
            for (int k = 0; k < FSizes[size_t(j)]; ++k)
                FMoves.push_back({j, k});
        double Plain1 = 0; // ΔP1's chance of a cross
        for (int c = 0; c < CODES; ++c) {
            FHeld[size_t(c)] = CODES * FPlain[size_t(c)];
            Plain1 += (c & 1) * FPlain[size_t(c)];
        }
        for (int c = 0; c < CODES; ++c)
            for (int k = 0; k < 2; ++k)
                FMoved1[size_t(c)][size_t(k)] = 2 * (((c & 1) ^ k) ? Plain1 : 1 - Plain1);
        SetSoft(SOFT_HOLDS[0]);
    }

    const std::vector<TMove>& Moves() const { return FMoves; }
    bool LimitedByX2() const { return FLimitedByX2; }

    void Set(const TPins& AX) {
        for (int j = 0; j < IMPULSES; ++j) {
            const int n = FSizes[size_t(j)];
            FDelta[size_t(j)].assign(size_t(n), 0);
            for (int k = 0; k < n; ++k)
                FDelta[size_t(j)][size_t(k)] =
                    AX[size_t(j)][size_t(k)] ^ AX[size_t(j)][size_t(Mod(k - 1, n))];
        }
        FX2 = AX[X2];
        for (int i = 0; i < FText.Length; ++i) {
            quint8 c = 0;
            for (int j = 0; j < IMPULSES; ++j)
                c |= quint8(FDelta[size_t(j)][size_t(i % FSizes[size_t(j)])] << j);
            FCode[size_t(i)] = FText.Dz[size_t(i)] == NO_DELTA ? 0 : c ^ FText.Dz[size_t(i)];
            const int Back = Mod(i - 2, FSizes[X2]);
            FAllowed[size_t(i)] = FLimitedByX2 ? FX2[size_t(Back)] : quint8(1);
        }
    }

    // The softened model: each character on its own, held with chance AHold where allowed.
    void SetSoft(double AHold) {
        for (int a = 0; a < 2; ++a) {
            const double Hold = AHold * (FLimitedByX2 ? a
                                         : FByPsi1    ? PSI1_ALLOWANCE
                                                      : 1); // SZ40: always
            for (int c = 0; c < CODES; ++c)
                FSoft[size_t(a)][size_t(c)] =
                    std::log(CODES * Hold * FPlain[size_t(c)] + (1 - Hold));
        }
    }

    double SoftGain(const TMove& AMove) const {
        double Gain = 0;
        if (IsX2Pin(AMove)) {
            const int n = FSizes[X2];
            Gain += FlipGain(FText.At[X2][size_t(AMove.Pin)], 1 << X2);
            Gain += FlipGain(FText.At[X2][size_t((AMove.Pin + 1) % n)], 1 << X2);
            return Gain + AllowGain(AMove.Pin);
        }
        Gain += FlipGain(FText.At[size_t(AMove.Wheel)][size_t(AMove.Pin)], 1 << AMove.Wheel);
        return Gain;
    }

    void Apply(const TMove& AMove) {
        if (IsX2Pin(AMove)) {
            const int n = FSizes[X2];
            FX2[size_t(AMove.Pin)] ^= 1;
            FlipDelta(X2, AMove.Pin);
            FlipDelta(X2, (AMove.Pin + 1) % n);
            for (int i : FText.Limited[size_t(AMove.Pin)])
                FAllowed[size_t(i)] ^= 1;
            return;
        }
        FlipDelta(AMove.Wheel, AMove.Pin);
    }

    // The exact log-likelihood over uniform: the basic motor a hidden chain, read forward;
    // under the SZ42B also Ψ1, a hidden pin. Under the SZ40 the basic motor alone moves the Ψ
    // wheels: the SZ42A's chain with every hold allowed.
    double Exact() const { return FByPsi1 ? ExactB() : ExactA(); }

    double ExactA() const {
        double Stop = BASIC_STOP, Go = 1 - BASIC_STOP, Log = 0;
        for (int i = 1; i < FText.Length; ++i) {
            // ΔD of character i tells of the basic motor after character i - 1.
            if (FText.Dz[size_t(i)] != NO_DELTA && FAllowed[size_t(i)])
                Stop *= FHeld[FCode[size_t(i)]];
            const double Total = Stop + Go;
            const double NextStop = M37_STILL * Stop + (1 - M37_STILL) * BASIC_STOP * Total;
            Go = Total - NextStop;
            Stop = NextStop;
            if ((i & 15) == 0) {
                Log += std::log(Total);
                Stop /= Total;
                Go /= Total;
            }
        }
        return Log + std::log(Stop + Go);
    }

    double ExactB() const {
        // X2 from ΔX2 up to its complement, which Ψ1's would make good.
        const int n = FSizes[X2];
        std::vector<quint8> X(size_t(n), 0);
        for (int k = 1; k < n; ++k)
            X[size_t(k)] = X[size_t(k - 1)] ^ FDelta[X2][size_t(k)];
        // By the basic motor (stop, go) for a character t, Ψ1 read for the one before and Ψ1
        // read for t.
        double S[2][2][2];
        for (int u = 0; u < 2; ++u)
            for (int v = 0; v < 2; ++v) {
                S[0][u][v] = BASIC_STOP / 4;
                S[1][u][v] = (1 - BASIC_STOP) / 4;
            }
        const double StopAfterStop = M37_STILL + (1 - M37_STILL) * BASIC_STOP;
        const double StopAfterGo = (1 - M37_STILL) * BASIC_STOP;
        double Log = 0;
        for (int t = 0; t + 1 < FText.Length; ++t) {
            // The motor after character t: ΔD of character t + 1 is ΔP if it held.
            const int i = t + 1;
            const bool Valid = FText.Dz[size_t(i)] != NO_DELTA;
            const quint8 c = FCode[size_t(i)];
            const double Held = Valid ? FHeld[c] : 1.0;
            // After a move ΔΨ1 is the change from Ψ1's pin to the new one: ΔD1 is ΔP1 and that.
            const double Same = Valid ? FMoved1[c][0] : 1.0, Changed = Valid ? FMoved1[c][1] : 1.0;
            const int Back = X[size_t(Mod(t - 1, n))];
            double T[2][2][2] = {};
            for (int b = 0; b < 2; ++b)
                for (int u = 0; u < 2; ++u)
                    for (int v = 0; v < 2; ++v) {
                        const double p = S[b][u][v];
                        if (b == 0 && (Back ^ u) == 1) {
                            T[b][v][v] += p * Held;
                        } else {
                            T[b][v][v] += p * PSI1_ALLOWANCE * Same;
                            T[b][v][v ^ 1] += p * (1 - PSI1_ALLOWANCE) * Changed;
                        }
                    }
            double Total = 0;
            for (int u = 0; u < 2; ++u)
                for (int v = 0; v < 2; ++v) {
                    S[0][u][v] = StopAfterStop * T[0][u][v] + StopAfterGo * T[1][u][v];
                    S[1][u][v] = T[0][u][v] + T[1][u][v] - S[0][u][v];
                    Total += T[0][u][v] + T[1][u][v];
                }
            if ((t & 15) == 0) {
                Log += std::log(Total);
                for (auto& Plane : S)
                    for (auto& Row : Plane)
                        for (double& p : Row)
                            p /= Total;
            }
        }
        double Total = 0;
        for (auto& Plane : S)
            for (auto& Row : Plane)
                for (double p : Row)
                    Total += p;
        return Log + std::log(Total);
    }

    // Whether wheel AWheel's ΔX pattern has an odd number of crosses, as no X pattern gives.
    bool Odd(int AWheel) const {
        int Crosses = 0;
        for (quint8 Pin : FDelta[size_t(AWheel)])
            Crosses += Pin;
        return Crosses % 2;
    }

    // The X patterns: X2 as it is under the SZ42A, the others with a dot first.
    TPins Pins() const {
        TPins X;
        for (int j = 0; j < IMPULSES; ++j) {
            if (j == X2 && FLimitedByX2) {
                X[size_t(j)] = FX2;
                continue;
            }
            const int n = FSizes[size_t(j)];
            X[size_t(j)].assign(size_t(n), 0);
            for (int k = 1; k < n; ++k)
                X[size_t(j)][size_t(k)] =
                    X[size_t(j)][size_t(k - 1)] ^ FDelta[size_t(j)][size_t(k)];
        }
        return X;
    }

private:
    bool IsX2Pin(const TMove& AMove) const { return FLimitedByX2 && AMove.Wheel == X2; }

    // The softened model's gain where a pin's flip changes which characters a hold is allowed.
    double AllowGain(int APin) const {
        double Gain = 0;
        for (int i : FText.Limited[size_t(APin)]) {
            const quint8 c = FCode[size_t(i)];
            const quint8 a = FAllowed[size_t(i)];
            Gain += FSoft[a ^ 1][c] - FSoft[a][c];
        }
        return Gain;
    }

    double FlipGain(const std::vector<int>& AChars, int ABit) const {
        double Gain = 0;
        for (int i : AChars) {
            const quint8 c = FCode[size_t(i)];
            const auto& Soft = FSoft[FAllowed[size_t(i)]];
            Gain += Soft[size_t(c ^ ABit)] - Soft[c];
        }
        return Gain;
    }

    void FlipDelta(int AWheel, int APin) {
        FDelta[size_t(AWheel)][size_t(APin)] ^= 1;
        const quint8 Bit = quint8(1 << AWheel);
        for (int i : FText.At[size_t(AWheel)][size_t(APin)])
            FCode[size_t(i)] ^= Bit;
    }

    const TText& FText;
    std::array<int, IMPULSES> FSizes;
    bool FLimitedByX2;
    bool FByPsi1; // SZ42B
    std::array<double, CODES> FPlain;
    std::vector<TMove> FMoves;
    std::array<std::vector<quint8>, IMPULSES> FDelta;
    std::vector<quint8> FX2;
    std::vector<quint8> FCode;
    std::vector<quint8> FAllowed;
    std::array<std::array<double, CODES>, 2> FSoft{};
    std::array<double, CODES> FHeld{}; // ΔP's chance over uniform
    // Over uniform, the chance of a ΔD after a move whose ΔΨ1 is dot (0) or cross (1).
    std::array<std::array<double, 2>, CODES> FMoved1{};
};

// Annealing on the softened model at its first hold chance.
void Anneal(TSearch& ASearch, const TText& AText, std::mt19937_64& ARandom, TTally& ATally) {
    ASearch.SetSoft(SOFT_HOLDS[0]);
    const auto& Moves = ASearch.Moves();
    const double First = FIRST_TEMPERATURE_PER_1000 * double(AText.Deltas) / 1000;
    const double Factor = std::pow(LAST_TEMPERATURE / First, 1.0 / ANNEAL_SWEEPS);
    std::uniform_real_distribution<double> Uniform(0, 1);
    double Temperature = First;
    for (int s = 0; s < ANNEAL_SWEEPS; ++s, Temperature *= Factor) {
        for (size_t m = 0; m < Moves.size(); ++m) {
            const TSearch::TMove& Move = Moves[size_t(ARandom() % Moves.size())];
            const double Gain = ASearch.SoftGain(Move);
            if (Gain >= 0 || Uniform(ARandom) < std::exp(Gain / Temperature))
                ASearch.Apply(Move);
        }
        ATally.Add(1);
        ATally.Check();
    }
}

// Single moves on the softened model while any gains, at each hold chance in turn.
void Ascend(TSearch& ASearch, TTally& ATally) {
    for (double Hold : SOFT_HOLDS) {
        ASearch.SetSoft(Hold);
        for (bool Gained = true; Gained;) {
            ATally.Check();
            Gained = false;
            for (const TSearch::TMove& Move : ASearch.Moves())
                if (ASearch.SoftGain(Move) > IMPROVES) {
                    ASearch.Apply(Move);
                    Gained = true;
                }
        }
    }
    ATally.Add(ASCENT_UNITS);
}

// The exact climb. A ΔX pattern with an odd number of crosses first takes the single change
// that scores best; then two-pin changes of a ΔX pattern (runs of X2 pins, and X2's
// complement, under the SZ42A) while any gains. AFall gets, per wheel, how far the best
// change of its pattern falls from the summit, ARivals the sum of e^-fall over all its changes.
double ClimbExact(TSearch& ASearch, std::array<double, IMPULSES>& AFall,
                  std::array<double, IMPULSES>& ARivals, TTally& ATally) {
    const auto Sizes = XSizes();
    double Score = ASearch.Exact();
    for (int j = 0; j < IMPULSES; ++j) {
        if (!ASearch.Odd(j))
            continue;
        double Best = -HUGE_VAL;
        int BestPin = 0;
        for (int k = 0; k < Sizes[size_t(j)]; ++k) {
            ASearch.Apply({j, k});
            const double Tried = ASearch.Exact();
            if (Tried > Best) {
                Best = Tried;
                BestPin = k;
            }
            ASearch.Apply({j, k});
        }
        ASearch.Apply({j, BestPin});
        Score = Best;
    }
    // Flips a run of X2 pins from AFirst, ALength long (the whole wheel: the complement).
    auto FlipRun = [&](int AFirst, int ALength) {
        for (int k = 0; k < ALength; ++k)
            ASearch.Apply({X2, (AFirst + k) % Sizes[X2]});
    };
    for (bool Gained = true; Gained;) {
        Gained = false;
        AFall.fill(HUGE_VAL);
        ARivals.fill(0);
        ATally.Add((UNITS_PER_START - ATally.Added()) / 2);
        auto Try = [&](int AWheel, const auto& AChange) {
            ATally.Check();
            AChange();
            const double Tried = ASearch.Exact();
            if (Tried > Score + IMPROVES) {
                Score = Tried;
                Gained = true;
                return;
            }
            AFall[size_t(AWheel)] = std::min(AFall[size_t(AWheel)], Score - Tried);
            ARivals[size_t(AWheel)] += std::exp(Tried - Score);
            AChange();
        };
        for (int j = 0; j < IMPULSES; ++j) {
            const int n = Sizes[size_t(j)];
            if (j == X2 && ASearch.LimitedByX2()) {
                for (int First = 0; First < n; ++First)
                    for (int Length = 1; Length < n; ++Length)
                        Try(j, [&] { FlipRun(First, Length); });
                Try(j, [&] { FlipRun(0, n); });
                continue;
            }
            for (int k = 0; k < n; ++k)
                for (int l = k + 1; l < n; ++l)
                    Try(j, [&] {
                        ASearch.Apply({j, k});
                        ASearch.Apply({j, l});
                    });
        }
    }
    return Score;
}

struct TStartResult {
    double Score = -HUGE_VAL;
    TPins Pins;
    std::array<double, IMPULSES> Fall{};
    std::array<double, IMPULSES> Rivals{};
};

// Runs AWork on AThreads threads. Without a progress callback the calling thread is one of
// them; with one it only waits, calling it every PROGRESS_EVERY_MS with the share of AUnits
// done. An exception from the callback stops the workers, and is thrown again once they have
// ended; so is the first exception a worker threw.
template <class TWork>
void RunStarts(TWork& AWork, int AThreads, TControl& AControl, double AUnits,
               const std::function<void(double)>& AProgress) {
    auto Guarded = [&] {
        try {
            AWork();
        } catch (const TStopped&) {
        } catch (...) {
            AControl.Stop(); // the others' work is lost with it
            throw;
        }
    };
    if (!AProgress) {
        TWorkerThreads Workers;
        for (int t = 1; t < AThreads; ++t)
            Workers.Start(Guarded);
        Guarded();
        Workers.Join();
        return;
    }
    std::mutex Mutex;
    std::condition_variable Ended;
    int Running = AThreads;
    auto Counted = [&] {
        struct TEnd {
            std::mutex& Mutex;
            std::condition_variable& Ended;
            int& Running;
            ~TEnd() {
                const std::lock_guard<std::mutex> Lock(Mutex);
                --Running;
                Ended.notify_all();
            }
        } End{Mutex, Ended, Running};
        Guarded();
    };
    std::exception_ptr Thrown;
    {
        TWorkerThreads Workers;
        for (int t = 0; t < AThreads; ++t)
            Workers.Start(Counted);
        const auto Every = std::chrono::milliseconds(TLorenzLimitedChiBreaker::PROGRESS_EVERY_MS);
        for (bool Done = false; !Done;) {
            {
                std::unique_lock<std::mutex> Lock(Mutex);
                Done = Ended.wait_for(Lock, Every, [&] { return Running == 0; });
            }
            try {
                AProgress(std::min(1.0, double(AControl.Done()) / AUnits));
            } catch (...) {
                Thrown = std::current_exception();
                AControl.Stop();
                break;
            }
        }
        Workers.Join();
    }
    if (Thrown)
        std::rethrow_exception(Thrown);
}

} // namespace

TRegularPatterns TLimitedChiResult::Regular() const {
    TRegularPatterns Result;
    Result.Found = Found;
    Result.Model = Model;
    Result.Search = TRegularSearch::Chained;
    Result.ChainedRefusal = Refusal;
    Result.Pins = Pins;
    Result.Offsets = {std::array<int, IMPULSES>{}};
    Result.Sureness = Sureness;
    Result.Fall = Fall;
    Result.FallToClaim = TLorenzLimitedChiBreaker::FALL_TO_CLAIM;
    Result.Likelihood = Score;
    Result.Agreeing = Agreeing;
    Result.Starts = Starts;
    Result.Characters = Characters;
    Result.Fitted = {true};
    return Result;
}

TLorenzLimitedChiBreaker::TLorenzLimitedChiBreaker(TLorenzModel AModel,
                                                   const TLanguageStats& AStats)
    : FModel(AModel) {
    const double Total = std::accumulate(AStats.Delta.begin(), AStats.Delta.end(), 0.0);
    for (int c = 0; c < CODES; ++c)
        FPlain[size_t(c)] = AStats.Delta[size_t(c)] / Total;
}

double
TLorenzLimitedChiBreaker::Score(const std::vector<quint8>& AMessage,
                                const std::array<std::vector<quint8>, IMPULSES>& APins) const {
    CheckSizes(APins);
    const TText Text(AMessage);
    TSearch Search(Text, FModel, FPlain);
    Search.Set(APins);
    return Search.Exact();
}

TLimitedChiResult TLorenzLimitedChiBreaker::Break(const std::vector<quint8>& AMessage,
                                                  const TOptions& AOptions) const {
    if (AOptions.From)
        CheckSizes(*AOptions.From);
    TLimitedChiResult Result;
    Result.Model = FModel;
    const TText Text(AMessage);
    Result.Characters = Text.Deltas;
    if (!HasLimitation(FModel) && FModel != TLorenzModel::SZ40) {
        Result.Refusal = TLimitedChiRefusal::NotLimited;
        return Result;
    }
    if (Text.Deltas < MinimumCharacters(FModel)) {
        Result.Refusal = TLimitedChiRefusal::TooShort;
        return Result;
    }

    const int Starts = AOptions.From ? 1 : std::max(1, AOptions.Starts);
    std::vector<TStartResult> Results(static_cast<size_t>(Starts));
    std::atomic<int> Next{0};
    TControl Control;
    auto Work = [&] {
        for (int s = Next++; s < Starts; s = Next++) {
            TTally Tally(Control);
            std::mt19937_64 Random(AOptions.Seed * 1000003 + quint64(s));
            TSearch Search(Text, FModel, FPlain);
            if (AOptions.From) {
                Search.Set(*AOptions.From);
            } else {
                TPins Random0;
                const auto Sizes = XSizes();
                for (int j = 0; j < IMPULSES; ++j)
                    for (int k = 0; k < Sizes[size_t(j)]; ++k)
                        Random0[size_t(j)].push_back(quint8(Random() & 1));
                Search.Set(Random0);
                Anneal(Search, Text, Random, Tally);
            }
            Ascend(Search, Tally);
            TStartResult& Out = Results[size_t(s)];
            Out.Score = ClimbExact(Search, Out.Fall, Out.Rivals, Tally);
            Out.Pins = Search.Pins();
            Tally.Finish();
        }
    };
    RunStarts(Work, std::clamp(AOptions.Threads, 1, Starts), Control,
              double(Starts) * double(UNITS_PER_START), AOptions.Progress);

    size_t Best = 0;
    for (size_t s = 1; s < Results.size(); ++s)
        if (Results[s].Score > Results[Best].Score)
            Best = s;
    const TStartResult& Answer = Results[Best];
    Result.Pins = Answer.Pins;
    Result.Score = Answer.Score;
    Result.Fall = Answer.Fall;
    for (int j = 0; j < IMPULSES; ++j)
        Result.Sureness[size_t(j)] = 1 / (1 + Answer.Rivals[size_t(j)]);
    Result.Starts = Starts;
    for (const TStartResult& Start : Results)
        Result.Agreeing += Start.Pins == Answer.Pins;

    if (Result.Score < SCORE_TO_CLAIM) {
        Result.Refusal = TLimitedChiRefusal::WeakScore;
        return Result;
    }
    const auto Weakest = std::min_element(Result.Fall.begin(), Result.Fall.end());
    if (*Weakest < FALL_TO_CLAIM) {
        Result.Refusal = TLimitedChiRefusal::WeakWheel;
        return Result;
    }
    Result.Found = true;
    return Result;
}
