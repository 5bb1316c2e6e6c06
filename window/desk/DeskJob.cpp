#include "DeskJob.h"

#include "BreakRefusals.h"
#include "CipherTextWords.h"
#include "CribText.h"
#include "JobWords.h"
#include "LorenzInput.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "NotationCodes.h"
#include "PatternWords.h"
#include "PlainNotation.h"

#include <string>
#include <utility>

namespace {

QString StageName(TJobStage AStage) {
    switch (AStage) {
    case TJobStage::Setting:
        return QStringLiteral("setting the wheels");
    case TJobStage::Rectangle:
        return QStringLiteral("the rectangle: the X patterns");
    case TJobStage::DeChi:
        return QStringLiteral("the de-chi: the motor and Ψ patterns");
    case TJobStage::Crib:
        return QStringLiteral("the patterns from the key under the crib");
    case TJobStage::DepthRead:
        return QStringLiteral("reading the depth");
    case TJobStage::DepthPatterns:
        return QStringLiteral("the patterns from the key of the depth");
    case TJobStage::Checks:
        return QStringLiteral("the checks");
    }
    return QString();
}

// The job's control as the desk's: its stage in words with the model tried, and each stage's
// evidence in the form the plots draw. AKey is filled as the key becomes known.
TJobControl JobControl(const TDeskJobControl& AControl, TLorenzModel& AModel,
                       std::vector<quint8>& AKey) {
    TJobControl Control;
    Control.Stop = AControl.Stop;
    Control.Trying = [&AModel](TLorenzModel AThis) { AModel = AThis; };
    Control.Progress = [&AControl, &AModel](TJobStage AStage, double AFraction) {
        if (AControl.Progress)
            AControl.Progress(QStringLiteral("%1 (%2)").arg(StageName(AStage), ModelName(AModel)),
                              AFraction);
    };
    Control.Evidence = [&AControl, &AKey](const TJobEvidence& AEvidence) {
        if (AEvidence.Stage == TJobStage::DepthRead)
            AKey = AEvidence.Reading.Key;
        if (!AControl.Evidence)
            return;
        TDeskEvidence Evidence;
        Evidence.Model = AEvidence.Model;
        switch (AEvidence.Stage) {
        case TJobStage::Setting:
            Evidence.Setting = AEvidence.Setting;
            break;
        case TJobStage::Rectangle:
            Evidence.Rectangle = AEvidence.Regular;
            break;
        case TJobStage::Crib:
        case TJobStage::DepthPatterns:
            Evidence.Key = AKey;
            Evidence.Rows = AEvidence.Patterns;
            break;
        case TJobStage::DepthRead:
            Evidence.Found = DepthReadingText(AEvidence.Reading);
            break;
        case TJobStage::DeChi:
        case TJobStage::Checks:
            break;
        }
        AControl.Evidence(Evidence);
    };
    return Control;
}

TDeskVerdict VerdictOf(TJobVerdict AVerdict) {
    switch (AVerdict) {
    case TJobVerdict::Done:
        return TDeskVerdict::Done;
    case TJobVerdict::Cancelled:
        return TDeskVerdict::Cancelled;
    case TJobVerdict::Refused:
        break;
    }
    return TDeskVerdict::Refused;
}

void NoteSteps(const TPatternBreakResult& ABroken, TDeskOutcome& AOutcome) {
    for (const TPatternStep& Step : ABroken.Steps)
        AOutcome.Steps << PatternStepLine(Step);
}

QString MessageRefusal(const std::vector<quint8>& ACodes, const QString& AWhose) {
    const QString NoCipher = NoMachineSends(ACodes);
    return NoCipher.isEmpty() || AWhose.isEmpty() ? NoCipher
                                                  : QStringLiteral("%1: %2").arg(AWhose, NoCipher);
}

TDeskOutcome RunSet(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TSetJob Job;
    Job.Cipher = AInput.Cipher;
    Job.Pins = AInput.Pins;
    Job.Models = AInput.Models;
    Job.Auto = AInput.Auto;
    Job.P5 = AInput.P5;
    Job.Stats = AInput.Stats;
    Job.OtherStats = AInput.OtherStats;
    Job.OtherTyped = AInput.OtherTyped;
    TLorenzModel Model = Job.Models.front();
    std::vector<quint8> Key;
    const TSetJobResult Result = RunSetJob(Job, JobControl(AControl, Model, Key));
    TDeskOutcome Outcome;
    Outcome.Verdict = VerdictOf(Result.Verdict);
    Outcome.Model = Result.Settings.Model;
    Outcome.P5 = Result.Settings.P5;
    Outcome.Pins = Result.Pins;
    Outcome.Start = Result.Result.Start;
    if (Result.Verdict != TJobVerdict::Cancelled)
        Outcome.Setting = Result.Result;
    if (Result.Verdict == TJobVerdict::Refused)
        Outcome.Words = SetRefusalText(Job, Result);
    if (Result.Verdict == TJobVerdict::Done) {
        Outcome.Summary = SettingText(Result);
        Outcome.Steps = SettingNotes(Result.Result);
    }
    return Outcome;
}

TDeskOutcome RunCrib(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TCribJob Job;
    Job.Cipher = AInput.Cipher;
    Job.Crib = AInput.Crib;
    Job.Known = AInput.Known;
    Job.At = AInput.At;
    Job.Models = AInput.Models;
    Job.Auto = AInput.Auto;
    Job.P5 = AInput.P5;
    Job.Stats = AInput.Stats;
    TLorenzModel Model = Job.Models.front();
    // The key under the crib, as the job reads it, for the picture of its rows.
    std::vector<quint8> Key(Job.Crib.size(), 0);
    for (size_t i = 0; i < Job.Crib.size() && size_t(Job.At) + i < Job.Cipher.size(); ++i)
        if (i < Job.Known.size() && Job.Known[i])
            Key[i] = Job.Cipher[size_t(Job.At) + i] ^ Job.Crib[i];
    const TCribJobResult Result = RunCribJob(Job, JobControl(AControl, Model, Key));
    TDeskOutcome Outcome;
    Outcome.Verdict = VerdictOf(Result.Verdict);
    Outcome.Model = Result.Model;
    Outcome.P5 = Job.P5;
    Outcome.Pins = Result.Result.Broken.Pins;
    Outcome.Start = Result.Result.Start;
    NoteSteps(Result.Result.Broken, Outcome);
    Outcome.Steps << CribBreakNotes(Result.Result);
    if (Result.Verdict == TJobVerdict::Refused)
        Outcome.Words = CribRefusalText(Job, Result);
    Outcome.Summary = CribBrokenText(Outcome.Start, qsizetype(Job.Crib.size()));
    return Outcome;
}

TDeskOutcome RunDepth(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TDepthJob Job;
    Job.Z1 = AInput.Cipher;
    Job.Z2 = AInput.Second;
    Job.Models = AInput.Models;
    Job.Auto = AInput.Auto;
    Job.Stats = AInput.Stats;
    Job.Codes = AInput.Codes;
    TLorenzModel Model = Job.Models.front();
    std::vector<quint8> Key;
    const TDepthJobResult Result = RunDepthJob(Job, JobControl(AControl, Model, Key));
    TDeskOutcome Outcome;
    Outcome.Verdict = VerdictOf(Result.Verdict);
    Outcome.Model = Result.Model;
    Outcome.Pins = Result.Broken.Pins;
    Outcome.Start = Result.Settings.Start;
    NoteSteps(Result.Broken, Outcome);
    if (Result.Verdict == TJobVerdict::Refused)
        Outcome.Words = DepthRefusalText(Job, Result);
    Outcome.Summary = DepthBrokenSummary(Outcome.Start, DepthReadingText(Result.Reading));
    return Outcome;
}

TDeskOutcome RunCipherText(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TCipherTextJob Job;
    Job.Messages.push_back(AInput.Cipher);
    Job.Messages.insert(Job.Messages.end(), AInput.Also.begin(), AInput.Also.end());
    Job.Models = AInput.Models;
    Job.Auto = AInput.Auto;
    Job.Stats = AInput.Stats;
    TLorenzModel Model = Job.Models.front();
    std::vector<quint8> Key;
    const TCipherTextJobResult Result = RunCipherTextJob(Job, JobControl(AControl, Model, Key));
    TDeskOutcome Outcome;
    Outcome.Verdict = VerdictOf(Result.Verdict);
    Outcome.Model = Result.Model;
    Outcome.Pins = Result.Broken.Pins;
    if (!Result.Broken.Starts.empty()) {
        Outcome.Start = Result.Broken.Starts.front();
        Outcome.FurtherStarts.assign(Result.Broken.Starts.begin() + 1, Result.Broken.Starts.end());
    }
    for (int j = 0; j < IMPULSES; ++j)
        Outcome.Sureness[size_t(RegularWheel(Result.Model, j))] =
            Result.Broken.Regular.Sureness[size_t(j)];
    if (const QString Regular = RegularSummary(Result.Broken.Regular); !Regular.isEmpty())
        Outcome.Steps << Regular;
    if (Result.Verdict == TJobVerdict::Refused)
        Outcome.Words = CipherTextRefusalText(Job, Result);
    Outcome.Summary = CipherTextSummary(Result.Broken);
    return Outcome;
}

// The refusals skellmar-break makes before any work, on the messages as read.
QString RefusalBeforeWork(const TDeskJobInput& AInput) {
    if (const QString Why = MessageRefusal(AInput.Cipher, QString()); !Why.isEmpty())
        return Why;
    if (AInput.Kind == TDeskJobKind::Depth)
        return MessageRefusal(AInput.Second, QStringLiteral("the second ciphertext"));
    if (AInput.Kind == TDeskJobKind::CipherText)
        for (size_t k = 0; k < AInput.Also.size(); ++k)
            if (const QString Why =
                    MessageRefusal(AInput.Also[k], QStringLiteral("further message %1").arg(k + 1));
                !Why.isEmpty())
                return Why;
    return QString();
}

} // namespace

