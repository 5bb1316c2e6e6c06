#include "LorenzWheelCollection.h"

#include <stdexcept>

namespace {

constexpr int M37_INDEX = 5;
constexpr int M61_INDEX = 6;
constexpr int X1_INDEX = 7;

void RequireFullPinArray(const TPinArray& APinData) {
    if (APinData.size() < TLorenzWheel::PIN_COUNT)
        throw std::invalid_argument("the pin array holds fewer than the 501 pins of the wheels");
}

// Upper-cased code unit by code unit, so that the length never changes.
QString UpperCasedUnits(const QString& AText) {
    QString Result(AText.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < AText.size(); ++i)
        Result[i] = AText[i].toUpper();
    return Result;
}

} // namespace

TLorenzWheelCollection::TLorenzWheelCollection(const TPinArray& APinData) : FPinData(APinData) {
    RequireFullPinArray(APinData);
    FWheels.reserve(WHEEL_NAMES.size());
    for (int i = 0; i < WHEEL_NAMES.size(); ++i)
        FWheels.push_back(std::make_unique<TLorenzWheel>(WHEEL_NAMES[i], i + 1, FPinData));
    Reset();
}

TLorenzWheelCollection::~TLorenzWheelCollection() {
    for (auto& Slot : FWheels)
        Slot.reset();
    FWheels.clear();
}

void TLorenzWheelCollection::ApplyPindata(const TPinArray& APindata) {
    RequireFullPinArray(APindata);
    for (auto& W : FWheels)
        W->SetPinData(APindata);
    FPinData = APindata;
}

TLorenzWheel* TLorenzWheelCollection::Wheel(const QString& AWheelName) const {
    for (const auto& W : FWheels)
        if (W->WheelName() == AWheelName)
            return W.get();
    return nullptr;
}

TLorenzWheel* TLorenzWheelCollection::Wheel(int AWheelNumber) const {
    for (const auto& W : FWheels)
        if (W->WheelNumber() == AWheelNumber)
            return W.get();
    return nullptr;
}

QList<int> TLorenzWheelCollection::WheelLine(const QString& ALineName,
                                             TLorenzWheelLinePosition ALinePosition) const {
    QList<int> Result;
    if (ALineName.isEmpty())
        return Result;
    const QString Needle = UpperCasedUnits(ALineName);
    for (const auto& W : FWheels)
        if (UpperCasedUnits(W->WheelName()).contains(Needle))
            Result.append(W->GetWheelValue(ALinePosition));
    return Result;
}

void TLorenzWheelCollection::Update(bool ARotate) {
    if (!ARotate)
        return;
    for (int i = 0; i < M37_INDEX; ++i)
        FWheels[i]->Rotate();
    if (FWheels[M61_INDEX]->GetPreviousWheelValue() == 1)
        FWheels[M37_INDEX]->Rotate();
    FWheels[M61_INDEX]->Rotate();
    if (FWheels[M37_INDEX]->GetPreviousWheelValue() == 1)
        for (int i = X1_INDEX; i < int(FWheels.size()); ++i)
            FWheels[i]->Rotate();
}

void TLorenzWheelCollection::Reset() {
    for (auto& W : FWheels)
        W->Reset();
}
