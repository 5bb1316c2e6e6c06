#include "LorenzDechi.h"
#include "PinCheck.h"

#include "LorenzBreak.h"
#include "LorenzKeys.h"
#include "LorenzLimitedChi.h"
#include "MotorSearch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>

namespace {

constexpr int CODES = 1 << IMPULSES;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
constexpr int M37_SIZE = SIZES[M37_INDEX];
constexpr int M61_SIZE = SIZES[M61_INDEX];
constexpr int X2_IMPULSE = X2_INDEX - X1_INDEX;
constexpr int PSI1_SIZE = SIZES[PSI1_INDEX];
// The climbs end when nothing gains, or after this many sweeps (M61, I wheels): right answers
// settle in a few.
constexpr int MAX_CLIMB = 200;
constexpr int MAX_SWEEPS = 60;
// M61's crosses tried by the beam, and the ways it keeps; the best few M61s climbed.
constexpr int MIN_M61_CROSSES = 16;
constexpr int M61_BEAM = 256;
constexpr int M61_CLIMBS = 4;
// Rounds of M61 and M37 each set for the other, until the fit stops growing.
constexpr int MAX_ALTERNATIONS = 30;
// The de-chi reports its progress (and so obeys a stop) at most this often: its longest quiet
// stretch between two of its checks is a few milliseconds (bench_job_cancel --verbose), so a
// stop is obeyed within about this long, and the reports cost nothing beside the search.
constexpr auto TICK = std::chrono::milliseconds(10);
// The search reads at most this many characters of a message: the 20,000 letters that break
// every message tried and more, so that time and memory stay bounded however long the text.
// So does the search for the X patterns under a limitation, which broke every SZ42A message of
// 40,000 letters tried (bench/break-eval.py --cipher-only).
constexpr qsizetype MAX_CHARACTERS = 40000;
// Rounds of mending the motors on the I patterns' evidence, and what a change must gain (in
// log-likelihood of the plain codes) to be kept.
constexpr int MEND_ROUNDS = 4;
constexpr double MEND_GAIN = 1.0;
// Under the SZ42B, rounds of the motion with Ψ1, then the motors again; starts of Ψ1's climb on
// the motion: from the Ψ1 so far, and from these random patterns. On held-out prose more rounds
// and starts (3 and 6) broke no more messages and took four times as long.
constexpr int SZ42B_ROUNDS = 1;
constexpr int PSI1_RANDOM_STARTS = 2;
// Under the SZ40 and the SZ42A, pins flipped one by one, each the flip that reads best, while a
// flip reads better, before every pin must earn its place. The X patterns from a short message may
// have a few pins wrong with the decipherment already reading: at 5,000 letters of held-out prose
// (bench/break-eval.py --cipher-only) 5 of 20 de-chis read with X pins that read better
// flipped, 4 to 47 flips then making every pin earn its place. The SZ42A's X patterns, from
// German other than prose, come out the same way: on the dev letters and mixed German of
// 20,000 letters (--kinds dev, 4 messages each) mending set 4 and 3 of 4 rather than 1 and 2,
// none wrong, the prose's 4 kept.
constexpr int PIN_MENDS = 100;
// The same where every impulse fits but an end up to a tenth of the message reads like random
// codes: at 5,000 letters it broke one message of 20 more (6), taking 4.6 s a message, not 4.2;
// mending whatever end is unread broke no more and took 14.7 s.
constexpr qsizetype SZ40_MENDED_END = 10;

using TStart = std::array<int, WHEEL_COUNT>;
using TPattern = std::vector<quint8>;

// The wheel a pin of the 501 belongs to, and its place on it (0-based).
int WheelOfPin(int APin) {
    int w = 0;
    while (w + 1 < WHEEL_COUNT && APin >= SIZES[size_t(w)]) {
        APin -= SIZES[size_t(w)];
        ++w;
    }
    return w;
}
int PinOfWheel(int APin) {
    for (int w = 0; w + 1 < WHEEL_COUNT && APin >= SIZES[size_t(w)]; ++w)
        APin -= SIZES[size_t(w)];
    return APin;
}

double Log(double AValue) {
    return std::log(std::max(AValue, std::numeric_limits<double>::min()));
}

// Under a limitation the X patterns come from the longest message alone (its opening, as the
// de-chi reads it), by TLorenzLimitedChiBreaker; the other messages are placed on them by the
// setting tool once the whole machine is known.
TRegularPatterns LimitedRegular(TLorenzModel AModel, const TLanguageStats& AStats,
                                const std::vector<std::vector<quint8>>& AMessages,
                                const std::function<void(double)>& AProgress) {
    const auto Longest =
        std::max_element(AMessages.begin(), AMessages.end(),
                         [](const std::vector<quint8>& A, const std::vector<quint8>& B) {
                             return A.size() < B.size();
                         });
    if (Longest == AMessages.end())
        return {};
    const size_t Base = size_t(Longest - AMessages.begin());
    const std::vector<quint8> Opening(
        Longest->begin(),
        Longest->begin() + qsizetype(std::min(Longest->size(), size_t(MAX_CHARACTERS))));
    TLorenzLimitedChiBreaker::TOptions Options;
    Options.Progress = AProgress;
    const TLimitedChiResult Found =
        TLorenzLimitedChiBreaker(AModel, AStats).Break(Opening, Options);
    TRegularPatterns Regular = Found.Regular();
    // The patterns stand as at the longest message's first character: the de-chi reads that
    // message alone.
    Regular.Offsets.assign(AMessages.size(), {});
    Regular.Fitted.assign(AMessages.size(), false);
    Regular.Fitted[Base] = true;
    return Regular;
}

} // namespace

