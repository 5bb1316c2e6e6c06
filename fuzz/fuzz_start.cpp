// Any bytes as a --start list: the parser either gives a position on every wheel or refuses
// with an error for the user; what it gives reads back the same once written.
#include "FuzzSupport.h"
#include "LorenzKeys.h"
#include "LorenzWheel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // The command line hands the program text, decoded from the locale's UTF-8.
    const QString List = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    std::array<int, WHEEL_COUNT> Start;
    try {
        Start = ParseStartList(List);
    } catch (const EUsageError&) {
        return 0;
    }
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Require(Start[w] >= 1 && Start[w] <= TLorenzWheel::LORENZ_WHEEL_SIZES[w]);
    Require(ParseStartList(StartListText(Start)) == Start);
    return 0;
}
