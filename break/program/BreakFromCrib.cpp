// skellmar-break --break-wheels FILE --crib PLAIN: the patterns from the key over a crib.
#include "Modes.h"

namespace SkellmarBreak {

namespace {

// The crib in FILE; a line break at its very end, as an editor leaves it, is not part of it.
// Throws ESkellmarError.
QString CribFromFile(const QString& AName) {
    // Far more than a ciphertext the breaker keeps could need.
    constexpr qint64 LARGEST = qint64(KEPT_CODES) * 4;
    QFile File(AName);
    if (!File.open(QIODevice::ReadOnly))
        throw ESkellmarError(QStringLiteral("cannot read the crib file %1: %2")
                                 .arg(QuotedText(AName), File.errorString()));
    QByteArray Bytes = File.read(LARGEST + 1);
    if (Bytes.size() > LARGEST)
        throw ESkellmarError(
            QStringLiteral("the crib file %1 is far too large for a crib").arg(QuotedText(AName)));
    if (File.error() != QFileDevice::NoError)
        throw ESkellmarError(QStringLiteral("cannot read the crib file %1: %2")
                                 .arg(QuotedText(AName), File.errorString()));
    if (Bytes.endsWith('\n'))
        Bytes.chop(Bytes.endsWith("\r\n") ? 2 : 1);
    return QString::fromUtf8(Bytes);
}

// The break from a crib: the crib and the ciphertext read, the job under each model tried, and
// the outputs.
struct TCribBreak {
    TRereadableInput Input;
    TCribJob Job;
    TCribJobResult Result;
};

// The patterns from the key under the crib under each model in turn, until one fits; ABreak
// keeps the last model tried and its result.
void BreakCribUnderModels(const TWheelsJob& AJob, TCribBreak& ABreak) {
    ABreak.Job.Models = AJob.Models;
    ABreak.Job.Auto = AJob.Auto;
    ABreak.Job.P5 = AJob.P5;
    ABreak.Job.Stats = PlainTextStats(AJob.In, AJob.Out, AJob.Configuration.get());
    TJobProgressLine Progress("breaking the patterns");
    TJobControl Control;
    Control.Progress = [&](TJobStage, double AFraction) { Progress.Show(AFraction); };
    Control.Trying = [&](TLorenzModel AModel) {
        if (AJob.Auto)
            std::fprintf(stderr, "model %s:\n", ModelName(AModel).toUtf8().constData());
        Progress.Begin();
    };
    Control.Evidence = [&](const TJobEvidence& AEvidence) {
        Progress.Clear();
        for (const TPatternStep& Step : AEvidence.Patterns.Steps)
            std::fprintf(stderr, "%s\n", PatternStepLine(Step).toUtf8().constData());
    };
    ABreak.Result = RunCribJob(ABreak.Job, Control);
}

// The picture shows the best try too, when the crib does not fit. 0 when it is drawn.
int PlotCribBreak(TWheelsJob& AJob, const TCribBreak& ABreak, TOutputSet& AFiles,
                  QStringList& AWhat, int argc, char** argv) {
    return WritePlot(
        AJob.Plot, AJob.PlotFile, ABreak.Result.Verdict == TJobVerdict::Done, AFiles, AWhat,
        [&] {
            return DrawPatternPlot(
                ABreak.Result.Model, ABreak.Result.Key, ABreak.Result.Result.Broken,
                QStringLiteral("skellmar-break --model %1: ΔK in rows of each wheel's period")
                    .arg(ModelName(ABreak.Result.Model)),
                *AJob.PlotFormat);
        },
        argc, argv);
}

// A crib that fits: what the break noticed, then FILE, the plot and the decipherment, written
// all or none.
int WriteCribBreak(TWheelsJob& AJob, TCribBreak& ABreak, TOutputSet& AFiles, QStringList& AWhat,
                   const QElapsedTimer& ATimer) {
    const TCribBreakResult& Result = ABreak.Result.Result;
    if (AJob.Auto)
        std::fprintf(stderr, "model: %s fits\n",
                     ModelName(ABreak.Result.Model).toUtf8().constData());
    for (const QString& Note : CribBreakNotes(Result))
        std::fprintf(stderr, "note: %s\n", Note.toUtf8().constData());
    if (!Result.Unfit.empty())
        std::fprintf(stderr, "%s\n",
                     UnfitText(ABreak.Job, ABreak.Result, AJob.Out, AJob.Configuration.get())
                         .toUtf8()
                         .constData());
    AFiles.Add(AJob.Found, WheelFileText(Result.Broken.Pins, Result.Start).toStdString());
    AWhat << QStringLiteral("the wheel file %1").arg(QuotedText(AJob.FileName));
    std::fprintf(
        stderr, "%s; %.2f s\n",
        CribBrokenText(Result.Start, qsizetype(ABreak.Result.Key.size())).toUtf8().constData(),
        ATimer.nsecsElapsed() / 1e9);

    TLorenzMachineSettings Settings;
    Settings.Model = ABreak.Result.Model;
    // Under P5 the receiving machine takes in the plain it gives.
    Settings.P5 = Settings.Receive = AJob.P5;
    Settings.Start = Result.Start;
    return WriteOutputs(AFiles, AWhat, [&] {
        return WriteDecipherment(ABreak.Input, Result.Broken.Pins, Settings, AJob.In, AJob.Out,
                                 AJob.Configuration.get());
    });
}

} // namespace

// --break-wheels FILE --crib PLAIN once the options are read and FILE is open.
int BreakFromCrib(const TCommandLine& ACommandLine, TWheelsJob& AJob, int argc, char** argv) {
    CheckCribBytes(argc, argv);
    TCribBreak Break;
    TCribText Crib = CribCodes(ACommandLine.IsSet(QStringLiteral("crib-file"))
                                   ? CribFromFile(ACommandLine.Value(QStringLiteral("crib-file")))
                                   : ACommandLine.Value(QStringLiteral("crib")),
                               AJob.Out, AJob.Configuration.get());
    Break.Job.Crib = std::move(Crib.Codes);
    Break.Job.Known = std::move(Crib.Known);
    Break.Job.At = AJob.CribAt - 1;
    Break.Job.Cipher = ReadCipherText(Break.Input, AJob.In, AJob.Out, AJob.Configuration.get());

    QElapsedTimer Timer;
    Timer.start();
    BreakCribUnderModels(AJob, Break);
    // The refusals of the crib's place come before any break.
    if (Break.Result.Refusal != TJobRefusal::CribUnfit &&
        Break.Result.Verdict == TJobVerdict::Refused)
        return Fail(CribRefusalText(Break.Job, Break.Result));
    TOutputSet Files;
    QStringList What;
    if (AJob.PlotFormat)
        if (const int Status = PlotCribBreak(AJob, Break, Files, What, argc, argv))
            return Status;
    if (Break.Result.Verdict != TJobVerdict::Done)
        return Fail(CribRefusalText(Break.Job, Break.Result));
    return WriteCribBreak(AJob, Break, Files, What, Timer);
}

} // namespace SkellmarBreak
