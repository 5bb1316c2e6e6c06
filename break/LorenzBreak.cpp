#include "LorenzBreak.h"

#include <QElapsedTimer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace {

constexpr int CODES = 1 << IMPULSES;
constexpr int ALL_IMPULSES = CODES - 1;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
constexpr int X2_IMPULSE = X2_INDEX - X1_INDEX;
constexpr int P5_IMPULSE = IMPULSES - 1;

// The motor runs with more settings than this (the SZ42B's, with Ψ1) read a first stretch of
// the text, then take the best MOTOR_SURVIVORS through the rest: at 6,000 letters the right
// setting stood among the first 50 of the first pass in every message tried.
constexpr int MOTOR_FIRST_PASS_LIMIT = 20000;
constexpr qsizetype MOTOR_FIRST_PASS_CHARACTERS = 2000;
constexpr int MOTOR_SURVIVORS = 400;
// Under P5 the best MOTOR_P5_SURVIVORS motor settings, scored with the plain bit unknown, are
// tried again with every setting of Ψ5, by the machine's exact motion. Held-out prose, 20
// messages a row, set with 64 (8, 1): SZ42B at 6,000 letters 18 (13, 10), at 9,000 19 (12,
// 6); SZ42A at 6,000 15 (15, 17).
constexpr int MOTOR_P5_SURVIVORS = 64;
// The first R run's best settings carried through the other R wheels. Measured on held-out
// prose, SZ40, 20 messages: with 8, 20 set at 2,500 letters and 19 at 1,500; with the best
// pair alone, 19 and 17.
constexpr int CHI_BEAMS = 8;
// When no setting so found passes the impulse check, the break is run again with this many:
// on the new held-out kinds of text (bench/data/dev), SZ40 at 4,000 letters, 8 set 18 of 20
// telegraphic messages and 19 of the technical instructions, 64 all 20 of every kind, their
// sums leaning less than prose's. 64 from the start costs three times as long on every break.
constexpr int WIDE_CHI_BEAMS = 64;
// A second-round R run this far above its other settings counts as set for the motor run;
// weaker ones are tried again with their I wheel on the de-chi.
constexpr double SET_SIGMA = 3.0;
// The last round of single-wheel runs ends when no wheel moves, or after this many.
constexpr int REFINE_ROUNDS = 3;
// Settings of the I wheels up to MAX_SHIFT steps from the one found are read over the first
// OPENING characters; one that reads alike over at least the last OPENING_SAME of them is the
// same key but for the opening.
constexpr int MAX_SHIFT = 20;
constexpr qsizetype OPENING = 512;
constexpr qsizetype OPENING_SAME = 64;
// When the opening so chosen still reads like random codes, every shift of the I wheels is
// read over the garbled opening and OPENING more: in telegraphic SZ42B messages of 9,000
// letters the settings found were garbled up to characters 658 and 1078.
constexpr int WIDE_SHIFT = 59;
// Odds past e^700 do not fit a double; they are named as that.
constexpr double MAX_LOG_ODDS = 700;

using TTable = std::array<double, CODES>;
using TStart = std::array<int, WHEEL_COUNT>;

// The distribution of the impulses in AMask only, indexed by the code with the others 0.
TTable Marginal(const TTable& ADist, int AMask) {
    TTable Result{};
    for (int d = 0; d < CODES; ++d)
        Result[size_t(d & AMask)] += ADist[size_t(d)];
    return Result;
}

// The log-likelihood of the impulses in AMask against random ones, indexed by the code.
TTable LogRatio(const TTable& ADist, int AMask) {
    const TTable M = Marginal(ADist, AMask);
    const double Scale = double(1 << std::popcount(unsigned(AMask)));
    TTable Result{};
    for (int d = 0; d < CODES; ++d)
        Result[size_t(d)] = std::log(M[size_t(d & AMask)] * Scale);
    return Result;
}

// Each setting's score in σ from the mean of the others; the best is the highest score.
void ScoreRun(TBreakRun& ARun, const std::vector<double>& AScores) {
    const size_t n = AScores.size();
    ARun.Sigma.assign(n, 0.f);
    ARun.Best = int(std::max_element(AScores.begin(), AScores.end()) - AScores.begin());
    if (n < 3)
        return;
    double Sum = 0, Sum2 = 0;
    for (size_t k = 0; k < n; ++k)
        if (int(k) != ARun.Best) {
            Sum += AScores[k];
            Sum2 += AScores[k] * AScores[k];
        }
    const double Mean = Sum / double(n - 1);
    const double Var = std::max(0.0, Sum2 / double(n - 1) - Mean * Mean);
    const double Sd = std::sqrt(Var);
    for (size_t k = 0; k < n; ++k)
        ARun.Sigma[k] = Sd > 0 ? float((AScores[k] - Mean) / Sd) : 0.f;
}

// Times a run and records what it read.
class TRunTimer {
public:
    TRunTimer() { FTimer.start(); }
    void Finish(TBreakRun& ARun, qsizetype ACharacters) const {
        ARun.Characters = ACharacters;
        ARun.Seconds = double(FTimer.nsecsElapsed()) / 1e9;
    }

private:
    QElapsedTimer FTimer;
};

// How much better each impulse's bit fits the other four than a coin would, in σ.
std::array<double, IMPULSES> ImpulseFit(const quint8* APlain, const std::vector<qsizetype>& AValid,
                                        const TLanguageStats& AStats) {
    std::array<double, IMPULSES> Result{};
    for (int j = 0; j < IMPULSES; ++j) {
        double Gain = 0, Mean = 0, Var = 0;
        for (qsizetype i : AValid) {
            const int d = APlain[i] & ALL_IMPULSES;
            const double Here = AStats.Code[size_t(d)];
            const double There = AStats.Code[size_t(d ^ (1 << j))];
            const double q = Here / (Here + There);
            Gain += std::log(2 * q);
            Mean += 0.5 * (std::log(2 * q) + std::log(2 * (1 - q)));
            Var += 0.25 * std::pow(std::log(q / (1 - q)), 2);
        }
        Result[size_t(j)] = Var > 0 ? (Gain - Mean) / std::sqrt(Var) : 0;
    }
    return Result;
}

// One setting of the motors, and under the SZ42B of the I wheel the limitation reads.
struct TMotorSetting {
    int M37, M61, Fixed;
};

} // namespace

