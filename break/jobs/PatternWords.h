#pragma once

#include "CribBreak.h"
#include "LorenzPatternBreak.h"

#include <QString>
#include <QStringList>
#include <array>

// The sentences the pattern breaker's and the crib breaker's results are told in, the same on
// the command line, on the desk and in the plots.

// The pins a break could not tell apart, e.g. "M61 pins 34 and 35".
QString OpenPinsText(const TOpenPins& APins);

// A step of the pattern breaker: what it is, and what it found.
QString PatternStepName(const TPatternStep& AStep);
QString PatternStepFound(const TPatternStep& AStep);
// A step as it is shown: "name: found (N % sure)".
QString PatternStepLine(const TPatternStep& AStep);

// Why the pattern breaker claims nothing; empty when it claims the patterns.
QString PatternRefusalText(const TPatternBreakResult& AResult);

// Why a break from a crib claims nothing; empty when it claims the patterns.
QString CribBreakRefusalText(const TCribBreakResult& AResult);
// What a break from a crib notes of the other starts at character 1 that meet the one chosen
// before the crib, each a note.
QStringList CribBreakNotes(const TCribBreakResult& AResult);

// A break from a crib that fits: "broken: every pin and <start> from <N characters> of key",
// AKeyLength the characters of key under the crib.
QString CribBrokenText(const std::array<int, WHEEL_COUNT>& AStart, qsizetype AKeyLength);
// A break from a depth that fits, as the program says it: from ACommon characters in common.
QString DepthBrokenText(const std::array<int, WHEEL_COUNT>& AStart, qsizetype ACommon);
// The same as the desk says it, with what the reading of the depth found (AReading).
QString DepthBrokenSummary(const std::array<int, WHEEL_COUNT>& AStart, const QString& AReading);
