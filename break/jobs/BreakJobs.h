#pragma once

#include "CodeNgrams.h"
#include "CribBreak.h"
#include "LanguageStats.h"
#include "LorenzBreak.h"
#include "LorenzDechi.h"
#include "LorenzDepth.h"
#include "LorenzModel.h"
#include "LorenzPatternBreak.h"
#include "LorenzRectangle.h"

#include <QtGlobal>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The four codebreaking jobs of skellmar-break as plain functions: codes already read in, a
// structure out, progress and evidence reported on the way and a stop obeyed. The command line
// and the desk call the same functions and word their results with JobWords.h; a job reads and
// writes no file and prints nothing.

// Thrown by a job's progress hook once its stop is asked for; the engines let it pass (their
// worker threads carry it to the thread that waits for them), and the job returns Cancelled.
class TJobCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the job was stopped"; }
};

enum class TJobStage {
    Setting,       // the runs that set the wheels
    Rectangle,     // the R patterns from ciphertext alone
    DeChi,         // the motor and I patterns from the de-chi
    Crib,          // the patterns from the key under a crib
    DepthRead,     // the key read from the sum of two ciphertexts
    DepthPatterns, // the patterns from that key
    Checks         // the checks the answer must pass before it is believed
};

enum class TJobVerdict { Done, Refused, Cancelled };

// What one stage found as it finishes, for a window to draw: only the part of the stage is
// filled.
struct TJobEvidence {
    TJobStage Stage = TJobStage::Setting;
    TLorenzModel Model = TLorenzModel::SZ40;
    TBreakResult Setting;         // Setting: that model's search, before the checks
    TRegularPatterns Regular;     // Rectangle
    TDepthReading Reading;        // DepthRead
    TPatternBreakResult Patterns; // Crib and DepthPatterns
};

struct TJobControl {
    // Once asked to stop, the job returns Cancelled.
    std::stop_token Stop;
    // The stage and the share of it done, 0 to 1, rising within a stage (over all the models
    // tried); called on the job's own thread.
    std::function<void(TJobStage, double)> Progress;
    // A stage's evidence as it finishes; called on the job's own thread.
    std::function<void(const TJobEvidence&)> Evidence;
    // The job begins to try this model (each in turn under --model auto).
    std::function<void(TLorenzModel)> Trying;
};

// Why a job refused, as data; JobWords.h words it.
enum class TJobRefusal {
    None,
    // The setting.
    NoModelSets,    // --model auto: under no model does a setting stand out
    OtherNotation,  // the setting stands out but reads as German in the other notation
    NotSet,         // Result.Verdict says why (no letters, nothing stands out, an end unread)
    OtherModelSets, // not under the model asked, but under OtherModel
    // The crib.
    CribBeyondCipher, // the crib runs past the end of the ciphertext
    CribOverNoCode,   // a ciphertext character under the crib has no code: Character
    CribTooFarSz42b,  // under the SZ42B a crib from beyond SZ42B_FARTHEST_CRIB
    CribUnfit,        // no model's machine gives the key: the engine's Reason
    // The depth.
    DepthTooShort,   // fewer than SHORTEST_KEY characters in common
    NotADepth,       // the sum does not read as the sum of two texts
    DepthLittleKey,  // the reading trusts too few characters of the key
    DepthUnfit,      // no machine gives the key read: the engine's Reason
    DepthUnreadable, // the machine found does not decipher message UnreadMessage into language
    // The ciphertext alone.
    CipherTextUnbroken // the engine's Reason
};

// Models is one model, or the list --model auto tries in order (ModelsToTry), the first that
// breaks winning; Auto says which, since that list may hold a single model and the refusal
// names them otherwise.

// The start positions of a ciphertext whose pins are known.
struct TSetJob {
    std::vector<quint8> Cipher;
    TPinArray Pins;
    std::vector<TLorenzModel> Models;
    bool Auto = false;
    bool P5 = false;
    TLanguageStats Stats; // of the plain text's notation
    // German in the other notation (teleprinter for typed text, typed for teleprinter text,
    // OtherTyped saying which), when there is a code table to type it through: a setting whose
    // decipherment reads far better there is refused, naming that notation.
    std::optional<TLanguageStats> OtherStats;
    bool OtherTyped = false;
};

