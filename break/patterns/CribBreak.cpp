#include "CribBreak.h"

#include "LorenzKeys.h"
#include "PlainEnds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using TStart = std::array<int, WHEEL_COUNT>;

constexpr quint8 ALL_BITS = (1 << IMPULSES) - 1;
constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
// Starts that meet before a crib are each named unless the text before the crib reads this many
// nats likelier from the one chosen (odds of e^20), as the pins a crib leaves open are settled.
constexpr double CLEAR_START = 20;

// Where the machine from AStart stands after ASteps characters.
TStart Reached(TLorenzCodeMachine& AMachine, const TStart& AStart, qsizetype ASteps) {
    AMachine.SetStart(AStart);
    std::vector<quint8> Block(size_t(std::min<qsizetype>(ASteps, 4096)), 0);
    for (qsizetype Done = 0; Done < ASteps;) {
        const qsizetype n = std::min<qsizetype>(ASteps - Done, qsizetype(Block.size()));
        std::fill(Block.begin(), Block.begin() + n, 0);
        AMachine.Process(Block.data(), Block.data(), n);
        Done += n;
    }
    return AMachine.Positions();
}

// Wheel AWheel's position ASteps steps before APosition (both 1-based).
int Back(int AWheel, int APosition, qsizetype ASteps) {
    const int Size = SIZES[size_t(AWheel)];
    return int(((APosition - 1 - ASteps % Size) % Size + Size) % Size) + 1;
}

// How far wheel AWheel moved from AFrom to ATo, modulo its size.
int Moved(int AWheel, int AFrom, int ATo) {
    const int Size = SIZES[size_t(AWheel)];
    return ((ATo - AFrom) % Size + Size) % Size;
}

// The characters where AMachineKey differs from AKey at known characters, in runs.
std::vector<std::pair<qsizetype, qsizetype>> Differing(const std::vector<quint8>& AKey,
                                                       const std::vector<quint8>& AKnown,
                                                       const std::vector<quint8>& AMachineKey) {
    std::vector<std::pair<qsizetype, qsizetype>> Runs;
    for (size_t i = 0; i < AKey.size(); ++i) {
        if (!AKnown[i] || AKey[i] == AMachineKey[i])
            continue;
        if (!Runs.empty() && Runs.back().second == qsizetype(i))
            ++Runs.back().second;
        else
            Runs.push_back({qsizetype(i), qsizetype(i) + 1});
    }
    return Runs;
}

qsizetype CountOfRuns(const std::vector<std::pair<qsizetype, qsizetype>>& ARuns) {
    qsizetype Count = 0;
    for (const auto& [From, To] : ARuns)
        Count += To - From;
    return Count;
}

// How much likelier APlain reads as language than random codes, in nats, by pairs of codes.
double LanguageScore(const TLanguageStats& AStats, const std::vector<quint8>& APlain) {
    constexpr int CODES = 1 << IMPULSES;
    double Score = 0;
    for (size_t t = 1; t < APlain.size(); ++t) {
        const int b = APlain[t - 1], c = APlain[t];
        if (b >= CODES || c >= CODES)
            continue;
        Score += AStats.PairNats(b, c);
    }
    return Score;
}

// The start ASteps characters before AThere of the wheels that move every character, M61 and M37
// (which moves as M61 says, wherever it starts, and the plain text never changes); the wheels
// the motor drives left as at AThere.
TStart EveryCharacterBack(TLorenzCodeMachine& AMachine, TLorenzModel AModel, const TStart& AThere,
                          qsizetype ASteps) {
    const int Regular = RegularWheel(AModel, 0);
    TStart Start = AThere;
    for (int j = 0; j < IMPULSES; ++j)
        Start[size_t(Regular + j)] = Back(Regular + j, AThere[size_t(Regular + j)], ASteps);
    Start[M61_INDEX] = Back(M61_INDEX, AThere[M61_INDEX], ASteps);
    const TStart Now = Reached(AMachine, Start, ASteps);
    Start[M37_INDEX] =
        Back(M37_INDEX, AThere[M37_INDEX], Moved(M37_INDEX, Start[M37_INDEX], Now[M37_INDEX]));
    return Start;
}

} // namespace

