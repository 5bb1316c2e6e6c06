#pragma once

#include "LorenzBreak.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QColor;
class QFont;
class QPainter;
class QRect;

// The evidence of a break as a picture: for every run, each setting's score in σ, the random
// mean, the 2.5σ line and the chosen setting, marked and labelled.
enum class TPlotFormat { Png, Svg };

// A run as the program names it: the wheels tried and what they were scored against
// ("X5, sums of the ciphertext"), and the setting chosen ("X5=17" or "M37=3 M61=44").
QString RunTitle(const TBreakRun& ARun);
QString RunChoice(const TBreakRun& ARun);

// PNG or SVG by the file name's ending (either case); nothing for any other name.
std::optional<TPlotFormat> PlotFormatOf(const QString& AFileName);
// The picture's bytes. Needs a QGuiApplication for the fonts. Throws ESkellmarError naming
// the cause when the picture cannot be made.
QByteArray DrawBreakPlot(const TBreakResult& AResult, const QString& ATitle, TPlotFormat AFormat);
// A picture of ASize drawn by ADraw, as PNG or SVG bytes. Throws ESkellmarError when it cannot
// be made.
QByteArray RenderPicture(const QSize& ASize, const QString& ATitle, TPlotFormat AFormat,
                         const std::function<void(QPainter&)>& ADraw);

// What the pictures draw alike.
// A white page of ASize headed by ATitle in large bold and ASummary under it, cut to the
// page's width. Leaves the painter on the pictures' small font and returns that font.
QFont DrawHeading(QPainter& P, const QSize& ASize, const QString& ATitle, const QString& ASummary);
// A panel's bold title at its top left, cut to the panel's width, and the grey frame of its
// plot APlot.
void DrawPanelFrame(QPainter& P, const QRect& APanel, const QRect& APlot, const QString& ATitle);
// A dashed line across APlot at height AY in AColour, labelled at its right end above it.
void DrawLevel(QPainter& P, const QRect& APlot, double AY, const QColor& AColour,
               const QString& ALabel);
// Under APlot, in the painter's pen: "1" at the left, ALast at the right.
void DrawCountBelow(QPainter& P, const QRect& APlot, const QString& ALast);
