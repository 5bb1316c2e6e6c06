// Any bytes as Bletchley notation, as standard input brings it, in blocks cut anywhere: the
// reader either gives five-bit codes or refuses with an error that names a place; where the
// blocks are cut changes nothing; the codes written and read again are the same.
#include "FuzzSupport.h"
#include "LorenzNotation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The codes of AData fed in blocks of ABlock bytes, or nothing when the reader refuses it.
std::optional<std::vector<quint8>> Read(const char* AData, size_t ASize, size_t ABlock) {
    TBletchleyReader Reader;
    std::vector<quint8> Codes;
    try {
        for (size_t At = 0; At < ASize; At += ABlock)
            Reader.Feed(AData + At, std::min(ABlock, ASize - At), Codes);
        Reader.Finish();
    } catch (const ENotationError& AError) {
        Require(AError.Message().contains(QStringLiteral("line ")));
        return std::nullopt;
    }
    return Codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size == 0)
        return 0;
    // The first byte says where the blocks are cut; the rest is the input.
    const size_t Block = 1 + Data[0] % 16;
    const char* Text = reinterpret_cast<const char*>(Data + 1);
    const size_t Length = Size - 1;
    const auto Whole = Read(Text, Length, Length + 1);
    const auto Pieces = Read(Text, Length, Block);
    Require(Whole.has_value() == Pieces.has_value());
    if (!Whole)
        return 0;
    Require(*Whole == *Pieces);
    for (const quint8 Code : *Whole)
        Require(Code < 32);
    Require(BletchleyToCodes(CodesToBletchley(*Whole)) == *Whole);
    return 0;
}
