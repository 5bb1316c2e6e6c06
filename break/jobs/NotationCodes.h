#pragma once

// Texts and codes in each notation, block by block, as skellmar-break reads its ciphertexts and
// writes its decipherments and the desk does the same with the texts in its window.

#include "LorenzNotation.h"

#include <QtGlobal>
#include <string>
#include <vector>

class TLorenzMachine;

// The codes of a text in ANotation as its blocks arrive: the teleprinter notations from their
// bytes, the text notation from its characters through AMachine's code table (AMachine may be
// null in the others). A character without a code gives NO_CODE, and the first is noted in
// Uncoded, for the notations that cannot write one.
class TNotationReader {
public:
    TNotationReader(TNotation ANotation, const TLorenzMachine* AMachine);
    // Bletchley or ITA2: the codes of the bytes, after ACodes. Throws ENotationError.
    void FeedBytes(const char* AData, size_t ASize, std::vector<quint8>& ACodes);
    // Text: a code for each UTF-16 unit, after ACodes.
    void FeedUnits(const std::vector<char16_t>& AUnits, std::vector<quint8>& ACodes);
    // The end of the text. Throws ENotationError when a teleprinter notation is cut off.
    void Finish();

    TUncodedScan Uncoded;

private:
    TNotation FNotation;
    const TLorenzMachine* FMachine;
    TBletchleyReader FBletchley;
    TIta2Reader FIta2;
};

// Codes written in a teleprinter notation, Bletchley or ITA2, block by block. Throws
// ENotationError for a code the notation cannot write.
class TTeleprinterWriter {
public:
    explicit TTeleprinterWriter(TNotation ANotation) : FNotation(ANotation) {}
    void Feed(const quint8* ACodes, size_t ACount, std::string& AOut);
    void Finish(std::string& AOut);

private:
    TNotation FNotation;
    TBletchleyWriter FBletchley;
    TIta2Writer FIta2;
};

// Codes written whole in a teleprinter notation. Throws ENotationError.
std::string TeleprinterText(const std::vector<quint8>& ACodes, TNotation ANotation);

// The characters of codes through AMachine's code table, over AUnits: a code without a
// character (NO_CODE) keeps the character AUnits has in its place, the one the text came with.
void UnitsOfCodes(const quint8* ACodes, size_t ACount, const TLorenzMachine& AMachine,
                  std::vector<char16_t>& AUnits);
