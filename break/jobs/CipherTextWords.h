#pragma once

#include "LorenzDechi.h"
#include "LorenzDepth.h"
#include "LorenzLimitedChi.h"
#include "LorenzRectangle.h"

#include <QString>

// The sentences of the ciphertext-alone engines' answers and of a depth's reading, the same on
// the command line, on the desk and in the benches.

// What the search for the R patterns found, in a line (empty when it searched nothing), and why
// it claims nothing (empty when it claims them).
QString RegularSummary(const TRegularPatterns& APatterns);
QString RegularReason(const TRegularPatterns& APatterns);

// The same for the chained search's own answer.
QString LimitedChiSummary(const TLimitedChiResult& AResult);
QString LimitedChiReason(const TLimitedChiResult& AResult);

// What the de-chi stage alone found (TLorenzDechiBreaker::Break), and why it claims nothing.
QString DechiSummary(const TDechiBreakResult& AResult);
QString DechiReason(const TDechiBreakResult& AResult);

// The whole break from ciphertext alone (TLorenzDechiBreaker::BreakCipherText): what each
// stage found, and why nothing is claimed, with how far it came and how much text the method
// needs (empty when broken). Both empty for a result no break ran into (a job stopped first).
QString CipherTextSummary(const TDechiBreakResult& AResult);
QString CipherTextReason(const TDechiBreakResult& AResult);

// What the reading of a depth found; empty when Read did not judge it.
QString DepthReadingText(const TDepthReading& AReading);
