#include "FontFitting.h"

#include "MulDiv.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <algorithm>
#include <limits>

QSize TTextExtentCache::TextExtent(const QFont& AFont, const QString& AText) {
    TKey Key{AFont, AText};
    if (const auto Found = FExtents.constFind(Key); Found != FExtents.cend())
        return *Found;
    if (FExtents.size() >= MAX_ENTRIES)
        FExtents.clear();
    const QFontMetrics Metrics(AFont);
    const QSize Extent(Metrics.horizontalAdvance(AText), Metrics.height());
    FExtents.insert(std::move(Key), Extent);
    return Extent;
}

TFontMeasuringSurface::TFontMeasuringSurface(const QFont& AFont, TTextExtentCache* ACache)
    : FFont(AFont), FSavedFont(AFont), FCache(ACache) {}

int TFontMeasuringSurface::FontSize() const {
    const int Points = FFont.pointSize();
    return Points > 0 ? Points : QFontInfo(FFont).pointSize();
}

void TFontMeasuringSurface::SetFontSize(int ASize) {
    FFont.setPointSize(std::max(ASize, MIN_FONT_SIZE));
}

QSize TFontMeasuringSurface::TextExtent(const QString& AText) const {
    ++FMeasurements;
    if (FCache)
        return FCache->TextExtent(FFont, AText);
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

// One search for the largest size at which a text fits. It keeps the sizes it has learnt
// between: the text fits at FLow (or FLow is below MIN_FONT_SIZE, where nothing is measured) and
// does not at FHigh (or FHigh is past MAX_FONT_SIZE). Every size it measures lies strictly
// between, so the gap shrinks at each step and the search ends.
class TFitSearch {
public:
    TFitSearch(IMeasuringSurface& ACanvas, const QString& AText, int ATarget, TExtentSide ASide)
        : FCanvas(ACanvas), FText(AText), FTarget(ATarget), FSide(ASide) {}

    int Extent() const { return (FCanvas.TextExtent(FText).*FSide)(); }

    // The sizes still open, from ALow + 1 to AHigh - 1.
    void Between(int ALow, int AHigh) {
        FLow = ALow;
        FHigh = AHigh;
    }

    // Scales the last measurement to the target, a few times: the extent is nearly
    // proportional to the size, so this lands within a point or two of the answer. (A font of
    // 1 point measures wider than its share, which the second step corrects.) A text that
    // measures nothing gives nothing to scale.
    void Refine() {
        for (int Step = 0; Step < PROPORTIONAL_STEPS && Unsettled() && FLastExtent > 0; ++Step) {
            int Guess = MulDiv(FLast, FTarget, FLastExtent);
            if (Guess < 0 && FLastExtent < FTarget)
                Guess = MAX_FONT_SIZE; // beyond 32 bits
            Measure(std::clamp(Guess, FLow + 1, FHigh - 1));
        }
    }

    // From the last size measured, steps of 1, 2, 4, ... points toward the answer until one
    // passes it, then halves the gap.
    int Finish() {
        const int Origin = FLast;
        const bool Up = LastFits();
        for (int Step = 1; Unsettled(); Step *= 2) {
            const int Next =
                Up ? std::min(Origin + Step, FHigh - 1) : std::max(Origin - Step, FLow + 1);
            Measure(Next);
            if (LastFits() != Up)
                break;
        }
        while (Unsettled())
            Measure(FLow + (FHigh - FLow) / 2);
        return std::max(FLow, MIN_FONT_SIZE);
    }

    // Measures ASize and moves the bound it falls on.
    void Measure(int ASize) {
        FCanvas.SetFontSize(ASize);
        Measured(ASize, Extent());
    }
    void Measured(int ASize, int AExtent) {
        FLast = ASize;
        FLastExtent = AExtent;
        (LastFits() ? FLow : FHigh) = ASize;
    }

private:
    static constexpr int PROPORTIONAL_STEPS = 3;

    bool Unsettled() const { return FHigh - FLow > 1; }
    bool LastFits() const { return FLastExtent <= FTarget; }

    IMeasuringSurface& FCanvas;
    const QString& FText;
    const int FTarget;
    const TExtentSide FSide;
    int FLow = MIN_FONT_SIZE - 1;
    int FHigh = MAX_FONT_SIZE + 1;
    int FLast = 0;
    int FLastExtent = 0;
};

int LargestFontSizeToFit(IMeasuringSurface& aCanvas, const QString& aText, int ATarget,
                         TExtentSide ASide) {
    const TSavedFont Saved(aCanvas);
    // A font can only be measured at 1 point or more; the bounds hold from the first step.
    int Size = aCanvas.FontSize();
    if (Size < MIN_FONT_SIZE || Size > MAX_FONT_SIZE) {
        Size = std::clamp(Size, MIN_FONT_SIZE, MAX_FONT_SIZE);
        aCanvas.SetFontSize(Size);
    }
    TFitSearch Search(aCanvas, aText, ATarget, ASide);
    const int InitialExtent = Search.Extent();

    if (InitialExtent < ATarget) {
        // Growing: every size from here to the largest is open. The first guess is measured,
        // and when the text at it is too big, the search goes on below it.
        Search.Between(Size, MAX_FONT_SIZE + 1);
        Search.Measured(Size, InitialExtent);
    } else if (InitialExtent > ATarget) {
        // Shrinking: the answer lies below the proportional guess, never at it, so the first
        // size measured is one below. Here InitialExtent > 0 unless the target is negative,
        // which fits at no size.
        const int Guess = InitialExtent > 0 ? MulDiv(Size, ATarget, InitialExtent) : MIN_FONT_SIZE;
        const int Below = std::clamp(Guess, MIN_FONT_SIZE, MAX_FONT_SIZE);
        if (Below == MIN_FONT_SIZE)
            return MIN_FONT_SIZE;
        Search.Between(MIN_FONT_SIZE - 1, Below);
        Search.Measure(Below - 1);
    } else {
        return Size;
    }
    Search.Refine();
    return Search.Finish();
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
