#include "BreakJobs.h"

#include "BreakRefusals.h"
#include "LorenzMachine.h"
#include "PlainEnds.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>
#include <thread>

namespace {

// The engines' progress, as the job reports it: each stage's share rising over the models
// tried, and the stop obeyed at every call. Engines may call from their worker threads: the
// stop is obeyed there too (TWorkerThreads carries the throw to the job's thread), but only
// the job's own thread reports, so the hooks never run on a thread the caller does not know.
class TJobProgress {
public:
    explicit TJobProgress(const TJobControl& AControl)
        : FControl(AControl), FThread(std::this_thread::get_id()) {}

    void CheckStop() const {
        if (FControl.Stop.stop_requested())
            throw TJobCancelled();
    }

    // The engine's progress for the AIndex-th of ACount tries of a stage.
    std::function<void(double)> Part(TJobStage AStage, size_t AIndex, size_t ACount) {
        return [this, AStage, AIndex, ACount](double AFraction) {
            Report(AStage, (double(AIndex) + std::clamp(AFraction, 0.0, 1.0)) / double(ACount));
        };
    }

    void Report(TJobStage AStage, double AFraction) {
        CheckStop();
        if (!FControl.Progress || std::this_thread::get_id() != FThread)
            return;
        double& Shown = FShown[size_t(AStage)];
        Shown = std::max(Shown, AFraction);
        FControl.Progress(AStage, Shown);
    }

    // A stage's evidence, AFill giving its part: made only when someone listens.
    template <class TFill> void Show(TJobStage AStage, TLorenzModel AModel, TFill&& AFill) const {
        if (!FControl.Evidence)
            return;
        TJobEvidence Evidence;
        Evidence.Stage = AStage;
        Evidence.Model = AModel;
        AFill(Evidence);
        FControl.Evidence(Evidence);
    }