TCribBreaker::TCribBreaker(TLorenzModel AModel, TLanguageStats AStats)
    : FModel(AModel), FStats(std::move(AStats)) {}

void TCribBreaker::SetProgress(std::function<void(double)> AProgress) {
    FProgress = std::move(AProgress);
}

void TCribBreaker::SetP5(bool AP5) {
    FP5 = AP5;
}

qsizetype TCribBreaker::CribNeeded(TLorenzModel AModel) {
    switch (AModel) {
    case TLorenzModel::SZ40:
        return SZ40_CRIB;
    case TLorenzModel::SZ42A:
        return SZ42A_CRIB;
    case TLorenzModel::SZ42B:
        return SZ42B_CRIB;
    case TLorenzModel::Skellmar:
        break;
    }
    return SKELLMAR_CRIB;
}

std::vector<TStart> TCribBreaker::StartsBefore(TLorenzModel AModel, const TPinArray& APins,
                                               const TStart& AThere, qsizetype ASteps,
                                               const std::function<void()>& ATick) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AThere;
    TLorenzCodeMachine Machine(APins, Settings);
    const int Motored = MotoredWheel(AModel, 0);
    TStart Start = EveryCharacterBack(Machine, AModel, AThere, ASteps);
    TStart Now;
    auto MotoredBack = [&](auto ACount) {
        for (int j = 0; j < IMPULSES; ++j)
            Start[size_t(Motored + j)] =
                Back(Motored + j, AThere[size_t(Motored + j)], ACount(Motored + j));
    };
    if (AModel != TLorenzModel::SZ42B) {
        // The motor does not read the wheels it drives: their count comes out of one run.
        Now = Reached(Machine, Start, ASteps);
        const TStart From = Start;
        MotoredBack([&](int w) { return Moved(w, From[size_t(w)], Now[size_t(w)]); });
        if (Reached(Machine, Start, ASteps) != AThere)
            return {};
        return {Start};
    }
    // The SZ42B's limitation reads Ψ1: every count of the motor's moves is tried.
    std::vector<TStart> Found;
    // About a million machine steps between ticks: a few milliseconds.
    const qsizetype TickEvery = std::max<qsizetype>(1, (1 << 20) / std::max<qsizetype>(ASteps, 1));
    for (qsizetype Count = 0; Count <= ASteps; ++Count) {
        if (ATick && Count % TickEvery == 0)
            ATick();
        MotoredBack([&](int) { return Count; });
        if (Reached(Machine, Start, ASteps) != AThere)
            continue;
        Found.push_back(Start);
    }
    return Found;
}

std::vector<TStart> TCribBreaker::StartsBeforeDeciphering(TLorenzModel AModel,
                                                          const TPinArray& APins,
                                                          const TStart& AThere,
                                                          const std::vector<quint8>& ACipher,
                                                          const std::function<void()>& ATick) {
    const qsizetype Steps = qsizetype(ACipher.size());
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AThere;
    TLorenzCodeMachine Plain(APins, Settings);
    TStart Start = EveryCharacterBack(Plain, AModel, AThere, Steps);
    Settings.P5 = true;
    Settings.Receive = true;
    TLorenzCodeMachine Receiving(APins, Settings);
    const int Motored = MotoredWheel(AModel, 0);
    std::vector<quint8> Out(ACipher.size());
    std::vector<TStart> Found;
    // About a million machine steps between ticks: a few milliseconds.
    const qsizetype TickEvery = std::max<qsizetype>(1, (1 << 20) / std::max<qsizetype>(Steps, 1));
    // The motor's count over the characters before depends on the plain they hold: each is
    // tried, the receiving machine taking in the plain it deciphers.
    for (qsizetype Count = 0; Count <= Steps; ++Count) {
        if (ATick && Count % TickEvery == 0)
            ATick();
        for (int j = 0; j < IMPULSES; ++j)
            Start[size_t(Motored + j)] = Back(Motored + j, AThere[size_t(Motored + j)], Count);
        Receiving.SetStart(Start);
        Receiving.Process(ACipher.data(), Out.data(), Steps);
        if (Receiving.Positions() == AThere)
            Found.push_back(Start);
    }
    return Found;
}

