#pragma once

// How the plain text was written down, as skellmar-break and the desk both decide it, and the
// statistics it is judged by.

#include "LanguageStats.h"
#include "LorenzNotation.h"

class TLorenzMachine;

// Whether the plain text was typed through the configuration's code table rather than sent as a
// teleprinter sends it. The plain text's notation says which; Bletchley codes could be either,
// and then the ciphertext's notation tells.
bool PlainTextTyped(TNotation AIn, TNotation AOut);

// The statistics the plain text is judged by, the code table's being AMachine's: it is needed
// whenever PlainTextTyped.
TLanguageStats PlainTextStats(TNotation AIn, TNotation AOut, const TLorenzMachine* AMachine);
