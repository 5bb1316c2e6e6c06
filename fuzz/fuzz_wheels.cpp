// Any bytes as a wheel file: the reader either gives the 501 pins of the twelve wheels, each 0
// or 1, or refuses with an error for the user; what it gives reads back the same once written.
#include "FuzzSupport.h"
#include "LorenzKeys.h"
#include "LorenzWheel.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Content(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TPinArray Pins;
    try {
        Pins = ReadWheelFile(Content, QStringLiteral("fuzz.wheels"));
    } catch (const EKeyError&) {
        return 0;
    }
    Require(Pins.size() == TLorenzWheel::PIN_COUNT);
    for (const qint32 Pin : Pins)
        Require(Pin == 0 || Pin == 1);
    Require(ReadWheelFile(WheelFileText(Pins), QStringLiteral("again")) == Pins);
    return 0;
}
