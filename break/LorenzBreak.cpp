#include "LorenzBreak.h"

#include <QElapsedTimer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

constexpr int CODES = 1 << IMPULSES;
constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;
constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;
// Impulses 2 to 5 of the motor-driven wheels: their pins alternate in the probe that tells
// where those wheels moved.
constexpr quint8 MOTION_BITS = 0x1E;
// The motor runs with more settings than this read a first stretch of the text, then take
// the best MOTOR_SURVIVORS through the rest.
constexpr int MOTOR_FIRST_PASS_LIMIT = 20000;
constexpr qsizetype MOTOR_FIRST_PASS_CHARACTERS = 2000;
constexpr int MOTOR_SURVIVORS = 400;
// A first-round R run this far above its other settings counts as set for the motor run.
constexpr double SET_SIGMA = 3.0;
constexpr int REFINE_ROUNDS = 3;
// Settings of the I wheels up to MAX_SHIFT steps from the one found are read over the first
// OPENING characters; one that reads alike over at least the last OPENING_SAME of them is the
// same key but for the opening, and it is named when its opening is less likely than the
// chosen one's by a factor under PLAUSIBLE_ODDS.
constexpr int MAX_SHIFT = 20;
constexpr qsizetype OPENING = 512;
constexpr qsizetype OPENING_SAME = 64;
constexpr double PLAUSIBLE_ODDS = 1000;
using TTable = std::array<double, CODES>;

int Bit(qint32 APin) {
    return APin == 1 ? 1 : 0;
}

// The distribution of the impulses in AMask only, indexed by the code with the others 0.
TTable Marginal(const TTable& ADist, int AMask) {
    TTable Result{};
    for (int d = 0; d < CODES; ++d)
        Result[size_t(d & AMask)] += ADist[size_t(d)];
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

} // namespace

// Everything one Break call works on.
struct TLorenzBreaker::TState {
    const quint8* Z = nullptr;
    qsizetype N = 0;              // characters the runs read
    std::vector<qsizetype> Pairs; // i where characters i-1 and i both have codes
    std::vector<quint8> DeltaZ;   // per pair
    std::vector<qsizetype> Valid; // i where character i has a code
    std::vector<quint8> R1;       // the R wheels' key with every R wheel at 1
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    std::array<bool, IMPULSES> RegularSet{};
    double Held = 0.5; // share of characters after which the I wheels stand still
    std::array<double, IMPULSES> IChange{}; // share of an I wheel's pins unlike the one before
    std::vector<int> Moves; // I-wheel moves before each character, for the motor found

    int RegularBit(int AImpulse, int AStart, qsizetype AI) const {
        return (R1[size_t(AI + AStart - 1)] >> AImpulse) & 1;
    }
};

TLorenzBreaker::TLorenzBreaker(const TPinArray& APins, TLorenzModel AModel,
                               const TLanguageStats& AStats)
    : FPins(APins), FModel(AModel), FStats(AStats) {
    if (APins.size() < TLorenzWheel::PIN_COUNT)
        throw std::invalid_argument("the pin array holds fewer than the 501 pins of the wheels");
    const bool Historical = AModel != TLorenzModel::Skellmar;
    for (int j = 0; j < IMPULSES; ++j) {
        FRegular[size_t(j)] = Historical ? X1_INDEX + j : PSI1_INDEX + j;
        FMotored[size_t(j)] = Historical ? PSI1_INDEX + j : X1_INDEX + j;
    }
}

std::vector<quint8> TLorenzBreaker::KeyStream(const TPinArray& APins,
                                              const std::array<int, WHEEL_COUNT>& AStart,
                                              qsizetype ACount) const {
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    Settings.Start = AStart;
    TLorenzCodeMachine Machine(APins, Settings);
    std::vector<quint8> Key(size_t(ACount), 0);
    Machine.Process(Key.data(), Key.data(), ACount);
    return Key;
}

