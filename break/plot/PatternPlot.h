#pragma once

#include "BreakPlot.h"
#include "LorenzPatternBreak.h"

#include <vector>

// The picture Tutte looked at: ΔK written in rows of each R wheel's period (the wheels that move
// every character), one panel a wheel, and under each the lean of every column and the ΔR and R
// patterns the break read from it. Wherever the I wheels held, ΔK = ΔR on all five impulses, so
// the crosses of those characters line up in their columns: they are drawn dark, the others
// grey. AKey is the key over the crib; AResult the break's answer, or its best try when it was
// refused. Needs a QGuiApplication for the fonts. Throws ESkellmarError when the picture cannot
// be made.
QByteArray DrawPatternPlot(TLorenzModel AModel, const std::vector<quint8>& AKey,
                           const TPatternBreakResult& AResult, const QString& ATitle,
                           TPlotFormat AFormat);
