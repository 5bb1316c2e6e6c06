// skellmar-break --break-wheels FILE with no crib: the patterns from the ciphertext alone.
#include "Modes.h"

#include "CipherTextWords.h"

namespace SkellmarBreak {

namespace {

// The break from the ciphertext alone reads at most this many characters of the message on
// standard input: the bench broke every SZ40 message from 10,000 letters on (40,000 in 0.64 s),
// the search's time grows with the text, and 4 Mi characters of random letters took three
// minutes to refuse. The decipherment is of the whole text all the same.
constexpr size_t CIPHER_ONLY_READ = 100000;

// The break from the ciphertext alone, step by step: the --also files made, the messages read,
// the patterns under each model tried, the plot, and the outputs.
struct TCipherOnlyBreak {
    TLorenzModel Model = TLorenzModel::SZ40;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    QStringList Also;
    QString AlsoOut;
    std::vector<std::unique_ptr<TReplacedFile>> Plains;
    std::vector<std::vector<quint8>> Messages;
    std::vector<std::vector<char16_t>> AlsoUnits;
    TRereadableInput Input;
    QString Read;
    QElapsedTimer Timer;
    TDechiBreakResult Broken;
    QString Refusal;
    TOutputSet Files;
    QStringList What;
};

// Every decipherment's file is made before any work, and no two of them share a name. 0 when
// all are open.
int OpenAlsoFiles(TCipherOnlyBreak& ABreak, const QString& AFileName) {
    QStringList PlainNames;
    for (const QString& Name : ABreak.Also) {
        const QString Plain = AlsoPlainName(Name, ABreak.AlsoOut);
        const QString Absolute = QFileInfo(Plain).absoluteFilePath();
        if (PlainNames.contains(Absolute) || Absolute == QFileInfo(AFileName).absoluteFilePath())
            return UsageError(QStringLiteral("two files would be written to %1: give the --also "
                                             "files other names")
                                  .arg(QuotedText(Plain)));
        PlainNames << Absolute;
        ABreak.Plains.push_back(std::make_unique<TReplacedFile>());
        if (!ABreak.Plains.back()->Open(QFile::encodeName(Plain).toStdString()))
            return Fail(
                QStringLiteral("cannot write the decipherment %1: %2")
                    .arg(QuotedText(Plain), QString::fromLocal8Bit(ABreak.Plains.back()->Error())));
    }
    return 0;
}

// The --also ciphertexts, then the message on standard input, cut to what the break reads. 0
// when a machine could have sent each.
int ReadMessages(TCipherOnlyBreak& ABreak, const TLorenzMachine* AConfiguration) {
    std::vector<std::vector<quint8>>& Messages = ABreak.Messages;
    Messages.resize(1);
    ABreak.AlsoUnits.resize(size_t(ABreak.Also.size()));
    size_t AlsoAllowed = KEPT_CODES;
    for (qsizetype k = 0; k < ABreak.Also.size(); ++k) {
        Messages.emplace_back();
        ReadAlso(ABreak.Also[k], ABreak.In, ABreak.Out, AConfiguration, Messages.back(),
                 ABreak.AlsoUnits[size_t(k)], AlsoAllowed);
        AlsoAllowed -= Messages.back().size();
    }
    qint64 Total = 0;
    Messages.front() = ReadCipherText(ABreak.Input, ABreak.In, ABreak.Out, AConfiguration, &Total);
    if (Messages.front().size() > CIPHER_ONLY_READ)
        Messages.front().resize(CIPHER_ONLY_READ);
    // The break reads what ReadCipherText keeps; a refusal says so of a longer text.
    ABreak.Read =
        Total > qint64(Messages.front().size())
            ? QStringLiteral("; the break read the first %1 characters of the %2 given")
                  .arg(QLocale(QLocale::English).toString(qint64(Messages.front().size())),
                       QLocale(QLocale::English).toString(Total))
            : QString();
    for (size_t k = 0; k < Messages.size(); ++k)
        if (const QString NoCipher = NoMachineSends(Messages[k]); !NoCipher.isEmpty())
            return Fail(k == 0 ? NoCipher
                               : QStringLiteral("the --also file %1: %2")
                                     .arg(QuotedText(ABreak.Also[qsizetype(k - 1)]), NoCipher));
    return 0;
}

// The patterns from the messages under each model in turn, until one is found; ABreak keeps the
// last model tried and its result, and the refusal when none is.
void BreakMessagesUnderModels(TCipherOnlyBreak& ABreak, const std::vector<TLorenzModel>& AModels,
                              bool AAuto, const TLorenzMachine* AConfiguration) {
    TCipherTextJob Job;
    Job.Messages = ABreak.Messages;
    Job.Models = AModels;
    Job.Auto = AAuto;
    Job.Stats = PlainTextStats(ABreak.In, ABreak.Out, AConfiguration);
    TJobProgressLine Progress("breaking the wheels");
    TJobControl Control;
    // The line shows the two stages as one.
    Control.Progress = [&](TJobStage AStage, double AFraction) {
        Progress.Show(AStage == TJobStage::Rectangle ? AFraction / 2 : 0.5 + AFraction / 2);
    };
    Control.Trying = [&](TLorenzModel) { Progress.Begin(); };
    Control.Evidence = [&](const TJobEvidence&) { Progress.Clear(); };
    const TCipherTextJobResult Result = RunCipherTextJob(Job, Control);
    ABreak.Model = Result.Model;
    ABreak.Broken = Result.Broken;
    ABreak.Refusal = CipherTextRefusalText(Job, Result);
}

// The picture shows how far the search for the X patterns came, also when it was refused. 0
// when it is drawn.
int PlotCipherOnlyBreak(const TCommandLine& ACommandLine, TCipherOnlyBreak& ABreak,
                        TReplacedFile& APlot, TPlotFormat APlotFormat, int argc, char** argv) {
    return WritePlot(
        APlot, ACommandLine.Value(QStringLiteral("plot")), ABreak.Broken.Found, ABreak.Files,
        ABreak.What,
        [&] {
            return DrawRectanglePlot(
                ABreak.Broken.Regular, ABreak.Model,
                QStringLiteral(
                    "skellmar-break --model %1: the X patterns from the ciphertext alone")
                    .arg(ModelName(ABreak.Model)),
                APlotFormat);
        },
        argc, argv);
}

// A weak middle stretch in any message's decipherment is named.
void NoteWeakMiddles(const TCipherOnlyBreak& ABreak, const TLorenzMachine* AConfiguration) {
    TLorenzMachineSettings Settings;
    Settings.Model = ABreak.Model;
    const TLanguageStats Stats = PlainTextStats(ABreak.In, ABreak.Out, AConfiguration);
    for (size_t k = 0; k < ABreak.Messages.size(); ++k) {
        Settings.Start = ABreak.Broken.Starts[k];
        std::vector<quint8> Plain(ABreak.Messages[k]);
        TLorenzCodeMachine(ABreak.Broken.Pins, Settings)
            .Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
        NoteWeakMiddle(TPlainEnds::Read(Stats, Plain.data(), qsizetype(Plain.size())),
                       k == 0 ? QString()
                              : PrintableText(QFileInfo(ABreak.Also[qsizetype(k) - 1]).fileName()));
    }
}

// FILE, every --also file's decipherment and the decipherment on standard output, written all
// or none.
int WriteCipherOnlyBreak(TCipherOnlyBreak& ABreak, TReplacedFile& AFound, const QString& AFileName,
                         const TLorenzMachine* AConfiguration) {
    const TDechiBreakResult& Broken = ABreak.Broken;
    TLorenzMachineSettings Settings;
    Settings.Model = ABreak.Model;
    const QByteArray Text = WheelFileText(Broken.Pins, Broken.Starts.front());
    ABreak.Files.Add(AFound, Text.toStdString());
    ABreak.What << QStringLiteral("the wheel file %1").arg(QuotedText(AFileName));
    for (qsizetype k = 0; k < ABreak.Also.size(); ++k) {
        Settings.Start = Broken.Starts[size_t(k + 1)];
        const std::string Plain =
            DecipheredText(ABreak.Messages[size_t(k + 1)], ABreak.AlsoUnits[size_t(k)], Broken.Pins,
                           Settings, ABreak.Out, AConfiguration);
        std::fprintf(stderr, "%s: %s\n", PrintableText(ABreak.Also[k]).toUtf8().constData(),
                     StartListText(Settings.Start).toUtf8().constData());
        ABreak.Files.Add(*ABreak.Plains[size_t(k)], Plain);
        ABreak.What << QStringLiteral("the decipherment %1")
                           .arg(QuotedText(AlsoPlainName(ABreak.Also[k], ABreak.AlsoOut)));
    }
    std::fprintf(stderr, "broken: every pin and %s from the ciphertext alone; %.2f s\n",
                 StartListText(Broken.Starts.front()).toUtf8().constData(),
                 ABreak.Timer.nsecsElapsed() / 1e9);
    Settings.Start = Broken.Starts.front();
    return WriteOutputs(ABreak.Files, ABreak.What, [&] {
        return WriteDecipherment(ABreak.Input, Broken.Pins, Settings, ABreak.In, ABreak.Out,
                                 AConfiguration);
    });
}

} // namespace

// --break-wheels FILE with no crib: the patterns from the ciphertext alone (and the --also
// ciphertexts on the same patterns), FILE and every --also file's decipherment written whole,
// then the decipherment on standard output.
int BreakFromCipherText(const TCommandLine& ACommandLine, const std::vector<TLorenzModel>& AModels,
                        TReplacedFile& AFound, const QString& AFileName,
                        const TLorenzMachine* AConfiguration, TReplacedFile& APlot,
                        std::optional<TPlotFormat> APlotFormat, int argc, char** argv) {
    TCipherOnlyBreak Break;
    Break.Model = AModels.front();
    Break.In = ACommandLine.In();
    Break.Out = ACommandLine.Out();
    Break.Also = ACommandLine.Values(QStringLiteral("also"));
    Break.AlsoOut = ACommandLine.Value(QStringLiteral("also-out"));
    if (const int Status = OpenAlsoFiles(Break, AFileName))
        return Status;
    if (const int Status = ReadMessages(Break, AConfiguration))
        return Status;

    Break.Timer.start();
    const bool Auto = ACommandLine.ModelAuto();
    BreakMessagesUnderModels(Break, AModels, Auto, AConfiguration);
    if (APlotFormat)
        if (const int Status =
                PlotCipherOnlyBreak(ACommandLine, Break, APlot, *APlotFormat, argc, argv))
            return Status;
    if (!Break.Broken.Found)
        return Fail(Break.Refusal + Break.Read);
    if (Auto)
        std::fprintf(stderr, "model: %s fits\n", ModelName(Break.Model).toUtf8().constData());
    std::fprintf(stderr, "%s\n", CipherTextSummary(Break.Broken).toUtf8().constData());
    NoteWeakMiddles(Break, AConfiguration);
    return WriteCipherOnlyBreak(Break, AFound, AFileName, AConfiguration);
}

} // namespace SkellmarBreak
