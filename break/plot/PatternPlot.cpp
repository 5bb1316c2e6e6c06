#include "PatternPlot.h"

#include "LorenzKeys.h"
#include "PatternWords.h"

#include <QPainter>
#include <algorithm>
#include <array>

namespace {

constexpr auto SIZES = TLorenzWheel::LORENZ_WHEEL_SIZES;
constexpr auto FIRST_PIN = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS;

constexpr int CELL_WIDTH = 8;
// Rows are squeezed to fit this height, down to MIN_CELL_HEIGHT; a longer key shows its first
// rows only.
constexpr int GRID_HEIGHT = 560;
constexpr int MIN_CELL_HEIGHT = 2;
constexpr int MAX_CELL_HEIGHT = 8;
constexpr int HEADER = 50;
constexpr int MARGIN = 36; // left of each panel, for the row labels
constexpr int GAP = 14;
constexpr int LEAN_HEIGHT = 26;

const QColor HOLD_CROSS(20, 45, 130);
const QColor OTHER_CROSS(170, 170, 185);
const QColor TEXT(40, 40, 40);

// What one panel shows: ΔK's bit j in rows of R_j's period, and what was read from it.
struct TPanel {
    int Wheel = 0;
    int Period = 0;
    std::vector<quint8> DeltaRead, Read; // ΔR and R from the character the key starts at
};

void Draw(QPainter& P, const QSize& ASize, const std::vector<TPanel>& APanels,
          const std::vector<quint8>& AKey, const std::vector<quint8>& AHolds, int AImpulseRows,
          int ACellHeight, const QString& ATitle, const QString& ASummary) {
    const QFont Font = DrawHeading(P, ASize, ATitle, ASummary);

    const int N = int(AKey.size());
    int Left = 0;
    for (size_t j = 0; j < APanels.size(); ++j) {
        const TPanel& Panel = APanels[j];
        const int Width = Panel.Period * CELL_WIDTH;
        const int GridLeft = Left + MARGIN;
        const int Rows = (N + Panel.Period - 1) / Panel.Period;
        const int Shown = std::min(Rows, AImpulseRows);
        const QRect Grid(GridLeft, HEADER + 16, Width, Shown * ACellHeight);
        P.setPen(TEXT);
        QFont Bold = Font;
        Bold.setBold(true);
        P.setFont(Bold);
        const QString Name = WheelName(Panel.Wheel);
        P.drawText(QRect(GridLeft, HEADER, Width + GAP, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("ΔK%1 in rows of %2").arg(j + 1).arg(Panel.Period));
        P.setFont(Font);
        P.drawText(QRect(Left, Grid.top(), MARGIN - 4, 12), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("1"));
        P.drawText(QRect(Left, Grid.bottom() - 11, MARGIN - 4, 12),
                   Qt::AlignRight | Qt::AlignBottom, QString::number(Shown));
        P.setPen(Qt::NoPen);
        // ΔK begins at the second character; row r column c is character r × period + c.
        std::vector<int> Crosses(size_t(Panel.Period), 0), Reads(size_t(Panel.Period), 0);
        for (int t = 1; t < N; ++t) {
            const int Row = t / Panel.Period, Column = t % Panel.Period;
            const int Bit = ((AKey[size_t(t)] ^ AKey[size_t(t - 1)]) >> j) & 1;
            ++Reads[size_t(Column)];
            Crosses[size_t(Column)] += Bit;
            if (Bit && Row < Shown)
                P.fillRect(QRect(GridLeft + Column * CELL_WIDTH, Grid.top() + Row * ACellHeight,
                                 CELL_WIDTH - 1, std::max(1, ACellHeight - 1)),
                           AHolds[size_t(t)] ? HOLD_CROSS : OTHER_CROSS);
        }
        P.setPen(QColor(200, 200, 200));
        P.setBrush(Qt::NoBrush);
        P.drawRect(Grid.adjusted(-1, -1, 0, 0));

        // Each column's lean: the share of crosses above or below one half.
        const int LeanMiddle = Grid.bottom() + 6 + LEAN_HEIGHT / 2;
        P.setPen(QColor(200, 200, 200));
        P.drawLine(GridLeft, LeanMiddle, GridLeft + Width, LeanMiddle);
        for (int c = 0; c < Panel.Period; ++c) {
            if (!Reads[size_t(c)])
                continue;
            // A lean of a quarter either way fills the strip: holds are about half the reads.
            const double Lean = double(Crosses[size_t(c)]) / Reads[size_t(c)] - 0.5;
            const int Height =
                std::clamp(int(Lean * 2 * LEAN_HEIGHT), -LEAN_HEIGHT / 2, LEAN_HEIGHT / 2);
            P.fillRect(QRect(GridLeft + c * CELL_WIDTH, std::min(LeanMiddle, LeanMiddle - Height),
                             CELL_WIDTH - 1, std::max(1, std::abs(Height))),
                       QColor(200, 110, 20));
        }
        P.setPen(TEXT);
        P.drawText(QRect(Left, LeanMiddle - 7, MARGIN - 4, 14), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("lean"));

        // The patterns read: a filled box a cross, an empty one a dot.
        auto Pattern = [&](const std::vector<quint8>& APattern, int ATop, const QString& ALabel) {
            P.setPen(TEXT);
            P.drawText(QRect(Left, ATop - 2, MARGIN - 4, 12), Qt::AlignRight | Qt::AlignVCenter,
                       ALabel);
            for (int c = 0; c < Panel.Period; ++c) {
                const QRect Box(GridLeft + c * CELL_WIDTH, ATop, CELL_WIDTH - 2, CELL_WIDTH - 2);
                P.setPen(QColor(90, 90, 90));
                P.setBrush(APattern[size_t(c)] ? QBrush(TEXT) : QBrush(Qt::white));
                P.drawRect(Box);
            }
            P.setBrush(Qt::NoBrush);
        };
        const int PatternTop = LeanMiddle + LEAN_HEIGHT / 2 + 8;
        Pattern(Panel.DeltaRead, PatternTop, QStringLiteral("Δ") + Name);
        Pattern(Panel.Read, PatternTop + 14, Name);
        Left += MARGIN + Width + GAP;
    }
}

} // namespace

QByteArray DrawPatternPlot(TLorenzModel AModel, const std::vector<quint8>& AKey,
                           const TPatternBreakResult& AResult, const QString& ATitle,
                           TPlotFormat AFormat) {
    const int N = int(AKey.size());
    const int FirstRegular = RegularWheel(AModel, 0);
    std::vector<TPanel> Panels;
    int Width = 0, MostRows = 1;
    std::vector<quint8> Regular(size_t(N), 0); // R's code for each character, as read
    for (int j = 0; j < IMPULSES; ++j) {
        TPanel Panel;
        Panel.Wheel = FirstRegular + j;
        Panel.Period = SIZES[size_t(Panel.Wheel)];
        // The pin read for character t: the wheel's start, then one on each character.
        auto Pin = [&](int t) {
            return quint8(AResult.Pins.value(FIRST_PIN[size_t(Panel.Wheel)] +
                                             (AResult.Start[size_t(Panel.Wheel)] - 1 + t) %
                                                 Panel.Period) != 0);
        };
        for (int c = 0; c < Panel.Period; ++c) {
            Panel.Read.push_back(Pin(c));
            Panel.DeltaRead.push_back(Pin(c) ^ Pin(c + Panel.Period - 1));
        }
        for (int t = 0; t < N; ++t)
            Regular[size_t(t)] |= quint8(Pin(t) << j);
        Width += MARGIN + Panel.Period * CELL_WIDTH + GAP;
        MostRows = std::max(MostRows, (N + Panel.Period - 1) / Panel.Period);
        Panels.push_back(std::move(Panel));
    }
    // A hold: ΔK equals the ΔR read on all five impulses.
    std::vector<quint8> Holds(size_t(N), 0);
    for (int t = 1; t < N; ++t)
        Holds[size_t(t)] = (AKey[size_t(t)] ^ AKey[size_t(t - 1)]) ==
                           (Regular[size_t(t)] ^ Regular[size_t(t - 1)]);
    const int CellHeight = std::clamp(GRID_HEIGHT / MostRows, MIN_CELL_HEIGHT, MAX_CELL_HEIGHT);
    const int ImpulseRows = GRID_HEIGHT / CellHeight;
    const int GridHeight = std::min(MostRows, ImpulseRows) * CellHeight;

    int HoldCount = 0;
    for (quint8 Hold : Holds)
        HoldCount += Hold;
    QString Summary =
        AResult.Fits
            ? QStringLiteral("Broken: every pin, %1, from %2 of key.")
                  .arg(StartListText(AResult.Start),
                       CountOf(N, QStringLiteral("character"), QStringLiteral("characters")))
            : QStringLiteral("Not broken (%1); the best patterns found are shown.")
                  .arg(PatternRefusalText(AResult));
    Summary += QStringLiteral(" Dark: a character where ΔK = Δ%1 on all five impulses (%2 of %3), "
                              "as where the motored wheels held.")
                   .arg(WheelName(FirstRegular).left(1))
                   .arg(HoldCount)
                   .arg(std::max(0, N - 1));
    if (MostRows > ImpulseRows)
        Summary += QStringLiteral(" The first %1 rows of each wheel are shown.").arg(ImpulseRows);
    const QSize Size(std::max(Width, 600), HEADER + 16 + GridHeight + 6 + LEAN_HEIGHT + 8 + 40);
    return RenderPicture(Size, ATitle, AFormat, [&](QPainter& P) {
        Draw(P, Size, Panels, AKey, Holds, ImpulseRows, CellHeight, ATitle, Summary);
    });
}