// One break of a crib: the key over it, the pattern breaker and its share of the progress, and
// the answer as it stands after each try.
class TCribBreaker::TState {
public:
    TState(const TCribBreaker& ABreaker, const std::vector<quint8>& ACipher,
           const std::vector<quint8>& ACrib, const std::vector<quint8>& AKnown, qsizetype AAt);
    // The pattern breaker reports its progress through this state: it stays where it is made.
    TState(const TState&) = delete;
    TState& operator=(const TState&) = delete;

    bool Unknown() const { return FKnownCharacters < FLength; }
    bool TryExact();
    bool Tolerant() const;
    bool TryTolerant();
    void Finish();
    TCribBreakResult TakeResult() { return std::move(FResult); }

private:
    void Refuse(TCribRefusal AWhy);
    void Settle(TPatternBreakResult& ABroken) const;
    void SkipTo(qsizetype ASkip);
    bool Accept(const TPatternBreakResult& AFound);
    std::vector<TStart> StartsAtCharacterOne(const TPatternBreakResult& AFound) const;
    std::vector<TStart> FittingBest(const TPatternBreakResult& AFound,
                                    const std::vector<TStart>& AStarts) const;
    TStart ChosenByTextBefore(const TPatternBreakResult& AFound,
                              const std::vector<TStart>& AStarts);
    void NoteOtherStarts(const std::vector<TStart>& AStarts, const std::vector<double>& AScores,
                         const std::vector<std::vector<quint8>>& APlains, size_t ABest);
    bool CheckFromCharacterOne(const TPatternBreakResult& AFound, const TStart& AStart);

    bool BeyondTheCribReads(const TPatternBreakResult& AFound, const TStart& AStart);
    // The machine's key over the first ACount characters of the message, from AStart at
    // character 1: under P5 as the receiving machine deciphers the message.
    std::vector<quint8> KeyFromCharacterOne(const TPinArray& APins, const TStart& AStart,
                                            qsizetype ACount) const;

    const TLorenzModel FModel;
    const bool FP5;
    const TLanguageStats& FStats;
    const std::function<void(double)>& FProgress;
    const std::vector<quint8>& FCipher;
    const std::vector<quint8>& FKnown;
    const qsizetype FAt, FLength;
    // Under P5 a crib further in is broken from its third character, where the limitation takes
    // in the crib's own plain: the two before the crib are not known. Under the SZ42B from a
    // later one when that fails (SkipTo).
    qsizetype FSkip;
    std::vector<qint8> FCribFive; // under P5 the crib's plain, impulse 5
    std::vector<quint8> FKey;
    qsizetype FKnownCharacters = 0;
    // The message from the crib's first character (FSkip on) on: the breaker's machine starts
    // there.
    std::vector<quint8> FFromCrib;
    std::array<qint8, 2> FPlainBefore{0, 0}; // the plain's impulse 5 just before it
    TLorenzPatternBreaker FPatternBreaker;
    double FShare = 0, FSpan = 1;
    double FDone = 0; // the share of the break last reported
    TPatternBreakResult FExact;
    TCribBreakResult FResult;
};

TCribBreaker::TState::TState(const TCribBreaker& ABreaker, const std::vector<quint8>& ACipher,
                             const std::vector<quint8>& ACrib, const std::vector<quint8>& AKnown,
                             qsizetype AAt)
    : FModel(ABreaker.FModel), FP5(ABreaker.FP5), FStats(ABreaker.FStats),
      FProgress(ABreaker.FProgress), FCipher(ACipher), FKnown(AKnown), FAt(AAt),
      FLength(qsizetype(ACrib.size())), FSkip(FP5 && AAt > 0 ? 2 : 0), FKey(ACrib.size(), 0),
      FFromCrib(ACipher.begin() + AAt + FSkip, ACipher.end()), FPatternBreaker(FModel) {
    for (size_t i = 0; i < ACrib.size(); ++i)
        if (AKnown[i]) {
            FKey[i] = (ACipher[size_t(AAt) + i] ^ ACrib[i]) & ALL_BITS;
            ++FKnownCharacters;
        }
    FResult.Model = FModel;
    FResult.At = FAt;
    FResult.Letters = FKnownCharacters;
    if (FP5) {
        // Impulse 5 of the plain, where the crib gives it.
        std::vector<qint8> PlainFive(ACrib.size(), -1);
        for (size_t i = 0; i < ACrib.size(); ++i)
            if (AKnown[i])
                PlainFive[i] = qint8((ACrib[i] >> (IMPULSES - 1)) & 1);
        FCribFive = std::move(PlainFive);
        SkipTo(FSkip);
    }
    FPatternBreaker.SetProgress([this](double AFraction) {
        FDone = FShare + FSpan * AFraction;
        if (FProgress)
            FProgress(FDone);
    });
    // Inside the pattern breaker's long steps the share so far once more: the caller's
    // progress may stop the break there.
    FPatternBreaker.SetStopCheck([this] {
        if (FProgress)
            FProgress(FDone);
    });
}