// One break from one message: the de-chi, the motion's odds, the patterns found so far.
class TLorenzDechiBreaker::TState {
public:
    // ATick, when given, is called every few milliseconds of the search, and may throw to
    // stop it.
    TState(TLorenzModel AModel, const TLanguageStats& AStats, const std::vector<quint8>& AZ,
           const std::array<TPattern, IMPULSES>& ARegular, const std::function<void()>& ATick)
        : FModel(AModel), FStats(AStats), FZ(AZ), FN(qsizetype(AZ.size())), FRegular(ARegular),
          FTick(ATick) {
        for (int j = 0; j < IMPULSES; ++j)
            FMotored[size_t(j)].assign(size_t(SIZES[size_t(PSI1_INDEX + j)]), 0);
        FM37.assign(M37_SIZE, 0);
        FM61.assign(M61_SIZE, 0);
        for (int c = 0; c < CODES; ++c)
            FLogCode[size_t(c)] = Log(FStats.Code[size_t(c)]);
        for (int j = 0; j < IMPULSES; ++j) {
            double One = 0;
            for (int c = 0; c < CODES; ++c)
                if ((c >> j) & 1)
                    One += FStats.Code[size_t(c)];
            FLogBit[size_t(j)] = {Log(1 - One), Log(One)};
        }
    }

    void Break() {
        MakeDechi();
        ForcedFromLimitation(false);
        SetMotors();
        MeasureMotion();
        if (FModel == TLorenzModel::SZ42B) {
            ClimbPsi1();
            for (int Round = 0; Round < SZ42B_ROUNDS; ++Round) {
                ForcedFromLimitation(true);
                SetMotors();
                MeasureMotion();
                ClimbPsi1();
            }
        }
        MendMotors();
        if (FModel == TLorenzModel::SZ42B) {
            // Ψ1 from the language may change the motion once more.
            MeasureMotion();
            SetMotoredWheels();
        }
    }

    TPinArray Pins() const {
        TPinArray Pins(TLorenzWheel::PIN_COUNT, 0);
        auto Put = [&](int AWheel, const TPattern& APattern) {
            for (size_t p = 0; p < APattern.size(); ++p)
                Pins[qsizetype(FIRST_PIN[size_t(AWheel)] + int(p))] = APattern[p];
        };
        for (int j = 0; j < IMPULSES; ++j) {
            Put(PSI1_INDEX + j, FMotored[size_t(j)]);
            Put(X1_INDEX + j, FRegular[size_t(j)]);
        }
        Put(M37_INDEX, FM37);
        Put(M61_INDEX, FM61);
        return Pins;
    }

    int M61Crosses() const { return std::accumulate(FM61.begin(), FM61.end(), 0); }
    int M37Crosses() const { return std::accumulate(FM37.begin(), FM37.end(), 0); }
    // How much likelier the motion's odds make these motors than motors that explain nothing.
    double MotorFit() const { return MotorFit(FM61); }

private:
    void Tick() const {
        if (FTick)
            FTick();
    }
    void MakeDechi();
    void ForcedFromLimitation(bool APsi1Known);
    void MotorOdds();
    void SetMotors();
    // The likelihood of the motion's odds with this M61, M37 taken as each column's majority
    // (in log, less what every M37 would give).
    double MotorFit(const TPattern& AM61) const { return -FMotors.Cost(AM61); }
    TPattern M61GivenM37() const;
    void MeasureMotion();
    double MotionFit(const TPinArray& APins);
    void ClimbPsi1();
    void PlaceUnderPins();
    double ClimbMotored(std::array<TPattern, IMPULSES>& APattern);
    double SetMotoredWheels();
    void SetM37();
    void MendMotors();
    double ColumnFit();

    TLorenzModel FModel;
    const TLanguageStats& FStats;
    const std::vector<quint8>& FZ;
    qsizetype FN;
    std::array<TPattern, IMPULSES> FRegular;
    std::array<TPattern, IMPULSES> FMotored;
    TPattern FM37, FM61;
    TPattern FFirstM61;
    std::function<void()> FTick;

    std::vector<quint8> FD;        // the de-chi, NO_CODE where the ciphertext has no code
    std::vector<double> FForced;   // per character: the chance a limitation of 0 moves the I wheels
    std::vector<double> FHeldOdds; // per character: log of how much likelier ΔD is if they held
    std::vector<double> FMotorOdds; // per character: the same for the basic motor, with FForced
    // FMotorOdds summed by row of M61 (mod 37) and column, as what a hold of the basic motor
    // costs: all the motors' fit reads.
    TMotorSearch<double> FMotors;
    std::vector<int> FMoves;    // per character: how often the I wheels moved before it
    std::vector<quint8> FMoved; // per character: whether they moved after it
    std::array<double, CODES> FLogCode{};
    std::array<std::array<double, 2>, IMPULSES> FLogBit{}; // log share of plain bits 0 and 1
    std::vector<int> FColumnOnes;
    // The characters with a code, and those under each pin of each I wheel by the motion.
    std::vector<qsizetype> FValid;
    std::array<std::vector<std::vector<qsizetype>>, IMPULSES> FUnder;
    std::vector<quint8> FPlain; // the de-chi with the I key taken off
};

// ---- the de-chi and the motion's odds ----

