// skellmar-break: sets the twelve wheels of a ciphertext whose pin patterns are known, then
// deciphers it. The method is in LorenzBreak.h.
#include "BreakJobs.h"
#include "BreakPlot.h"
#include "BreakRefusals.h"
#include "CribBreak.h"
#include "CribText.h"
#include "JobWords.h"
#include "LorenzBreak.h"
#include "LorenzDechi.h"
#include "LorenzDepth.h"
#include "LorenzInput.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"
#include "LorenzPatternBreak.h"
#include "MachineOptions.h"
#include "NotationCodes.h"
#include "OutputSet.h"
#include "PatternPlot.h"
#include "PendingFiles.h"
#include "PlainNotation.h"
#include "RectanglePlot.h"
#include "ReplacedFile.h"
#include "RereadableInput.h"
#include "SameFile.h"
#include "StandardStreams.h"
#include "Utf8.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QString PROGRAM = QStringLiteral("skellmar-break");

// The help's paragraph on cribs as people have them, with the lengths each machine needs.
QString CribParagraph() {
    const QLocale English(QLocale::English);
    return QStringLiteral(R"(

A crib may start further on: with --crib-at N its first character is the ciphertext's N-th.
It may come from a file (--crib-file), give ? for a character not known (so a question mark
cannot be given in a crib, in any notation), and hold a few wrong letters: a crib that no
machine gives exactly is broken again with each character able to be outvoted, and standard
error names the characters that did not fit, as the message reads them and as the crib has
them. A crib that does not fit and is shorter than its machine needs is refused as too short:
about %1 letters are needed on the SZ40, %2 on the SZ42A, %3 on the SZ42B and %4 on the
window's machine.)")
        .arg(English.toString(TCribBreaker::SZ40_CRIB), English.toString(TCribBreaker::SZ42A_CRIB),
             English.toString(TCribBreaker::SZ42B_CRIB),
             English.toString(TCribBreaker::SKELLMAR_CRIB));
}

// The help's opening: the setting from known patterns, and what it needs.
QString SettingParagraphs() {
    return QStringLiteral(R"(
Finds the start positions of all twelve wheels of a ciphertext read on standard input, from
the wheels' known pin patterns alone, then deciphers it. Standard output gets the start list
(in wheel order, as skellmar-cipher --start takes it) on its first line, then the plain text.
Standard error gets every run: the wheels tried, the setting chosen, its score in standard
deviations above the mean of the other settings, and its time.

The method wants a few thousand letters of ordinary language: about 1,500 letters of German
prose on the SZ40, 2,500 on the window's machine, 6,000 on the SZ42A and 9,000 on the SZ42B.
A decipherment is printed only when every stretch of it reads as language. When no setting
stands out, nothing is written to standard output, the message names the likely causes (too
short a text; else the wrong wheel patterns, the wrong model, or P5), and the exit status is 1.)");
}

// The help on the break of the patterns from a crib.
QString CribWayParagraph() {
    return QStringLiteral(R"(

With --break-wheels FILE and --crib PLAIN it finds the patterns too: PLAIN is the plain text
of the message from its first character (the whole or a stretch of it, in the --out notation),
which gives the key over it; from that key come every pin of the twelve wheels and their start
positions. FILE gets the patterns in the --wheels format with a start line, standard output
the start list and the decipherment, standard error what each step found. When the crib does
not fit (no machine of the model gives its key), leaves pins open or is longer than the
ciphertext, nothing is written and the exit status is 1.)");
}

// The help on the break from the ciphertext alone.
QString CipherOnlyParagraph() {
    return QStringLiteral(R"(

With --break-wheels FILE and no --crib it finds the patterns from the ciphertext alone, as the
Newmanry did: the X patterns first, then the motor and Ψ patterns from the de-chi, then every
pin checked by flipping it. It wants about 10,000 letters of German prose on the SZ40, in one
message or pooled from several with --also, and 20,000 in one message on the SZ42A, whose X
patterns a search that follows the limitation finds (the SZ42B's it does not find yet).
Each --also ciphertext gets its own start and its decipherment in CIPHER.plain (or in the
--also-out folder). Nothing is written and the exit status is 1 unless every decipherment
reads as language along its whole length; standard error then says how far the break came.)");
}

// The help on the break from a depth, which follows the last without a blank line.
QString DepthParagraph() {
    return QStringLiteral(R"(
With --break-wheels FILE and --depth CIPHER2 the key comes from a depth instead: CIPHER2 (in
the --in notation) was sent on the same key from the same start. The sum of the two
ciphertexts, the sum of the two plain texts, is read into both texts with the statistics of
German: as one message keyed again with small changes (words dropped, shortened, doubled,
letters swapped), or else as two different messages, which reads far less of the key. The
patterns are broken from the key read, and both messages deciphered by the machine found:
the first on standard output, the second into PLAIN2. When the two are not a depth, the
patterns do not fit, or a decipherment does not read as language along its whole length,
nothing is written and the exit status is 1. Ciphertexts of different lengths are read over
their common part.)");
}

// The help's words on the options skellmar-cipher shares.
decltype(TProgramInfo::SharedHelp) SharedOptionsHelp() {
    return {
        {QStringLiteral("model"),
         QStringLiteral("the machine: skellmar (the window's machine, the default), sz40, sz42a, "
                        "sz42b, or auto: each that this way of breaking takes, in turn, standard "
                        "error saying which fits, or that none does and which were tried")},
        {QStringLiteral("wheels"),
         QStringLiteral("the twelve pin patterns from FILE, as skellmar-cipher reads them; a "
                        "start line in it is taken and not used, the start being what this "
                        "program finds")},
        {QStringLiteral("p5"),
         QStringLiteral("the message was sent with the P5 limitation (sz42a, sz42b): the plain "
                        "text two characters back took part in the motor")},
        {QStringLiteral("in"), QStringLiteral("the ciphertext's notation")},
        {QStringLiteral("out"), QStringLiteral("the plain text's notation")},
    };
}

// The help's words on this program's own options.
decltype(TProgramInfo::Own) OwnOptionsHelp() {
    return {
        {QStringLiteral("plot"), QStringLiteral("FILE"),
         QStringLiteral("draw every run's scores into FILE, a .png or .svg picture, whether or "
                        "not a setting stands out; with --break-wheels, ΔK in rows of each "
                        "wheel's period with the patterns read under them, or from the "
                        "ciphertext alone the search for the X patterns")},
        {QStringLiteral("break-wheels"), QStringLiteral("FILE"),
         QStringLiteral("find the twelve pin patterns too, from the key that --crib gives or "
                        "from the ciphertext alone, and write them to FILE with their start "
                        "line, as --wheels reads them; takes neither --wheels nor --p5")},
        {QStringLiteral("crib"), QStringLiteral("PLAIN"),
         QStringLiteral("the plain text from the message's first character (or from --crib-at), "
                        "in the --out notation, for --break-wheels; ? stands for a character "
                        "not known, so a question mark cannot be given in a crib")},
        {QStringLiteral("crib-file"), QStringLiteral("FILE"),
         QStringLiteral("as --crib, the crib read from FILE; a line break at its very end is "
                        "not part of it")},
        {QStringLiteral("crib-at"), QStringLiteral("N"),
         QStringLiteral("the crib starts at character N of the ciphertext, counted from 1")},
        {QStringLiteral("also"), QStringLiteral("CIPHER"),
         QStringLiteral("with --break-wheels and no --crib: a further ciphertext on the same "
                        "patterns, from its own start, in the --in notation, pooled for the X "
                        "patterns, set once all are known and deciphered into CIPHER.plain; "
                        "may be given more than once"),
         true},
        {QStringLiteral("also-out"), QStringLiteral("DIR"),
         QStringLiteral("write each --also decipherment into the folder DIR, as its file's "
                        "name with .plain added, instead of beside it")},
        {QStringLiteral("depth"), QStringLiteral("CIPHER2"),
         QStringLiteral("a second ciphertext on the same key from the same start, in the --in "
                        "notation, for --break-wheels")},
        {QStringLiteral("depth-out"), QStringLiteral("PLAIN2"),
         QStringLiteral("write the second message's decipherment to PLAIN2, in the --out "
                        "notation, for --depth")},
    };
}

// The help's closing: the figures on standard error.
QString FiguresParagraph() {
    return QStringLiteral(R"(
The figures on standard error:
  σ: standard deviations: how far a score stands above the mean of the scores that random
     settings get (at random, 1σ or so; 4σ or more is seldom chance, and a right setting of a
     few thousand letters stands far higher).
  nats: how much likelier a stretch of plain text is as German than as random codes, in
     natural logarithm units a letter: German prose reads about 1.2 nats a letter above random
     codes on the whole and its weakest stretch seldom below 0.1; garbage reads below 0.
  sure: the share of the evidence that agrees with what a step found, 0 to 100 %; a pattern
     that no two of the search's starts agree on is 0 % sure.
A refusal names its cause where it can: a text too short for the method on that model, the
notation (--out) or the model (--model) it fits instead, or a case not broken yet.)");
}

// The help's closing: the exit status.
QString ExitStatusParagraph() {
    return QStringLiteral(R"(

Exit status: 0 when the wheels are set (or broken); 1 when no setting stands out, the crib does
not fit, the two ciphertexts are not a depth, the input cannot be read in its notation, a
key or configuration file is wrong, or the case is not broken yet; 2 on a usage error.)");
}

// The help's closing: examples.
QString ExamplesParagraph() {
    return QStringLiteral(R"(

Examples:
  skellmar-cipher --model sz40 --wheels month.txt --start 3,17,5,40,22,9,50,1,30,2,11,8 \
      --in ita2 --out bletchley < message.txt > cipher.txt
  skellmar-break --model sz40 --wheels month.txt --in bletchley --out ita2 < cipher.txt
  skellmar-break --model sz40 --wheels month.txt --in bletchley --out ita2 \
      --plot runs.png < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --crib "$PLAIN" \
      --in bletchley --out bletchley < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --also second.txt \
      --in bletchley --out ita2 < cipher.txt
  skellmar-break --model sz40 --break-wheels found.txt --depth cipher2.txt \
      --depth-out plain2.txt --in bletchley --out ita2 < cipher1.txt)");
}

TProgramInfo BreakProgram() {
    TProgramInfo Program;
    Program.Name = PROGRAM;
    Program.Synopsis = {QStringLiteral("[OPTIONS] < CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE --crib PLAIN [--crib-at N] [OPTIONS] "
                                       "< CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE [--also CIPHER]... [--also-out DIR] "
                                       "[OPTIONS] < CIPHERTEXT > PLAIN-TEXT"),
                        QStringLiteral("--break-wheels FILE --depth CIPHER2 [--depth-out PLAIN2] "
                                       "[OPTIONS] < CIPHERTEXT > PLAIN-TEXT")};
    Program.About = SettingParagraphs() + CribWayParagraph() + CribParagraph() +
                    CipherOnlyParagraph() + DepthParagraph();
    Program.Shared =
        MODEL_OPTION | P5_OPTION | WHEELS_OPTION | CONFIG_OPTION | IN_OPTION | OUT_OPTION;
    Program.ModelAuto = true;
    Program.SharedHelp = SharedOptionsHelp();
    Program.Own = OwnOptionsHelp();
    Program.NoArguments = QStringLiteral("the input is read from standard input");
    Program.Epilogue = FiguresParagraph() + ExitStatusParagraph() + ExamplesParagraph();
    return Program;
}

constexpr size_t BLOCK = 1 << 16;

int Fail(const QString& AMessage) {
    return ReportError(PROGRAM, AMessage);
}

int UsageError(const QString& AMessage) {
    return ReportUsageError(PROGRAM, AMessage);
}

// Options and the files they name: "--plot", "runs.png".
using TNamedFiles = QList<std::pair<QString, QString>>;

// Refuses, before any work, an output that would write over an input, over standard output or
// over another output, by whatever names they go by (a link, /dev/stdout, "./"): the input or
// one of the outputs would be lost. 0 when none does.
int RefuseFileClashes(const TNamedFiles& AOutputs, const TNamedFiles& AInputs) {
    std::vector<std::string> Outputs, Inputs;
    for (const auto& [Option, Name] : AOutputs)
        Outputs.push_back(QFile::encodeName(Name).toStdString());
    for (const auto& [Option, Name] : AInputs)
        Inputs.push_back(QFile::encodeName(Name).toStdString());
    const TFileClash Clash = FindFileClash(Outputs, Inputs);
    const auto& [Option, Name] = AOutputs.value(qsizetype(Clash.OutputIndex));
    switch (Clash.Kind) {
    case TFileClash::None:
        break;
    case TFileClash::StandardInput:
        return UsageError(QStringLiteral("%1 %2 names the file that standard input reads: "
                                         "writing it would destroy the input")
                              .arg(Option, QuotedText(Name)));
    case TFileClash::Input:
        return UsageError(
            QStringLiteral("%1 %2 names the file that %3 reads: writing it would "
                           "destroy the input")
                .arg(Option, QuotedText(Name), AInputs[qsizetype(Clash.OtherIndex)].first));
    case TFileClash::StandardOutput:
        return UsageError(QStringLiteral("%1 %2 names the file that standard output writes: one "
                                         "would overwrite the other")
                              .arg(Option, QuotedText(Name)));
    case TFileClash::Output:
        return UsageError(
            QStringLiteral("two files would be written to %1 (%2 and %3): give "
                           "them different names")
                .arg(QuotedText(Name), Option, AOutputs[qsizetype(Clash.OtherIndex)].first));
    }
    return 0;
}

// The files of a break that stands, all or none. Each is written beside its name first, then
// the decipherment goes to standard output, and only then do the files take their names: a
// file or standard output that cannot be written leaves none of the files written. AWhat
// names each file for a message: "the plot \"runs.png\"".
int WriteOutputs(TOutputSet& AFiles, const QStringList& AWhat,
                 const std::function<int()>& AStandardOutput) {
    if (!AFiles.Write())
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(AWhat[qsizetype(AFiles.Failed())],
                             QString::fromLocal8Bit(AFiles.File(AFiles.Failed()).Error())));
    if (const int Status = AStandardOutput())
        return Status;
    if (!AFiles.Publish())
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(AWhat[qsizetype(AFiles.Failed())],
                             QString::fromLocal8Bit(AFiles.File(AFiles.Failed()).Error())));
    return 0;
}

