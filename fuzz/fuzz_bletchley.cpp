// Any bytes as Bletchley notation, as standard input brings it, in blocks cut anywhere: the
// reader either gives five-bit codes or refuses with an error that names a place; where the
// blocks are cut changes nothing; the codes written and read again are the same.
#include "FuzzNotation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const auto Codes = ReadWholeAndInBlocks<TBletchleyReader>(Data, Size);
    if (Codes)
        Require(BletchleyToCodes(CodesToBletchley(*Codes)) == *Codes);
    return 0;
}
