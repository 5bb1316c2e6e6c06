// skellmar-break without --break-wheels: the setting of wheels whose patterns are known.
#include "Modes.h"

namespace SkellmarBreak {

namespace {

// The search for the setting (without --break-wheels), step by step: the plot's file, the
// machine and the ciphertext, the search under each model tried, the checks and the outputs.
struct TSettingJob {
    TLorenzModel Model = TLorenzModel::SZ40;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    QString PlotFile;
    bool P5 = false;
    std::optional<TPlotFormat> PlotFormat;
    TReplacedFile Plot;
    std::unique_ptr<TLorenzMachine> Configuration;
    TPinArray Pins;
    TRereadableInput Input;
    std::vector<quint8> Cipher;
    TLanguageStats Stats;
    bool Auto = false;
    TSetJob Job;
    TSetJobResult Run;
    TOutputSet Files;
    QStringList What;
};

// --plot: its name, no clash with an input, and its file made before any work, so that a place
// that cannot be written is known at once; the picture takes its name only once it is whole. 0
// when it is open or not asked for.
int OpenSettingPlot(const TCommandLine& ACommandLine, TSettingJob& AJob) {
    AJob.PlotFile = ACommandLine.Value(QStringLiteral("plot"));
    AJob.P5 = ACommandLine.Settings().P5;
    if (ACommandLine.IsSet(QStringLiteral("plot"))) {
        AJob.PlotFormat = PlotFormatOf(AJob.PlotFile);
        if (!AJob.PlotFormat)
            return UsageError(QStringLiteral("--plot needs a file name ending in .png or .svg"));
    }
    if (AJob.PlotFormat) {
        TNamedFiles Inputs;
        if (!ACommandLine.WheelsFile().isEmpty())
            Inputs.append({QStringLiteral("--wheels"), ACommandLine.WheelsFile()});
        if (!ACommandLine.ConfigFile().isEmpty())
            Inputs.append({QStringLiteral("--config"), ACommandLine.ConfigFile()});
        if (const int Status =
                RefuseFileClashes({{QStringLiteral("--plot"), AJob.PlotFile}}, Inputs))
            return Status;
    }
    if (AJob.PlotFormat && !AJob.Plot.Open(QFile::encodeName(AJob.PlotFile).toStdString()))
        return Fail(QStringLiteral("cannot write the plot %1: %2")
                        .arg(QuotedText(AJob.PlotFile), QString::fromLocal8Bit(AJob.Plot.Error())));
    return 0;
}

// The pins and the ciphertext. The configuration is read only for its code table or, without
// --wheels, its pins. 0 when a machine could have sent the ciphertext.
int ReadSettingCipherText(TCommandLine& ACommandLine, TSettingJob& AJob) {
    const bool Wheels = !ACommandLine.WheelsFile().isEmpty();
    if (AJob.In == TNotation::Text || AJob.Out == TNotation::Text || !Wheels)
        AJob.Configuration = std::make_unique<TLorenzMachine>(TLorenzMachine::LoadConfigDocument(
            !ACommandLine.ConfigFile().isEmpty() ? ACommandLine.ConfigFile()
                                                 : TLorenzMachine::FindConfigFile()));
    AJob.Pins =
        Wheels ? *ACommandLine.LoadWheels() : AJob.Configuration->WheelCollection()->Pindata();
    AJob.Cipher = ReadCipherText(AJob.Input, AJob.In, AJob.Out, AJob.Configuration.get());
    if (const QString NoCipher = NoMachineSends(AJob.Cipher); !NoCipher.isEmpty())
        return Fail(NoCipher);
    return 0;
}

// Under --model auto each model in turn, until one sets; then the checks the setting must pass.
void SetUnderModels(const TCommandLine& ACommandLine, TSettingJob& AJob) {
    TSetJob& Job = AJob.Job;
    AJob.Auto = ACommandLine.ModelAuto();
    Job.Cipher = AJob.Cipher;
    Job.Pins = AJob.Pins;
    Job.Auto = AJob.Auto;
    Job.P5 = AJob.P5;
    Job.Models = AJob.Auto ? ModelsToTry(TBreakWay::Setting, AJob.P5)
                           : std::vector<TLorenzModel>{AJob.Model};
    Job.Stats = PlainTextStats(AJob.In, AJob.Out, AJob.Configuration.get());
    SetOtherNotation(Job, AJob.In, AJob.Out, AJob.Configuration.get());
    TJobProgressLine Progress("setting the wheels");
    TJobControl Control;
    Control.Progress = [&](TJobStage AStage, double AFraction) {
        if (AStage == TJobStage::Setting)
            Progress.Show(AFraction);
    };
    Control.Trying = [&](TLorenzModel AModel) {
        if (AJob.Auto)
            std::fprintf(stderr, "model %s:\n", ModelName(AModel).toUtf8().constData());
        Progress.Begin();
    };
    Control.Evidence = [&](const TJobEvidence& AEvidence) {
        Progress.Clear();
        for (const TBreakRun& BreakRun : AEvidence.Setting.Runs)
            std::fprintf(stderr, "%s\n", RunLine(BreakRun).toUtf8().constData());
    };
    AJob.Run = RunSetJob(Job, Control);
    if (AJob.Auto && AJob.Run.Result.Found())
        std::fprintf(stderr, "model: %s fits\n", ModelName(AJob.Run.Model).toUtf8().constData());
}

// The picture is written also when nothing stands out. 0 when it is drawn.
int PlotSetting(TSettingJob& AJob, int argc, char** argv) {
    return WritePlot(
        AJob.Plot, AJob.PlotFile, AJob.Run.Result.Found(), AJob.Files, AJob.What,
        [&] {
            return DrawBreakPlot(AJob.Run.Result,
                                 QStringLiteral("skellmar-break --model %1: the runs")
                                     .arg(ModelName(AJob.Run.Settings.Model)),
                                 *AJob.PlotFormat);
        },
        argc, argv);
}

// The setting found must stand out, and its decipherment must not read better in the other
// notation. 0 when it does and does not.
int RefuseUnset(const TSettingJob& AJob) {
    if (AJob.Run.Verdict != TJobVerdict::Done)
        return Fail(SetRefusalText(AJob.Job, AJob.Run));
    return 0;
}

// The settings that give the same text, a weak middle stretch and the setting found.
void ReportSetting(const TSettingJob& AJob) {
    for (const QString& Note : SettingNotes(AJob.Run.Result))
        std::fprintf(stderr, "note: %s\n", Note.toUtf8().constData());
    std::fprintf(stderr, "set: %s\n", SettingText(AJob.Run).toUtf8().constData());
}

} // namespace

int SetWheels(TCommandLine& ACommandLine, int argc, char** argv) {
    TSettingJob Job;
    Job.Model = ACommandLine.Settings().Model;
    Job.In = ACommandLine.In();
    Job.Out = ACommandLine.Out();
    if (const int Status = OpenSettingPlot(ACommandLine, Job))
        return Status;
    if (const int Status = ReadSettingCipherText(ACommandLine, Job))
        return Status;
    SetUnderModels(ACommandLine, Job);
    if (Job.PlotFormat)
        if (const int Status = PlotSetting(Job, argc, argv))
            return Status;
    if (const int Status = RefuseUnset(Job))
        return Status;
    ReportSetting(Job);

    // The decipherment, in blocks.
    return WriteOutputs(Job.Files, Job.What, [&] {
        return WriteDecipherment(Job.Input, Job.Pins, Job.Run.Settings, Job.In, Job.Out,
                                 Job.Configuration.get());
    });
}

} // namespace SkellmarBreak