TBreakResult TLorenzBreaker::Break(const quint8* ACipher, qsizetype ACount,
                                   const TProgress& AProgress) {
    TBreakResult Result;
    auto Progress = [&](double AFraction) {
        if (AProgress)
            AProgress(AFraction);
    };
    for (qsizetype i = 0; i < ACount; ++i)
        Result.Letters += ACipher[i] != NO_CODE;

    TState S;
    S.Z = ACipher;
    S.N = std::min(ACount, MAX_CHARACTERS);
    for (qsizetype i = 0; i < S.N; ++i) {
        if (ACipher[i] == NO_CODE)
            continue;
        S.Valid.push_back(i);
        Result.LettersUsed++;
        if (i > 0 && ACipher[i - 1] != NO_CODE) {
            S.Pairs.push_back(i);
            S.DeltaZ.push_back(quint8((ACipher[i] ^ ACipher[i - 1]) & (CODES - 1)));
        }
    }
    if (S.Pairs.size() < 2)
        return Result;

    const bool Sz42b = FModel == TLorenzModel::SZ42B;
    const int MotoredFixed = Sz42b ? FMotored[0] : -1; // moves the I wheels: set with the motors
    int MaxRegular = 0;
    for (int w : FRegular)
        MaxRegular = std::max(MaxRegular, int(SIZES[size_t(w)]));

    // The R wheels' key alone, every R wheel from 1: the I pins are all 0.
    {
        TPinArray Pins = FPins;
        for (int w : FMotored)
            for (int p = 0; p < SIZES[size_t(w)]; ++p)
                Pins[FIRST_PIN[size_t(w)] + p] = 0;
        S.R1 = KeyStream(Pins, S.Start, S.N + MaxRegular);
    }
    // Pins that show where the I wheels move: impulses 2 to 5 alternate, impulse 1 keeps its
    // pins (under the SZ42B the limitation reads Ψ1).
    TPinArray MotionPins = FPins;
    for (int j = 1; j < IMPULSES; ++j) {
        const int w = FMotored[size_t(j)];
        for (int p = 0; p < SIZES[size_t(w)]; ++p)
            MotionPins[FIRST_PIN[size_t(w)] + p] = p % 2;
    }
    auto RegularKeyAt = [&](qsizetype AI) {
        quint8 Key = 0;
        for (int j = 0; j < IMPULSES; ++j)
            Key |= quint8(S.RegularBit(j, S.Start[size_t(FRegular[size_t(j)])], AI) << j);
        return Key;
    };
    // Where the I wheels moved, after each character before i, for the start AStart. One
    // machine serves every setting tried; the R wheels' key is taken off its output.
    TLorenzMachineSettings MotionSettings;
    MotionSettings.Model = FModel;
    TLorenzCodeMachine MotionMachine(MotionPins, MotionSettings);
    std::vector<quint8> MotionKey, RegularKey;
    std::array<int, IMPULSES> RegularKeyStart{};
    auto Motion = [&](const std::array<int, WHEEL_COUNT>& AStart, qsizetype ACountChars,
                      std::vector<quint8>& AMoved) {
        std::array<int, IMPULSES> Now{};
        for (int j = 0; j < IMPULSES; ++j)
            Now[size_t(j)] = AStart[size_t(FRegular[size_t(j)])];
        if (Now != RegularKeyStart || RegularKey.size() < size_t(S.N)) {
            RegularKey.resize(size_t(S.N));
            for (qsizetype i = 0; i < S.N; ++i) {
                quint8 Key = 0;
                for (int j = 0; j < IMPULSES; ++j)
                    Key |= quint8(S.RegularBit(j, Now[size_t(j)], i) << j);
                RegularKey[size_t(i)] = Key;
            }
            RegularKeyStart = Now;
        }
        MotionMachine.SetStart(AStart);
        MotionKey.assign(size_t(ACountChars), 0);
        MotionMachine.Process(MotionKey.data(), MotionKey.data(), ACountChars);
        AMoved.assign(size_t(ACountChars), 0);
        for (qsizetype i = 1; i < ACountChars; ++i)
            AMoved[size_t(i)] = ((MotionKey[size_t(i)] ^ RegularKey[size_t(i)] ^
                                  MotionKey[size_t(i - 1)] ^ RegularKey[size_t(i - 1)]) &
                                 MOTION_BITS) != 0;
    };

    // How often the I wheels stand still, from the machine with every wheel at 1, and how
    // often each I wheel's pin differs from the one before.
    {
        std::vector<quint8> Moved;
        Motion(S.Start, S.N, Moved);
        S.Held = 1.0 - double(std::accumulate(Moved.begin() + 1, Moved.end(), 0)) /
                           double(std::max<qsizetype>(1, S.N - 1));
        S.Held = std::clamp(S.Held, 0.05, 0.95);
        for (int j = 0; j < IMPULSES; ++j) {
            const int w = FMotored[size_t(j)], n = SIZES[size_t(w)];
            int Changes = 0;
            for (int p = 0; p < n; ++p)
                Changes += Bit(FPins[FIRST_PIN[size_t(w)] + p]) !=
                           Bit(FPins[FIRST_PIN[size_t(w)] + (p + n - 1) % n]);
            S.IChange[size_t(j)] = std::clamp(double(Changes) / n, 0.05, 0.95);
        }
    }
    // The likelihood ratio of ΔZ + ΔR on the impulses of AMask against a random code: held
    // (ΔP), moved (ΔP + ΔI) and the mixture of both.
    auto DeltaTables = [&](int AMask, TTable& AHeld, TTable& AMovedT, TTable& AMixed) {
        const TTable M = Marginal(FStats.Delta, AMask);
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
                        pe *= (e >> k & 1) ? S.IChange[size_t(k)] : 1 - S.IChange[size_t(k)];
                Moved += M[size_t(d ^ e)] * pe;
            }
            AHeld[size_t(d)] = std::log(M[size_t(d)] * Scale);
            AMovedT[size_t(d)] = std::log(Moved * Scale);
            AMixed[size_t(d)] = std::log((S.Held * M[size_t(d)] + (1 - S.Held) * Moved) * Scale);
        }
    };

    // ---- 1. the R wheels, one impulse at a time ----
    std::array<int, IMPULSES> DeltaOrder;
    std::iota(DeltaOrder.begin(), DeltaOrder.end(), 0);
    std::array<int, IMPULSES> CodeOrder = DeltaOrder;
    {
        auto Lean = [](const TTable& ADist, int j) {
            return std::abs(Marginal(ADist, 1 << j)[0] - 0.5);
        };
        std::stable_sort(DeltaOrder.begin(), DeltaOrder.end(), [&](int a, int b) {
            return Lean(FStats.Delta, a) > Lean(FStats.Delta, b);
        });
        std::stable_sort(CodeOrder.begin(), CodeOrder.end(),
                         [&](int a, int b) { return Lean(FStats.Code, a) > Lean(FStats.Code, b); });
    }
    // Under a limitation the motor may be overridden: how far the I wheels can stand still
    // after character i-1, as a share of the usual (0, a half or 1), from the X2 pin the
    // limitation reads and either Ψ1 pin, by the machine's own rule.
    const int X2Impulse = X2_INDEX - X1_INDEX;
    auto HoldFactor = [&](int AX2Start, qsizetype AI) {
        if (AI < 2)
            return 0.5;
        const int X2Back = S.RegularBit(X2Impulse, AX2Start, AI - 2);
        double Factor = 0;
        for (int Psi1Back : {0, 1})
            Factor +=
                0.5 * (TotalMotor(FModel, 0, Limitation(FModel, false, X2Back, Psi1Back, 0)) == 0);
        return Factor;
    };
    auto RegularRun = [&](int j, int ASetMask, const QString& AWhat) -> double {
        QElapsedTimer Timer;
        Timer.start();
        const int w = FRegular[size_t(j)], n = SIZES[size_t(w)];
        const int Mask = ASetMask | (1 << j);
        TTable Held{}, Moved{}, Mixed{};
        DeltaTables(Mask, Held, Moved, Mixed);
        std::vector<double> Lo(S.Pairs.size()), Hi(S.Pairs.size());
        std::vector<quint8> Base(S.Pairs.size()), SetPart(S.Pairs.size());
        for (size_t p = 0; p < S.Pairs.size(); ++p) {
            const qsizetype i = S.Pairs[p];
            const quint8 Set = (RegularKeyAt(i) ^ RegularKeyAt(i - 1)) & ASetMask;
            const int d = (S.DeltaZ[p] ^ Set) & Mask;
            Lo[p] = Mixed[size_t(d & ~(1 << j))];
            Hi[p] = Mixed[size_t(d | (1 << j))];
            Base[p] = quint8((S.DeltaZ[p] >> j) & 1);
            SetPart[p] = quint8(d & ~(1 << j));
        }
        // Where X2 is known (set, or the wheel tried), the limitation says at which characters
        // the I wheels may have held at all: a mixture table for each share.
        const bool Limited =
            HasLimitation(FModel) && (j == X2Impulse || ((ASetMask >> X2Impulse) & 1));
        std::array<TTable, 3> Shared{};
        if (Limited) {
            double Mean = 0;
            for (qsizetype i : S.Pairs)
                Mean += HoldFactor(S.Start[X2_INDEX], i);
            Mean = std::max(Mean / double(S.Pairs.size()), 0.05);
            for (int f = 0; f < 3; ++f) {
                const double Share = std::clamp(S.Held * (f / 2.0) / Mean, 0.0, 0.95);
                for (int d = 0; d < CODES; ++d)
                    Shared[size_t(f)][size_t(d)] =
                        std::log(Share * std::exp(Held[size_t(d)]) +
                                 (1 - Share) * std::exp(Moved[size_t(d)]));
            }
        }
        std::vector<double> Scores(size_t(n), 0.0);
        for (int s = 1; s <= n; ++s) {
            double Sum = 0;
            if (Limited) {
                const int X2Start = j == X2Impulse ? s : S.Start[X2_INDEX];
                for (size_t p = 0; p < S.Pairs.size(); ++p) {
                    const qsizetype i = S.Pairs[p];
                    const int b = Base[p] ^ S.RegularBit(j, s, i) ^ S.RegularBit(j, s, i - 1);
                    const int f = int(HoldFactor(X2Start, i) * 2);
                    Sum += Shared[size_t(f)][size_t(SetPart[p] | (b << j))];
                }
            } else {
                for (size_t p = 0; p < S.Pairs.size(); ++p) {
                    const qsizetype i = S.Pairs[p];
                    const int b = Base[p] ^ S.RegularBit(j, s, i) ^ S.RegularBit(j, s, i - 1);
                    Sum += b ? Hi[p] : Lo[p];
                }
            }
            Scores[size_t(s - 1)] = Sum;
        }
        TBreakRun Run;
        ScoreRun(Run, Scores);
        S.Start[size_t(w)] = Run.Best + 1;
        Run.Name = WheelName(w) + AWhat;
        Run.Chosen = QStringLiteral("%1=%2").arg(WheelName(w)).arg(Run.Best + 1);
        Run.Seconds = Timer.nsecsElapsed() / 1e9;
        const double Best = Run.BestSigma();
        Result.Runs.push_back(std::move(Run));
        return Best;
    };
    int SetMask = 0;
    for (int j : DeltaOrder) {
        RegularRun(j, SetMask, QStringLiteral(", sums of the ciphertext"));
        SetMask |= 1 << j;
    }
    // A second round, each wheel against the other four.
    for (int j : DeltaOrder)
        S.RegularSet[size_t(j)] =
            RegularRun(j, 31 & ~(1 << j), QStringLiteral(", against the other four")) >= SET_SIGMA;
    Progress(0.05);

    // ---- 2. the motors ----
    int RegularMask = 0;
    for (int j = 0; j < IMPULSES; ++j)
        RegularMask |= S.RegularSet[size_t(j)] << j;
    if (RegularMask == 0)
        RegularMask = 1 << DeltaOrder[0];
    TTable Held{}, MovedT{}, Mixed{};
    DeltaTables(RegularMask, Held, MovedT, Mixed);
    std::vector<double> HeldGain(S.Pairs.size());
    for (size_t p = 0; p < S.Pairs.size(); ++p) {
        const qsizetype i = S.Pairs[p];
        const int d = (S.DeltaZ[p] ^ RegularKeyAt(i) ^ RegularKeyAt(i - 1)) & RegularMask;
        HeldGain[p] = Held[size_t(d)] - MovedT[size_t(d)];
    }
    struct TMotorSetting {
        int M37, M61, Fixed;
    };
    std::vector<TMotorSetting> Settings;
    for (int a = 1; a <= SIZES[M37_INDEX]; ++a)
        for (int b = 1; b <= SIZES[M61_INDEX]; ++b)
            for (int c = 1; c <= (Sz42b ? SIZES[size_t(MotoredFixed)] : 1); ++c)
                Settings.push_back({a, b, c});
    auto StartOf = [&](const TMotorSetting& AM) {
        std::array<int, WHEEL_COUNT> Start = S.Start;
        for (int w : FMotored)
            Start[size_t(w)] = 1;
        Start[M37_INDEX] = AM.M37;
        Start[M61_INDEX] = AM.M61;
        if (Sz42b)
            Start[size_t(MotoredFixed)] = AM.Fixed;
        return Start;
    };
    std::vector<quint8> Moved;
    auto MotorScore = [&](const TMotorSetting& AM, qsizetype AChars) {
        Motion(StartOf(AM), AChars, Moved);
        double Sum = 0;
        for (size_t p = 0; p < S.Pairs.size() && S.Pairs[p] < AChars; ++p)
            if (!Moved[size_t(S.Pairs[p])])
                Sum += HeldGain[p];
        return Sum;
    };
    auto MotorName = [&]() {
        QString Name = WheelName(M37_INDEX) + QLatin1Char(' ') + WheelName(M61_INDEX);
        if (Sz42b)
            Name += QLatin1Char(' ') + WheelName(MotoredFixed);
        return Name;
    };
    auto MotorChosen = [&](const TMotorSetting& AM) {
        QString Text = QStringLiteral("M37=%1 M61=%2").arg(AM.M37).arg(AM.M61);
        if (Sz42b)
            Text += QStringLiteral(" %1=%2").arg(WheelName(MotoredFixed)).arg(AM.Fixed);
        return Text;
    };
    std::vector<int> Candidates(Settings.size());
    std::iota(Candidates.begin(), Candidates.end(), 0);
    const size_t MotorIndex = Result.Runs.size();
    if (Settings.size() > size_t(MOTOR_FIRST_PASS_LIMIT) && S.N > MOTOR_FIRST_PASS_CHARACTERS) {
        QElapsedTimer Timer;
        Timer.start();
        std::vector<double> Scores(Settings.size());
        for (size_t k = 0; k < Settings.size(); ++k) {
            Scores[k] = MotorScore(Settings[k], MOTOR_FIRST_PASS_CHARACTERS);
            if (k % 256 == 0)
                Progress(0.05 + 0.6 * double(k) / double(Settings.size()));
        }
        TBreakRun Run;
        ScoreRun(Run, Scores);
        Run.Name =
            MotorName() + QStringLiteral(", first %1 characters").arg(MOTOR_FIRST_PASS_CHARACTERS);
        Run.Chosen = MotorChosen(Settings[size_t(Run.Best)]);
        Run.Seconds = Timer.nsecsElapsed() / 1e9;
        Result.Runs.push_back(std::move(Run));
        std::partial_sort(Candidates.begin(), Candidates.begin() + MOTOR_SURVIVORS,
                          Candidates.end(),
                          [&](int a, int b) { return Scores[size_t(a)] > Scores[size_t(b)]; });
        Candidates.resize(MOTOR_SURVIVORS);
    }
    {
        QElapsedTimer Timer;
        Timer.start();
        const double From = Result.Runs.size() > MotorIndex ? 0.65 : 0.05;
        std::vector<double> Scores(Candidates.size());
        for (size_t k = 0; k < Candidates.size(); ++k) {
            Scores[k] = MotorScore(Settings[size_t(Candidates[k])], S.N);
            if (k % 64 == 0)
                Progress(From + (0.9 - From) * double(k) / double(Candidates.size()));
        }
        TBreakRun Run;
        ScoreRun(Run, Scores);
        const TMotorSetting& Best = Settings[size_t(Candidates[size_t(Run.Best)])];
        S.Start = StartOf(Best);
        Run.Name = MotorName() + QStringLiteral(", where the wheels held");
        Run.Chosen = MotorChosen(Best);
        Run.Seconds = Timer.nsecsElapsed() / 1e9;
        Result.Runs.push_back(std::move(Run));
    }

    // ---- 3. the I wheels on the de-chi, then every chi and psi wheel once more ----
    {
        Motion(S.Start, S.N, Moved);
        S.Moves.assign(size_t(S.N), 0);
        for (qsizetype i = 1; i < S.N; ++i)
            S.Moves[size_t(i)] = S.Moves[size_t(i - 1)] + Moved[size_t(i)];
    }
    auto MotoredBit = [&](int j, int AStart, qsizetype AI) {
        const int w = FMotored[size_t(j)], n = SIZES[size_t(w)];
        return Bit(FPins[FIRST_PIN[size_t(w)] + (AStart - 1 + S.Moves[size_t(AI)]) % n]);
    };
    auto MotoredKeyAt = [&](qsizetype AI) {
        quint8 Key = 0;
        for (int j = 0; j < IMPULSES; ++j)
            Key |= quint8(MotoredBit(j, S.Start[size_t(FMotored[size_t(j)])], AI) << j);
        return Key;
    };
    // One run over the settings of the R wheel and/or the I wheel of impulse j, scored by the
    // likelihood of the plain codes on the impulses of AMask.
    auto PlainRun = [&](int j, int AMask, bool ATryRegular, bool ATryMotored,
                        const QString& AWhat) -> TBreakRun {
        QElapsedTimer Timer;
        Timer.start();
        const int Rw = FRegular[size_t(j)], Iw = FMotored[size_t(j)];
        const TTable M = Marginal(FStats.Code, AMask);
        const double Scale = double(1 << std::popcount(unsigned(AMask)));
        std::vector<double> Lo(S.Valid.size()), Hi(S.Valid.size());
        std::vector<quint8> Base(S.Valid.size());
        for (size_t v = 0; v < S.Valid.size(); ++v) {
            const qsizetype i = S.Valid[v];
            const int d = (S.Z[i] ^ RegularKeyAt(i) ^ MotoredKeyAt(i)) & AMask;
            Lo[v] = std::log(M[size_t(d & ~(1 << j))] * Scale);
            Hi[v] = std::log(M[size_t(d | (1 << j))] * Scale);
            Base[v] = quint8(((S.Z[i] >> j) & 1));
        }
        const int nR = ATryRegular ? SIZES[size_t(Rw)] : 1;
        const int nI = ATryMotored ? SIZES[size_t(Iw)] : 1;
        std::vector<double> Scores(size_t(nR * nI));
        for (int r = 0; r < nR; ++r) {
            const int Rs = ATryRegular ? r + 1 : S.Start[size_t(Rw)];
            for (int m = 0; m < nI; ++m) {
                const int Is = ATryMotored ? m + 1 : S.Start[size_t(Iw)];
                double Sum = 0;
                for (size_t v = 0; v < S.Valid.size(); ++v) {
                    const qsizetype i = S.Valid[v];
                    const int b = Base[v] ^ S.RegularBit(j, Rs, i) ^ MotoredBit(j, Is, i);
                    Sum += b ? Hi[v] : Lo[v];
                }
                Scores[size_t(r * nI + m)] = Sum;
            }
        }
        TBreakRun Run;
        ScoreRun(Run, Scores);
        QStringList Names, Chosen;
        if (ATryRegular) {
            S.Start[size_t(Rw)] = Run.Best / nI + 1;
            Names << WheelName(Rw);
            Chosen << QStringLiteral("%1=%2").arg(WheelName(Rw)).arg(S.Start[size_t(Rw)]);
        }
        if (ATryMotored) {
            S.Start[size_t(Iw)] = Run.Best % nI + 1;
            Names << WheelName(Iw);
            Chosen << QStringLiteral("%1=%2").arg(WheelName(Iw)).arg(S.Start[size_t(Iw)]);
        }
        Run.Name = Names.join(QLatin1Char(' ')) + AWhat;
        Run.Chosen = Chosen.join(QLatin1Char(' '));
        Run.Seconds = Timer.nsecsElapsed() / 1e9;
        return Run;
    };
    int PlainMask = 0;
    for (int j : CodeOrder) {
        PlainMask |= 1 << j;
        const bool TryRegular = !S.RegularSet[size_t(j)];
        const bool TryMotored = FMotored[size_t(j)] != MotoredFixed;
        if (TryRegular || TryMotored)
            Result.Runs.push_back(
                PlainRun(j, PlainMask, TryRegular, TryMotored, QStringLiteral(", on the de-chi")));
    }
    Progress(0.95);
    // Every chi and psi wheel once more against all the others, until none moves.
    auto Refine = [&]() {
        std::vector<TBreakRun> Last;
        for (int Round = 0; Round < REFINE_ROUNDS; ++Round) {
            const std::array<int, WHEEL_COUNT> Before = S.Start;
            Last.clear();
            for (int j : CodeOrder) {
                Last.push_back(PlainRun(j, CODES - 1, true, false, QStringLiteral(", last")));
                if (FMotored[size_t(j)] != MotoredFixed)
                    Last.push_back(PlainRun(j, CODES - 1, false, true, QStringLiteral(", last")));
            }
            if (S.Start == Before)
                break;
        }
        for (TBreakRun& Run : Last)
            Result.Runs.push_back(std::move(Run));
    };

    // The decipherment, scored as a whole and impulse by impulse.
    TTable Llr{};
    double MeanU = 0, Kl = 0, VarU = 0;
    for (int d = 0; d < CODES; ++d) {
        Llr[size_t(d)] = std::log(FStats.Code[size_t(d)] * CODES);
        MeanU += Llr[size_t(d)] / CODES;
        Kl += FStats.Code[size_t(d)] * Llr[size_t(d)];
    }
    for (int d = 0; d < CODES; ++d)
        VarU += (Llr[size_t(d)] - MeanU) * (Llr[size_t(d)] - MeanU) / CODES;
    bool ReadsLikeLanguage = false;
    TLorenzMachineSettings PlainSettings;
    PlainSettings.Model = FModel;
    TLorenzCodeMachine PlainMachine(FPins, PlainSettings);
    std::vector<quint8> Plain;
    auto Decipher = [&](const std::array<int, WHEEL_COUNT>& AStart, qsizetype ACountChars) {
        PlainMachine.SetStart(AStart);
        Plain.assign(ACipher, ACipher + ACountChars);
        PlainMachine.Process(Plain.data(), Plain.data(), ACountChars);
    };
    auto Judge = [&]() {
        Decipher(S.Start, S.N);
        double Sum = 0;
        for (qsizetype i : S.Valid)
            Sum += Llr[Plain[size_t(i)] & (CODES - 1)];
        const double n = double(S.Valid.size());
        Result.Sigma = (Sum - n * MeanU) / std::sqrt(n * VarU);
        ReadsLikeLanguage = Sum / n >= 0.5 * Kl;
        // Each impulse on its own: how much better its bit fits the other four than a coin
        // would. A wrong chi or psi wheel, or wrong motors, leave some impulse a coin.
        for (int j = 0; j < IMPULSES; ++j) {
            double Gain = 0, Mean = 0, Var = 0;
            for (qsizetype i : S.Valid) {
                const int d = Plain[size_t(i)] & (CODES - 1);
                const double Here = FStats.Code[size_t(d)];
                const double There = FStats.Code[size_t(d ^ (1 << j))];
                const double q = Here / (Here + There);
                Gain += std::log(2 * q);
                Mean += 0.5 * (std::log(2 * q) + std::log(2 * (1 - q)));
                Var += 0.25 * std::pow(std::log(q / (1 - q)), 2);
            }
            Result.ImpulseSigma[size_t(j)] = Var > 0 ? (Gain - Mean) / std::sqrt(Var) : 0;
        }
        Result.WeakestSigma =
            *std::min_element(Result.ImpulseSigma.begin(), Result.ImpulseSigma.end());
    };
    Refine();
    Judge();
    // An impulse whose R and I wheels are both off cannot be mended one wheel at a time: try
    // the two together, when the other impulses show that the motors are right.
    bool Again = false;
    const auto Strong = std::count_if(Result.ImpulseSigma.begin(), Result.ImpulseSigma.end(),
                                      [](double ASigma) { return ASigma >= IMPULSE_SIGMA; });
    for (int j : CodeOrder)
        if (Strong >= 2 && Result.ImpulseSigma[size_t(j)] < IMPULSE_SIGMA &&
            FMotored[size_t(j)] != MotoredFixed) {
            Result.Runs.push_back(PlainRun(j, CODES - 1, true, true, QStringLiteral(", together")));
            Again = true;
        }
    if (Again) {
        Refine();
        Judge();
    }
    // Under the SZ42B's limitation, I wheels some steps away can give the same key from some
    // character of the opening on, having moved where the right ones held, and the runs tell
    // such settings apart poorly. The one whose opening reads best is kept; those whose
    // opening reads nearly as well are named.
    {
        const qsizetype Count = std::min(S.N, OPENING);
        struct TOpening {
            std::array<int, WHEEL_COUNT> Start;
            std::vector<quint8> Text;
            double Score;
        };
        auto Read = [&](const std::array<int, WHEEL_COUNT>& AStart) {
            Decipher(AStart, Count);
            double Score = 0;
            for (qsizetype i = 0; i < Count; ++i) {
                if (ACipher[i] == NO_CODE)
                    continue;
                const int c = Plain[size_t(i)] & (CODES - 1);
                if (i > 0 && ACipher[i - 1] != NO_CODE) {
                    const int b = Plain[size_t(i - 1)] & (CODES - 1);
                    Score += std::log(FStats.Pair[size_t(b * CODES + c)] / FStats.Code[size_t(b)]);
                } else {
                    Score += std::log(FStats.Code[size_t(c)]);
                }
            }
            return TOpening{AStart, Plain, Score};
        };
        auto Differing = [&](const TOpening& A, const TOpening& B) {
            qsizetype Last = -1;
            for (qsizetype i = 0; i < Count; ++i)
                if (A.Text[size_t(i)] != B.Text[size_t(i)])
                    Last = i;
            return Last + 1;
        };
        std::vector<TOpening> Same{Read(S.Start)};
        for (int Shift = -MAX_SHIFT; Shift <= MAX_SHIFT; ++Shift) {
            if (Shift == 0)
                continue;
            std::array<int, WHEEL_COUNT> Other = S.Start;
            for (int w : FMotored) {
                const int n = SIZES[size_t(w)];
                Other[size_t(w)] = ((Other[size_t(w)] - 1 + Shift) % n + n) % n + 1;
            }
            TOpening Opening = Read(Other);
            const qsizetype Apart = Differing(Opening, Same.front());
            if (Apart > 0 && Apart <= Count - OPENING_SAME)
                Same.push_back(std::move(Opening));
        }
        const auto Best =
            std::max_element(Same.begin(), Same.end(), [](const TOpening& A, const TOpening& B) {
                return A.Score < B.Score;
            });
        for (const TOpening& Other : Same)
            if (&Other != &*Best)
                Result.Alternatives.push_back({Other.Start, int(Differing(Other, *Best)),
                                               std::exp(Best->Score - Other.Score)});
        if (Best->Start != S.Start) {
            S.Start = Best->Start;
            Judge();
        }
    }
    Result.Start = S.Start;
    Result.Found = ReadsLikeLanguage && Result.WeakestSigma >= IMPULSE_SIGMA;
    Progress(1.0);
    return Result;
}