    void Trying(TLorenzModel AModel) const {
        CheckStop();
        if (FControl.Trying)
            FControl.Trying(AModel);
    }

private:
    const TJobControl& FControl;
    std::thread::id FThread;
    std::array<double, size_t(TJobStage::Checks) + 1> FShown{};
};

std::vector<quint8> Deciphered(const std::vector<quint8>& ACipher, const TPinArray& APins,
                               const TLorenzMachineSettings& ASettings) {
    std::vector<quint8> Plain(ACipher);
    TLorenzCodeMachine Machine(APins, ASettings);
    Machine.Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
    return Plain;
}

void CheckModels(const std::vector<TLorenzModel>& AModels) {
    if (AModels.empty())
        throw std::invalid_argument("a break job needs a model to try");
}

// The setting's checks beyond the breaker's own: a setting that stands out must not read far
// better in the other notation, and one that does not stand out under the model asked may
// under another. AOut holds the search's answer; its verdict is set here.
void CheckSetting(const TSetJob& AJob, TSetJobResult& AOut, TJobProgress& AProgress) {
    const TBreakResult& Result = AOut.Result;
    AOut.Verdict = TJobVerdict::Refused;
    if (!Result.Found() && AJob.Auto) {
        AOut.Refusal = TJobRefusal::NoModelSets;
        return;
    }
    // A message sent as a teleprinter sends it and asked as typed text, or the other way round.
    if (Result.Verdict != TBreakVerdict::NoLetters &&
        Result.WeakestSigma >= TLorenzBreaker::IMPULSE_SIGMA && AJob.OtherStats) {
        const std::vector<quint8> Plain = Deciphered(AJob.Cipher, AJob.Pins, AOut.Settings);
        AOut.OtherNats = MeanNats(*AJob.OtherStats, Plain);
        AOut.HereNats = MeanNats(AJob.Stats, Plain);
        if (AOut.OtherNats >= AOut.HereNats + OTHER_NOTATION_GAIN &&
            TLorenzBreaker::ReadPlain(Plain.data(), qsizetype(Plain.size()), *AJob.OtherStats)
                .Reads()) {
            AOut.Refusal = TJobRefusal::OtherNotation;
            return;
        }
    }
    if (Result.Found()) {
        AOut.Verdict = TJobVerdict::Done;
        return;
    }
    AOut.Refusal = TJobRefusal::NotSet;
    if (Result.Verdict == TBreakVerdict::NoLetters)
        return;
    // A text long enough that found nothing under the model asked: the others, each a cheap
    // break.
    std::vector<TLorenzModel> Others = ModelsToTry(TBreakWay::Setting, AJob.P5);
    Others.erase(std::remove(Others.begin(), Others.end(), AOut.Model), Others.end());
    for (size_t k = 0; k < Others.size(); ++k) {
        const TBreakResult Tried = TLorenzBreaker(AJob.Pins, Others[k], AJob.Stats, AJob.P5)
                                       .Break(AJob.Cipher.data(), qsizetype(AJob.Cipher.size()),
                                              AProgress.Part(TJobStage::Checks, k, Others.size()));
        if (Tried.Found()) {
            AOut.Refusal = TJobRefusal::OtherModelSets;
            AOut.OtherModel = Others[k];
            AOut.OtherStart = Tried.Start;
            return;
        }
    }
}

// The key under the crib. False, with the refusal in AOut, when the crib runs past the
// ciphertext, lies over a character without a code, or (SZ42B asked) lies too far in.
bool KeyUnderCrib(const TCribJob& AJob, TCribJobResult& AOut) {
    const qsizetype At = AJob.At;
    if (At < 0 || At > qsizetype(AJob.Cipher.size()) - qsizetype(AJob.Crib.size())) {
        AOut.Refusal = TJobRefusal::CribBeyondCipher;
        return false;
    }
    AOut.Key.assign(AJob.Crib.size(), 0);
    for (size_t i = 0; i < AJob.Crib.size(); ++i) {
        const bool Known = i < AJob.Known.size() && AJob.Known[i];
        if (Known && AJob.Cipher[size_t(At) + i] == TLorenzCodeMachine::NO_CODE) {
            AOut.Refusal = TJobRefusal::CribOverNoCode;
            AOut.Character = qsizetype(i) + At + 1;
            return false;
        }
        AOut.Key[i] = Known ? AJob.Cipher[size_t(At) + i] ^ AJob.Crib[i] : 0;
    }
    if (!AJob.Auto && AOut.Model == TLorenzModel::SZ42B && At > TCribBreaker::SZ42B_FARTHEST_CRIB) {
        AOut.Refusal = TJobRefusal::CribTooFarSz42b;
        return false;
    }
    return true;
}

// The patterns from the key read under one model; both messages deciphered by the machine
// found must read as language from end to end. True when they do; else the refusal in AOut.
bool TryDepthModel(const TDepthJob& AJob, TLorenzModel AModel, size_t AIndex, TDepthJobResult& AOut,
                   TJobProgress& AProgress) {
    AOut.Model = AModel;
    AOut.Refusal = TJobRefusal::None;
    AOut.Plains = {};
    AOut.Ends = {};
    AProgress.Trying(AModel);
    TLorenzPatternBreaker Breaker(AModel);
    Breaker.SetProgress(AProgress.Part(TJobStage::DepthPatterns, AIndex, AJob.Models.size()));
    Breaker.SetStopCheck([&AProgress] { AProgress.CheckStop(); });
    AOut.Broken = Breaker.Break(AOut.Reading.Key, AOut.Reading.Known);
    AProgress.CheckStop();
    AProgress.Show(TJobStage::DepthPatterns, AModel,
                   [&](TJobEvidence& AEvidence) { AEvidence.Patterns = AOut.Broken; });
    AOut.Settings.Model = AModel;
    AOut.Settings.Start = AOut.Broken.Start;
    if (!AOut.Broken.Fits) {
        AOut.Refusal = TJobRefusal::DepthUnfit;
        return false;
    }
    AOut.Plains[1] = Deciphered(AJob.Z2, AOut.Broken.Pins, AOut.Settings);
    for (int Message = 1; Message <= 2; ++Message) {
        const size_t m = size_t(Message - 1);
        if (Message == 1)
            AOut.Plains[0] = Deciphered(AJob.Z1, AOut.Broken.Pins, AOut.Settings);
        AOut.Ends[m] =
            TPlainEnds::Read(AJob.Stats, AOut.Plains[m].data(), qsizetype(AOut.Plains[m].size()));
        if (!AOut.Ends[m].Reads()) {
            AOut.Refusal = TJobRefusal::DepthUnreadable;
            AOut.UnreadMessage = Message;
            return false;
        }
    }
    return true;
}

} // namespace

