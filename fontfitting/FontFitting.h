#pragma once

// Fitting the wheel display's labels to their cells when the window is resized. The window calls
// CalculateMaxSize once per label with a TFontMeasuringSurface over the label's font, and scales
// the label's size with ScaledLabelSize before that.

#include <QFont>
#include <QSize>
#include <QString>

// What the searches need of a label's drawing surface: the font size in points, a way to try
// other sizes, a text's extent in pixels, and one saved font to go back to. A small interface so
// that the searches can be tried on a surface whose measurements are known exactly.
class IMeasuringSurface {
public:
    virtual ~IMeasuringSurface() = default;
    virtual int FontSize() const = 0;
    virtual void SetFontSize(int ASize) = 0;
    // Width and height in pixels of AText in the current font.
    virtual QSize TextExtent(const QString& AText) const = 0;
    // Keeps all of the font's properties; RestoreFont puts them back. One saved font at a time.
    virtual void SaveFont() = 0;
    virtual void RestoreFont() = 0;
};

// A surface over a copy of a label's font, measured with QFontMetrics. Counts its measurements so
// that the benchmark can tell how many steps a search takes.
class TFontMeasuringSurface final : public IMeasuringSurface {
public:
    explicit TFontMeasuringSurface(const QFont& AFont);

    // The size in points; a font given in pixels reports the point size it resolves to.
    int FontSize() const override;
    void SetFontSize(int ASize) override;
    QSize TextExtent(const QString& AText) const override;
    void SaveFont() override;
    void RestoreFont() override;

    const QFont& Font() const { return FFont; }
    qint64 Measurements() const { return FMeasurements; }

private:
    QFont FFont;
    QFont FSavedFont;
    mutable qint64 FMeasurements = 0;
};

// The searches never try a size outside these bounds: below 1 point a font cannot be set, and
// the growing search has to stop somewhere when a text measures nothing at every size.
constexpr int MIN_FONT_SIZE = 1;
constexpr int MAX_FONT_SIZE = 1000;

// The font size for a label of aWidth × aHeight pixels showing aText: the smaller of the two
// searches below, less 4; for an empty text, the surface's current size less 4. The surface's
// font is as it was afterwards.
//
// The answer may be 0 or negative (an empty text after a few resizes, a cell too small for its
// text, a label of no height); the caller sets max(1, answer) as the label's point size.
int CalculateMaxSize(IMeasuringSurface& aCanvas, const QString& aText, int aWidth, int aHeight);

// The two searches CalculateMaxSize runs, width first. Each starts at the surface's size s0,
// picks its direction by the extent at s0, jumps to the proportional guess MulDiv(s0, target,
// extent at s0), and steps by one point from there: up while the text still fits (answering the
// last size before it is too big), down until it fits (answering that size). Going up, the guess
// is measured first, and a guess at which the text does not fit turns the search downward from
// it, so the answer fits whenever any size does. Going down, the first measurement is one below
// the guess. Both answer a size from MIN_FONT_SIZE to MAX_FONT_SIZE and restore the surface's
// font; a label too small for the text at 1 point gets 1.
int LargestFontSizeToFitWidth(IMeasuringSurface& aCanvas, const QString& aText, int aWidth);
int LargestFontSizeToFitHeight(IMeasuringSurface& aCanvas, const QString& aText, int aHeight);

// A label's new size when the window goes from AWindowOld to AWindowNow: each side scaled by the
// window's ratio on that side, truncated toward zero. A side whose old window extent is 0 or
// less has no ratio and keeps its size.
QSize ScaledLabelSize(QSize ACurrent, QSize AWindowNow, QSize AWindowOld);
