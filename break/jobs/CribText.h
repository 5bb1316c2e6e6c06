#pragma once

// The crib as skellmar-break and the desk both read them: one
// reading, so that a crib gives the same codes, and the same refusal, wherever it is typed.

#include "LorenzNotation.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class TLorenzMachine;

// A crib's codes and, for each, CRIB_KNOWN where its character is known and 0 where the crib
// has ?.
struct TCribText {
    static constexpr quint8 CRIB_KNOWN = 0x1F;
    std::vector<quint8> Codes;
    std::vector<quint8> Known;
};

// The crib in the plain text's notation, as five-bit codes, through AMachine's code table in the
// text notation (AMachine may be null in the others). In a crib ? stands for one character not
// known, in every notation: so a question mark (ITA2's figure B, or the code table's) cannot be
// given in a crib. Throws ENotationError naming the crib and the place.
TCribText CribCodes(const QString& APlain, TNotation ANotation, const TLorenzMachine* AMachine);
