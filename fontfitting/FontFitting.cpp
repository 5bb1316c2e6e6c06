#include "FontFitting.h"

#include "MulDiv.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <limits>

TFontMeasuringSurface::TFontMeasuringSurface(const QFont& AFont)
    : FFont(AFont), FSavedFont(AFont) {}

int TFontMeasuringSurface::FontSize() const {
    const int Points = FFont.pointSize();
    return Points > 0 ? Points : QFontInfo(FFont).pointSize();
}

void TFontMeasuringSurface::SetFontSize(int ASize) {
    FFont.setPointSize(std::max(ASize, MIN_FONT_SIZE));
}

QSize TFontMeasuringSurface::TextExtent(const QString& AText) const {
    ++FMeasurements;
    const QFontMetrics Metrics(FFont);
    return {Metrics.horizontalAdvance(AText), Metrics.height()};
}

void TFontMeasuringSurface::SaveFont() {
    FSavedFont = FFont;
}

void TFontMeasuringSurface::RestoreFont() {
    FFont = FSavedFont;
}

namespace {

// Puts the surface's font back however the search ends.
class TSavedFont {
public:
    explicit TSavedFont(IMeasuringSurface& ACanvas) : FCanvas(ACanvas) { FCanvas.SaveFont(); }
    ~TSavedFont() { FCanvas.RestoreFont(); }
    TSavedFont(const TSavedFont&) = delete;
    TSavedFont& operator=(const TSavedFont&) = delete;

private:
    IMeasuringSurface& FCanvas;
};

using TExtentSide = int (QSize::*)() const;

int LargestFontSizeToFit(IMeasuringSurface& aCanvas, const QString& aText, int ATarget,
                         TExtentSide ASide) {
    const TSavedFont Saved(aCanvas);
    // A font can only be measured at 1 point or more; the bounds hold from the first step.
    int Size = aCanvas.FontSize();
    if (Size < MIN_FONT_SIZE || Size > MAX_FONT_SIZE) {
        Size = std::clamp(Size, MIN_FONT_SIZE, MAX_FONT_SIZE);
        aCanvas.SetFontSize(Size);
    }
    const int InitialExtent = (aCanvas.TextExtent(aText).*ASide)();
    const auto Extent = [&](int ASize) {
        aCanvas.SetFontSize(ASize);
        return (aCanvas.TextExtent(aText).*ASide)();
    };

    if (InitialExtent < ATarget) {
        // MulDiv answers -1 for a text that measures nothing (nothing to scale from: start where
        // we are) and for a guess beyond 32 bits (far beyond the largest size).
        int Guess = Size;
        if (InitialExtent > 0) {
            Guess = MulDiv(Size, ATarget, InitialExtent);
            if (Guess < 0)
                Guess = MAX_FONT_SIZE;
        }
        Size = std::clamp(Guess, MIN_FONT_SIZE, MAX_FONT_SIZE);
        // The guess scales from one measurement, which at small sizes is off (a font of 1 point
        // measures wider than its share): when the text at the guess is too big, the answer
        // lies below it.
        if (Extent(Size) > ATarget) {
            while (Size > MIN_FONT_SIZE) {
                --Size;
                if (Extent(Size) <= ATarget)
                    return Size;
            }
            return MIN_FONT_SIZE;
        }
        while (Size < MAX_FONT_SIZE) {
            ++Size;
            if (Extent(Size) > ATarget)
                return Size - 1;
        }
        return MAX_FONT_SIZE;
    }
    if (InitialExtent > ATarget) {
        // Here InitialExtent > 0 unless the target is negative, which fits at no size.
        const int Guess = InitialExtent > 0 ? MulDiv(Size, ATarget, InitialExtent) : MIN_FONT_SIZE;
        Size = std::clamp(Guess, MIN_FONT_SIZE, MAX_FONT_SIZE);
        while (Size > MIN_FONT_SIZE) {
            --Size;
            if (Extent(Size) <= ATarget)
                return Size;
        }
        return MIN_FONT_SIZE;
    }
    return Size;
}

// Window extents are whole pixels; the product is taken in 64 bits so that no size overflows.
int ScaledSide(int ACurrent, int ANow, int AOld) {
    if (AOld <= 0)
        return ACurrent;
    const qint64 Scaled = qint64{ACurrent} * ANow / AOld;
    return static_cast<int>(std::clamp<qint64>(Scaled, std::numeric_limits<int>::min(),
                                               std::numeric_limits<int>::max()));
}

} // namespace

int LargestFontSizeToFitWidth(IMeasuringSurface& aCanvas, const QString& aText, int aWidth) {
    return LargestFontSizeToFit(aCanvas, aText, aWidth, &QSize::width);
}

int LargestFontSizeToFitHeight(IMeasuringSurface& aCanvas, const QString& aText, int aHeight) {
    return LargestFontSizeToFit(aCanvas, aText, aHeight, &QSize::height);
}

int CalculateMaxSize(IMeasuringSurface& aCanvas, const QString& aText, int aWidth, int aHeight) {
    if (aText.isEmpty())
        return aCanvas.FontSize() - 4;
    const int w = LargestFontSizeToFitWidth(aCanvas, aText, aWidth);
    const int h = LargestFontSizeToFitHeight(aCanvas, aText, aHeight);
    return w < h ? w - 4 : h - 4;
}

QSize ScaledLabelSize(QSize ACurrent, QSize AWindowNow, QSize AWindowOld) {
    const int Height = ScaledSide(ACurrent.height(), AWindowNow.height(), AWindowOld.height());
    const int Width = ScaledSide(ACurrent.width(), AWindowNow.width(), AWindowOld.width());
    return {Width, Height};
}
