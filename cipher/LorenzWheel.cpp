#include "LorenzWheel.h"

#include <atomic>
#include <stdexcept>

namespace {
std::atomic<quint64> NextPinStamp{1};
}

TLorenzWheel::TLorenzWheel(const QString& AWheelName, int AWheelNumber, const TPinArray& APinData)
    : FWheelName(AWheelName), FWheelNumber(AWheelNumber) {
    if (AWheelNumber < 1 || AWheelNumber > int(LORENZ_WHEEL_SIZES.size()))
        throw std::out_of_range("TLorenzWheel: the wheel number must lie in 1 to 12");
    SetPinData(APinData);
    Reset();
}

void TLorenzWheel::SetPinData(const TPinArray& APinData) {
    const int Size = LORENZ_WHEEL_SIZES[FWheelNumber - 1];
    const int Start = LORENZ_WHEEL_START_POSITIONS[FWheelNumber - 1];
    // No wheel may read past the end of the array it is given.
    if (APinData.size() < Start + Size)
        throw std::invalid_argument("TLorenzWheel: the pin array is shorter than 501 entries");
    FPinData = APinData.mid(Start, Size);
    FMaxSize = Size;
    FPinStamp = NextPinStamp.fetch_add(1, std::memory_order_relaxed);
}

int TLorenzWheel::GetPreviousWheelValue() const {
    return FCurrentPosition == 1 ? FPinData[FMaxSize - 1] : FPinData[FCurrentPosition - 2];
}

int TLorenzWheel::GetNextWheelValue() const {
    return FCurrentPosition == FMaxSize ? FPinData[0] : FPinData[FCurrentPosition];
}

int TLorenzWheel::GetWheelValue(TLorenzWheelLinePosition aLinePosition) const {
    switch (aLinePosition) {
    case TLorenzWheelLinePosition::PREVIOUS:
        return GetPreviousWheelValue();
    case TLorenzWheelLinePosition::CURRENT:
        return GetCurrentWheelValue();
    case TLorenzWheelLinePosition::NEXT:
        return GetNextWheelValue();
    }
    return GetCurrentWheelValue();
}

void TLorenzWheel::SetWheelPosition(int AValue) {
    if (AValue < 1 || AValue > FMaxSize)
        throw std::out_of_range("TLorenzWheel: a position must lie in 1 to the wheel's size");
    FCurrentPosition = AValue;
}
