#pragma once

#include "BreakPlot.h"
#include "LorenzRectangle.h"

#include <QByteArray>
#include <QString>

// The evidence of the R patterns as a picture: the rectangle's convergence round by round, the
// search's best likelihood start by start, and each wheel's fall to its nearest rival against
// the line a claim needs. Needs a QGuiApplication for the fonts; throws ESkellmarError naming
// the cause when the picture cannot be made.
QByteArray DrawRectanglePlot(const TRegularPatterns& APatterns, TLorenzModel AModel,
                             const QString& ATitle, TPlotFormat AFormat);
