// Any bytes as teleprinter text, as standard input brings it, in blocks cut anywhere: the
// reader either gives five-bit codes or refuses with an error that names a place; where the
// blocks are cut changes nothing; the printout of the codes sends the same codes again.
#include "FuzzSupport.h"
#include "LorenzNotation.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

template <class TReader>
std::optional<std::vector<quint8>> Read(const char* AData, size_t ASize, size_t ABlock) {
    TReader Reader;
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
    const size_t Block = 1 + Data[0] % 16;
    const char* Text = reinterpret_cast<const char*>(Data + 1);
    const size_t Length = Size - 1;
    const auto Whole = Read<TIta2Reader>(Text, Length, Length + 1);
    const auto Pieces = Read<TIta2Reader>(Text, Length, Block);
    Require(Whole.has_value() == Pieces.has_value());
    if (!Whole)
        return 0;
    Require(*Whole == *Pieces);
    for (const quint8 Code : *Whole)
        Require(Code < 32);
    // The printout is text the reader takes; sent again it prints the same.
    std::string Printout;
    TIta2Writer Writer;
    Writer.Feed(Whole->data(), Whole->size(), Printout);
    Writer.Finish(Printout);
    const auto Again = Read<TIta2Reader>(Printout.data(), Printout.size(), Printout.size() + 1);
    Require(Again.has_value());
    std::string Reprint;
    TIta2Writer Rewriter;
    Rewriter.Feed(Again->data(), Again->size(), Reprint);
    Rewriter.Finish(Reprint);
    Require(Reprint == Printout);
    return 0;
}
