// Any bytes as teleprinter text, as standard input brings it, in blocks cut anywhere: the
// reader either gives five-bit codes or refuses with an error that names a place; where the
// blocks are cut changes nothing; the printout of the codes sends the same codes again.
#include "FuzzNotation.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const auto Whole = ReadWholeAndInBlocks<TIta2Reader>(Data, Size);
    if (!Whole)
        return 0;
    // The printout is text the reader takes; sent again it prints the same.
    std::string Printout;
    TIta2Writer Writer;
    Writer.Feed(Whole->data(), Whole->size(), Printout);
    Writer.Finish(Printout);
    const auto Again =
        ReadInBlocks<TIta2Reader>(Printout.data(), Printout.size(), Printout.size() + 1);
    Require(Again.has_value());
    std::string Reprint;
    TIta2Writer Rewriter;
    Rewriter.Feed(Again->data(), Again->size(), Reprint);
    Rewriter.Finish(Reprint);
    Require(Reprint == Printout);
    return 0;
}