void TLorenzDechiBreaker::TState::MakeDechi() {
    FD.assign(FZ.begin(), FZ.end());
    for (qsizetype t = 0; t < FN; ++t) {
        if (FD[size_t(t)] == NO_CODE)
            continue;
        quint8 Chi = 0;
        for (int j = 0; j < IMPULSES; ++j) {
            const TPattern& R = FRegular[size_t(j)];
            Chi |= quint8(R[size_t(t % qsizetype(R.size()))] << j);
        }
        FD[size_t(t)] ^= Chi;
    }
    FHeldOdds.assign(size_t(FN), 0);
    for (qsizetype t = 0; t + 1 < FN; ++t)
        if (FD[size_t(t)] != NO_CODE && FD[size_t(t + 1)] != NO_CODE)
            FHeldOdds[size_t(t)] =
                Log(CODES * FStats.Delta[size_t(FD[size_t(t)] ^ FD[size_t(t + 1)])]);
}

// Where the limitation is 0 the I wheels move whatever M37 says. It reads X2 one back, and
// under the SZ42B Ψ1 one back too: unknown (an even chance) until Ψ1 is found.
void TLorenzDechiBreaker::TState::ForcedFromLimitation(bool APsi1Known) {
    FForced.assign(size_t(FN), 0);
    if (!HasLimitation(FModel))
        return;
    const TPattern& X2 = FRegular[X2_IMPULSE];
    const qsizetype X2Size = qsizetype(X2.size());
    const TPattern& Psi1 = FMotored[0];
    for (qsizetype t = 0; t < FN; ++t) {
        const int X2Back = X2[size_t((t - 1 + X2Size) % X2Size)];
        if (FModel == TLorenzModel::SZ42B && !APsi1Known) {
            FForced[size_t(t)] = 0.5;
            continue;
        }
        // Ψ1 one back (read only under the SZ42B): the pin read for the character before, the
        // pin before the start for the first.
        int Psi1Back = 0;
        if (FModel == TLorenzModel::SZ42B)
            Psi1Back =
                t > 0 ? Psi1[size_t(FMoves[size_t(t - 1)] % PSI1_SIZE)] : Psi1[PSI1_SIZE - 1];
        const int L = Limitation(FModel, false, X2Back, Psi1Back, 0);
        FForced[size_t(t)] = TotalMotor(FModel, 0, L);
    }
}

void TLorenzDechiBreaker::TState::MotorOdds() {
    FMotorOdds.assign(size_t(FN), 0);
    for (qsizetype t = 0; t + 1 < FN; ++t) {
        const double Forced = FForced[size_t(t)];
        FMotorOdds[size_t(t)] = Log(Forced + (1 - Forced) * std::exp(FHeldOdds[size_t(t)]));
    }
}

// ---- the motors ----

void TLorenzDechiBreaker::TState::SetMotors() {
    MotorOdds();
    FMotors = TMotorSearch<double>();
    for (qsizetype t = 0; t < FN; ++t)
        FMotors.Add(t, -FMotorOdds[size_t(t)], 0);

    // How well neighbouring characters agree, by M61's column.
    std::array<double, M61_SIZE> Agree{};
    for (qsizetype t = 0; t + 2 < FN; ++t)
        Agree[size_t(t % M61_SIZE)] +=
            std::tanh(FMotorOdds[size_t(t)] / 2) * std::tanh(FMotorOdds[size_t(t + 1)] / 2);
    // The columns split in two groups where the spread within them is least.
    std::array<double, M61_SIZE> Sorted = Agree;
    std::sort(Sorted.begin(), Sorted.end());
    double Threshold = Sorted[M61_SIZE / 2], BestSpread = std::numeric_limits<double>::max();
    for (int k = 1; k < M61_SIZE; ++k) {
        auto Spread = [&](int AFrom, int ATo) {
            double Mean = 0, Sum = 0;
            for (int i = AFrom; i < ATo; ++i)
                Mean += Sorted[size_t(i)] / (ATo - AFrom);
            for (int i = AFrom; i < ATo; ++i)
                Sum += (Sorted[size_t(i)] - Mean) * (Sorted[size_t(i)] - Mean);
            return Sum;
        };
        const double Here = Spread(0, k) + Spread(k, M61_SIZE);
        if (Here < BestSpread) {
            BestSpread = Here;
            Threshold = (Sorted[size_t(k - 1)] + Sorted[size_t(k)]) / 2;
        }
    }
    TPattern M61(M61_SIZE);
    for (int x = 0; x < M61_SIZE; ++x)
        M61[size_t(x)] = Agree[size_t(x)] < Threshold;
    FFirstM61 = M61;

    // Candidates: that guess, and for each plausible count of crosses the best M61 a beam
    // finds column by column; the best few climbed.
    std::vector<std::pair<double, TPattern>> Candidates{{MotorFit(M61), M61}};
    for (int Crosses = MIN_M61_CROSSES; Crosses <= M61_SIZE - MIN_M61_CROSSES; ++Crosses) {
        Tick();
        TPattern Found;
        if (double Cost = 0; FMotors.Beam(Crosses, M61_BEAM, Found, Cost))
            Candidates.emplace_back(-Cost, Found);
    }
    std::sort(Candidates.begin(), Candidates.end(),
              [](const auto& A, const auto& B) { return A.first > B.first; });
    Candidates.resize(std::min(Candidates.size(), size_t(M61_CLIMBS)));
    double BestFit = -1;
    for (auto& [Start, Candidate] : Candidates) {
        const double Fit = -FMotors.Climb(Candidate, MAX_CLIMB, [this] { Tick(); });
        if (Fit > BestFit) {
            BestFit = Fit;
            M61 = Candidate;
        }
    }
    FM61 = M61;
    SetM37();

    // Then M61 and M37 in turn, each the best for the other: given M37, each column of M61
    // adds what its characters' odds give at the M37 pins its crosses before it reach, so the
    // best M61 of each count of crosses comes column by column exactly.
    double Fit = MotorFit(FM61);
    for (int Round = 0; Round < MAX_ALTERNATIONS; ++Round) {
        TPattern Better = M61GivenM37();
        const double Here = MotorFit(Better);
        if (Here <= Fit + 1e-9)
            break;
        Fit = Here;
        FM61 = Better;
        SetM37();
    }
}

