// What the modes of skellmar-break share: their messages, files, ciphertext and progress.
#pragma once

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
#include "PatternWords.h"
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

namespace SkellmarBreak {

inline const QString PROGRAM = QStringLiteral("skellmar-break");

constexpr size_t BLOCK = 1 << 16;

// Options and the files they name: "--plot", "runs.png".
using TNamedFiles = QList<std::pair<QString, QString>>;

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

// How a further ciphertext's refusals name it: the --also files and the depth's second
// ciphertext are read alike but called differently.
struct TFurtherWords {
    QString Unreadable;  // after "cannot read ": the file by kind and name
    QString Whose;       // before a notation's refusal
    QString TooLong;     // the refusal of a file past what it may hold
    QString OutOfMemory; // empty: the program's own words for it
};

int Fail(const QString& AMessage);
int UsageError(const QString& AMessage);
int RefuseFileClashes(const TNamedFiles& AOutputs, const TNamedFiles& AInputs);
int WriteOutputs(TOutputSet& AFiles, const QStringList& AWhat,
                 const std::function<int()>& AStandardOutput);
bool FeedNextBlock(TRereadableInput& AInput, std::vector<char>& ABlock, TCipherReader& AReader,
                   std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits);
std::vector<quint8> ReadCipherText(TRereadableInput& AInput, TNotation ANotation, TNotation AOut,
                                   const TLorenzMachine* AMachine, qint64* ATotal = nullptr);
void CheckCribBytes(int argc, char** argv);
int WriteDecipherment(TRereadableInput& AInput, const TPinArray& APins,
                      const TLorenzMachineSettings& ASettings, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration);
void QuietMessages(QtMsgType AType, const QMessageLogContext&, const QString& AMessage);
int WritePlot(TReplacedFile& APlot, const QString& AFile, bool AStands, TOutputSet& AFiles,
              QStringList& AWhat, const std::function<QByteArray()>& ADraw, int argc, char** argv);
QString RunLine(const TBreakRun& ARun);
void NoteWeakMiddle(const TPlainEnds& AEnds, const QString& AWhose = {});
void SetOtherNotation(TSetJob& AJob, TNotation AIn, TNotation AOut,
                      const TLorenzMachine* AConfiguration);
QString AlsoPlainName(const QString& ACipher, const QString& AFolder);
void ReadFurtherCipherText(const QString& AName, const TFurtherWords& AWords, TNotation AIn,
                           TNotation AOut, const TLorenzMachine* AConfiguration,
                           std::vector<quint8>& ACodes, std::vector<char16_t>& AUnits,
                           size_t AAllowed);
void ReadAlso(const QString& AName, TNotation AIn, TNotation AOut,
              const TLorenzMachine* AConfiguration, std::vector<quint8>& ACodes,
              std::vector<char16_t>& AUnits, size_t AAllowed);
std::string WrittenText(const std::vector<quint8>& APlain, std::vector<char16_t> AUnits,
                        TNotation AOut, const TLorenzMachine* AConfiguration);
std::string DecipheredText(std::vector<quint8> ACodes, const std::vector<char16_t>& AUnits,
                           const TPinArray& APins, const TLorenzMachineSettings& ASettings,
                           TNotation AOut, const TLorenzMachine* AConfiguration);

} // namespace SkellmarBreak