// The break from the crib's character ASkip on (0-based), the plain two before it the crib's.
void TCribBreaker::TState::SkipTo(qsizetype ASkip) {
    FSkip = ASkip;
    FFromCrib.assign(FCipher.begin() + FAt + FSkip, FCipher.end());
    FPlainBefore = {0, 0};
    for (qsizetype i = 0; i < std::min<qsizetype>(FSkip, 2); ++i)
        FPlainBefore[size_t(1 - i)] = FCribFive[size_t(FSkip - 1 - i)];
    FPatternBreaker.SetPlainFive(std::vector<qint8>(FCribFive.begin() + FSkip, FCribFive.end()),
                                 FPlainBefore);
}

void TCribBreaker::TState::Settle(TPatternBreakResult& ABroken) const {
    if (!ABroken.OpenWays.empty())
        TLorenzPatternBreaker::SettleOpenPinsByTheText(ABroken, FModel, FFromCrib, FLength - FSkip,
                                                       FStats, FP5,
                                                       {FPlainBefore[0], FPlainBefore[1]});
}

// The key over a crib with every character known, as it stands.
bool TCribBreaker::TState::TryExact() {
    FSpan = 0.5;
    // Under the SZ42B the limitation at the break's first character reads the Ψ1 pin before,
    // which the break takes as the one before where Ψ1 stands: wrong when the Ψ wheels stood
    // still there. From a crib further in under P5 the break is tried from the next characters
    // too, as bench_pattern_break found SZ42B cribs of 2,000 letters at character 40,001
    // refused 4 times in 20, their best machines 1 to 11 characters off.
    const qsizetype LastSkip = FSkip > 0 && FModel == TLorenzModel::SZ42B ? FSkip + 2 : FSkip;
    if (LastSkip > FSkip)
        FSpan = 0.5 / double(LastSkip - FSkip + 1);
    for (;;) {
        FExact = FPatternBreaker.Break(std::vector<quint8>(FKey.begin() + FSkip, FKey.end()));
        Settle(FExact);
        if (FExact.Fits && Accept(FExact))
            return true;
        if (FExact.Fits || !FExact.OpenWays.empty() || FSkip == LastSkip)
            break;
        FShare += FSpan;
        SkipTo(FSkip + 1);
    }
    if (!FExact.Fits) {
        FResult.Broken = FExact;
        Refuse(TCribRefusal::Patterns);
        FResult.P5RightLetters = FP5 && FExact.OpenWays.empty() && FExact.Mismatches > 0 &&
                                 FLength >= CribNeeded(FModel);
    }
    return false;
}

// Unknown characters, or a crib no machine gives exactly that may hold wrong letters; not a crib
// that fits but leaves pins open, nor one too short to break reliably, which would not fit even
// if right.
bool TCribBreaker::TState::Tolerant() const {
    // Under P5 a wrong letter puts the limitation wrong two characters on, and the machines the
    // tolerant breaker tries take that in: bench_pattern_break found wrong SZ42B answers from
    // cribs of 2,000 letters with 1 % of them wrong. Such a crib is refused.
    if (FP5)
        return false;
    return Unknown() || (!FExact.Fits && FExact.OpenWays.empty() && FExact.Mismatches > 0 &&
                         FLength >= CribNeeded(FModel));
}