// The ciphertext's codes as its blocks arrive and, read as text, its characters, for those
// without a code pass through to the decipherment as they are. Throws ENotationError.
class TCipherReader {
public:
    TCipherReader(TNotation ANotation, const TLorenzMachine* AMachine)
        : FNotation(ANotation), FCodes(ANotation, AMachine) {}

    // The codes of one block, and in the text notation one character for each code.
    void Feed(const char* AData, size_t ASize, std::vector<quint8>& ACodes,
              std::vector<char16_t>& AUnits) {
        ACodes.clear();
        AUnits.clear();
        switch (FNotation) {
        case TNotation::Text: {
            const bool Valid = FDecoder.Feed(AData, ASize, AUnits);
            FCodes.FeedUnits(AUnits, ACodes);
            if (!Valid)
                throw ENotationError(
                    QStringLiteral("the input is not valid UTF-8 at byte offset %1")
                        .arg(FDecoder.ErrorOffset()));
            break;
        }
        case TNotation::Bletchley:
        case TNotation::Ita2:
            FCodes.FeedBytes(AData, ASize, ACodes);
            break;
        }
    }

    void Finish() {
        switch (FNotation) {
        case TNotation::Text:
            if (!FDecoder.Finish())
                throw ENotationError(
                    QStringLiteral("the input is not valid UTF-8 at byte offset %1: a sequence "
                                   "is cut off by the end")
                        .arg(FDecoder.ErrorOffset()));
            break;
        case TNotation::Bletchley:
        case TNotation::Ita2:
            FCodes.Finish();
            break;
        }
    }