struct TSetJobResult {
    TJobVerdict Verdict = TJobVerdict::Refused;
    TJobRefusal Refusal = TJobRefusal::None;
    TLorenzModel Model = TLorenzModel::SZ40; // the model that set it, or the last tried
    TBreakResult Result;
    TLorenzMachineSettings Settings; // the machine that deciphers with the setting found
    TPinArray Pins;
    double Seconds = 0; // the search under the models, without the checks
    // OtherNotation: nats a letter above random codes in the other notation and in this one.
    double OtherNats = 0;
    double HereNats = 0;
    // OtherModelSets: the model that sets it and its start.
    TLorenzModel OtherModel = TLorenzModel::SZ40;
    std::array<int, WHEEL_COUNT> OtherStart{};
};

// The patterns and start from a crib.
struct TCribJob {
    std::vector<quint8> Cipher; // the whole ciphertext, NO_CODE where a character has none
    std::vector<quint8> Crib;   // the crib's codes from character At + 1 on
    std::vector<quint8> Known;  // 0x1F where the crib's character is known, 0 where not
    qsizetype At = 0;           // 0-based
    std::vector<TLorenzModel> Models;
    bool Auto = false;
    bool P5 = false; // sent with the P5 limitation (SZ42A and SZ42B)
    TLanguageStats Stats;
};

struct TCribJobResult {
    TJobVerdict Verdict = TJobVerdict::Refused;
    TJobRefusal Refusal = TJobRefusal::None;
    TLorenzModel Model = TLorenzModel::SZ40;
    std::vector<quint8> Key; // the key under the crib (0 where the crib's character is unknown)
    TCribBreakResult Result; // its Broken.Pins and Start when Done
    qsizetype Character = 0; // CribOverNoCode: the message's character, 1-based
};

// The depth reader reads at most this many characters of the common part: its time grows with
// the length, and a few thousand characters of key break every pattern.
constexpr size_t DEPTH_READ = 12000;

// The patterns and start from two ciphertexts on the same key.
struct TDepthJob {
    std::vector<quint8> Z1, Z2; // whole, NO_CODE where a character has none
    std::vector<TLorenzModel> Models;
    bool Auto = false;
    TLanguageStats Stats;
    std::optional<TCodeNgrams> Codes; // of the notation; empty for the teleprinter's
    // How widely the reader searches; the program keeps the reader's own, a bench may try others.
    TDepthSearch Search;
};

struct TDepthJobResult {
    TJobVerdict Verdict = TJobVerdict::Refused;
    TJobRefusal Refusal = TJobRefusal::None;
    TLorenzModel Model = TLorenzModel::SZ40;
    size_t Common = 0; // the characters read: the common part, up to DEPTH_READ
    TDepthReading Reading;
    TPatternBreakResult Broken;
    TLorenzMachineSettings Settings;
    // Both messages deciphered whole and how they read, once the patterns fit.
    std::array<std::vector<quint8>, 2> Plains;
    std::array<TPlainEnds, 2> Ends;
    int UnreadMessage = 0; // DepthUnreadable: 1 or 2
};

// The patterns from the ciphertext alone.
struct TCipherTextJob {
    std::vector<std::vector<quint8>> Messages; // the message, then further ones on its patterns
    std::vector<TLorenzModel> Models;
    bool Auto = false;
    TLanguageStats Stats;
};

struct TCipherTextJobResult {
    TJobVerdict Verdict = TJobVerdict::Refused;
    TJobRefusal Refusal = TJobRefusal::None;
    TLorenzModel Model = TLorenzModel::SZ40;
    TDechiBreakResult Broken; // Pins and each message's start when Done
};

TSetJobResult RunSetJob(const TSetJob& AJob, const TJobControl& AControl = {});
TCribJobResult RunCribJob(const TCribJob& AJob, const TJobControl& AControl = {});
TDepthJobResult RunDepthJob(const TDepthJob& AJob, const TJobControl& AControl = {});
TCipherTextJobResult RunCipherTextJob(const TCipherTextJob& AJob, const TJobControl& AControl = {});