TDeskOutcome RunDeskJob(const TDeskJobInput& AInput, const TDeskJobControl& AControl) {
    TDeskOutcome Refused;
    try {
        if (const QString Why = RefusalBeforeWork(AInput); !Why.isEmpty()) {
            Refused.Words = Why;
            return Refused;
        }
        switch (AInput.Kind) {
        case TDeskJobKind::Set:
            return RunSet(AInput, AControl);
        case TDeskJobKind::Crib:
            return RunCrib(AInput, AControl);
        case TDeskJobKind::Depth:
            return RunDepth(AInput, AControl);
        case TDeskJobKind::CipherText:
            return RunCipherText(AInput, AControl);
        }
    } catch (const ESkellmarError& E) {
        Refused.Words = E.Message();
    } catch (const std::bad_alloc&) {
        Refused.Words = QStringLiteral("not enough memory");
    } catch (const std::exception& E) {
        Refused.Words = QString::fromLocal8Bit(E.what());
    }
    return Refused;
}

std::vector<quint8> CodesOfText(const QString& AText, TNotation ANotation,
                                const TLorenzMachine& AMachine) {
    std::vector<quint8> Codes;
    TNotationReader Reader(ANotation, &AMachine);
    if (ANotation == TNotation::Text) {
        Reader.FeedUnits(std::vector<char16_t>(AText.utf16(), AText.utf16() + AText.size()), Codes);
        return Codes;
    }
    const QByteArray Bytes = AText.toUtf8();
    Reader.FeedBytes(Bytes.constData(), size_t(Bytes.size()), Codes);
    Reader.Finish();
    return Codes;
}

QString TextOfCodes(const std::vector<quint8>& ACodes, TNotation ANotation,
                    const TLorenzMachine& AMachine) {
    if (ANotation == TNotation::Text) {
        QString Text;
        Text.reserve(qsizetype(ACodes.size()));
        for (quint8 Code : ACodes)
            Text.append(QChar(AMachine.UnitOfCode(Code)));
        return Text;
    }
    return QString::fromStdString(TeleprinterText(ACodes, ANotation));
}

TLanguageStats PlainTextStats(TNotation AIn, TNotation AOut, const TLorenzMachine& AMachine) {
    return PlainTextStats(AIn, AOut, &AMachine);
}

void CribCodesOfText(const QString& AText, TNotation ANotation, const TLorenzMachine& AMachine,
                     std::vector<quint8>& ACodes, std::vector<quint8>& AKnown) {
    TCribText Crib = CribCodes(AText, ANotation, &AMachine);
    ACodes = std::move(Crib.Codes);
    AKnown = std::move(Crib.Known);
}