    // The first character without a code and its place, for the notations that cannot write
    // one.
    const TUncodedScan& Uncoded() const { return FCodes.Uncoded; }

private:
    TNotation FNotation;
    TNotationReader FCodes;
    TUtf8Decoder FDecoder;
};

// The runs read the first TLorenzBreaker::MAX_CHARACTERS; a text far longer is kept as it
// came, in memory or in a temporary file, and deciphered block by block, so that memory
// stays flat however long the text.
constexpr size_t KEPT_CODES = size_t(1) << 22;

// Reads AInput's next block and feeds it to AReader, which gives its codes in ACodes; false
// at the end of the input. Throws ESkellmarError when the input cannot be read.
bool FeedNextBlock(TRereadableInput& AInput, std::vector<char>& ABlock, TCipherReader& AReader,
                   std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits) {
    const ssize_t n = AInput.Read(ABlock.data(), ABlock.size());
    if (n < 0)
        throw ESkellmarError(QString::fromLocal8Bit(AInput.Error()));
    if (n == 0)
        return false;
    AReader.Feed(ABlock.data(), size_t(n), ACodes, AUnits);
    return true;
}

// Reads the whole ciphertext once, checking it, and keeps its first codes for the runs.
// ATotal, when given, gets the number of codes in the whole text.
std::vector<quint8> ReadCipherText(TRereadableInput& AInput, TNotation ANotation, TNotation AOut,
                                   const TLorenzMachine* AMachine, qint64* ATotal = nullptr) {
    std::vector<quint8> Kept;
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Codes;
    std::vector<char16_t> Units;
    TCipherReader Reader(ANotation, AMachine);
    size_t Length = 0;
    while (FeedNextBlock(AInput, Block, Reader, Codes, Units)) {
        Length += Codes.size();
        Kept.insert(Kept.end(), Codes.begin(),
                    Codes.begin() + qsizetype(std::min(Codes.size(), KEPT_CODES - Kept.size())));
    }
    Reader.Finish();
    if (AOut != TNotation::Text && Reader.Uncoded().Found())
        throw ENotationError(Reader.Uncoded().Refusal(NotationName(AOut)));
    if (!AInput.Rewind())
        throw ESkellmarError(QString::fromLocal8Bit(AInput.Error()));
    if (ATotal)
        *ATotal = qint64(Length);
    return Kept;
}

