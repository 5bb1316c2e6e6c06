#pragma once

#include "LorenzWheel.h"

#include <QStringList>
#include <memory>
#include <vector>

// The twelve wheels Ψ1-Ψ5, M37, M61, X1-X5 (numbers 1 to 12) and the rule by which they step.
class TLorenzWheelCollection {
public:
    // Throws std::invalid_argument for a pin array of fewer than 501 entries.
    explicit TLorenzWheelCollection(const TPinArray& APinData);
    virtual ~TLorenzWheelCollection();
    TLorenzWheelCollection(const TLorenzWheelCollection&) = delete;
    TLorenzWheelCollection& operator=(const TLorenzWheelCollection&) = delete;

    // New pins for every wheel; no wheel moves. The array is kept whole, entries past 500
    // included. A short array is refused before any wheel changes.
    void ApplyPindata(const TPinArray& APindata);
    // The wheel with exactly this name (case counts), or null. The set keeps ownership.
    TLorenzWheel* Wheel(const QString& AWheelName) const;
    // The wheel with this number, 1 to 12, or null.
    TLorenzWheel* Wheel(int AWheelNumber) const;
    // The pin at ALinePosition of every wheel whose name contains ALineName, ignoring case,
    // in wheel order.
    QList<int> WheelLine(const QString& ALineName, TLorenzWheelLinePosition ALinePosition) const;
    // One step of the machine: Ψ1-Ψ5 and M61 always move, M37 when M61's previous pin is 1,
    // X1-X5 when M37's previous pin (after M37's move) is 1.
    void Update(bool ARotate);
    void Reset();

    const TPinArray& Pindata() const { return FPinData; }
    void SetPindata(const TPinArray& AValue) { ApplyPindata(AValue); }
    const std::vector<std::unique_ptr<TLorenzWheel>>& Wheels() const { return FWheels; }

    const QStringList WHEEL_NAMES{
        QStringLiteral("Ψ1"), QStringLiteral("Ψ2"),  QStringLiteral("Ψ3"),  QStringLiteral("Ψ4"),
        QStringLiteral("Ψ5"), QStringLiteral("M37"), QStringLiteral("M61"), QStringLiteral("X1"),
        QStringLiteral("X2"), QStringLiteral("X3"),  QStringLiteral("X4"),  QStringLiteral("X5")};

private:
    std::vector<std::unique_ptr<TLorenzWheel>> FWheels;
    TPinArray FPinData;
};