// The key again, every known bit trusted but able to be outvoted.
bool TCribBreaker::TState::TryTolerant() {
    const TCribRefusal ExactRefusal = FResult.Refusal;
    const bool ExactP5 = FResult.P5RightLetters;
    FShare = Unknown() ? 0.0 : 0.5;
    FSpan = Unknown() ? 1.0 : 0.5;
    TPatternBreakResult Read = FPatternBreaker.Break(FKey, FKnown);
    Settle(Read);
    if (Read.Fits && Accept(Read))
        return true;
    if (Read.Fits)
        return false;
    if (Unknown()) {
        FResult.Broken = Read;
        Refuse(TCribRefusal::Patterns);
        return false;
    }
    // Where the best exact answer parts from the crib.
    FResult.Broken = FExact;
    Refuse(ExactRefusal);
    FResult.P5RightLetters = ExactP5;
    const auto Where = Differing(
        FKey, FKnown,
        FP5 ? KeyFromCharacterOne(FExact.Pins, FExact.Start, FLength)
            : TLorenzPatternBreaker::KeyStream(FModel, FExact.Pins, FExact.Start, FLength));
    // Only a few: where a wrong machine parts from the crib says nothing.
    if (!Where.empty() && double(CountOfRuns(Where)) <= UNFIT_SHARE * double(FKnownCharacters))
        FResult.Parted = Where;
    return false;
}

// Nothing fits: the progress is whole, and a crib too short to break reliably is said to be.
void TCribBreaker::TState::Finish() {
    if (FProgress)
        FProgress(1);
    FResult.TooShort = FKnownCharacters < CribNeeded(FModel);
}

// The answer so far refused for AWhy, any figures of an earlier refusal cleared.
void TCribBreaker::TState::Refuse(TCribRefusal AWhy) {
    FResult.Refusal = AWhy;
    FResult.P5RightLetters = false;
    FResult.Parted.clear();
}

// Where the machine of AFound stands at character 1, and what it gives over the crib: the answer
// when it misses few enough of the crib's characters.
bool TCribBreaker::TState::Accept(const TPatternBreakResult& AFound) {
    FResult.Broken = AFound;
    TStart Start = AFound.Start;
    FResult.OtherStarts.clear();
    FResult.FarStarts = 0;
    if (FAt > 0) {
        const std::vector<TStart> Starts = StartsAtCharacterOne(AFound);
        if (Starts.empty()) {
            Refuse(TCribRefusal::NoStartLeads);
            return false;
        }
        Start = ChosenByTextBefore(AFound, Starts);
    }
    if (!CheckFromCharacterOne(AFound, Start))
        return false;
    if (FSkip > 0) {
        // The break began FSkip characters into the crib; the answer tells of the whole crib.
        TLorenzMachineSettings Settings;
        Settings.Model = FModel;
        Settings.P5 = true;
        Settings.Receive = true;
        Settings.Start = Start;
        TLorenzCodeMachine Machine(AFound.Pins, Settings);
        std::vector<quint8> Before(FCipher.begin(), FCipher.begin() + FAt);
        Machine.Process(Before.data(), Before.data(), FAt);
        FResult.Broken.Start = Machine.Positions();
        FResult.Broken.KeyLength = FLength;
    }
    return true;
}

// The starts at character 1 that lead to AFound's machine one character into the crib: under
// the SZ42B the limitation at the crib's first character read a Ψ1 pin from before it, which the
// break could only guess.
std::vector<TStart>
TCribBreaker::TState::StartsAtCharacterOne(const TPatternBreakResult& AFound) const {
    TLorenzMachineSettings Settings;
    Settings.Model = FModel;
    Settings.Start = AFound.Start;
    const auto Tick = [this] {
        if (FProgress)
            FProgress(FDone);
    };
    std::vector<TStart> Starts;
    if (FP5) {
        // The receiving machine one character into the break, taking in the crib's plain.
        Settings.P5 = true;
        Settings.Receive = true;
        Settings.Plain5Before = {FPlainBefore[0], FPlainBefore[1]};
        TLorenzCodeMachine Machine(AFound.Pins, Settings);
        quint8 Code = FCipher[size_t(FAt + FSkip)];
        Machine.Process(&Code, &Code, 1);
        const qsizetype Steps = FAt + FSkip + 1;
        Starts = StartsBeforeDeciphering(
            FModel, AFound.Pins, Machine.Positions(),
            std::vector<quint8>(FCipher.begin(), FCipher.begin() + Steps), Tick);
    } else {
        TLorenzCodeMachine Machine(AFound.Pins, Settings);
        const TStart There = Reached(Machine, AFound.Start, 1);
        Starts = StartsBefore(FModel, AFound.Pins, There, FAt + 1, Tick);
    }
    // Under the SZ42B starts that stand alike one character into the crib may still have read
    // another Ψ1 pin before it: only those that fit the crib best are kept.
    return Starts.size() > 1 ? FittingBest(AFound, Starts) : Starts;
}