// The crib's bytes as the command line gave them, which it decodes with U+FFFD for what is not
// UTF-8: a fault is named by its bytes instead. Throws ENotationError.
void CheckCribBytes(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return;
        const char* Raw = std::strcmp(argv[i], "--crib") == 0 && i + 1 < argc ? argv[i + 1]
                          : std::strncmp(argv[i], "--crib=", 7) == 0          ? argv[i] + 7
                                                                              : nullptr;
        if (!Raw)
            continue;
        if (const std::optional<TUtf8Fault> Fault = FirstUtf8Fault(Raw, std::strlen(Raw))) {
            QStringList Bytes;
            for (const unsigned char Byte : Fault->Bytes)
                Bytes << QStringLiteral("0x") +
                             QString::number(Byte, 16).toUpper().rightJustified(2, u'0');
            throw ENotationError(
                QStringLiteral("the crib is not UTF-8: %1 %2 at character %3")
                    .arg(Bytes.size() == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"),
                         Bytes.join(u' '))
                    .arg(Fault->Character));
        }
        return;
    }
}

// The start list, then the ciphertext read a second time and deciphered block by block, on
// standard output. Throws ESkellmarError.
int WriteDecipherment(TRereadableInput& AInput, const TPinArray& APins,
                      const TLorenzMachineSettings& ASettings, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration) {
    TLorenzCodeMachine Machine(APins, ASettings);
    std::string Output = StartListText(ASettings.Start).toStdString() + "\n";
    TTeleprinterWriter TeleprinterOut(AOut);
    TUtf8Encoder Utf8Out;
    TCipherReader Reader(AIn, AConfiguration);
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Plain;
    std::vector<char16_t> Units;
    while (FeedNextBlock(AInput, Block, Reader, Plain, Units)) {
        Machine.Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
        switch (AOut) {
        case TNotation::Text:
            UnitsOfCodes(Plain.data(), Plain.size(), *AConfiguration, Units);
            if (!Utf8Out.Feed(Units.data(), Units.size(), Output))
                throw ENotationError(QStringLiteral("the decipherment holds an unpaired surrogate, "
                                                    "which UTF-8 cannot carry"));
            break;
        case TNotation::Bletchley:
        case TNotation::Ita2:
            TeleprinterOut.Feed(Plain.data(), Plain.size(), Output);
            break;
        }
        if (!WriteAll(Output.data(), Output.size()))
            return Fail(QStringLiteral("cannot write the output: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno))));
        Output.clear();
    }
    Reader.Finish();
    if (AOut != TNotation::Text)
        TeleprinterOut.Finish(Output);
    else if (!Utf8Out.Finish())
        throw ENotationError(QStringLiteral("the decipherment ends in an unpaired surrogate"));
    if (!WriteAll(Output.data(), Output.size()))
        return Fail(QStringLiteral("cannot write the output: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    return 0;
}

// Shows how far the runs are, on a terminal, once they have taken over a second.
class TProgressLine {
public:
    explicit TProgressLine(const char* AWork = "setting the wheels")
        : FWork(AWork), FTerminal(::isatty(STDERR_FILENO) == 1) {
        FTimer.start();
    }
    void Show(double AFraction) {
        const int Percent = int(AFraction * 100);
        if (!FTerminal || Percent == FShown || FTimer.elapsed() < 1000)
            return;
        FShown = Percent;
        std::fprintf(stderr, "\rskellmar-break: %s, %3d %%", FWork, Percent);
        std::fflush(stderr);
    }
    void Clear() {
        if (FShown >= 0)
            std::fprintf(stderr, "\r%50s\r", "");
        FShown = -1;
    }

private:
    const char* FWork;
    bool FTerminal;
    int FShown = -1;
    QElapsedTimer FTimer;
};

// Qt's note that it made up a runtime folder is no business of this program's user.
void QuietMessages(QtMsgType AType, const QMessageLogContext&, const QString& AMessage) {
    if (AType == QtDebugMsg || AType == QtInfoMsg ||
        AMessage.startsWith(QStringLiteral("QStandardPaths:")))
        return;
    std::fprintf(stderr, "skellmar-break: %s\n", AMessage.toUtf8().constData());
}

// The picture of a break, drawn by ADraw. It is written also when the break is refused, to
// show how far it came: then alone, at once; when the break stands, with the break's other files
// in AFiles, all or none. 0 when it is drawn.
int WritePlot(TReplacedFile& APlot, const QString& AFile, bool AStands, TOutputSet& AFiles,
              QStringList& AWhat, const std::function<QByteArray()>& ADraw, int argc, char** argv) {
    // Fonts need a GUI application, though nothing is shown: never one that needs a display,
    // whatever the environment asks for.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication App(argc, argv);
    const QByteArray Picture = ADraw();
    const QString PlotName = QStringLiteral("the plot %1").arg(QuotedText(AFile));
    if (AStands) {
        AFiles.Add(APlot, Picture.toStdString());
        AWhat << PlotName;
    } else if (!APlot.Commit(Picture.constData(), size_t(Picture.size()))) {
        return Fail(QStringLiteral("cannot write %1: %2")
                        .arg(PlotName, QString::fromLocal8Bit(APlot.Error())));
    }
    return 0;
}

QString RunLine(const TBreakRun& ARun) {
    return QStringLiteral("run %1: %2 of %3 settings, %4σ, %5 s")
        .arg(RunTitle(ARun), RunChoice(ARun))
        .arg(ARun.Sigma.size())
        .arg(ARun.BestSigma(), 0, 'f', 1)
        .arg(ARun.Seconds, 0, 'f', 3);
}

// A stretch in the middle that reads badly is the text's, not the key's: named, not refused.
void NoteWeakMiddle(const TPlainEnds& AEnds, const QString& AWhose = {}) {
    if (const QString Note = WeakMiddleText(AEnds, AWhose); !Note.isEmpty())
        std::fprintf(stderr, "note: %s\n", Note.toUtf8().constData());
}

// The statistics of German as the other way of writing it down gives them: teleprinter text
// for typed text and the other way round. None when the typed way has no code table to go
// through.
void SetOtherNotation(TSetJob& AJob, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration) {
    const bool Typed = PlainTextTyped(AIn, AOut);
    AJob.OtherTyped = !Typed;
    if (Typed) {
        AJob.OtherStats = TLanguageStats::Teleprinter();
    } else if (AConfiguration) {
        AJob.OtherStats = TLanguageStats::FromCodeTable(*AConfiguration);
    } else {
        try {
            const TLorenzMachine Loaded(
                TLorenzMachine::LoadConfigDocument(TLorenzMachine::FindConfigFile()));
            AJob.OtherStats = TLanguageStats::FromCodeTable(Loaded);
        } catch (const ESkellmarError&) {
        }
    }
}

// The job's progress on a terminal: a line for each model tried, cleared as the model's
// evidence comes in, before what it found is printed.
class TJobProgressLine {
public:
    explicit TJobProgressLine(const char* AWork) : FWork(AWork) {}
    ~TJobProgressLine() { Clear(); }
    void Begin() {
        Clear();
        FLine.emplace(FWork);
    }
    void Show(double AFraction) {
        if (!FLine)
            FLine.emplace(FWork);
        FLine->Show(AFraction);
    }
    void Clear() {
        if (FLine)
            FLine->Clear();
        FLine.reset();
    }

private:
    const char* FWork;
    std::optional<TProgressLine> FLine;
};

// A --also file's decipherment beside it, or in the --also-out folder.
QString AlsoPlainName(const QString& ACipher, const QString& AFolder) {
    if (AFolder.isEmpty())
        return ACipher + QStringLiteral(".plain");
    return QDir(AFolder).filePath(QFileInfo(ACipher).fileName() + QStringLiteral(".plain"));
}

// How a further ciphertext's refusals name it: the --also files and the depth's second
// ciphertext are read alike but called differently.
struct TFurtherWords {
    QString Unreadable;  // after "cannot read ": the file by kind and name
    QString Whose;       // before a notation's refusal
    QString TooLong;     // the refusal of a file past what it may hold
    QString OutOfMemory; // empty: the program's own words for it
};

// A further ciphertext, read whole in the --in notation: its codes and, in the text notation,
// its characters. Such files are held in memory, so they are bound: AAllowed is how many codes
// the file may give. Throws ESkellmarError worded by AWords.
void ReadFurtherCipherText(const QString& AName, const TFurtherWords& AWords, TNotation AIn,
                           TNotation AOut, const TLorenzMachine* AConfiguration,
                           std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits,
                           size_t AAllowed) try {
    QFile File(AName);
    if (!File.open(QIODevice::ReadOnly))
        throw ESkellmarError(
            QStringLiteral("cannot read %1: %2").arg(AWords.Unreadable, File.errorString()));
    ACodes.clear();
    AUnits.clear();
    TCipherReader Reader(AIn, AConfiguration);
    std::vector<char> Block(BLOCK);
    std::vector<quint8> Codes;
    std::vector<char16_t> Units;
    try {
        for (;;) {
            const qint64 n = File.read(Block.data(), qint64(Block.size()));
            if (n < 0)
                throw ESkellmarError(QStringLiteral("cannot read %1: %2")
                                         .arg(AWords.Unreadable, File.errorString()));
            if (n == 0)
                break;
            Reader.Feed(Block.data(), size_t(n), Codes, Units);
            if (Codes.size() > AAllowed - ACodes.size())
                throw ESkellmarError(AWords.TooLong);
            ACodes.insert(ACodes.end(), Codes.begin(), Codes.end());
            AUnits.insert(AUnits.end(), Units.begin(), Units.end());
        }
        Reader.Finish();
        if (AOut != TNotation::Text && Reader.Uncoded().Found())
            throw ENotationError(Reader.Uncoded().Refusal(NotationName(AOut)));
    } catch (const ENotationError& E) {
        throw ENotationError(QStringLiteral("%1: %2").arg(AWords.Whose, E.Message()));
    }
} catch (const std::bad_alloc&) {
    if (AWords.OutOfMemory.isEmpty())
        throw;
    throw ESkellmarError(AWords.OutOfMemory);
}

// A --also file, bound as standard input's part for the runs is: the --also files together are
// held in memory, and AAllowed is what the files before it left of that. Throws ESkellmarError
// naming the file.
void ReadAlso(const QString& AName, TNotation AIn, TNotation AOut,
              const TLorenzMachine* AConfiguration, std::vector<quint8>& ACodes,
              std::vector<char16_t>& AUnits, size_t AAllowed) {
    TFurtherWords Words;
    Words.Unreadable = QStringLiteral("the --also file %1").arg(QuotedText(AName));
    Words.Whose = Words.Unreadable;
    Words.TooLong = QStringLiteral("the --also file %1 takes the --also files past %2 "
                                   "characters together, as many as the break reads from "
                                   "standard input")
                        .arg(QuotedText(AName))
                        .arg(KEPT_CODES);
    Words.OutOfMemory =
        QStringLiteral("not enough memory to read the --also file %1").arg(QuotedText(AName));
    ReadFurtherCipherText(AName, Words, AIn, AOut, AConfiguration, ACodes, AUnits, AAllowed);
}

// Codes as the --out notation writes them, AUnits giving the characters without a code in the
// text notation. Throws ENotationError.
std::string WrittenText(const std::vector<quint8>& APlain, std::vector<char16_t> AUnits,
                        TNotation AOut, const TLorenzMachine* AConfiguration) {
    std::string Output;
    switch (AOut) {
    case TNotation::Text: {
        UnitsOfCodes(APlain.data(), APlain.size(), *AConfiguration, AUnits);
        TUtf8Encoder Utf8Out;
        if (!Utf8Out.Feed(AUnits.data(), AUnits.size(), Output) || !Utf8Out.Finish())
            throw ENotationError(QStringLiteral("the decipherment holds an unpaired surrogate, "
                                                "which UTF-8 cannot carry"));
        break;
    }
    case TNotation::Bletchley:
    case TNotation::Ita2:
        Output = TeleprinterText(APlain, AOut);
        break;
    }
    return Output;
}

// A ciphertext deciphered whole, in the --out notation. Throws ENotationError.
std::string DecipheredText(std::vector<quint8> ACodes, const std::vector<char16_t>& AUnits,
                           const TPinArray& APins, const TLorenzMachineSettings& ASettings,
                           TNotation AOut, const TLorenzMachine* AConfiguration) {
    TLorenzCodeMachine Machine(APins, ASettings);
    Machine.Process(ACodes.data(), ACodes.data(), qsizetype(ACodes.size()));
    return WrittenText(ACodes, AUnits, AOut, AConfiguration);
}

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
    std::fprintf(stderr, "%s\n", Break.Broken.Summary.toUtf8().constData());
    NoteWeakMiddles(Break, AConfiguration);
    return WriteCipherOnlyBreak(Break, AFound, AFileName, AConfiguration);
}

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
                         AEvidence.Reading.Found.toUtf8().constData(),
                         ABreak.Timer.nsecsElapsed() / 1e9);
            ABreak.Timer.restart();
        }
        for (const TPatternStep& Step : AEvidence.Patterns.Steps)
            std::fprintf(stderr, "%s: %s (%.0f %% sure)\n", Step.Name.toUtf8().constData(),
                         Step.Found.toUtf8().constData(), 100 * Step.Sureness);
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
        stderr, "broken: every pin and %s from a depth of %s; %.2f s\n",
        StartListText(Result.Broken.Start).toUtf8().constData(),
        CountOf(qint64(Result.Common), QStringLiteral("character"), QStringLiteral("characters"))
            .toUtf8()
            .constData(),
        ABreak.Timer.nsecsElapsed() / 1e9);
    return WriteOutputs(Files, What, [&] {
        return WriteDecipherment(ABreak.Input, Result.Broken.Pins, Result.Settings, ABreak.In,
                                 ABreak.Out, AConfiguration);
    });
}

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