// One break: the ciphertext, what is known of the setting so far, and one function per step.
class TLorenzBreaker::TState {
public:
    TState(const TLorenzBreaker& ABreaker, const quint8* ACipher, qsizetype ACount,
           const TProgress& AProgress, int ABeams);
    TBreakResult Break();

private:
    // The steps, in order.
    void SetRegularWheels();
    void SetMotors();
    void SetMotorsWithPlain();
    void SetMotoredWheels();
    void Refine();
    void MendWeakImpulses();
    void Check();
    void ChooseOpening(qsizetype AOpening = OPENING, int AMaxShift = MAX_SHIFT);
    void ReadEnds();

    // Step 2's parts.
    class TMotorScorer;
    void SetHeldGains();
    std::vector<TMotorSetting> MotorSettings() const;
    std::vector<int> MotorFirstPass(TMotorScorer& AScorer,
                                    const std::vector<TMotorSetting>& ASettings);
    void MotorsHeld(TMotorScorer& AScorer, const std::vector<TMotorSetting>& ASettings,
                    const std::vector<int>& ACandidates, double AFrom);
    void KeepMotorsForPlain(const TMotorScorer& AScorer,
                            const std::vector<TMotorSetting>& ASettings,
                            const std::vector<int>& ACandidates,
                            const std::vector<double>& AScores);
    void RecordMotors(TBreakRun& ARun, const TMotorSetting& AM) const;

    // What the machine says.
    void MeasureMotion();
    void MakeRegularStreams();
    const quint8* Decipher(const TStart& AStart, qsizetype ACount);
    // What the runs score.
    int RegularBit(int AImpulse, int AStart, qsizetype AI) const {
        return FRegularStreams[size_t(AImpulse)][size_t(AStart - 1) * size_t(FN) + size_t(AI)];
    }
    quint8 RegularDeltaAt(qsizetype AI) const;
    double HoldFactor(int AX2Start, qsizetype AI) const;
    void DeltaTables(int AMask, TTable& AHeld, TTable& AMoved, TTable& AMixed) const;
    double RegularRun(const std::vector<int>& AImpulses, int ASetMask, TRunKind AKind);
    TBreakRun PlainRun(int AImpulse, int AMask, bool ATryRegular, bool ATryMotored, TRunKind AKind);
    void Progress(double AFraction) {
        FDone = AFraction;
        if (FProgress)
            FProgress(AFraction);
    }
    // The share done so far once more, from inside a long step: the caller's progress hook
    // may stop the break there (it throws), so it is called every few milliseconds of work.
    void Tick() const {
        if (FProgress)
            FProgress(FDone);
    }

    const TLorenzBreaker& FBreaker;
    const quint8* FZ;
    qsizetype FCount; // characters in the text
    qsizetype FN;     // characters the runs read
    const TProgress& FProgress;
    double FDone = 0; // the share of the break last reported
    const bool FSz42b;
    const int FMotoredFixed; // the I wheel the limitation reads: set with the motors, or -1

    std::vector<qsizetype> FValid; // i where character i has a code
    std::vector<qsizetype> FPairs; // i where characters i-1 and i both have codes
    std::vector<quint8> FDeltaZ;   // per pair
    // Order of the impulses: the one whose plain sums (codes) lean most first.
    std::array<int, IMPULSES> FDeltaOrder{}, FCodeOrder{};