TPattern TLorenzDechiBreaker::TState::M61GivenM37() const {
    constexpr double NONE = -std::numeric_limits<double>::infinity();
    double BestFit = NONE;
    TPattern Best = FM61;
    for (int Crosses = MIN_M61_CROSSES; Crosses <= M61_SIZE - MIN_M61_CROSSES; ++Crosses) {
        Tick();
        // Fit[x][b]: the best over columns before x with b crosses among them.
        std::vector<double> Fit(size_t((M61_SIZE + 1) * (M61_SIZE + 1)), NONE);
        std::vector<quint8> Came(Fit.size(), 0);
        auto At = [](int x, int b) { return size_t(x * (M61_SIZE + 1) + b); };
        Fit[At(0, 0)] = 0;
        for (int x = 0; x < M61_SIZE; ++x)
            for (int b = 0; b <= std::min(x, Crosses); ++b) {
                if (Fit[At(x, b)] == NONE)
                    continue;
                double Column = 0;
                for (int k = 0; k < M37_SIZE; ++k)
                    if (!FM37[size_t((k * Crosses + b) % M37_SIZE)])
                        Column -= FMotors.HoldAt(k, x);
                for (int Pin = 0; Pin < 2; ++Pin) {
                    const double Here = Fit[At(x, b)] + Column;
                    if (b + Pin <= Crosses && Here > Fit[At(x + 1, b + Pin)]) {
                        Fit[At(x + 1, b + Pin)] = Here;
                        Came[At(x + 1, b + Pin)] = quint8(Pin);
                    }
                }
            }
        if (Fit[At(M61_SIZE, Crosses)] <= BestFit)
            continue;
        BestFit = Fit[At(M61_SIZE, Crosses)];
        for (int x = M61_SIZE, b = Crosses; x > 0; --x) {
            Best[size_t(x - 1)] = Came[At(x, b)];
            b -= Best[size_t(x - 1)];
        }
    }
    return Best;
}

// M37: each column's majority; 1 (GO) where the odds say the wheels moved.
void TLorenzDechiBreaker::TState::SetM37() {
    FMotors.Cost(FM61, &FM37);
}

// The machine's motion with the pins so far: how often the I wheels moved before each
// character.
void TLorenzDechiBreaker::TState::MeasureMotion() {
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    TLorenzCodeMachine Machine(Pins(), Settings);
    FMoved.assign(size_t(FN), 0);
    Machine.Motion(FZ.data(), FMoved.data(), FN);
    FMoves.assign(size_t(FN), 0);
    for (qsizetype t = 1; t < FN; ++t)
        FMoves[size_t(t)] = FMoves[size_t(t - 1)] + FMoved[size_t(t - 1)];
}

// How well the machine's motion with APins fits the odds that the wheels held.
double TLorenzDechiBreaker::TState::MotionFit(const TPinArray& APins) {
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    TLorenzCodeMachine Machine(APins, Settings);
    Machine.Motion(FZ.data(), FMoved.data(), FN);
    double Fit = 0;
    for (qsizetype t = 0; t < FN; ++t)
        if (!FMoved[size_t(t)])
            Fit += FHeldOdds[size_t(t)];
    return Fit;
}

// Under the SZ42B: Ψ1 by the motion alone, each pin flipped while the machine's motion fits
// the odds better.
void TLorenzDechiBreaker::TState::ClimbPsi1() {
    std::vector<TPattern> Starts{FMotored[0]};
    quint64 Seed = 0x9E3779B97F4A7C15ull;
    for (int s = 0; s < PSI1_RANDOM_STARTS; ++s) {
        TPattern Random(PSI1_SIZE);
        for (quint8& Pin : Random) {
            Seed = Seed * 6364136223846793005ull + 1442695040888963407ull;
            Pin = quint8(Seed >> 63);
        }
        Starts.push_back(Random);
    }
    TPinArray Trial = Pins();
    auto SetPsi1 = [&](const TPattern& APattern) {
        for (int p = 0; p < PSI1_SIZE; ++p)
            Trial[FIRST_PIN[PSI1_INDEX] + p] = APattern[size_t(p)];
    };
    double BestFit = -std::numeric_limits<double>::infinity();
    TPattern Best = FMotored[0];
    for (const TPattern& Start : Starts) {
        TPattern Psi1 = Start;
        SetPsi1(Psi1);
        double Fit = MotionFit(Trial);
        for (int Sweep = 0; Sweep < MAX_SWEEPS; ++Sweep) {
            bool Changed = false;
            for (int p = 0; p < PSI1_SIZE; ++p) {
                Tick();
                Psi1[size_t(p)] ^= 1;
                SetPsi1(Psi1);
                if (const double Here = MotionFit(Trial); Here > Fit + 1e-9) {
                    Fit = Here;
                    Changed = true;
                } else {
                    Psi1[size_t(p)] ^= 1;
                }
            }
            if (!Changed)
                break;
        }
        if (Fit > BestFit) {
            BestFit = Fit;
            Best = Psi1;
        }
    }
    FMotored[0] = Best;
    MeasureMotion();
}

