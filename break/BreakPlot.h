#pragma once

#include "LorenzBreak.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The evidence of a break as a picture: for every run, each setting's score in σ, the random
// mean, the 2.5σ line and the chosen setting, marked and labelled.
enum class TPlotFormat { Png, Svg };

// PNG or SVG by the file name's ending (either case); nothing for any other name.
std::optional<TPlotFormat> PlotFormatOf(const QString& AFileName);
// The picture's bytes. Needs a QGuiApplication for the fonts. Throws ESkellmarError naming
// the cause when the picture cannot be made.
QByteArray DrawBreakPlot(const TBreakResult& AResult, const QString& ATitle, TPlotFormat AFormat);