TSetJobResult RunSetJob(const TSetJob& AJob, const TJobControl& AControl) {
    CheckModels(AJob.Models);
    TSetJobResult Out;
    Out.Pins = AJob.Pins;
    try {
        TJobProgress Progress(AControl);
        QElapsedTimer Timer;
        Timer.start();
        std::unique_ptr<TLorenzBreaker> Breaker;
        for (size_t k = 0; k < AJob.Models.size(); ++k) {
            Out.Model = AJob.Models[k];
            Progress.Trying(Out.Model);
            Breaker = std::make_unique<TLorenzBreaker>(AJob.Pins, Out.Model, AJob.Stats, AJob.P5);
            Out.Result = Breaker->Break(AJob.Cipher.data(), qsizetype(AJob.Cipher.size()),
                                        Progress.Part(TJobStage::Setting, k, AJob.Models.size()));
            Progress.CheckStop();
            Progress.Show(TJobStage::Setting, Out.Model,
                          [&](TJobEvidence& AEvidence) { AEvidence.Setting = Out.Result; });
            if (Out.Result.Found())
                break;
        }
        Out.Seconds = double(Timer.nsecsElapsed()) / 1e9;
        Out.Settings = Breaker->Settings(Out.Result.Start);
        CheckSetting(AJob, Out, Progress);
        Progress.Report(TJobStage::Checks, 1);
    } catch (const TJobCancelled&) {
        Out.Verdict = TJobVerdict::Cancelled;
        Out.Refusal = TJobRefusal::None;
    }
    return Out;
}

TCribJobResult RunCribJob(const TCribJob& AJob, const TJobControl& AControl) {
    CheckModels(AJob.Models);
    TCribJobResult Out;
    Out.Model = AJob.Models.front();
    if (!KeyUnderCrib(AJob, Out))
        return Out;
    try {
        TJobProgress Progress(AControl);
        for (size_t k = 0; k < AJob.Models.size(); ++k) {
            Out.Model = AJob.Models[k];
            // Finding the SZ42B's start before a crib far in takes too long: --model auto
            // passes over it.
            if (Out.Model == TLorenzModel::SZ42B && AJob.At > TCribBreaker::SZ42B_FARTHEST_CRIB &&
                AJob.Auto)
                continue;
            Progress.Trying(Out.Model);
            TCribBreaker Breaker(Out.Model, AJob.Stats);
            Breaker.SetP5(AJob.P5);
            Breaker.SetProgress(Progress.Part(TJobStage::Crib, k, AJob.Models.size()));
            Out.Result = Breaker.Break(AJob.Cipher, AJob.Crib, AJob.Known, AJob.At);
            Progress.CheckStop();
            Progress.Show(TJobStage::Crib, Out.Model,
                          [&](TJobEvidence& AEvidence) { AEvidence.Patterns = Out.Result.Broken; });
            if (Out.Result.Fits)
                break;
        }
        Out.Verdict = Out.Result.Fits ? TJobVerdict::Done : TJobVerdict::Refused;
        Out.Refusal = Out.Result.Fits ? TJobRefusal::None : TJobRefusal::CribUnfit;
    } catch (const TJobCancelled&) {
        Out.Verdict = TJobVerdict::Cancelled;
        Out.Refusal = TJobRefusal::None;
    }
    return Out;
}