    TStart FStart{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<bool, IMPULSES> FRegularSet{};
    double FLastRegularScore = 0; // the log-likelihood of the last R run's chosen setting
    double FHeld = 0.5;           // share of characters after which the I wheels stand still
    std::array<double, IMPULSES> FIChange{}; // share of an I wheel's pins unlike the one before
    // Per impulse: the R wheel's bit for each start (outer) and character (inner).
    std::array<std::vector<quint8>, IMPULSES> FRegularStreams;
    // Under a limitation, per start of X2 (outer) and character (inner): twice the share of
    // the usual holding the I wheels can do after the character before (HoldFactor), and its
    // mean over the pairs of characters per start of X2.
    std::vector<quint8> FHoldShare;
    std::vector<double> FHoldShareMean;

    std::vector<double> FHeldGain;  // per pair: what a held character gains against a moved one
    std::vector<TStart> FMotorBest; // under P5, the motor settings to try with Ψ5, best first

    TLorenzCodeMachine FMachine; // the machine as the message was sent
    std::vector<quint8> FPlain;  // the last decipherment
    const int FBeams;            // the first R run's settings carried through the others
    TBreakResult FResult;
};

TLorenzBreaker::TState::TState(const TLorenzBreaker& ABreaker, const quint8* ACipher,
                               qsizetype ACount, const TProgress& AProgress, int ABeams)
    : FBreaker(ABreaker), FZ(ACipher), FCount(ACount), FN(std::min(ACount, MAX_CHARACTERS)),
      FProgress(AProgress), FSz42b(ABreaker.FModel == TLorenzModel::SZ42B),
      FMotoredFixed(FSz42b ? ABreaker.FMotored[0] : -1),
      FMachine(ABreaker.FPins, ABreaker.Settings(FStart)), FBeams(ABeams) {
    for (qsizetype i = 0; i < ACount; ++i)
        FResult.Letters += ACipher[i] != NO_CODE;
    for (qsizetype i = 0; i < FN; ++i) {
        if (ACipher[i] == NO_CODE)
            continue;
        FValid.push_back(i);
        if (i > 0 && ACipher[i - 1] != NO_CODE) {
            FPairs.push_back(i);
            FDeltaZ.push_back(quint8((ACipher[i] ^ ACipher[i - 1]) & ALL_IMPULSES));
        }
    }
    FResult.LettersUsed = qsizetype(FValid.size());

    const TLanguageStats& Stats = FBreaker.FStats;
    auto Lean = [](const TTable& ADist, int j) {
        return std::abs(Marginal(ADist, 1 << j)[0] - 0.5);
    };
    std::iota(FDeltaOrder.begin(), FDeltaOrder.end(), 0);
    FCodeOrder = FDeltaOrder;
    std::stable_sort(FDeltaOrder.begin(), FDeltaOrder.end(),
                     [&](int a, int b) { return Lean(Stats.Delta, a) > Lean(Stats.Delta, b); });
    std::stable_sort(FCodeOrder.begin(), FCodeOrder.end(),
                     [&](int a, int b) { return Lean(Stats.Code, a) > Lean(Stats.Code, b); });
    // Under P5 the I wheels move by the plain text's impulse 5: until it is right, every other
    // impulse is read at the wrong places.
    if (FBreaker.FP5)
        std::stable_partition(FCodeOrder.begin(), FCodeOrder.end(),
                              [](int j) { return j == P5_IMPULSE; });
}

TBreakResult TLorenzBreaker::TState::Break() {
    if (FPairs.size() < 2) {
        FResult.Verdict =
            FResult.Letters == 0 ? TBreakVerdict::NoLetters : TBreakVerdict::NothingStandsOut;
        return FResult;
    }
    MakeRegularStreams();
    MeasureMotion();
    SetRegularWheels();
    Progress(0.05);
    SetMotors();
    if (FBreaker.FP5)
        SetMotorsWithPlain();
    SetMotoredWheels();
    Progress(0.95);
    Refine();
    Check();
    MendWeakImpulses();
    ChooseOpening();
    FResult.Start = FStart;
    // The whole text's score against random codes is no test of its own: telegraphic text
    // full of figures and call signs scores far below prose by single codes, yet every
    // impulse of it fits at 29σ; a wrong setting leaves some impulse a coin.
    ReadEnds();
    if (FResult.WeakestSigma >= IMPULSE_SIGMA && !FResult.Ends.OpeningReads()) {
        FResult.Alternatives.clear();
        ChooseOpening(FResult.Ends.OpeningTo + OPENING, WIDE_SHIFT);
        FResult.Start = FStart;
        ReadEnds();
    }
    if (FResult.WeakestSigma < IMPULSE_SIGMA)
        FResult.Verdict = TBreakVerdict::NothingStandsOut;
    else if (!FResult.Ends.OpeningReads())
        FResult.Verdict = TBreakVerdict::OpeningUnread;
    else if (!FResult.Ends.EndingReads())
        FResult.Verdict = TBreakVerdict::EndingUnread;
    else
        FResult.Verdict = TBreakVerdict::Set;
    Progress(1.0);
    return FResult;
}

// ---- what the machine says ----

const quint8* TLorenzBreaker::TState::Decipher(const TStart& AStart, qsizetype ACount) {
    FMachine.SetStart(AStart);
    FPlain.assign(FZ, FZ + ACount);
    FMachine.Process(FPlain.data(), FPlain.data(), ACount);
    return FPlain.data();
}

// The R wheels' key alone, for every start of each: the machine with every I pin 0.
void TLorenzBreaker::TState::MakeRegularStreams() {
    TPinArray Pins = FBreaker.FPins;
    for (int w : FBreaker.FMotored)
        for (int p = 0; p < SIZES[size_t(w)]; ++p)
            Pins[FIRST_PIN[size_t(w)] + p] = 0;
    TLorenzMachineSettings Settings;
    Settings.Model = FBreaker.FModel;
    TLorenzCodeMachine Machine(Pins, Settings);
    std::vector<quint8> Key;
    for (int j = 0; j < IMPULSES; ++j) {
        const int w = FBreaker.FRegular[size_t(j)], n = SIZES[size_t(w)];
        FRegularStreams[size_t(j)].resize(size_t(n) * size_t(FN));
        for (int s = 1; s <= n; ++s) {
            TStart Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
            Start[size_t(w)] = s;
            Machine.SetStart(Start);
            Key.assign(size_t(FN), 0);
            Machine.Process(Key.data(), Key.data(), FN);
            quint8* Stream = FRegularStreams[size_t(j)].data() + size_t(s - 1) * size_t(FN);
            for (qsizetype i = 0; i < FN; ++i)
                Stream[i] = (Key[size_t(i)] >> j) & 1;
        }
    }
    if (!HasLimitation(FBreaker.FModel))
        return;
    const int n = SIZES[X2_INDEX];
    FHoldShare.resize(size_t(n) * size_t(FN));
    FHoldShareMean.assign(size_t(n), 0);
    for (int s = 1; s <= n; ++s) {
        quint8* Share = FHoldShare.data() + size_t(s - 1) * size_t(FN);
        for (qsizetype i = 0; i < FN; ++i)
            Share[i] = quint8(HoldFactor(s, i) * 2);
        for (qsizetype i : FPairs)
            FHoldShareMean[size_t(s - 1)] += Share[i] / 2.0;
        FHoldShareMean[size_t(s - 1)] /= double(FPairs.size());
    }
}

// How often the I wheels stand still, from the machine with every wheel at 1, and how often
// each I wheel's pin differs from the one before.
void TLorenzBreaker::TState::MeasureMotion() {
    TLorenzMachineSettings Settings;
    Settings.Model = FBreaker.FModel;
    TLorenzCodeMachine Machine(FBreaker.FPins, Settings);
    std::vector<quint8> Moved(static_cast<size_t>(FN));
    Machine.Motion(FZ, Moved.data(), FN);
    const auto Moves = std::accumulate(Moved.begin(), Moved.end(), qsizetype(0));
    FHeld = std::clamp(1.0 - double(Moves) / double(std::max<qsizetype>(1, FN)), 0.05, 0.95);
    for (int j = 0; j < IMPULSES; ++j) {
        const int w = FBreaker.FMotored[size_t(j)], n = SIZES[size_t(w)];
        auto Pin = [&](int p) { return FBreaker.FPins[FIRST_PIN[size_t(w)] + p] == 1; };
        int Changes = 0;
        for (int p = 0; p < n; ++p)
            Changes += Pin(p) != Pin((p + n - 1) % n);
        FIChange[size_t(j)] = std::clamp(double(Changes) / n, 0.05, 0.95);
    }
}

// ---- what the runs score ----

quint8 TLorenzBreaker::TState::RegularDeltaAt(qsizetype AI) const {
    quint8 Delta = 0;
    for (int j = 0; j < IMPULSES; ++j) {
        const int s = FStart[size_t(FBreaker.FRegular[size_t(j)])];
        Delta |= quint8((RegularBit(j, s, AI) ^ RegularBit(j, s, AI - 1)) << j);
    }
    return Delta;
}

// Under a limitation the motor may be overridden: how far the I wheels can stand still after
// character i-1, as a share of the usual (0, a half or 1), from the X2 pin the limitation
// reads, by the machine's own rule, taking the bits not known yet (Ψ1 under the SZ42B, the
// plain text under P5) as either.
double TLorenzBreaker::TState::HoldFactor(int AX2Start, qsizetype AI) const {
    if (AI < 2)
        return 0.5;
    const int X2Back = RegularBit(X2_IMPULSE, AX2Start, AI - 2);
    const TLorenzModel Model = FBreaker.FModel;
    double Held = 0;
    int Cases = 0;
    for (int Psi1Back : {0, 1})
        for (int Plain5 : {0, 1}) {
            Held += TotalMotor(Model, 0,
                               Limitation(Model, FBreaker.FP5, X2Back, Psi1Back, Plain5)) == 0;
            ++Cases;
        }
    return Held / Cases;
}

// The likelihood ratio of ΔZ + ΔR on the impulses of AMask against a random code: held (ΔP),
// moved (ΔP + ΔI) and the mixture of both.
void TLorenzBreaker::TState::DeltaTables(int AMask, TTable& AHeld, TTable& AMoved,
                                         TTable& AMixed) const {
    const TTable M = Marginal(FBreaker.FStats.Delta, AMask);
    const double Scale = double(1 << std::popcount(unsigned(AMask)));
    for (int d = 0; d < CODES; ++d) {
        if (d & ~AMask)
            continue;
        double Moved = 0;
        for (int e = 0; e < CODES; ++e) {
            if (e & ~AMask)
                continue;
            double pe = 1;
            for (int k = 0; k < IMPULSES; ++k)
                if (AMask >> k & 1)
                    pe *= (e >> k & 1) ? FIChange[size_t(k)] : 1 - FIChange[size_t(k)];
            Moved += M[size_t(d ^ e)] * pe;
        }
        AHeld[size_t(d)] = std::log(M[size_t(d)] * Scale);
        AMoved[size_t(d)] = std::log(Moved * Scale);
        AMixed[size_t(d)] = std::log((FHeld * M[size_t(d)] + (1 - FHeld) * Moved) * Scale);
    }
}

// Every setting of the R wheels of AImpulses (one, or two together), by the sums of the
// ciphertext on them and on the impulses of ASetMask (set already). Returns the chosen
// setting's score.
double TLorenzBreaker::TState::RegularRun(const std::vector<int>& AImpulses, int ASetMask,
                                          TRunKind AKind) {
    const TRunTimer Timer;
    int Tried = 0;
    for (int j : AImpulses)
        Tried |= 1 << j;
    const int Mask = ASetMask | Tried;
    TTable Held{}, Moved{}, Mixed{};
    DeltaTables(Mask, Held, Moved, Mixed);
    const size_t Count = FPairs.size();
    // The sums with the set wheels taken off; the wheels tried are added per setting.
    std::vector<quint8> Base(Count);
    for (size_t p = 0; p < Count; ++p)
        Base[p] = quint8((FDeltaZ[p] ^ (RegularDeltaAt(FPairs[p]) & ASetMask)) & Mask);
    // Where X2 is known (set, or a wheel tried), the limitation says at which characters the
    // I wheels may have held at all: a mixture table for each share.
    const bool Limited = HasLimitation(FBreaker.FModel) && ((Mask >> X2_IMPULSE) & 1);
    std::array<TTable, 3> Shared{};
    auto MakeShared = [&](int AX2Start) {
        const double Mean = std::max(FHoldShareMean[size_t(AX2Start - 1)], 0.05);
        for (int f = 0; f < 3; ++f) {
            const double Share = std::clamp(FHeld * (f / 2.0) / Mean, 0.0, 0.95);
            for (int d = 0; d < CODES; ++d)
                Shared[size_t(f)][size_t(d)] = std::log(Share * std::exp(Held[size_t(d)]) +
                                                        (1 - Share) * std::exp(Moved[size_t(d)]));
        }
    };
    int SharedFor = -1; // the X2 start the shared tables are for

    std::vector<int> Wheels, Sizes;
    for (int j : AImpulses) {
        Wheels.push_back(FBreaker.FRegular[size_t(j)]);
        Sizes.push_back(SIZES[size_t(Wheels.back())]);
    }
    const int First = AImpulses[0], Second = AImpulses.size() > 1 ? AImpulses[1] : -1;
    const int nFirst = Sizes[0], nSecond = Second >= 0 ? Sizes[1] : 1;
    std::vector<double> Scores(size_t(nFirst * nSecond), 0.0);
    for (int s = 1; s <= nFirst; ++s) {
        Tick();
        for (int t = 1; t <= nSecond; ++t) {
            const int X2Start = First == X2_IMPULSE    ? s
                                : Second == X2_IMPULSE ? t
                                                       : FStart[X2_INDEX];
            if (Limited && X2Start != SharedFor) {
                MakeShared(X2Start);
                SharedFor = X2Start;
            }
            const quint8* HoldShare =
                Limited ? FHoldShare.data() + size_t(X2Start - 1) * size_t(FN) : nullptr;
            double Sum = 0;
            for (size_t p = 0; p < Count; ++p) {
                const qsizetype i = FPairs[p];
                int d =
                    Base[p] ^ ((RegularBit(First, s, i) ^ RegularBit(First, s, i - 1)) << First);
                if (Second >= 0)
                    d ^= (RegularBit(Second, t, i) ^ RegularBit(Second, t, i - 1)) << Second;
                Sum += Limited ? Shared[HoldShare[i]][size_t(d)] : Mixed[size_t(d)];
            }
            Scores[size_t((s - 1) * nSecond + (t - 1))] = Sum;
        }
    }
    TBreakRun Run;
    Run.Kind = AKind;
    ScoreRun(Run, Scores);
    Run.Wheels = Wheels;
    Run.Positions = {Run.Best / nSecond + 1};
    if (Second >= 0)
        Run.Positions.push_back(Run.Best % nSecond + 1);
    for (size_t k = 0; k < Wheels.size(); ++k)
        FStart[size_t(Wheels[k])] = Run.Positions[k];
    Timer.Finish(Run, FN);
    const double Best = Run.BestSigma();
    FLastRegularScore = Scores[size_t(Run.Best)];
    FResult.Runs.push_back(std::move(Run));
    return Best;
}

// One run over the settings of the R wheel and/or the I wheel of impulse j, each deciphered by
// the machine and scored by the likelihood of the plain codes on the impulses of AMask.
TBreakRun TLorenzBreaker::TState::PlainRun(int AImpulse, int AMask, bool ATryRegular,
                                           bool ATryMotored, TRunKind AKind) {
    const TRunTimer Timer;
    const int j = AImpulse;
    const int Rw = FBreaker.FRegular[size_t(j)], Iw = FBreaker.FMotored[size_t(j)];
    const TTable Score = LogRatio(FBreaker.FStats.Code, AMask);
    const int nR = ATryRegular ? SIZES[size_t(Rw)] : 1;
    const int nI = ATryMotored ? SIZES[size_t(Iw)] : 1;
    std::vector<double> Scores(size_t(nR * nI));
    for (int r = 0; r < nR; ++r)
        for (int m = 0; m < nI; ++m) {
            if (m % 8 == 0)
                Tick();
            TStart Start = FStart;
            if (ATryRegular)
                Start[size_t(Rw)] = r + 1;
            if (ATryMotored)
                Start[size_t(Iw)] = m + 1;
            const quint8* Plain = Decipher(Start, FN);
            double Sum = 0;
            for (qsizetype i : FValid)
                Sum += Score[Plain[i]];
            Scores[size_t(r * nI + m)] = Sum;
        }
    TBreakRun Run;
    Run.Kind = AKind;
    ScoreRun(Run, Scores);
    if (ATryRegular) {
        FStart[size_t(Rw)] = Run.Best / nI + 1;
        Run.Wheels.push_back(Rw);
        Run.Positions.push_back(FStart[size_t(Rw)]);
    }
    if (ATryMotored) {
        FStart[size_t(Iw)] = Run.Best % nI + 1;
        Run.Wheels.push_back(Iw);
        Run.Positions.push_back(FStart[size_t(Iw)]);
    }
    Timer.Finish(Run, FN);
    return Run;
}

// ---- 1. the R wheels, one impulse at a time ----

void TLorenzBreaker::TState::SetRegularWheels() {
    // The two impulses whose plain sums lean most, together: their joint sums tell more than
    // each alone, and the runs after them lean on both.
    const int First = FDeltaOrder[0], Second = FDeltaOrder[1];
    RegularRun({First, Second}, 0, TRunKind::CipherSums);
    const TBreakRun Pair = FResult.Runs.back();
    FResult.Runs.pop_back();
    // On short texts the best pair is not always right: each of the best few is carried
    // through the other wheels, and the whole setting most likely by the sums is kept.
    std::vector<int> Order(Pair.Sigma.size());
    std::iota(Order.begin(), Order.end(), 0);
    const size_t Beams = std::min(Order.size(), size_t(FBeams));
    std::partial_sort(Order.begin(), Order.begin() + qsizetype(Beams), Order.end(),
                      [&](int a, int b) { return Pair.Sigma[size_t(a)] > Pair.Sigma[size_t(b)]; });
    const int nSecond = SIZES[size_t(FBreaker.FRegular[size_t(Second)])];
    const size_t RunsBefore = FResult.Runs.size();
    double BestScore = -std::numeric_limits<double>::infinity();
    TStart BestStart = FStart;
    std::array<bool, IMPULSES> BestSet{};
    std::vector<TBreakRun> BestRuns;
    for (size_t k = 0; k < Beams; ++k) {
        TBreakRun Chosen = Pair;
        Chosen.Best = Order[k];
        Chosen.Positions = {Chosen.Best / nSecond + 1, Chosen.Best % nSecond + 1};
        for (size_t w = 0; w < Chosen.Wheels.size(); ++w)
            FStart[size_t(Chosen.Wheels[w])] = Chosen.Positions[w];
        FResult.Runs.push_back(std::move(Chosen));
        int SetMask = (1 << First) | (1 << Second);
        for (int m = 2; m < IMPULSES; ++m) {
            const int j = FDeltaOrder[size_t(m)];
            RegularRun({j}, SetMask, TRunKind::CipherSums);
            SetMask |= 1 << j;
        }
        // Then each wheel against the other four, until none moves.
        for (int Round = 0; Round < REFINE_ROUNDS; ++Round) {
            const TStart Before = FStart;
            for (int j : FDeltaOrder)
                FRegularSet[size_t(j)] =
                    RegularRun({j}, ALL_IMPULSES & ~(1 << j), TRunKind::OtherFour) >= SET_SIGMA;
            if (FStart == Before)
                break;
        }
        if (FLastRegularScore > BestScore) {
            BestScore = FLastRegularScore;
            BestStart = FStart;
            BestSet = FRegularSet;
            BestRuns.assign(std::make_move_iterator(FResult.Runs.begin() + qsizetype(RunsBefore)),
                            std::make_move_iterator(FResult.Runs.end()));
        }
        FResult.Runs.resize(RunsBefore);
    }
    FStart = BestStart;
    FRegularSet = BestSet;
    for (TBreakRun& Run : BestRuns)
        FResult.Runs.push_back(std::move(Run));
}

// ---- 2. the motors ----

// What a setting of the motors gains where it says the I wheels held after a character.
class TLorenzBreaker::TState::TMotorScorer {
public:
    explicit TMotorScorer(const TState& AState);
    // The start of the state with the motors (and under the SZ42B the wheel the limitation
    // reads) set as AM says, the other motored wheels at 1.
    TStart StartOf(const TMotorSetting& AM) const;
    // The gain over the first AChars characters.
    double Score(const TMotorSetting& AM, qsizetype AChars);

private:
    static TLorenzMachineSettings MotionSettings(const TState& AState, TLorenzModel AModel);

