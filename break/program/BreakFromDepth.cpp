// skellmar-break --break-wheels FILE --depth CIPHER2: the patterns from a depth.
#include "Modes.h"

#include "CipherTextWords.h"

namespace SkellmarBreak {

namespace {

// The break from a depth, step by step: the two ciphertexts, the key read from their sum, the
// patterns under each model tried and the outputs.
struct TDepthBreak {
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    QString SecondName;
    QString PlainName;
    TReplacedFile SecondPlain;
    std::vector<char16_t> Units2;
    TRereadableInput Input;
    QElapsedTimer Timer;
    TDepthJob Job;
    TDepthJobResult Result;
};

// --depth and --depth-out need names; the second decipherment is made before any work, so that
// a place that cannot be written is known at once. 0 when it is open.
int OpenDepthFiles(const TCommandLine& ACommandLine, TDepthBreak& ABreak) {
    ABreak.In = ACommandLine.In();
    ABreak.Out = ACommandLine.Out();
    ABreak.SecondName = ACommandLine.Value(QStringLiteral("depth"));
    ABreak.PlainName = ACommandLine.Value(QStringLiteral("depth-out"));
    if (ABreak.SecondName.isEmpty())
        return UsageError(QStringLiteral("--depth needs a file name"));
    if (ACommandLine.IsSet(QStringLiteral("depth-out")) && ABreak.PlainName.isEmpty())
        return UsageError(QStringLiteral("--depth-out needs a file name"));
    if (!ABreak.PlainName.isEmpty() &&
        !ABreak.SecondPlain.Open(QFile::encodeName(ABreak.PlainName).toStdString()))
        return Fail(QStringLiteral("cannot write the second decipherment %1: %2")
                        .arg(QuotedText(ABreak.PlainName),
                             QString::fromLocal8Bit(ABreak.SecondPlain.Error())));
    return 0;
}

// The second ciphertext, whole: a depth is a few thousand characters. Throws ESkellmarError.
void ReadSecondCipherText(TDepthBreak& ABreak, const TLorenzMachine* AConfiguration) {
    TFurtherWords Words;
    Words.Unreadable =
        QStringLiteral("the second ciphertext %1").arg(QuotedText(ABreak.SecondName));
    Words.Whose = QStringLiteral("the second ciphertext");
    Words.TooLong = QStringLiteral("the second ciphertext %1 is longer than %2 characters, far "
                                   "more than a depth needs")
                        .arg(QuotedText(ABreak.SecondName))
                        .arg(KEPT_CODES);
    ReadFurtherCipherText(ABreak.SecondName, Words, ABreak.In, ABreak.Out, AConfiguration,
                          ABreak.Job.Z2, ABreak.Units2, KEPT_CODES);
}

// The first ciphertext from standard input, and the part the two have in common, which the
// depth is read over. 0 when a machine could have sent both.
int ReadCommonPart(TDepthBreak& ABreak, const TLorenzMachine* AConfiguration) {
    qint64 Length1 = 0;
    ABreak.Job.Z1 = ReadCipherText(ABreak.Input, ABreak.In, ABreak.Out, AConfiguration, &Length1);
    const std::vector<quint8>& Z1 = ABreak.Job.Z1;
    const std::vector<quint8>& Z2 = ABreak.Job.Z2;
    if (Length1 > qint64(Z1.size()))
        std::fprintf(stderr,
                     "standard input holds %lld characters, more than are kept: the first "
                     "ciphertext is cut to its first %zu\n",
                     static_cast<long long>(Length1), Z1.size());
    if (const QString NoCipher = NoMachineSends(Z1); !NoCipher.isEmpty())
        return Fail(NoCipher);
    if (const QString NoCipher = NoMachineSends(Z2); !NoCipher.isEmpty())
        return Fail(QStringLiteral("the second ciphertext: %1").arg(NoCipher));
    const size_t Common = std::min(Z1.size(), Z2.size());
    if (Z1.size() != Z2.size())
        std::fprintf(stderr,
                     "the two ciphertexts differ in length (%zu and %zu characters): "
                     "the depth is read over the first %zu\n",
                     Z1.size(), Z2.size(), Common);
    if (Common > DEPTH_READ)
        std::fprintf(stderr, "the depth is read over its first %zu characters\n", DEPTH_READ);
    return 0;
}

// The key read from the sum of the two ciphertexts as the sum of two texts, then the patterns
// from it under each model tried: each must decipher both messages into language along their
// whole length. 0 when one does.
int BreakDepthUnderModels(TDepthBreak& ABreak, const std::vector<TLorenzModel>& AModels, bool AAuto,
                          const TLorenzMachine* AConfiguration) {
    const bool Typed = PlainTextTyped(ABreak.In, ABreak.Out);
    auto CodeOf = [&](char16_t AUnit) { return AConfiguration->CodeOfUnit(AUnit); };
    TDepthJob& Job = ABreak.Job;
    Job.Models = AModels;
    Job.Auto = AAuto;
    Job.Stats = PlainTextStats(ABreak.In, ABreak.Out, AConfiguration);
    Job.Codes = Typed ? TCodeNgrams::FromCodes(CodeOf) : TCodeNgrams::Teleprinter();
    TJobProgressLine Progress("reading the depth");
    TJobControl Control;
    Control.Progress = [&](TJobStage AStage, double AFraction) {
        if (AStage == TJobStage::DepthRead)
            Progress.Show(AFraction);
    };
    Control.Trying = [&](TLorenzModel AModel) {
        if (AAuto)
            std::fprintf(stderr, "model %s:\n", ModelName(AModel).toUtf8().constData());
    };
    Control.Evidence = [&](const TJobEvidence& AEvidence) {
        Progress.Clear();
        if (AEvidence.Stage == TJobStage::DepthRead) {
            std::fprintf(stderr, "depth: %s; %.1f s\n",
                         DepthReadingText(AEvidence.Reading).toUtf8().constData(),
                         ABreak.Timer.nsecsElapsed() / 1e9);
            ABreak.Timer.restart();
        }
        for (const TPatternStep& Step : AEvidence.Patterns.Steps)
            std::fprintf(stderr, "%s\n", PatternStepLine(Step).toUtf8().constData());
    };
    ABreak.Timer.start();
    ABreak.Result = RunDepthJob(Job, Control);
    if (ABreak.Result.Verdict != TJobVerdict::Done)
        return Fail(DepthRefusalText(Job, ABreak.Result));
    if (AAuto)
        std::fprintf(stderr, "model: %s fits\n",
                     ModelName(ABreak.Result.Model).toUtf8().constData());
    for (int Message = 1; Message <= 2; ++Message)
        NoteWeakMiddle(ABreak.Result.Ends[size_t(Message - 1)],
                       QStringLiteral("message %1").arg(Message));
    return 0;
}

// FILE, the second decipherment and the first, written all or none.
int WriteDepthBreak(TDepthBreak& ABreak, TReplacedFile& AFound, const QString& AFileName,
                    const TLorenzMachine* AConfiguration) {
    const TDepthJobResult& Result = ABreak.Result;
    TOutputSet Files;
    QStringList What;
    Files.Add(AFound, WheelFileText(Result.Broken.Pins, Result.Broken.Start).toStdString());
    What << QStringLiteral("the wheel file %1").arg(QuotedText(AFileName));
    if (!ABreak.PlainName.isEmpty()) {
        Files.Add(ABreak.SecondPlain,
                  WrittenText(Result.Plains[1], ABreak.Units2, ABreak.Out, AConfiguration));
        What << QStringLiteral("the second decipherment %1").arg(QuotedText(ABreak.PlainName));
    }
    std::fprintf(
        stderr, "%s; %.2f s\n",
        DepthBrokenText(Result.Broken.Start, qsizetype(Result.Common)).toUtf8().constData(),
        ABreak.Timer.nsecsElapsed() / 1e9);
    return WriteOutputs(Files, What, [&] {
        return WriteDecipherment(ABreak.Input, Result.Broken.Pins, Result.Settings, ABreak.In,
                                 ABreak.Out, AConfiguration);
    });
}

} // namespace

// --break-wheels FILE --depth CIPHER2 [--depth-out PLAIN2]: the key read from the depth, the
// patterns broken from it, both messages deciphered by the machine found. Nothing is written
// unless both decipherments read as language along their whole length.
int BreakDepth(const TCommandLine& ACommandLine, const std::vector<TLorenzModel>& AModels,
               TReplacedFile& AFound, const QString& AFileName,
               const TLorenzMachine* AConfiguration) {
    TDepthBreak Break;
    if (const int Status = OpenDepthFiles(ACommandLine, Break))
        return Status;
    ReadSecondCipherText(Break, AConfiguration);
    if (const int Status = ReadCommonPart(Break, AConfiguration))
        return Status;
    if (const int Status =
            BreakDepthUnderModels(Break, AModels, ACommandLine.ModelAuto(), AConfiguration))
        return Status;
    return WriteDepthBreak(Break, AFound, AFileName, AConfiguration);
}

} // namespace SkellmarBreak