TDepthJobResult RunDepthJob(const TDepthJob& AJob, const TJobControl& AControl) {
    CheckModels(AJob.Models);
    TDepthJobResult Out;
    Out.Model = AJob.Models.front();
    Out.Common = std::min({AJob.Z1.size(), AJob.Z2.size(), DEPTH_READ});
    if (qsizetype(Out.Common) < TLorenzPatternBreaker::SHORTEST_KEY) {
        Out.Refusal = TJobRefusal::DepthTooShort;
        return Out;
    }
    try {
        TJobProgress Progress(AControl);
        // A character without a code (typed through a code table) hides the key under it.
        std::vector<quint8> C1(AJob.Z1.begin(), AJob.Z1.begin() + qsizetype(Out.Common));
        std::vector<quint8> C2(AJob.Z2.begin(), AJob.Z2.begin() + qsizetype(Out.Common));
        std::vector<bool> Hidden(Out.Common, false);
        for (size_t i = 0; i < Out.Common; ++i)
            if (C1[i] == TLorenzCodeMachine::NO_CODE || C2[i] == TLorenzCodeMachine::NO_CODE) {
                Hidden[i] = true;
                C1[i] = C2[i] = 0;
            }
        const TLorenzDepthReader Reader(
            AJob.Stats, AJob.Codes ? *AJob.Codes : TCodeNgrams::Teleprinter(), AJob.Search);
        Out.Reading = Reader.Read(C1, C2, Progress.Part(TJobStage::DepthRead, 0, 1));
        Progress.CheckStop();
        for (size_t i = 0; i < Out.Common; ++i)
            if (Hidden[i] && i < Out.Reading.Known.size())
                Out.Reading.Known[i] = 0;
        Progress.Show(TJobStage::DepthRead, Out.Model,
                      [&](TJobEvidence& AEvidence) { AEvidence.Reading = Out.Reading; });
        if (!Out.Reading.IsDepth) {
            Out.Refusal = TJobRefusal::NotADepth;
            return Out;
        }
        // Two copies sent in step all along add to 0 and say nothing of the key.
        if (Out.Reading.ReadShare * double(Out.Common) <
            double(TLorenzPatternBreaker::SHORTEST_KEY)) {
            Out.Refusal = TJobRefusal::DepthLittleKey;
            return Out;
        }
        // The key read is the same under every model; each model tried breaks the patterns
        // from it.
        for (size_t k = 0; k < AJob.Models.size(); ++k)
            if (TryDepthModel(AJob, AJob.Models[k], k, Out, Progress)) {
                Out.Verdict = TJobVerdict::Done;
                break;
            }
    } catch (const TJobCancelled&) {
        Out.Verdict = TJobVerdict::Cancelled;
        Out.Refusal = TJobRefusal::None;
    }
    return Out;
}

TCipherTextJobResult RunCipherTextJob(const TCipherTextJob& AJob, const TJobControl& AControl) {
    CheckModels(AJob.Models);
    TCipherTextJobResult Out;
    Out.Model = AJob.Models.front();
    try {
        TJobProgress Progress(AControl);
        const size_t Count = AJob.Models.size();
        for (size_t k = 0; k < Count; ++k) {
            Out.Model = AJob.Models[k];
            Progress.Trying(Out.Model);
            const TLorenzDechiBreaker Breaker(Out.Model, AJob.Stats);
            const auto Rectangle = Progress.Part(TJobStage::Rectangle, k, Count);
            const auto DeChi = Progress.Part(TJobStage::DeChi, k, Count);
            // The breaker gives its first share to the X patterns, the rest to the de-chi: the
            // job reports them as two stages, and shows the X patterns as soon as they are
            // found, while the de-chi runs.
            constexpr double Share = TLorenzDechiBreaker::REGULAR_SHARE;
            Out.Broken = Breaker.BreakCipherText(
                AJob.Messages,
                [&](double AFraction) {
                    if (AFraction < Share)
                        Rectangle(AFraction / Share);
                    else
                        DeChi((AFraction - Share) / (1 - Share));
                },
                [&](const TRegularPatterns& ARegular) {
                    Progress.CheckStop();
                    Progress.Show(TJobStage::Rectangle, Out.Model,
                                  [&](TJobEvidence& AEvidence) { AEvidence.Regular = ARegular; });
                });
            Progress.CheckStop();
            if (Out.Broken.Found)
                break;
        }
        Out.Verdict = Out.Broken.Found ? TJobVerdict::Done : TJobVerdict::Refused;
        Out.Refusal = Out.Broken.Found ? TJobRefusal::None : TJobRefusal::CipherTextUnbroken;
    } catch (const TJobCancelled&) {
        Out.Verdict = TJobVerdict::Cancelled;
        Out.Refusal = TJobRefusal::None;
    }
    return Out;
}
