#include "NotationCodes.h"

#include "LorenzMachine.h"

TNotationReader::TNotationReader(TNotation ANotation, const TLorenzMachine* AMachine)
    : FNotation(ANotation), FMachine(AMachine) {}

void TNotationReader::FeedBytes(const char* AData, size_t ASize, std::vector<quint8>& ACodes) {
    if (FNotation == TNotation::Bletchley)
        FBletchley.Feed(AData, ASize, ACodes);
    else
        FIta2.Feed(AData, ASize, ACodes);
}

void TNotationReader::FeedUnits(const std::vector<char16_t>& AUnits, std::vector<quint8>& ACodes) {
    ACodes.reserve(ACodes.size() + AUnits.size());
    for (const char16_t Unit : AUnits)
        ACodes.push_back(FMachine->CodeOfUnit(Unit));
    if (!Uncoded.Found())
        Uncoded.Scan(AUnits, [this](char16_t AUnit) {
            return FMachine->CodeOfUnit(AUnit) != TLorenzCodeMachine::NO_CODE;
        });
}

void TNotationReader::Finish() {
    if (FNotation == TNotation::Bletchley)
        FBletchley.Finish();
    else if (FNotation == TNotation::Ita2)
        FIta2.Finish();
}

void TTeleprinterWriter::Feed(const quint8* ACodes, size_t ACount, std::string& AOut) {
    if (FNotation == TNotation::Bletchley)
        FBletchley.Feed(ACodes, ACount, AOut);
    else
        FIta2.Feed(ACodes, ACount, AOut);
}

void TTeleprinterWriter::Finish(std::string& AOut) {
    if (FNotation == TNotation::Bletchley)
        FBletchley.Finish(AOut);
    else
        FIta2.Finish(AOut);
}

std::string TeleprinterText(const std::vector<quint8>& ACodes, TNotation ANotation) {
    std::string Text;
    TTeleprinterWriter Writer(ANotation);
    Writer.Feed(ACodes.data(), ACodes.size(), Text);
    Writer.Finish(Text);
    return Text;
}

void UnitsOfCodes(const quint8* ACodes, size_t ACount, const TLorenzMachine& AMachine,
                  std::vector<char16_t>& AUnits) {
    AUnits.resize(ACount);
    for (size_t k = 0; k < ACount; ++k)
        if (ACodes[k] != TLorenzCodeMachine::NO_CODE)
            AUnits[k] = AMachine.UnitOfCode(ACodes[k]);
}