    const TState& FState;
    // Under P5 the machine cannot say where the wheels held before the plain text is known:
    // it says where the basic motor held (the SZ40's motion) and where the limitation would
    // hold without the plain text, and the plain bit is taken as language has it.
    TLorenzCodeMachine FMotion, FBasic;
    std::vector<double> FGainIfPlain0, FGainIfPlain1; // per pair, under P5
    std::vector<quint8> FMovedAfter, FBasicMovedAfter;
};

TLorenzBreaker::TState::TMotorScorer::TMotorScorer(const TState& AState)
    : FState(AState),
      FMotion(AState.FBreaker.FPins, MotionSettings(AState, AState.FBreaker.FModel)),
      FBasic(AState.FBreaker.FPins, MotionSettings(AState, TLorenzModel::SZ40)),
      FGainIfPlain0(AState.FPairs.size()), FGainIfPlain1(AState.FPairs.size()),
      FMovedAfter(static_cast<size_t>(AState.FN)), FBasicMovedAfter(FMovedAfter.size()) {
    if (!AState.FBreaker.FP5)
        return;
    const double Plain5 = Marginal(AState.FBreaker.FStats.Code, 1 << P5_IMPULSE)[1 << P5_IMPULSE];
    for (size_t p = 0; p < AState.FPairs.size(); ++p) {
        const double Gain = std::exp(AState.FHeldGain[p]) - 1;
        FGainIfPlain0[p] = std::log1p((1 - Plain5) * Gain);
        FGainIfPlain1[p] = std::log1p(Plain5 * Gain);
    }
}

TLorenzMachineSettings TLorenzBreaker::TState::TMotorScorer::MotionSettings(const TState& AState,
                                                                            TLorenzModel AModel) {
    TLorenzMachineSettings Settings = AState.FBreaker.Settings(AState.FStart);
    Settings.P5 = Settings.Receive = false;
    Settings.Model = AModel;
    return Settings;
}

TStart TLorenzBreaker::TState::TMotorScorer::StartOf(const TMotorSetting& AM) const {
    TStart Start = FState.FStart;
    for (int w : FState.FBreaker.FMotored)
        Start[size_t(w)] = 1;
    Start[M37_INDEX] = AM.M37;
    Start[M61_INDEX] = AM.M61;
    if (FState.FSz42b)
        Start[size_t(FState.FMotoredFixed)] = AM.Fixed;
    return Start;
}

double TLorenzBreaker::TState::TMotorScorer::Score(const TMotorSetting& AM, qsizetype AChars) {
    const std::vector<qsizetype>& Pairs = FState.FPairs;
    const std::vector<double>& HeldGain = FState.FHeldGain;
    FMotion.SetStart(StartOf(AM));
    FMotion.Motion(FState.FZ, FMovedAfter.data(), AChars);
    double Sum = 0;
    if (!FState.FBreaker.FP5) {
        for (size_t p = 0; p < Pairs.size() && Pairs[p] < AChars; ++p)
            if (!FMovedAfter[size_t(Pairs[p] - 1)])
                Sum += HeldGain[p];
        return Sum;
    }
    FBasic.SetStart(StartOf(AM));
    FBasic.Motion(FState.FZ, FBasicMovedAfter.data(), AChars);
    for (size_t p = 0; p < Pairs.size() && Pairs[p] < AChars; ++p) {
        const qsizetype After = Pairs[p] - 1;
        if (FBasicMovedAfter[size_t(After)])
            continue; // the basic motor moved them whatever the limitation said
        // Without the plain text the limitation held them: with it, they hold when the
        // plain bit is 0; else when it is 1. The first two characters have none.
        const bool HeldWithout0 = !FMovedAfter[size_t(After)];
        if (After < 2)
            Sum += HeldWithout0 ? HeldGain[p] : 0;
        else
            Sum += HeldWithout0 ? FGainIfPlain0[p] : FGainIfPlain1[p];
    }
    return Sum;
}

// Every setting of the motors scored by what its held characters gain; with many settings, a
// first pass over the start of the text chooses the ones read through.
void TLorenzBreaker::TState::SetMotors() {
    SetHeldGains();
    TMotorScorer Scorer(*this);
    const std::vector<TMotorSetting> Settings = MotorSettings();
    const bool FirstPass =
        Settings.size() > size_t(MOTOR_FIRST_PASS_LIMIT) && FN > MOTOR_FIRST_PASS_CHARACTERS;
    std::vector<int> Candidates(Settings.size());
    std::iota(Candidates.begin(), Candidates.end(), 0);
    if (FirstPass)
        Candidates = MotorFirstPass(Scorer, Settings);
    MotorsHeld(Scorer, Settings, Candidates, FirstPass ? 0.65 : 0.05);
}

// What a held character gains against a moved one, per pair of characters, as the R wheels set
// so far say.
void TLorenzBreaker::TState::SetHeldGains() {
    int RegularMask = 0;
    for (int j = 0; j < IMPULSES; ++j)
        RegularMask |= FRegularSet[size_t(j)] << j;
    if (RegularMask == 0)
        RegularMask = 1 << FDeltaOrder[0];
    TTable Held{}, Moved{}, Mixed{};
    DeltaTables(RegularMask, Held, Moved, Mixed);
    FHeldGain.resize(FPairs.size());
    for (size_t p = 0; p < FPairs.size(); ++p) {
        const int d = (FDeltaZ[p] ^ RegularDeltaAt(FPairs[p])) & RegularMask;
        FHeldGain[p] = Held[size_t(d)] - Moved[size_t(d)];
    }
}

// Every setting of M37 and M61, and under the SZ42B of the wheel the limitation reads.
std::vector<TMotorSetting> TLorenzBreaker::TState::MotorSettings() const {
    std::vector<TMotorSetting> Settings;
    for (int a = 1; a <= SIZES[M37_INDEX]; ++a)
        for (int b = 1; b <= SIZES[M61_INDEX]; ++b)
            for (int c = 1; c <= (FSz42b ? SIZES[size_t(FMotoredFixed)] : 1); ++c)
                Settings.push_back({a, b, c});
    return Settings;
}

// Every setting over a first stretch of the text: the best MOTOR_SURVIVORS of them, best first.
std::vector<int>
TLorenzBreaker::TState::MotorFirstPass(TMotorScorer& AScorer,
                                       const std::vector<TMotorSetting>& ASettings) {
    const TRunTimer Timer;
    std::vector<double> Scores(ASettings.size());
    for (size_t k = 0; k < ASettings.size(); ++k) {
        Scores[k] = AScorer.Score(ASettings[k], MOTOR_FIRST_PASS_CHARACTERS);
        if (k % 256 == 0)
            Progress(0.05 + 0.6 * double(k) / double(ASettings.size()));
    }
    TBreakRun Run;
    Run.Kind = TRunKind::MotorOpening;
    ScoreRun(Run, Scores);
    RecordMotors(Run, ASettings[size_t(Run.Best)]);
    Timer.Finish(Run, MOTOR_FIRST_PASS_CHARACTERS);
    FResult.Runs.push_back(std::move(Run));
    std::vector<int> Candidates(ASettings.size());
    std::iota(Candidates.begin(), Candidates.end(), 0);
    std::partial_sort(Candidates.begin(), Candidates.begin() + MOTOR_SURVIVORS, Candidates.end(),
                      [&](int a, int b) { return Scores[size_t(a)] > Scores[size_t(b)]; });
    Candidates.resize(MOTOR_SURVIVORS);
    return Candidates;
}

// The candidates over every character the runs read: the best sets the motors, its progress
// from AFrom on.
void TLorenzBreaker::TState::MotorsHeld(TMotorScorer& AScorer,
                                        const std::vector<TMotorSetting>& ASettings,
                                        const std::vector<int>& ACandidates, double AFrom) {
    const TRunTimer Timer;
    std::vector<double> Scores(ACandidates.size());
    for (size_t k = 0; k < ACandidates.size(); ++k) {
        Scores[k] = AScorer.Score(ASettings[size_t(ACandidates[k])], FN);
        if (k % 64 == 0)
            Progress(AFrom + (0.9 - AFrom) * double(k) / double(ACandidates.size()));
    }
    TBreakRun Run;
    Run.Kind = TRunKind::MotorHeld;
    ScoreRun(Run, Scores);
    const TMotorSetting& Best = ASettings[size_t(ACandidates[size_t(Run.Best)])];
    FStart = AScorer.StartOf(Best);
    if (FBreaker.FP5)
        KeepMotorsForPlain(AScorer, ASettings, ACandidates, Scores);
    RecordMotors(Run, Best);
    Timer.Finish(Run, FN);
    FResult.Runs.push_back(std::move(Run));
}

// Under P5 the best MOTOR_P5_SURVIVORS candidates, scored with the plain bit unknown, are kept
// to be tried with every setting of Ψ5.
void TLorenzBreaker::TState::KeepMotorsForPlain(const TMotorScorer& AScorer,
                                                const std::vector<TMotorSetting>& ASettings,
                                                const std::vector<int>& ACandidates,
                                                const std::vector<double>& AScores) {
    std::vector<int> Order(ACandidates.size());
    std::iota(Order.begin(), Order.end(), 0);
    const size_t Keep = std::min(Order.size(), size_t(MOTOR_P5_SURVIVORS));
    std::partial_sort(Order.begin(), Order.begin() + qsizetype(Keep), Order.end(),
                      [&](int a, int b) { return AScores[size_t(a)] > AScores[size_t(b)]; });
    for (size_t k = 0; k < Keep; ++k)
        FMotorBest.push_back(AScorer.StartOf(ASettings[size_t(ACandidates[size_t(Order[k])])]));
}

void TLorenzBreaker::TState::RecordMotors(TBreakRun& ARun, const TMotorSetting& AM) const {
    ARun.Wheels = {M37_INDEX, M61_INDEX};
    ARun.Positions = {AM.M37, AM.M61};
    if (FSz42b) {
        ARun.Wheels.push_back(FMotoredFixed);
        ARun.Positions.push_back(AM.Fixed);
    }
}

// Under P5, the motors found with the plain bit unknown, each with every setting of Ψ5: the
// machine deciphers impulse 5 as it goes and so moves the I wheels exactly.
void TLorenzBreaker::TState::SetMotorsWithPlain() {
    const TRunTimer Timer;
    const int Psi5 = FBreaker.FMotored[P5_IMPULSE], n = SIZES[size_t(Psi5)];
    std::vector<quint8> MovedAfter(static_cast<size_t>(FN));
    std::vector<double> Scores;
    std::vector<TStart> Tried;
    for (const TStart& Motors : FMotorBest)
        for (int s = 1; s <= n; ++s) {
            TStart Start = Motors;
            Start[size_t(Psi5)] = s;
            FMachine.SetStart(Start);
            FMachine.Motion(FZ, MovedAfter.data(), FN);
            double Sum = 0;
            for (size_t p = 0; p < FPairs.size(); ++p)
                if (!MovedAfter[size_t(FPairs[p] - 1)])
                    Sum += FHeldGain[p];
            Scores.push_back(Sum);
            Tried.push_back(Start);
        }
    TBreakRun Run;
    Run.Kind = TRunKind::MotorHeld;
    ScoreRun(Run, Scores);
    FStart = Tried[size_t(Run.Best)];
    Run.Wheels = {M37_INDEX, M61_INDEX};
    if (FSz42b)
        Run.Wheels.push_back(FMotoredFixed);
    Run.Wheels.push_back(Psi5);
    for (int w : Run.Wheels)
        Run.Positions.push_back(FStart[size_t(w)]);
    Timer.Finish(Run, FN);
    FResult.Runs.push_back(std::move(Run));
}

// ---- 3. the I wheels on the de-chi, then every chi and psi wheel once more ----

void TLorenzBreaker::TState::SetMotoredWheels() {
    int Mask = 0;
    for (int j : FCodeOrder) {
        Mask |= 1 << j;
        const bool TryRegular = !FRegularSet[size_t(j)];
        const bool TryMotored = FBreaker.FMotored[size_t(j)] != FMotoredFixed;
        if (TryRegular || TryMotored)
            FResult.Runs.push_back(PlainRun(j, Mask, TryRegular, TryMotored, TRunKind::DeChi));
    }
}

// Every chi and psi wheel once more against all the others, until none moves.
void TLorenzBreaker::TState::Refine() {
    std::vector<TBreakRun> Last;
    for (int Round = 0; Round < REFINE_ROUNDS; ++Round) {
        const TStart Before = FStart;
        Last.clear();
        for (int j : FCodeOrder) {
            Last.push_back(PlainRun(j, ALL_IMPULSES, true, false, TRunKind::Last));
            if (FBreaker.FMotored[size_t(j)] != FMotoredFixed)
                Last.push_back(PlainRun(j, ALL_IMPULSES, false, true, TRunKind::Last));
        }
        if (FStart == Before)
            break;
    }
    for (TBreakRun& Run : Last)
        FResult.Runs.push_back(std::move(Run));
}

// An impulse whose R and I wheels are both off cannot be mended one wheel at a time: try the
// two together, when the other impulses show that the motors are right.
void TLorenzBreaker::TState::MendWeakImpulses() {
    const auto Strong = std::count_if(FResult.ImpulseSigma.begin(), FResult.ImpulseSigma.end(),
                                      [](double ASigma) { return ASigma >= IMPULSE_SIGMA; });
    bool Again = false;
    for (int j : FCodeOrder)
        if (Strong >= 2 && FResult.ImpulseSigma[size_t(j)] < IMPULSE_SIGMA &&
            FBreaker.FMotored[size_t(j)] != FMotoredFixed) {
            FResult.Runs.push_back(PlainRun(j, ALL_IMPULSES, true, true, TRunKind::Together));
            Again = true;
        }
    if (Again) {
        Refine();
        Check();
    }
}

// ---- 4. the check ----

// The decipherment of the text read, scored as a whole and impulse by impulse.
void TLorenzBreaker::TState::Check() {
    const TLanguageStats& Stats = FBreaker.FStats;
    TTable Llr{};
    double MeanU = 0, VarU = 0;
    for (int d = 0; d < CODES; ++d) {
        Llr[size_t(d)] = std::log(Stats.Code[size_t(d)] * CODES);
        MeanU += Llr[size_t(d)] / CODES;
    }
    for (int d = 0; d < CODES; ++d)
        VarU += (Llr[size_t(d)] - MeanU) * (Llr[size_t(d)] - MeanU) / CODES;
    const quint8* Plain = Decipher(FStart, FN);
    double Sum = 0;
    for (qsizetype i : FValid)
        Sum += Llr[Plain[i] & ALL_IMPULSES];
    const double n = double(FValid.size());
    FResult.Sigma = (Sum - n * MeanU) / std::sqrt(n * VarU);
    // Each impulse on its own: how much better its bit fits the other four than a coin would.
    FResult.ImpulseSigma = ImpulseFit(Plain, FValid, Stats);
    FResult.WeakestSigma =
        *std::min_element(FResult.ImpulseSigma.begin(), FResult.ImpulseSigma.end());
}

// Under the SZ42B's limitation, I wheels some steps away can give the same key from some
// character of the opening on, having moved where the right ones held, and the runs tell such
// settings apart poorly. The one whose opening reads best is kept; the others are named.
void TLorenzBreaker::TState::ChooseOpening(qsizetype AOpening, int AMaxShift) {
    const TLanguageStats& Stats = FBreaker.FStats;
    const qsizetype Count = std::min(FN, AOpening);
    struct TOpening {
        TStart Start;
        std::vector<quint8> Text;
        double Score;
    };
    auto Read = [&](const TStart& AStart) {
        const quint8* Plain = Decipher(AStart, Count);
        double Score = 0;
        for (qsizetype i = 0; i < Count; ++i) {
            if (FZ[i] == NO_CODE)
                continue;
            const int c = Plain[i] & ALL_IMPULSES;
            if (i > 0 && FZ[i - 1] != NO_CODE) {
                const int b = Plain[i - 1] & ALL_IMPULSES;
                Score += std::log(Stats.Pair[size_t(b * CODES + c)] / Stats.Code[size_t(b)]);
            } else {
                Score += std::log(Stats.Code[size_t(c)]);
            }
        }
        return TOpening{AStart, FPlain, Score};
    };
    auto Differing = [&](const TOpening& A, const TOpening& B) {
        qsizetype Last = -1;
        for (qsizetype i = 0; i < Count; ++i)
            if (A.Text[size_t(i)] != B.Text[size_t(i)])
                Last = i;
        return Last + 1;
    };
    std::vector<TOpening> Same{Read(FStart)};
    for (int Shift = -AMaxShift; Shift <= AMaxShift; ++Shift) {
        if (Shift == 0)
            continue;
        Tick();
        TStart Other = FStart;
        for (int w : FBreaker.FMotored) {
            const int n = SIZES[size_t(w)];
            Other[size_t(w)] = ((Other[size_t(w)] - 1 + Shift) % n + n) % n + 1;
        }
        TOpening Opening = Read(Other);
        const qsizetype Apart = Differing(Opening, Same.front());
        if (Apart > 0 && Apart <= Count - OPENING_SAME)
            Same.push_back(std::move(Opening));
    }
    const auto Best =
        std::max_element(Same.begin(), Same.end(),
                         [](const TOpening& A, const TOpening& B) { return A.Score < B.Score; });
    for (const TOpening& Other : Same)
        if (&Other != &*Best)
            FResult.Alternatives.push_back(
                {Other.Start, int(Differing(Other, *Best)),
                 std::exp(std::min(Best->Score - Other.Score, MAX_LOG_ODDS))});
    if (Best->Start != FStart) {
        FStart = Best->Start;
        Check();
    }
}

// The whole decipherment's two ends, not only the text the runs read: a setting right from
// some character on, or up to one, leaves random codes at an end, which the whole hides.
void TLorenzBreaker::TState::ReadEnds() {
    TPlainEndsScan Scan(FBreaker.FStats);
    FMachine.SetStart(FStart);
    std::vector<quint8> Plain;
    for (qsizetype From = 0; From < FCount; From += MAX_CHARACTERS) {
        Tick();
        const qsizetype Count = std::min(MAX_CHARACTERS, FCount - From);
        Plain.assign(FZ + From, FZ + From + Count);
        FMachine.Process(Plain.data(), Plain.data(), Count);
        Scan.Feed(Plain.data(), Count);
    }
    FResult.Ends = Scan.Finish();
}

// ---- the breaker ----

TLorenzBreaker::TLorenzBreaker(const TPinArray& APins, TLorenzModel AModel,
                               const TLanguageStats& AStats, bool AP5)
    : FPins(APins), FModel(AModel), FP5(AP5), FStats(AStats) {
    if (APins.size() < TLorenzWheel::PIN_COUNT)
        throw std::invalid_argument("the pin array holds fewer than the 501 pins of the wheels");
    if (AP5 && !HasLimitation(AModel))
        throw std::invalid_argument("P5 needs a model with a limitation, SZ42A or SZ42B");
    const bool Historical = AModel != TLorenzModel::Skellmar;
    for (int j = 0; j < IMPULSES; ++j) {
        FRegular[size_t(j)] = Historical ? X1_INDEX + j : PSI1_INDEX + j;
        FMotored[size_t(j)] = Historical ? PSI1_INDEX + j : X1_INDEX + j;
    }
}

TLorenzMachineSettings TLorenzBreaker::Settings(const std::array<int, WHEEL_COUNT>& AStart) const {
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    Settings.P5 = FP5;
    Settings.Receive = FP5;
    Settings.Start = AStart;
    return Settings;
}

TBreakResult TLorenzBreaker::Break(const quint8* ACipher, qsizetype ACount,
                                   const TProgress& AProgress) {
    TBreakResult Result = TState(*this, ACipher, ACount, AProgress, CHI_BEAMS).Break();
    if (Result.Verdict != TBreakVerdict::NothingStandsOut)
        return Result;
    // The second try is a break of its own: its progress runs from the start again.
    TBreakResult Wide = TState(*this, ACipher, ACount, AProgress, WIDE_CHI_BEAMS).Break();
    return Wide.WeakestSigma > Result.WeakestSigma ? Wide : Result;
}

TPlainReading TLorenzBreaker::ReadPlain(const quint8* APlain, qsizetype ACount,
                                        const TLanguageStats& AStats) {
    TPlainReading Reading;
    std::vector<qsizetype> Valid;
    for (qsizetype i = 0; i < ACount; ++i)
        if (APlain[i] != NO_CODE)
            Valid.push_back(i);
    Reading.Letters = qsizetype(Valid.size());
    Reading.ImpulseSigma = ImpulseFit(APlain, Valid, AStats);
    Reading.WeakestSigma =
        *std::min_element(Reading.ImpulseSigma.begin(), Reading.ImpulseSigma.end());
    Reading.Ends = TPlainEnds::Read(AStats, APlain, ACount);
    return Reading;
}
