#include "PlainNotation.h"

#include "LorenzMachine.h"

bool PlainTextTyped(TNotation AIn, TNotation AOut) {
    return AOut == TNotation::Text || (AOut == TNotation::Bletchley && AIn == TNotation::Text);
}

TLanguageStats PlainTextStats(TNotation AIn, TNotation AOut, const TLorenzMachine* AMachine) {
    return PlainTextTyped(AIn, AOut) ? TLanguageStats::FromCodeTable(*AMachine)
                                     : TLanguageStats::Teleprinter();
}