std::vector<TStart> TCribBreaker::TState::FittingBest(const TPatternBreakResult& AFound,
                                                      const std::vector<TStart>& AStarts) const {
    std::vector<qsizetype> Misses;
    for (const TStart& Other : AStarts) {
        const std::vector<quint8> Whole = KeyFromCharacterOne(AFound.Pins, Other, FAt + FLength);
        Misses.push_back(CountOfRuns(
            Differing(FKey, FKnown, std::vector<quint8>(Whole.begin() + FAt, Whole.end()))));
    }
    const qsizetype Fewest = *std::min_element(Misses.begin(), Misses.end());
    std::vector<TStart> Best;
    for (size_t k = 0; k < AStarts.size(); ++k)
        if (Misses[k] == Fewest)
            Best.push_back(AStarts[k]);
    return Best;
}

// Starts that meet before the crib: the text before it decides, as far as it can.
TStart TCribBreaker::TState::ChosenByTextBefore(const TPatternBreakResult& AFound,
                                                const std::vector<TStart>& AStarts) {
    if (AStarts.size() == 1)
        return AStarts.front();
    std::vector<double> Scores;
    std::vector<std::vector<quint8>> Plains;
    for (const TStart& Other : AStarts) {
        std::vector<quint8> Plain = KeyFromCharacterOne(AFound.Pins, Other, FAt);
        for (size_t t = 0; t < Plain.size(); ++t)
            Plain[t] = FCipher[t] == TLorenzCodeMachine::NO_CODE ? FCipher[t]
                                                                 : quint8(Plain[t] ^ FCipher[t]);
        Scores.push_back(LanguageScore(FStats, Plain));
        Plains.push_back(std::move(Plain));
    }
    const size_t Best = size_t(std::max_element(Scores.begin(), Scores.end()) - Scores.begin());
    NoteOtherStarts(AStarts, Scores, Plains, Best);
    return AStarts[Best];
}

// Each other start whose text before the crib reads nearly as likely is named, with how far its
// text differs; those far less likely are counted together.
void TCribBreaker::TState::NoteOtherStarts(const std::vector<TStart>& AStarts,
                                           const std::vector<double>& AScores,
                                           const std::vector<std::vector<quint8>>& APlains,
                                           size_t ABest) {
    qsizetype Far = 0;
    double Least = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < AStarts.size(); ++k) {
        if (k == ABest)
            continue;
        const double Margin = AScores[ABest] - AScores[k];
        if (Margin >= CLEAR_START) {
            ++Far;
            Least = std::min(Least, Margin);
            continue;
        }
        qsizetype Last = 0;
        for (size_t t = 0; t < APlains[k].size(); ++t)
            if (APlains[k][t] != APlains[ABest][t])
                Last = qsizetype(t) + 1;
        FResult.OtherStarts.push_back({AStarts[k], Last, Margin});
    }
    FResult.FarStarts = Far;
    FResult.FarNats = Far > 0 ? Least : 0;
}