// ---- the I wheels ----

// The characters under each pin of each I wheel, by the motion.
void TLorenzDechiBreaker::TState::PlaceUnderPins() {
    for (int j = 0; j < IMPULSES; ++j) {
        FUnder[size_t(j)].assign(size_t(SIZES[size_t(PSI1_INDEX + j)]), {});
        for (auto& Column : FUnder[size_t(j)])
            Column.reserve(size_t(FN / SIZES[size_t(PSI1_INDEX + j)] + 1));
    }
    FValid.clear();
    for (qsizetype t = 0; t < FN; ++t) {
        if (FD[size_t(t)] == NO_CODE)
            continue;
        FValid.push_back(t);
        for (int j = 0; j < IMPULSES; ++j)
            FUnder[size_t(j)][size_t(FMoves[size_t(t)] % SIZES[size_t(PSI1_INDEX + j)])].push_back(
                t);
    }
}

// Each pin flipped while the plain codes grow likelier; the codes' log-likelihood.
double TLorenzDechiBreaker::TState::ClimbMotored(std::array<TPattern, IMPULSES>& APattern) {
    std::vector<quint8>& Plain = FPlain;
    Plain.assign(size_t(FN), 0);
    for (qsizetype t : FValid) {
        quint8 Key = 0;
        for (int j = 0; j < IMPULSES; ++j)
            Key |= quint8(
                APattern[size_t(j)][size_t(FMoves[size_t(t)] % SIZES[size_t(PSI1_INDEX + j)])]
                << j);
        Plain[size_t(t)] = FD[size_t(t)] ^ Key;
    }
    for (int Sweep = 0; Sweep < MAX_SWEEPS; ++Sweep) {
        bool Changed = false;
        for (int j = 0; j < IMPULSES; ++j) {
            Tick();
            for (size_t p = 0; p < FUnder[size_t(j)].size(); ++p) {
                double Gain = 0;
                for (qsizetype t : FUnder[size_t(j)][p])
                    Gain += FLogCode[Plain[size_t(t)] ^ (1u << j)] - FLogCode[Plain[size_t(t)]];
                if (Gain <= 1e-9)
                    continue;
                Changed = true;
                APattern[size_t(j)][p] ^= 1;
                for (qsizetype t : FUnder[size_t(j)][p])
                    Plain[size_t(t)] ^= quint8(1u << j);
            }
        }
        if (!Changed)
            break;
    }
    double Score = 0;
    for (qsizetype t : FValid)
        Score += FLogCode[Plain[size_t(t)]];
    return Score;
}

double TLorenzDechiBreaker::TState::SetMotoredWheels() {
    PlaceUnderPins();
    // A first guess impulse by impulse: each pin the one that makes its column's plain bits
    // lean as German's do.
    std::array<TPattern, IMPULSES> First;
    for (int j = 0; j < IMPULSES; ++j) {
        double One = 0;
        for (int c = 0; c < CODES; ++c)
            if ((c >> j) & 1)
                One += FStats.Code[size_t(c)];
        const bool OnesRare = One < 0.5;
        for (const std::vector<qsizetype>& Column : FUnder[size_t(j)]) {
            qsizetype Ones = 0;
            for (qsizetype t : Column)
                Ones += (FD[size_t(t)] >> j) & 1;
            const bool MostlyOnes = 2 * Ones > qsizetype(Column.size());
            First[size_t(j)].push_back(quint8(MostlyOnes == OnesRare));
        }
    }
    double BestScore = -std::numeric_limits<double>::infinity();
    for (int Complement = 0; Complement < CODES; ++Complement) {
        std::array<TPattern, IMPULSES> Pattern = First;
        for (int j = 0; j < IMPULSES; ++j)
            if ((Complement >> j) & 1)
                for (quint8& Pin : Pattern[size_t(j)])
                    Pin ^= 1;
        if (const double Score = ClimbMotored(Pattern); Score > BestScore) {
            BestScore = Score;
            FMotored = Pattern;
        }
    }
    return BestScore;
}

// The motors mended on the language: the motion's odds cannot tell a M61 pin from its
// neighbour where M37's neighbouring pins agree, nor settle a M37 column that few characters
// read. Each M37 pin flipped and each pair of neighbouring M61 pins swapped (with M37 taken
// again from its columns) is tried, the I patterns climbed from those found, and kept when the
// plain codes read likelier.
void TLorenzDechiBreaker::TState::MendMotors() {
    MeasureMotion();
    double Best = ColumnFit();
    for (int Round = 0; Round < MEND_ROUNDS; ++Round) {
        // The best change of the round, as the motors it gives.
        TPattern BestM37 = FM37, BestM61 = FM61;
        double BestHere = Best + MEND_GAIN;
        const TPattern M37 = FM37, M61 = FM61;
        auto Try = [&]() {
            Tick();
            MeasureMotion();
            if (const double Here = ColumnFit(); Here > BestHere) {
                BestHere = Here;
                BestM37 = FM37;
                BestM61 = FM61;
            }
            FM37 = M37;
            FM61 = M61;
        };
        for (int c = 0; c < M37_SIZE; ++c) {
            FM37[size_t(c)] ^= 1;
            Try();
        }
        for (int x = 0; x < M61_SIZE; ++x) {
            const int Next = (x + 1) % M61_SIZE;
            if (M61[size_t(x)] == M61[size_t(Next)])
                continue;
            std::swap(FM61[size_t(x)], FM61[size_t(Next)]);
            Try();
            std::swap(FM61[size_t(x)], FM61[size_t(Next)]);
            SetM37();
            Try();
        }
        FM37 = BestM37;
        FM61 = BestM61;
        if (BestHere <= Best + MEND_GAIN)
            break;
        Best = BestHere;
    }
    MeasureMotion();
    SetMotoredWheels();
}

