// Any bytes as a wheel file: the reader either gives the 501 pins of the twelve wheels, each 0
// or 1, and the start positions when a start line gives them, each on its wheel, or refuses
// with an error for the user; what it gives reads back the same once written.
#include "FuzzSupport.h"
#include "LorenzKeys.h"
#include "LorenzWheel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Content(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TWheelKey Key;
    try {
        Key = ReadWheelKey(Content, QStringLiteral("fuzz.wheels"));
    } catch (const EKeyError&) {
        return 0;
    }
    Require(Key.Pins.size() == TLorenzWheel::PIN_COUNT);
    for (const qint32 Pin : Key.Pins)
        Require(Pin == 0 || Pin == 1);
    if (Key.Start)
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Require((*Key.Start)[w] >= 1 && (*Key.Start)[w] <= TLorenzWheel::LORENZ_WHEEL_SIZES[w]);
    const TWheelKey Again =
        ReadWheelKey(WheelFileText(Key.Pins, Key.Start), QStringLiteral("again"));
    Require(Again.Pins == Key.Pins && Again.Start == Key.Start);
    return 0;
}