// What --break-wheels has read from its options and made ready before the break: the way to the
// key, the models to try, the files it writes and the configuration's code table.
struct TWheelsJob {
    QString FileName;
    bool Depth = false;
    bool WithCrib = false;
    bool CipherOnly = false;
    qsizetype CribAt = 1;
    QString PlotFile;
    std::optional<TPlotFormat> PlotFormat;
    TBreakWay Way = TBreakWay::Crib;
    bool Auto = false;
    bool P5 = false;
    std::vector<TLorenzModel> Models;
    TNotation In = TNotation::Text;
    TNotation Out = TNotation::Text;
    TReplacedFile Found;
    TReplacedFile Plot;
    std::unique_ptr<TLorenzMachine> Configuration;
};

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
            std::fprintf(stderr, "%s: %s (%.0f %% sure)\n", Step.Name.toUtf8().constData(),
                         Step.Found.toUtf8().constData(), 100 * Step.Sureness);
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
    for (const QString& Note : Result.Notes)
        std::fprintf(stderr, "note: %s\n", Note.toUtf8().constData());
    if (!Result.Unfit.empty())
        std::fprintf(stderr, "%s\n",
                     UnfitText(ABreak.Job, ABreak.Result, AJob.Out, AJob.Configuration.get())
                         .toUtf8()
                         .constData());
    AFiles.Add(AJob.Found, WheelFileText(Result.Broken.Pins, Result.Start).toStdString());
    AWhat << QStringLiteral("the wheel file %1").arg(QuotedText(AJob.FileName));
    std::fprintf(stderr, "broken: every pin and %s from %s of key; %.2f s\n",
                 StartListText(Result.Start).toUtf8().constData(),
                 CountOf(qint64(ABreak.Result.Key.size()), QStringLiteral("character"),
                         QStringLiteral("characters"))
                     .toUtf8()
                     .constData(),
                 ATimer.nsecsElapsed() / 1e9);

    TLorenzMachineSettings Settings;
    Settings.Model = ABreak.Result.Model;
    Settings.Start = Result.Start;
    return WriteOutputs(AFiles, AWhat, [&] {
        return WriteDecipherment(ABreak.Input, Result.Broken.Pins, Settings, AJob.In, AJob.Out,
                                 AJob.Configuration.get());
    });
}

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
        for (const TBreakRun& BreakRun : AEvidence.Runs)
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