// How well the motion lets each I wheel's pins make their columns' plain bits lean as German's
// do, each pin the better way, impulse by impulse: the I patterns need not be known.
double TLorenzDechiBreaker::TState::ColumnFit() {
    double Fit = 0;
    for (int j = 0; j < IMPULSES; ++j) {
        const int Size = SIZES[size_t(PSI1_INDEX + j)];
        FColumnOnes.assign(size_t(2 * Size), 0);
        for (qsizetype t = 0; t < FN; ++t) {
            if (FD[size_t(t)] == NO_CODE)
                continue;
            const size_t p = size_t(FMoves[size_t(t)] % Size);
            ++FColumnOnes[2 * p + ((FD[size_t(t)] >> j) & 1)];
        }
        for (int p = 0; p < Size; ++p) {
            const double Zeros = FColumnOnes[size_t(2 * p)], Ones = FColumnOnes[size_t(2 * p + 1)];
            Fit += std::max(Zeros * FLogBit[size_t(j)][0] + Ones * FLogBit[size_t(j)][1],
                            Zeros * FLogBit[size_t(j)][1] + Ones * FLogBit[size_t(j)][0]);
        }
    }
    return Fit;
}

// ---- the breaker ----

TLorenzDechiBreaker::TLorenzDechiBreaker(TLorenzModel AModel, const TLanguageStats& AStats)
    : FModel(AModel), FStats(AStats) {}

// What the search found from one way of complementing the R patterns: the machine, and how
// its decipherment of the whole message reads.
struct TLorenzDechiBreaker::TCandidate {
    TPinArray Pins;
    TPlainReading Reading;
    double Score = -std::numeric_limits<double>::infinity(); // log-likelihood of the plain codes
    int M61Crosses = 0;
    int M37Crosses = 0;
    double MotorFit = 0;
};

namespace {

// Why the de-chi cannot start from ARegular at all, or nothing when it can.
std::optional<TDechiRefusal> NoStart(TLorenzModel AModel,
                                     const std::vector<std::vector<quint8>>& AMessages,
                                     const TRegularPatterns& ARegular) {
    if (AModel == TLorenzModel::Skellmar)
        return TDechiRefusal::NotHistorical;
    if (!ARegular.Found)
        return TDechiRefusal::NoPatterns;
    if (AMessages.empty() || ARegular.Offsets.size() != AMessages.size())
        return TDechiRefusal::NoMessage;
    for (int j = 0; j < IMPULSES; ++j)
        if (int(ARegular.Pins[size_t(j)].size()) != SIZES[size_t(X1_INDEX + j)])
            return TDechiRefusal::PatternSizes;
    return std::nullopt;
}

// The messages, the longest first: if its de-chi does not read, the next.
std::vector<size_t> LongestFirst(const std::vector<std::vector<quint8>>& AMessages) {
    std::vector<size_t> Order(AMessages.size());
    std::iota(Order.begin(), Order.end(), size_t(0));
    std::stable_sort(Order.begin(), Order.end(),
                     [&](size_t A, size_t B) { return AMessages[A].size() > AMessages[B].size(); });
    return Order;
}

// The R complements that change the key, as masks of impulses: those the limitation reads.
std::vector<int> KeyComplements(TLorenzModel AModel) {
    std::vector<int> Complements{0};
    if (HasLimitation(AModel))
        Complements.push_back(1 << X2_IMPULSE);
    if (AModel == TLorenzModel::SZ42B) {
        Complements.push_back(1);
        Complements.push_back(1 | (1 << X2_IMPULSE));
    }
    return Complements;
}

// R as it stands at message AMessage's first character, the impulses of AComplement
// complemented.
std::array<TPattern, IMPULSES> RegularAt(const TRegularPatterns& ARegular, size_t AMessage,
                                         int AComplement) {
    std::array<TPattern, IMPULSES> Regular;
    for (int j = 0; j < IMPULSES; ++j) {
        const TPattern& Pins = ARegular.Pins[size_t(j)];
        const int Size = int(Pins.size());
        const int Offset = ((ARegular.Offsets[AMessage][size_t(j)] % Size) + Size) % Size;
        for (int p = 0; p < Size; ++p)
            Regular[size_t(j)].push_back(
                quint8(Pins[size_t((p + Offset) % Size)] ^ ((AComplement >> j) & 1)));
    }
    return Regular;
}

} // namespace

// The search from one way of the R patterns: it reads the opening; the check, the whole
// message.
TLorenzDechiBreaker::TCandidate
TLorenzDechiBreaker::Dechi(const std::vector<quint8>& AZ,
                           const std::array<TPattern, IMPULSES>& ARegular,
                           const std::function<void()>& ATick) const {
    const std::vector<quint8> Opening(
        AZ.begin(), AZ.begin() + qsizetype(std::min(AZ.size(), size_t(MAX_CHARACTERS))));
    TState State(FModel, FStats, Opening, ARegular, ATick);
    State.Break();
    TCandidate Candidate;
    Candidate.Pins = State.Pins();
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    TLorenzCodeMachine Machine(Candidate.Pins, Settings);
    std::vector<quint8> Plain(AZ);
    Machine.Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
    Candidate.Reading = TLorenzBreaker::ReadPlain(Plain.data(), qsizetype(Plain.size()), FStats);
    Candidate.Score = 0;
    for (quint8 Code : Plain)
        if (Code != NO_CODE)
            Candidate.Score += Log(FStats.Code[Code]);
    Candidate.M61Crosses = State.M61Crosses();
    Candidate.M37Crosses = State.M37Crosses();
    Candidate.MotorFit = State.MotorFit();
    return Candidate;
}

