#pragma once

#include <QList>
#include <QString>
#include <array>

// One pin per entry, the twelve wheels one after another; see TLorenzWheel for the offsets.
using TPinArray = QList<qint32>;

enum class TLorenzWheelLinePosition { PREVIOUS, CURRENT, NEXT };

// One pin wheel: its pins and its reading position, counted from 1.
class TLorenzWheel {
public:
    static constexpr std::array<int, 12> LORENZ_WHEEL_SIZES{43, 47, 51, 53, 59, 37,
                                                            61, 41, 31, 29, 26, 23};
    static constexpr std::array<int, 12> LORENZ_WHEEL_START_POSITIONS{0,   43,  90,  141, 194, 253,
                                                                      290, 351, 392, 423, 452, 478};
    static constexpr int DEFAULT_INITIAL_POSITION = 1;
    // The number of pins of all twelve wheels together.
    static constexpr int PIN_COUNT = 501;

    // APinData must hold at least the wheel's last pin-array entry.
    TLorenzWheel(const QString& AWheelName, int AWheelNumber, const TPinArray& APinData);

    void SetPinData(const TPinArray& APinData);
    int GetPreviousWheelValue() const;
    int GetCurrentWheelValue() const { return FPinData[FCurrentPosition - 1]; }
    int GetNextWheelValue() const;
    int GetWheelValue(TLorenzWheelLinePosition aLinePosition) const;
    void Rotate() { FCurrentPosition = FCurrentPosition < FMaxSize ? FCurrentPosition + 1 : 1; }
    void Reset() { FCurrentPosition = DEFAULT_INITIAL_POSITION; }

    int InitialPosition() const { return FInitialPosition; }
    void SetInitialPosition(int AValue) { FInitialPosition = AValue; }
    const QString& WheelName() const { return FWheelName; }
    void SetWheelName(const QString& AValue) { FWheelName = AValue; }
    int WheelNumber() const { return FWheelNumber; }
    void SetWheelNumber(int AValue) { FWheelNumber = AValue; }
    int WheelPosition() const { return FCurrentPosition; }
    // A position outside 1 to MaxSize would make every later read miss the pins: refused.
    void SetWheelPosition(int AValue);
    int PreviousWheelValue() const { return GetPreviousWheelValue(); }
    int CurrentWheelValue() const { return GetCurrentWheelValue(); }
    int NextWheelValue() const { return GetNextWheelValue(); }
    const QList<qint32>& PinData() const { return FPinData; }
    int MaxSize() const { return FMaxSize; }
    // Changes whenever the pins are set, never repeating, so that a cache of the pins can tell.
    quint64 PinStamp() const { return FPinStamp; }

private:
    QString FWheelName;
    int FMaxSize = 1;
    int FWheelNumber = 0;
    int FInitialPosition = 0;
    int FCurrentPosition = DEFAULT_INITIAL_POSITION;
    QList<qint32> FPinData;
    quint64 FPinStamp = 0;
};