int Run(const QStringList& AArguments, int argc, char** argv) {
    TCommandLine CommandLine(BreakProgram(), AArguments);
    if (CommandLine.HelpAsked())
        return PrintText(PROGRAM, CommandLine.HelpText());
    if (CommandLine.VersionAsked())
        return PrintText(PROGRAM, CommandLine.VersionText());
    TSettingJob Job;
    Job.Model = CommandLine.Settings().Model;
    Job.In = CommandLine.In();
    Job.Out = CommandLine.Out();
    if (CommandLine.IsSet(QStringLiteral("break-wheels")) ||
        CommandLine.IsSet(QStringLiteral("crib")) ||
        CommandLine.IsSet(QStringLiteral("crib-file")) ||
        CommandLine.IsSet(QStringLiteral("crib-at")) ||
        CommandLine.IsSet(QStringLiteral("depth")) ||
        CommandLine.IsSet(QStringLiteral("depth-out")) ||
        CommandLine.IsSet(QStringLiteral("also")) || CommandLine.IsSet(QStringLiteral("also-out")))
        return BreakWheels(CommandLine, argc, argv);
    if (const int Status = OpenSettingPlot(CommandLine, Job))
        return Status;
    if (const int Status = ReadSettingCipherText(CommandLine, Job))
        return Status;
    SetUnderModels(CommandLine, Job);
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

} // namespace

int main(int argc, char** argv) {
    RemovePendingFilesOnSignals();
    QStringList Arguments;
    for (int i = 0; i < argc; ++i)
        Arguments << QString::fromLocal8Bit(argv[i]);
    try {
        return Run(Arguments, argc, argv);
    } catch (const EUsageError& E) {
        return UsageError(E.Message());
    } catch (const ESkellmarError& E) {
        return Fail(E.Message());
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("not enough memory"));
    }
}
