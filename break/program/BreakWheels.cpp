// skellmar-break --break-wheels FILE: the options and files every way to the patterns shares.
#include "Modes.h"

namespace SkellmarBreak {

namespace {

// The options of the break from a crib or a depth make no sense without --break-wheels, nor
// together with the other way to the key. 0 when none clashes.
int RefuseWheelsOptionClashes(const TCommandLine& ACommandLine, TWheelsJob& AJob) {
    AJob.FileName = ACommandLine.Value(QStringLiteral("break-wheels"));
    AJob.Depth = ACommandLine.IsSet(QStringLiteral("depth"));
    AJob.WithCrib = ACommandLine.IsSet(QStringLiteral("crib")) ||
                    ACommandLine.IsSet(QStringLiteral("crib-file"));
    if (!ACommandLine.IsSet(QStringLiteral("break-wheels")))
        for (const QString& Name :
             {QStringLiteral("crib"), QStringLiteral("crib-file"), QStringLiteral("crib-at"),
              QStringLiteral("depth"), QStringLiteral("depth-out"), QStringLiteral("also"),
              QStringLiteral("also-out")})
            if (ACommandLine.IsSet(Name))
                return UsageError(QStringLiteral("--%1 goes with --break-wheels").arg(Name));
    if (ACommandLine.IsSet(QStringLiteral("crib")) &&
        ACommandLine.IsSet(QStringLiteral("crib-file")))
        return UsageError(QStringLiteral("--crib and --crib-file both give the crib: give one"));
    if (ACommandLine.IsSet(QStringLiteral("crib-at")) && !AJob.WithCrib)
        return UsageError(QStringLiteral("--crib-at needs --crib or --crib-file"));
    if (ACommandLine.IsSet(QStringLiteral("crib-at"))) {
        bool Number = false;
        AJob.CribAt = ACommandLine.Value(QStringLiteral("crib-at")).toLongLong(&Number);
        if (!Number || AJob.CribAt < 1)
            return UsageError(QStringLiteral("--crib-at needs a character number from 1, not %1")
                                  .arg(QuotedText(ACommandLine.Value(QStringLiteral("crib-at")))));
    }
    if (ACommandLine.IsSet(QStringLiteral("depth-out")) && !AJob.Depth)
        return UsageError(QStringLiteral("--depth-out goes with --depth"));
    if (AJob.Depth && AJob.WithCrib)
        return UsageError(QStringLiteral("--crib and --depth are two ways to the key: give one"));
    AJob.CipherOnly = !AJob.WithCrib && !AJob.Depth;
    if (!AJob.CipherOnly && (ACommandLine.IsSet(QStringLiteral("also")) ||
                             ACommandLine.IsSet(QStringLiteral("also-out"))))
        return UsageError(QStringLiteral("--also and --also-out are for the break from the "
                                         "ciphertext alone, without --crib or --depth"));
    if (ACommandLine.IsSet(QStringLiteral("also-out")) &&
        !ACommandLine.IsSet(QStringLiteral("also")))
        return UsageError(QStringLiteral("--also-out needs --also"));
    return 0;
}

// --plot, --wheels and FILE itself, checked after the clashes between the ways to the key. 0 when
// all are right.
int ReadWheelsFiles(const TCommandLine& ACommandLine, TWheelsJob& AJob) {
    if (AJob.Depth && ACommandLine.IsSet(QStringLiteral("plot")))
        return UsageError(QStringLiteral("--plot draws the break from a crib or from the "
                                         "ciphertext alone; the break from a depth draws nothing "
                                         "yet"));
    if (!ACommandLine.WheelsFile().isEmpty())
        return UsageError(QStringLiteral("--break-wheels finds the patterns: it takes no "
                                         "--wheels"));
    if (AJob.FileName.isEmpty())
        return UsageError(QStringLiteral("--break-wheels needs a file name"));
    AJob.PlotFile = ACommandLine.Value(QStringLiteral("plot"));
    if (ACommandLine.IsSet(QStringLiteral("plot"))) {
        AJob.PlotFormat = PlotFormatOf(AJob.PlotFile);
        if (!AJob.PlotFormat)
            return UsageError(QStringLiteral("--plot needs a file name ending in .png or .svg"));
    }
    return 0;
}

// A case not broken yet is refused before any work; under --model auto, the models that way
// breaks are tried in turn. 0 when there is a model to try.
int ChooseWheelsModels(const TCommandLine& ACommandLine, TWheelsJob& AJob) {
    AJob.Way =
        AJob.CipherOnly ? TBreakWay::CipherText : (AJob.Depth ? TBreakWay::Depth : TBreakWay::Crib);
    AJob.Auto = ACommandLine.ModelAuto();
    AJob.P5 = ACommandLine.Settings().P5;
    AJob.Models = AJob.Auto ? ModelsToTry(AJob.Way, AJob.P5)
                            : std::vector<TLorenzModel>{ACommandLine.Settings().Model};
    if (AJob.Models.empty())
        return Fail(NotBrokenYet(AJob.Way, TLorenzModel::SZ42A, AJob.P5));
    if (const QString Why = NotBrokenYet(AJob.Way, AJob.Models.front(), AJob.P5); !Why.isEmpty())
        return Fail(Why);
    return 0;
}

// No output of the break may write over one of its inputs or another output. 0 when none does.
int RefuseWheelsFileClashes(const TCommandLine& ACommandLine, const TWheelsJob& AJob) {
    TNamedFiles Outputs{{QStringLiteral("--break-wheels"), AJob.FileName}};
    TNamedFiles Inputs;
    if (AJob.PlotFormat)
        Outputs.append({QStringLiteral("--plot"), AJob.PlotFile});
    if (ACommandLine.IsSet(QStringLiteral("depth-out")))
        Outputs.append(
            {QStringLiteral("--depth-out"), ACommandLine.Value(QStringLiteral("depth-out"))});
    if (AJob.Depth)
        Inputs.append({QStringLiteral("--depth"), ACommandLine.Value(QStringLiteral("depth"))});
    for (const QString& Also : ACommandLine.Values(QStringLiteral("also"))) {
        Outputs.append({QStringLiteral("the decipherment of --also"),
                        AlsoPlainName(Also, ACommandLine.Value(QStringLiteral("also-out")))});
        Inputs.append({QStringLiteral("--also"), Also});
    }
    if (ACommandLine.IsSet(QStringLiteral("crib-file")))
        Inputs.append(
            {QStringLiteral("--crib-file"), ACommandLine.Value(QStringLiteral("crib-file"))});
    if (!ACommandLine.ConfigFile().isEmpty())
        Inputs.append({QStringLiteral("--config"), ACommandLine.ConfigFile()});
    return RefuseFileClashes(Outputs, Inputs);
}

// FILE is made before any work, so that a place that cannot be written is known at once; it
// takes its name only once it is whole, and never for a crib that does not fit. The
// configuration is read only for its code table. 0 when both files are open.
int OpenWheelsFiles(const TCommandLine& ACommandLine, TWheelsJob& AJob) {
    AJob.In = ACommandLine.In();
    AJob.Out = ACommandLine.Out();
    if (!AJob.Found.Open(QFile::encodeName(AJob.FileName).toStdString()))
        return Fail(
            QStringLiteral("cannot write the wheel file %1: %2")
                .arg(QuotedText(AJob.FileName), QString::fromLocal8Bit(AJob.Found.Error())));
    if (AJob.PlotFormat && !AJob.Plot.Open(QFile::encodeName(AJob.PlotFile).toStdString()))
        return Fail(QStringLiteral("cannot write the plot %1: %2")
                        .arg(QuotedText(AJob.PlotFile), QString::fromLocal8Bit(AJob.Plot.Error())));
    if (AJob.In == TNotation::Text || AJob.Out == TNotation::Text)
        AJob.Configuration = std::make_unique<TLorenzMachine>(TLorenzMachine::LoadConfigDocument(
            !ACommandLine.ConfigFile().isEmpty() ? ACommandLine.ConfigFile()
                                                 : TLorenzMachine::FindConfigFile()));
    return 0;
}

} // namespace

// --break-wheels FILE --crib PLAIN: the patterns and start from the key over the crib, FILE
// written whole, then the decipherment.
int BreakWheels(const TCommandLine& ACommandLine, int argc, char** argv) {
    TWheelsJob Job;
    if (const int Status = RefuseWheelsOptionClashes(ACommandLine, Job))
        return Status;
    if (const int Status = ReadWheelsFiles(ACommandLine, Job))
        return Status;
    if (const int Status = ChooseWheelsModels(ACommandLine, Job))
        return Status;
    if (const int Status = RefuseWheelsFileClashes(ACommandLine, Job))
        return Status;
    if (const int Status = OpenWheelsFiles(ACommandLine, Job))
        return Status;
    if (Job.CipherOnly)
        return BreakFromCipherText(ACommandLine, Job.Models, Job.Found, Job.FileName,
                                   Job.Configuration.get(), Job.Plot, Job.PlotFormat, argc, argv);
    if (Job.Depth)
        return BreakDepth(ACommandLine, Job.Models, Job.Found, Job.FileName,
                          Job.Configuration.get());
    return BreakFromCrib(ACommandLine, Job, argc, argv);
}

} // namespace SkellmarBreak
