#pragma once

// Fitting the wheel display's labels to their cells when the window is resized. The window calls
// CalculateMaxSize once per label with a TFontMeasuringSurface over the label's font, and scales
// the label's size with ScaledLabelSize before that.

#include <QFont>
#include <QHash>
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

// Text extents by font and text, kept over the searches of a resize: the 64 labels share two
// fonts and a few sizes of cell, so their searches meet the same sizes again, and a font at a
// size not yet used costs far more than a measurement. Bounded: past MAX_ENTRIES it starts
// afresh.
class TTextExtentCache {
public:
    static constexpr qsizetype MAX_ENTRIES = 4096;

    QSize TextExtent(const QFont& AFont, const QString& AText);
    qsizetype Size() const { return FExtents.size(); }

private:
    struct TKey {
        QFont Font;
        QString Text;
        friend bool operator==(const TKey&, const TKey&) = default;
        friend size_t qHash(const TKey& AKey, size_t ASeed = 0) {
            return qHashMulti(ASeed, AKey.Font, AKey.Text);
        }
    };
    QHash<TKey, QSize> FExtents;
};

// A surface over a copy of a label's font, measured with QFontMetrics, through ACache when one
// is given. Counts its measurements so that the benchmark can tell how many steps a search
// takes.
class TFontMeasuringSurface final : public IMeasuringSurface {
public:
    explicit TFontMeasuringSurface(const QFont& AFont, TTextExtentCache* ACache = nullptr);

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
    TTextExtentCache* FCache;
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

// The two searches CalculateMaxSize runs, width first. Each starts at the surface's size s0 and
// picks its direction by the extent at s0. Growing, it answers the largest size at which the
// text fits, counting up from s0; shrinking, the largest below the proportional guess
// MulDiv(s0, target, extent at s0), never the guess itself. The search measures the guess
// (growing) or one below it (shrinking), scales each measurement to the target again a few
// times, then steps 1, 2, 4, ... points until it passes the answer and halves the gap: tens of
// measurements at most, a handful when the guess is near, even from a font of 1 point. Only a
// size measured to fit is answered, so the answer fits whenever any size does; a label too
// small for the text at 1 point gets 1. Both answer a size from MIN_FONT_SIZE to MAX_FONT_SIZE
// and restore the surface's font.
int LargestFontSizeToFitWidth(IMeasuringSurface& aCanvas, const QString& aText, int aWidth);
int LargestFontSizeToFitHeight(IMeasuringSurface& aCanvas, const QString& aText, int aHeight);

// A label's new size when the window goes from AWindowOld to AWindowNow: each side scaled by the
// window's ratio on that side, truncated toward zero. A side whose old window extent is 0 or
// less has no ratio and keeps its size.
QSize ScaledLabelSize(QSize ACurrent, QSize AWindowNow, QSize AWindowOld);
