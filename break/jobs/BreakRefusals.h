#pragma once

#include "LanguageStats.h"
#include "LorenzModel.h"

#include <QString>
#include <QtGlobal>
#include <vector>

// What skellmar-break refuses before any work, and why: the cases it does not break yet, and
// input that no machine can have sent. The cases not broken yet are listed in NotBrokenYet
// alone, so that one more broken case is one line less there.

// The ways skellmar-break comes to a key.
enum class TBreakWay {
    Setting,   // known patterns: the start positions only
    Crib,      // the patterns from the key a crib gives
    Depth,     // the patterns from the key a depth gives
    CipherText // the patterns from the ciphertext alone
};

// Why the tool does not break AModel (with the P5 limitation when AP5) that way yet, as a
// whole sentence; empty when it does.
QString NotBrokenYet(TBreakWay AWay, TLorenzModel AModel, bool AP5);

// The models --model auto tries that way, in the order it tries them: every model with the
// limitation when AP5, and of those the ones the tool breaks that way.
std::vector<TLorenzModel> ModelsToTry(TBreakWay AWay, bool AP5);

// The models that way does not break yet, the ones --model auto names as such.
std::vector<TLorenzModel> ModelsNotBroken(TBreakWay AWay, bool AP5);

// The models a refusal tried, and those that way does not break: "tried sz40; sz42a, sz42b and
// skellmar it does not break from the ciphertext alone yet".
QString ModelsTried(TBreakWay AWay, const std::vector<TLorenzModel>& ATried, bool AP5);
// Under --model auto, the start of the refusal when no model fits: "no model fits: " and the
// models tried.
QString NoModelFits(TBreakWay AWay, const std::vector<TLorenzModel>& ATried, bool AP5);

// "sz40, sz42a and skellmar".
QString ModelList(const std::vector<TLorenzModel>& AModels);

// Why ACodes (five-bit codes, NO_CODE for a character without one) cannot be the ciphertext of
// any machine, or empty when it can: one code far too common for a key that spreads its codes
// evenly (a letter repeated, a file of zeros).
QString NoMachineSends(const std::vector<quint8>& ACodes);

// How a decipherment reads on the whole by AStats, by pairs of codes as the stretches are
// judged: nats a letter above random codes (NO_CODE skipped).
double MeanNats(const TLanguageStats& AStats, const std::vector<quint8>& APlain);

// A decipherment read in another notation than asked must read this many nats a letter better
// there before the tool names that notation. Measured on the test prose and the held-out
// letter (1,500 to 6,000 letters, typed through the code table or sent as a teleprinter sends
// them, SZ40): read in its own notation a decipherment scores 1.18 to 1.20 nats a letter
// above random codes, read in the other 0.77 to 0.93, so the right notation leads by 0.26 to
// 0.40; the gain asked lies between a right notation's lead and none.
constexpr double OTHER_NOTATION_GAIN = 0.15;