// The machine from AStart at character 1 over the crib, the characters it does not give named:
// the answer when they are few enough to be wrong letters.
bool TCribBreaker::TState::CheckFromCharacterOne(const TPatternBreakResult& AFound,
                                                 const TStart& AStart) {
    const std::vector<quint8> Whole = KeyFromCharacterOne(AFound.Pins, AStart, FAt + FLength);
    std::vector<quint8> MachineKey(Whole.begin() + FAt, Whole.end());
    if (!BeyondTheCribReads(AFound, AStart))
        return false;
    const auto Unfit = Differing(FKey, FKnown, MachineKey);
    const qsizetype Count = CountOfRuns(Unfit);
    // Under P5 only a crib right in every letter is taken (Tolerant).
    if (double(Count) > (FP5 ? 0.0 : UNFIT_SHARE) * double(FKnownCharacters)) {
        Refuse(TCribRefusal::TooManyUnfit);
        FResult.Parted = Unfit;
        return false;
    }
    FResult.Fits = true;
    Refuse(TCribRefusal::None);
    FResult.Start = AStart;
    FResult.Unfit = Unfit;
    FResult.MachineKey = std::move(MachineKey);
    return true;
}

// Under P5 a machine that gives a short crib's key exactly may still have motor pins wrong that
// the crib never showed; beyond the crib it then moves wrongly once, and from there on it
// deciphers into codes like random ones. So the message beyond the crib, when it has enough of
// it to judge, must read as language at both ends.
bool TCribBreaker::TState::BeyondTheCribReads(const TPatternBreakResult& AFound,
                                              const TStart& AStart) {
    const qsizetype Beyond = qsizetype(FCipher.size()) - FAt - FLength;
    if (!FP5 || Beyond < TPlainEnds::END)
        return true;
    std::vector<quint8> Plain =
        TLorenzPatternBreaker::KeyDeciphering(FModel, AFound.Pins, AStart, FCipher);
    for (size_t t = 0; t < Plain.size(); ++t)
        Plain[t] =
            FCipher[t] == TLorenzCodeMachine::NO_CODE ? FCipher[t] : quint8(Plain[t] ^ FCipher[t]);
    const qsizetype From = FAt + FLength;
    const TPlainEnds Ends = TPlainEnds::Read(FStats, Plain.data() + From, Beyond);
    if (Ends.Reads())
        return true;
    Refuse(TCribRefusal::RandomBeyond);
    FResult.RandomFrom = From + (Ends.OpeningReads() ? Ends.EndingFrom : 0) + 1;
    return false;
}

std::vector<quint8> TCribBreaker::TState::KeyFromCharacterOne(const TPinArray& APins,
                                                              const TStart& AStart,
                                                              qsizetype ACount) const {
    if (!FP5)
        return TLorenzPatternBreaker::KeyStream(FModel, APins, AStart, ACount);
    return TLorenzPatternBreaker::KeyDeciphering(
        FModel, APins, AStart, std::vector<quint8>(FCipher.begin(), FCipher.begin() + ACount));
}

TCribBreakResult TCribBreaker::Break(const std::vector<quint8>& ACipher,
                                     const std::vector<quint8>& ACrib,
                                     const std::vector<quint8>& AKnown, qsizetype AAt) const {
    const bool Gaps = std::find(AKnown.begin(), AKnown.end(), 0) != AKnown.end();
    // Under P5 a crib shorter than the model needs can give a wrong machine: bench_pattern_break
    // found two wrong SZ42B answers of 20 from cribs of 800 letters, motor pins the crib never
    // showed, one of them deciphering the rest of the message into language-like stretches.
    const bool Short = qsizetype(ACrib.size()) < CribNeeded(FModel);
    const bool Far = AAt > P5_FARTHEST_CRIB;
    if (FP5 && (!HasLimitation(FModel) || Far || Gaps || Short)) {
        TCribBreakResult Refused;
        Refused.Model = FModel;
        Refused.At = AAt;
        Refused.Letters = qsizetype(ACrib.size());
        // The machines the break tries would take in a guess at the plain under each ?:
        // bench_pattern_break found wrong SZ42B answers from cribs with 1 % unknown.
        Refused.Refusal = !HasLimitation(FModel) ? TCribRefusal::P5NoLimitation
                          : Far                  ? TCribRefusal::P5TooFar
                          : Gaps                 ? TCribRefusal::P5Unknown
                                                 : TCribRefusal::P5TooShort;
        if (FProgress)
            FProgress(1);
        return Refused;
    }
    TState State(*this, ACipher, ACrib, AKnown, AAt);
    if (!State.Unknown() && State.TryExact())
        return State.TakeResult();
    if (State.Tolerant() && State.TryTolerant())
        return State.TakeResult();
    State.Finish();
    return State.TakeResult();
}