// What the de-chi of message AMessage found, before any pin is mended.
TDechiReading TLorenzDechiBreaker::ReadingOf(size_t AMessage, qsizetype ALength,
                                             const TCandidate& ABest) {
    TDechiReading Reading;
    Reading.Made = true;
    Reading.Message = AMessage;
    Reading.Length = ALength;
    Reading.M61Crosses = ABest.M61Crosses;
    Reading.M37Crosses = ABest.M37Crosses;
    Reading.MotorFit = ABest.MotorFit;
    Reading.WeakestSigma = ABest.Reading.WeakestSigma;
    Reading.OpeningNats = ABest.Reading.Ends.OpeningNats;
    Reading.EndingNats = ABest.Reading.Ends.EndingNats;
    return Reading;
}

// Every message's start: message AFrom's are where the patterns are written from, the others'
// the setting tool finds. False, with AResult's refusal, when one is not set.
bool TLorenzDechiBreaker::SetStarts(const std::vector<std::vector<quint8>>& AMessages, size_t AFrom,
                                    const TPinArray& APins, TDechiBreakResult& AResult) const {
    AResult.Starts.assign(AMessages.size(), TStart{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    for (size_t k = 0; k < AMessages.size(); ++k) {
        if (k == AFrom)
            continue;
        TLorenzBreaker Setter(APins, FModel, FStats);
        const TBreakResult Set = Setter.Break(AMessages[k].data(), qsizetype(AMessages[k].size()));
        if (!Set.Found()) {
            AResult.Dechi.Refusal = TDechiRefusal::Unset;
            AResult.Dechi.UnsetMessage = k;
            AResult.Dechi.UnsetVerdict = Set.Verdict;
            AResult.Dechi.Unset.WeakestSigma = Set.WeakestSigma;
            AResult.Dechi.Unset.Ends = Set.Ends;
            return false;
        }
        AResult.Starts[k] = Set.Start;
    }
    return true;
}

TDechiBreakResult TLorenzDechiBreaker::Break(const std::vector<std::vector<quint8>>& AMessages,
                                             const TRegularPatterns& ARegular,
                                             const TProgress& AProgress) const {
    TDechiBreakResult Result;
    Result.Ran = true;
    Result.Model = FModel;
    Result.Regular = ARegular;
    if (const std::optional<TDechiRefusal> Why = NoStart(FModel, AMessages, ARegular)) {
        Result.Dechi.Refusal = *Why;
        return Result;
    }
    const std::vector<int> Complements = KeyComplements(FModel);
    const std::vector<size_t> Order = LongestFirst(AMessages);
    const double Steps = double(Order.size() * Complements.size());
    int Step = 0;
    // Within a step the share done is not known: the tick reports the share so far again, so
    // that a stop is obeyed within TICK.
    auto LastTick = std::chrono::steady_clock::now();
    const std::function<void()> Tick = [&] {
        if (!AProgress)
            return;
        const auto Now = std::chrono::steady_clock::now();
        if (Now - LastTick < TICK)
            return;
        LastTick = Now;
        AProgress(Step / Steps);
    };
    TDechiOutcome& Outcome = Result.Dechi;
    for (size_t m : Order) {
        // A message not placed on the patterns has no offsets to de-chi it by.
        if (ARegular.Fitted.size() == AMessages.size() && !ARegular.Fitted[m])
            continue;
        const std::vector<quint8>& Z = AMessages[m];
        if (qsizetype(Z.size()) < SHORTEST) {
            if (Outcome.Refusal == TDechiRefusal::None) {
                Outcome.Refusal = TDechiRefusal::TooShort;
                Outcome.ShortLength = qsizetype(Z.size());
            }
            break;
        }
        TCandidate Best;
        for (int Complement : Complements) {
            TCandidate Candidate = Dechi(Z, RegularAt(ARegular, m, Complement), Tick);
            if (Candidate.Score > Best.Score)
                Best = std::move(Candidate);
            if (AProgress)
                AProgress(++Step / Steps);
        }
        Outcome.Reading = ReadingOf(m, qsizetype(Z.size()), Best);
        TLorenzMachineSettings Written;
        Written.Model = FModel;
        // Under the SZ40 and the SZ42A, the flips that read better, best first (see
        // PIN_MENDS).
        const bool Mends = FModel == TLorenzModel::SZ40 || FModel == TLorenzModel::SZ42A;
        int Mended = 0;
        auto Mend = [&] {
            TPinCheck Earned = TPinCheck::Run(Best.Pins, Written, Z, FStats, Tick);
            while (Mends && Mended < PIN_MENDS && !Earned.Earned() && Earned.WeakestPin >= 0 &&
                   Earned.WeakestFall < 0) {
                Best.Pins[Earned.WeakestPin] ^= 1;
                ++Mended;
                Earned = TPinCheck::Run(Best.Pins, Written, Z, FStats, Tick);
            }
            return Earned;
        };
        // Every impulse fitting but a short end unread may be a few pins wrong that the end
        // alone reads: mended, the reading is taken again.
        const TPlainEnds& Ends = Best.Reading.Ends;
        const qsizetype Short = Ends.Letters / SZ40_MENDED_END;
        if (FModel == TLorenzModel::SZ40 && !Best.Reading.Reads() &&
            Best.Reading.WeakestSigma >= TLorenzBreaker::IMPULSE_SIGMA &&
            (Ends.OpeningReads() || Ends.OpeningTo <= Short) &&
            (Ends.EndingReads() || Ends.Letters - Ends.EndingFrom <= Short)) {
            Mend();
            if (Mended > 0) {
                std::vector<quint8> Plain(Z);
                TLorenzCodeMachine(Best.Pins, Written)
                    .Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
                Best.Reading =
                    TLorenzBreaker::ReadPlain(Plain.data(), qsizetype(Plain.size()), FStats);
            }
        }
        if (!Best.Reading.Reads()) {
            Outcome.Refusal = TDechiRefusal::Unread;
            Outcome.Unread = Best.Reading;
            continue;
        }
        // A decipherment reads as language with a pin or two wrong: every pin must earn its
        // place.
        const TPinCheck Earned = Mend();
        Outcome.Reading.Mended = Mended;
        if (!Earned.Earned()) {
            // A flip may read better still (mended only under the SZ40).
            Outcome.Refusal = TDechiRefusal::PinUnsure;
            Outcome.PinWheel = WheelOfPin(Earned.WeakestPin);
            Outcome.Pin = PinOfWheel(Earned.WeakestPin);
            Outcome.PinFall = Earned.WeakestFall;
            continue;
        }
        Outcome.Reading.Earned = true;
        Outcome.Reading.WeakestFall = Earned.WeakestFall;
        if (!SetStarts(AMessages, m, Best.Pins, Result))
            return Result;
        Outcome.Refusal = TDechiRefusal::None;
        Result.Found = true;
        Result.Pins = Best.Pins;
        return Result;
    }
    if (Outcome.Refusal == TDechiRefusal::None)
        Outcome.Refusal = TDechiRefusal::NothingTried;
    return Result;
}

TDechiBreakResult
TLorenzDechiBreaker::BreakCipherText(const std::vector<std::vector<quint8>>& AMessages,
                                     const TProgress& AProgress,
                                     const TRegularFound& AOnRegular) const {
    auto Part = [&](double AFrom, double ATo) -> TProgress {
        if (!AProgress)
            return {};
        return [=](double AFraction) { AProgress(AFrom + (ATo - AFrom) * AFraction); };
    };
    // Under the SZ40 the rectangle breaks a long message at once; where it refuses, the X
    // patterns are searched as under the limitation, the SZ40's motion read as a hidden chain
    // (at 5,000 letters of held-out prose the rectangle broke none of 20 messages).
    if (FModel == TLorenzModel::SZ40) {
        TDechiBreakResult Rectangled = FromRegular(
            AMessages, TLorenzRectangler(FModel, FStats).Break(AMessages, Part(0, REGULAR_SHARE)),
            AProgress, AOnRegular);
        if (Rectangled.Found)
            return Rectangled;
        const TRegularPatterns Chained =
            LimitedRegular(FModel, FStats, AMessages, Part(0, REGULAR_SHARE));
        // Too short for the chained search, which then has no answer: the rectangle's word
        // stands.
        if (Chained.Pins.front().empty())
            return Rectangled;
        TDechiBreakResult Searched = FromRegular(AMessages, Chained, AProgress, AOnRegular);
        if (Searched.Found)
            return Searched;
        // How far each way came.
        Searched.ByRectangle = std::make_shared<const TDechiBreakResult>(std::move(Rectangled));
        return Searched;
    }
    return FromRegular(
        AMessages,
        HasLimitation(FModel)
            ? LimitedRegular(FModel, FStats, AMessages, Part(0, REGULAR_SHARE))
            : TLorenzRectangler(FModel, FStats).Break(AMessages, Part(0, REGULAR_SHARE)),
        AProgress, AOnRegular);
}

TDechiBreakResult
TLorenzDechiBreaker::FromRegular(const std::vector<std::vector<quint8>>& AMessages,
                                 const TRegularPatterns& ARegular, const TProgress& AProgress,
                                 const TRegularFound& AOnRegular) const {
    auto Part = [&](double AFrom, double ATo) -> TProgress {
        if (!AProgress)
            return {};
        return [=](double AFraction) { AProgress(AFrom + (ATo - AFrom) * AFraction); };
    };
    if (AOnRegular)
        AOnRegular(ARegular);
    // An answer the rectangler is not sure of is still tried: the de-chi's checks and every
    // pin's flip decide, and nothing of it is claimed unless the whole machine reads.
    bool Tried = false;
    TDechiOutcome TriedOutcome;
    if (!ARegular.Found && ARegular.Offsets.size() == AMessages.size() &&
        std::all_of(ARegular.Pins.begin(), ARegular.Pins.end(),
                    [](const TPattern& APattern) { return !APattern.empty(); })) {
        TRegularPatterns Unclaimed = ARegular;
        Unclaimed.Found = true;
        TDechiBreakResult Result = Break(AMessages, Unclaimed, Part(REGULAR_SHARE, 1));
        Result.Tried = true;
        Result.Regular = ARegular;
        if (Result.Found)
            return Result;
        Tried = true;
        TriedOutcome = Result.Dechi;
    }
    if (!ARegular.Found) {
        TDechiBreakResult Result;
        Result.Ran = true;
        Result.Model = FModel;
        Result.Tried = Tried;
        Result.Dechi = TriedOutcome;
        Result.Regular = ARegular;
        return Result;
    }
    TDechiBreakResult Result = Break(AMessages, ARegular, Part(REGULAR_SHARE, 1));
    Result.Regular = ARegular;
    return Result;
}
