#pragma once

// What the desk hands its worker and gets back: a job's inputs as codes already read, and its
// outcome as the window shows it. The jobs of break/jobs run the engines and JobWords words
// their refusals, as for skellmar-break; the window never calls an engine itself.

#include "BreakJobs.h"
#include "LanguageStats.h"
#include "LorenzBreak.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"
#include "LorenzPatternBreak.h"
#include "LorenzRectangle.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

class TLorenzMachine;

enum class TDeskJobKind { Set, Crib, Depth, CipherText };

struct TDeskJobInput {
    TDeskJobKind Kind = TDeskJobKind::Set;
    std::vector<quint8> Cipher;
    std::vector<TLorenzModel> Models; // one, or every model "auto" tries, in its order
    bool Auto = false;
    bool P5 = false;
    TLanguageStats Stats;
    TPinArray Pins;                        // Set: the wheel file's patterns
    std::vector<quint8> Crib, Known;       // Crib: the crib's codes, 1 in Known where given
    qsizetype At = 0;                      // Crib: the character the crib starts at, 0-based
    std::vector<quint8> Second;            // Depth: the second ciphertext
    std::vector<std::vector<quint8>> Also; // CipherText: further messages of the same day
    // Set: German written the other way (OtherTyped: typed through the code table), for the
    // check that the decipherment does not read far better so.
    std::optional<TLanguageStats> OtherStats;
    bool OtherTyped = false;
    std::optional<TCodeNgrams> Codes; // Depth: the code n-grams of the plain text's notation
};

// A stage's evidence as it finishes, for the plots: whichever the stage gave.
struct TDeskEvidence {
    TLorenzModel Model = TLorenzModel::SZ40;
    std::optional<TBreakResult> Setting;       // the setting's search under Model
    std::optional<TRegularPatterns> Rectangle; // the rectangle's convergence
    std::vector<quint8> Key;                   // the key the rows are drawn from
    std::optional<TPatternBreakResult> Rows;   // ΔK in rows of each period
    QString Found;                             // a stage's finding in words, when it has one
};

enum class TDeskVerdict { Done, Refused, Cancelled };

struct TDeskOutcome {
    TDeskVerdict Verdict = TDeskVerdict::Refused;
    QString Words; // the refusal as the command line prints it, with what to try next
    TLorenzModel Model = TLorenzModel::SZ40;
    bool P5 = false;
    TPinArray Pins;
    std::array<int, WHEEL_COUNT> Start{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // From the ciphertext alone with further messages: each further message's start, in order.
    std::vector<std::array<int, WHEEL_COUNT>> FurtherStarts;
    // How sure the break is of each wheel's pattern, 0 to 1, where it says; and the break's
    // steps with how sure each is. Both empty when the patterns were given (setting only).
    std::array<std::optional<double>, WHEEL_COUNT> Sureness;
    QStringList Steps;
    QString Summary; // one line on what was found
    // The setting's result whole, for the picture of its runs, whether or not it set.
    std::optional<TBreakResult> Setting;
};

struct TDeskJobControl {
    std::stop_token Stop;
    // The stage in words ("setting the wheels under sz40") and the share of it done.
    std::function<void(const QString& AStage, double AFraction)> Progress;
    std::function<void(const TDeskEvidence&)> Evidence;
};

// Runs the job on the calling thread. Never throws: an error is a refusal in its words.
TDeskOutcome RunDeskJob(const TDeskJobInput& AInput, const TDeskJobControl& AControl);

// The codes of a text in ANotation, through AMachine's code table for the text notation.
// Throws ENotationError naming the place of a character it cannot read.
std::vector<quint8> CodesOfText(const QString& AText, TNotation ANotation,
                                const TLorenzMachine& AMachine);
// And back: codes written in ANotation.
QString TextOfCodes(const std::vector<quint8>& ACodes, TNotation ANotation,
                    const TLorenzMachine& AMachine);
// The statistics the plain text is judged by, as skellmar-break chooses them (PlainNotation.h).
TLanguageStats PlainTextStats(TNotation AIn, TNotation AOut, const TLorenzMachine& AMachine);
// A crib written in ANotation, read as skellmar-break reads it (CribText.h): its codes, and
// TCribText::CRIB_KNOWN in AKnown where its character is given, 0 where it has "?". Throws
// ENotationError.
void CribCodesOfText(const QString& AText, TNotation ANotation, const TLorenzMachine& AMachine,
                     std::vector<quint8>& ACodes, std::vector<quint8>& AKnown);
