#pragma once

#include "LorenzErrors.h"
#include "LorenzModel.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <random>

// Keys as people write them down: the machine, start positions and wheel patterns.

// The model named AName ("skellmar", "sz40", "sz42a", "sz42b", any letter case). Throws
// EUsageError naming the models.
TLorenzModel ParseModelName(const QString& AName);
// Throws EUsageError when the settings cannot go together: P5 on a machine without a
// limitation. The start positions are ParseStartList's to check.
void CheckMachineSettings(const TLorenzMachineSettings& ASettings);

// A start list: 12 positions separated by commas in wheel order (Ψ1-Ψ5, M37, M61, X1-X5), or
// NAME=N pairs separated by commas, the wheels not named staying at 1. Throws EUsageError
// saying what is wrong: a count other than 12, a position outside its wheel, an unknown or
// repeated name.
std::array<int, WHEEL_COUNT> ParseStartList(const QString& AList);
// The list as ParseStartList reads it back: twelve numbers separated by commas.
QString StartListText(const std::array<int, WHEEL_COUNT>& AStart);

// A key as a wheel file holds it: the 501 pins in wheel order, and the start positions when
// the file gives them.
struct TWheelKey {
    TPinArray Pins;
    std::optional<std::array<int, WHEEL_COUNT>> Start;
};

// A wheel file: one wheel a line, "NAME PATTERN" (a colon after the name allowed), the pattern
// of x and . or 1 and 0 with spaces skipped, '#' starting a comment, blank lines skipped;
// every wheel exactly once and of its size. A line "start LIST" (LIST as ParseStartList reads
// it), at most one, gives the start positions. Throws EKeyError naming the file, the line and
// what is wrong.
TWheelKey ReadWheelKey(const QByteArray& AContent, const QString& AFileName);
// The wheel file AFileName through ReadWheelKey. Throws EKeyError also when the file cannot be
// opened or is far larger than any wheel file, whatever its kind (a pipe, a device).
TWheelKey LoadWheelKey(const QString& AFileName);
// The pins alone, for callers that set the start themselves.
TPinArray ReadWheelFile(const QByteArray& AContent, const QString& AFileName);
TPinArray LoadWheelFile(const QString& AFileName);
// The pins as a wheel file, x for 1 and . for anything else; with a start line when AStart
// is given.
QByteArray WheelFileText(const TPinArray& APins,
                         const std::optional<std::array<int, WHEEL_COUNT>>& AStart = {});

// "1 position", "12 positions": a count and its noun for a message.
QString CountOf(qint64 ACount, const QString& ASingular, const QString& APlural);

// A wheel file of random patterns that keep the rules the German operators had to keep:
// every wheel about half crosses, its pattern's changes from pin to pin about half, no more
// than four like pins in a row round the wheel. A comment above gives the seed, and a start
// line random start positions. The same seed gives the same file on every machine.
QByteArray GenerateWheelFile(quint64 ASeed);
// The patterns of GenerateWheelFile(ASeed), read back: the keys the tests and benches make.
TPinArray GeneratedPins(quint64 ASeed);
// The draws of the generated key of ASeed: its start positions, then whatever else it needs.
std::mt19937_64 KeyEngine(quint64 ASeed);
// Start positions drawn from AEngine's raw output, so the same on every machine.
std::array<int, WHEEL_COUNT> RandomStart(std::mt19937_64& AEngine);
// Whether a wheel's pattern keeps those rules.
bool PatternKeepsRules(const QList<int>& APattern);
