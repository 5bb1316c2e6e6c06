#include "RectanglePlot.h"

#include "CipherTextWords.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int PANEL_WIDTH = 360;
constexpr int PANEL_HEIGHT = 230;
constexpr int HEADER = 46;
constexpr int PANELS = 3;

struct TAxes {
    QRect Plot;
    double Low = 0, High = 1;
    double Y(double AValue) const {
        return Plot.bottom() - (AValue - Low) / (High - Low) * Plot.height();
    }
};

// A panel's frame, title and value marks; the values' range set from ALow and AHigh.
TAxes Frame(QPainter& P, const QRect& APanel, const QString& ATitle, double ALow, double AHigh) {
    TAxes Axes;
    Axes.Plot = APanel.adjusted(46, 26, -10, -22);
    Axes.Low = ALow;
    Axes.High = AHigh > ALow ? AHigh : ALow + 1;
    DrawPanelFrame(P, APanel, Axes.Plot, ATitle);
    P.setPen(QColor(90, 90, 90));
    const double Step = std::pow(10.0, std::floor(std::log10((Axes.High - Axes.Low) / 2)));
    for (double v = std::ceil(Axes.Low / Step) * Step; v <= Axes.High; v += Step)
        P.drawText(QRect(APanel.left(), int(Axes.Y(v)) - 8, 42, 16),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'g', 4));
    return Axes;
}

// A line through the values, one a step along the panel, with the last step's count below.
void Curve(QPainter& P, const TAxes& AAxes, const std::vector<double>& AValues,
           const QString& AUnit) {
    if (AValues.empty()) {
        P.drawText(AAxes.Plot, Qt::AlignCenter, QStringLiteral("nothing searched"));
        return;
    }
    const size_t n = AValues.size();
    auto X = [&](size_t k) {
        return AAxes.Plot.left() + (n > 1 ? double(k) / double(n - 1) : 0.5) * AAxes.Plot.width();
    };
    P.setPen(QPen(QColor(40, 90, 170), 1.5));
    for (size_t k = 1; k < n; ++k)
        P.drawLine(QPointF(X(k - 1), AAxes.Y(AValues[k - 1])), QPointF(X(k), AAxes.Y(AValues[k])));
    P.setBrush(QColor(40, 90, 170));
    if (n <= 40)
        for (size_t k = 0; k < n; ++k)
            P.drawEllipse(QPointF(X(k), AAxes.Y(AValues[k])), 2, 2);
    P.setBrush(Qt::NoBrush);
    P.setPen(QColor(90, 90, 90));
    DrawCountBelow(P, AAxes.Plot, QStringLiteral("%1 %2").arg(n).arg(AUnit));
}

std::pair<double, double> Range(const std::vector<double>& AValues) {
    if (AValues.empty())
        return {0, 1};
    const auto [Low, High] = std::minmax_element(AValues.begin(), AValues.end());
    const double Margin = std::max(1.0, (*High - *Low) * 0.08);
    return {std::min(0.0, *Low - Margin), *High + Margin};
}

void Draw(QPainter& P, const QSize& ASize, const TRegularPatterns& APatterns, TLorenzModel AModel,
          const QString& ATitle) {
    P.setRenderHint(QPainter::Antialiasing);
    DrawHeading(P, ASize, ATitle,
                APatterns.Found ? QStringLiteral("Found: %1").arg(RegularSummary(APatterns))
                                : QStringLiteral("Not claimed: %1").arg(RegularReason(APatterns)));

    const auto Wheels = TLorenzRectangler::RegularWheels(AModel);
    // The rectangle of the first two impulses, round by round.
    {
        const auto [Low, High] = Range(APatterns.Scores);
        const TAxes Axes = Frame(P, QRect(0, HEADER, PANEL_WIDTH, PANEL_HEIGHT),
                                 QStringLiteral("rectangle %1 + %2, σ by round")
                                     .arg(WheelName(Wheels[0]), WheelName(Wheels[1])),
                                 Low, High);
        Curve(P, Axes, APatterns.Scores, QStringLiteral("rounds"));
    }
    // The climb's best likelihood after each start.
    {
        const auto [Low, High] = Range(APatterns.SearchScores);
        const TAxes Axes = Frame(P, QRect(PANEL_WIDTH, HEADER, PANEL_WIDTH, PANEL_HEIGHT),
                                 QStringLiteral("search, best likelihood by start"), Low, High);
        Curve(P, Axes, APatterns.SearchScores, QStringLiteral("starts"));
    }
    // Each wheel's fall to its nearest rival, and the line a claim needs.
    {
        const double Most = *std::max_element(APatterns.Fall.begin(), APatterns.Fall.end());
        const TAxes Axes = Frame(P, QRect(2 * PANEL_WIDTH, HEADER, PANEL_WIDTH, PANEL_HEIGHT),
                                 QStringLiteral("fall to the nearest rival"), 0,
                                 std::max(Most, APatterns.FallToClaim) * 1.15 + 0.5);
        const double Slot = double(Axes.Plot.width()) / IMPULSES;
        for (int j = 0; j < IMPULSES; ++j) {
            const double Fall = std::max(0.0, APatterns.Fall[size_t(j)]);
            const QRectF Bar(Axes.Plot.left() + Slot * (j + 0.2), Axes.Y(Fall), Slot * 0.6,
                             Axes.Y(0) - Axes.Y(Fall));
            P.fillRect(Bar,
                       Fall >= APatterns.FallToClaim ? QColor(40, 90, 170) : QColor(200, 60, 40));
            P.setPen(QColor(90, 90, 90));
            P.drawText(QRectF(Axes.Plot.left() + Slot * j, Axes.Plot.bottom() + 2, Slot, 18),
                       Qt::AlignHCenter | Qt::AlignTop, WheelName(Wheels[size_t(j)]));
        }
        DrawLevel(P, Axes.Plot, Axes.Y(APatterns.FallToClaim), QColor(220, 120, 0),
                  QStringLiteral("needed to claim"));
    }
}

} // namespace

QByteArray DrawRectanglePlot(const TRegularPatterns& APatterns, TLorenzModel AModel,
                             const QString& ATitle, TPlotFormat AFormat) {
    const QSize Size(PANELS * PANEL_WIDTH, HEADER + PANEL_HEIGHT + 6);
    return RenderPicture(Size, ATitle, AFormat,
                         [&](QPainter& P) { Draw(P, Size, APatterns, AModel, ATitle); });
}
