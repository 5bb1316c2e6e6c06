#include "BreakPlot.h"

#include "LorenzKeys.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace {

constexpr int COLUMNS = 4;
constexpr int PANEL_WIDTH = 330;
constexpr int PANEL_HEIGHT = 190;
constexpr int HEADER = 46;
constexpr double THRESHOLD = 2.5;

void DrawRun(QPainter& P, const QRect& APanel, const TBreakRun& ARun) {
    const QRect Plot = APanel.adjusted(38, 26, -10, -22);
    DrawPanelFrame(P, APanel, Plot, RunTitle(ARun));
    if (ARun.Sigma.empty())
        return;

    const auto [MinIt, MaxIt] = std::minmax_element(ARun.Sigma.begin(), ARun.Sigma.end());
    const double Low = std::min(-3.0, std::floor(double(*MinIt)));
    const double High = std::max(THRESHOLD + 1.5, std::ceil(double(*MaxIt) + 1));
    const size_t n = ARun.Sigma.size();
    auto X = [&](double AIndex) {
        return Plot.left() + (n > 1 ? AIndex / double(n - 1) : 0.5) * Plot.width();
    };
    auto Y = [&](double ASigma) {
        return Plot.bottom() - (ASigma - Low) / (High - Low) * Plot.height();
    };

    // Axis: σ marks on the left, the settings' range below.
    P.setPen(QColor(90, 90, 90));
    const QFontMetrics Fm(P.font());
    for (double s = std::ceil(Low / 5) * 5; s <= High; s += 5) {
        const int y = int(Y(s));
        P.drawText(QRect(APanel.left(), y - 8, 34, 16), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(s, 'f', 0));
    }
    DrawCountBelow(P, Plot, QStringLiteral("%1 settings").arg(n));

    // The random mean and the usual threshold.
    DrawLevel(P, Plot, Y(0), QColor(110, 110, 110), QStringLiteral("random mean"));
    DrawLevel(P, Plot, Y(THRESHOLD), QColor(220, 120, 0), QStringLiteral("2.5σ"));

    // Every setting: a stick each when they fit, else the range of each pixel column.
    P.setPen(QPen(QColor(40, 90, 170), 1));
    if (n <= size_t(Plot.width()) / 3) {
        for (size_t k = 0; k < n; ++k)
            P.drawLine(QPointF(X(double(k)), Y(0)), QPointF(X(double(k)), Y(ARun.Sigma[k])));
    } else {
        const int Width = Plot.width();
        std::vector<float> Lo(size_t(Width) + 1, 1e9f), Hi(size_t(Width) + 1, -1e9f);
        for (size_t k = 0; k < n; ++k) {
            const size_t c = size_t(std::lround(double(k) / double(n - 1) * Width));
            Lo[c] = std::min(Lo[c], ARun.Sigma[k]);
            Hi[c] = std::max(Hi[c], ARun.Sigma[k]);
        }
        for (int c = 0; c <= Width; ++c)
            if (Lo[size_t(c)] <= Hi[size_t(c)])
                P.drawLine(QPointF(Plot.left() + c, Y(Lo[size_t(c)])),
                           QPointF(Plot.left() + c, Y(Hi[size_t(c)]) - 0.5));
    }

    // The chosen setting.
    const QPointF Chosen(X(ARun.Best), Y(ARun.BestSigma()));
    P.setPen(QPen(QColor(200, 30, 30), 2));
    P.setBrush(Qt::NoBrush);
    P.drawEllipse(Chosen, 4, 4);
    const QString Label =
        QStringLiteral("%1  %2σ").arg(RunChoice(ARun)).arg(ARun.BestSigma(), 0, 'f', 1);
    const int LabelWidth = Fm.horizontalAdvance(Label) + 4;
    double Left = Chosen.x() + 7;
    if (Left + LabelWidth > Plot.right())
        Left = Chosen.x() - 7 - LabelWidth;
    Left = std::max(Left, double(Plot.left()) + 2);
    P.drawText(QRectF(Left, std::max(Chosen.y() - 8, double(Plot.top())), LabelWidth, 16),
               Qt::AlignLeft | Qt::AlignVCenter, Label);
}

void Draw(QPainter& P, const QSize& ASize, const TBreakResult& AResult, const QString& ATitle) {
    P.setRenderHint(QPainter::Antialiasing);
    QString Summary;
    switch (AResult.Verdict) {
    case TBreakVerdict::Set:
        Summary = QStringLiteral("Set: %1. The decipherment scores %2σ over %3; weakest "
                                 "impulse %4σ.")
                      .arg(StartListText(AResult.Start))
                      .arg(AResult.Sigma, 0, 'f', 1)
                      .arg(CountOf(AResult.LettersUsed, QStringLiteral("letter"),
                                   QStringLiteral("letters")))
                      .arg(AResult.WeakestSigma, 0, 'f', 1);
        break;
    case TBreakVerdict::OpeningUnread:
        Summary = QStringLiteral("Not printed: %1 passes the impulse check but opens with random "
                                 "codes, up to character %2.")
                      .arg(StartListText(AResult.Start))
                      .arg(AResult.Ends.OpeningTo);
        break;
    case TBreakVerdict::EndingUnread:
        Summary = QStringLiteral("Not printed: %1 passes the impulse check but ends in random "
                                 "codes, from character %2 on.")
                      .arg(StartListText(AResult.Start))
                      .arg(AResult.Ends.EndingFrom + 1);
        break;
    case TBreakVerdict::NoLetters:
    case TBreakVerdict::NothingStandsOut:
        Summary = QStringLiteral("No setting stands out: the best decipherment scores %1σ over "
                                 "%2; weakest impulse %3σ.")
                      .arg(AResult.Sigma, 0, 'f', 1)
                      .arg(CountOf(AResult.LettersUsed, QStringLiteral("letter"),
                                   QStringLiteral("letters")))
                      .arg(AResult.WeakestSigma, 0, 'f', 1);
        break;
    }
    DrawHeading(P, ASize, ATitle, Summary);
    for (size_t r = 0; r < AResult.Runs.size(); ++r) {
        const int Col = int(r) % COLUMNS, Row = int(r) / COLUMNS;
        DrawRun(P, QRect(Col * PANEL_WIDTH, HEADER + Row * PANEL_HEIGHT, PANEL_WIDTH, PANEL_HEIGHT),
                AResult.Runs[r]);
    }
}

} // namespace

QString RunTitle(const TBreakRun& ARun) {
    QStringList Names;
    for (int Wheel : ARun.Wheels)
        Names << WheelName(Wheel);
    QString Against;
    switch (ARun.Kind) {
    case TRunKind::CipherSums:
        Against = QStringLiteral("sums of the ciphertext");
        break;
    case TRunKind::OtherFour:
        Against = QStringLiteral("against the other four");
        break;
    case TRunKind::MotorOpening:
        Against = QStringLiteral("first %1 characters").arg(ARun.Characters);
        break;
    case TRunKind::MotorHeld:
        Against = QStringLiteral("where the wheels held");
        break;
    case TRunKind::DeChi:
        Against = QStringLiteral("on the de-chi");
        break;
    case TRunKind::Last:
        Against = QStringLiteral("last");
        break;
    case TRunKind::Together:
        Against = QStringLiteral("together");
        break;
    }
    return Names.join(QLatin1Char(' ')) + QStringLiteral(", ") + Against;
}

QString RunChoice(const TBreakRun& ARun) {
    QStringList Chosen;
    for (size_t k = 0; k < ARun.Wheels.size() && k < ARun.Positions.size(); ++k)
        Chosen << QStringLiteral("%1=%2").arg(WheelName(ARun.Wheels[k])).arg(ARun.Positions[k]);
    return Chosen.join(QLatin1Char(' '));
}

std::optional<TPlotFormat> PlotFormatOf(const QString& AFileName) {
    if (AFileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        return TPlotFormat::Png;
    if (AFileName.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        return TPlotFormat::Svg;
    return std::nullopt;
}

QByteArray RenderPicture(const QSize& ASize, const QString& ATitle, TPlotFormat AFormat,
                         const std::function<void(QPainter&)>& ADraw) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    if (AFormat == TPlotFormat::Png) {
        QImage Image(ASize, QImage::Format_RGB32);
        {
            QPainter P(&Image);
            ADraw(P);
        }
        QImageWriter Writer(&Buffer, "png");
        if (!Writer.write(Image))
            throw ESkellmarError(
                QStringLiteral("cannot make the PNG picture: %1").arg(Writer.errorString()));
    } else {
        QSvgGenerator Svg;
        Svg.setOutputDevice(&Buffer);
        Svg.setSize(ASize);
        Svg.setViewBox(QRect(QPoint(0, 0), ASize));
        Svg.setTitle(ATitle);
        QPainter P(&Svg);
        ADraw(P);
    }
    return Bytes;
}

QFont DrawHeading(QPainter& P, const QSize& ASize, const QString& ATitle, const QString& ASummary) {
    P.fillRect(QRect(QPoint(0, 0), ASize), Qt::white);
    QFont Font = P.font();
    Font.setPixelSize(11);
    QFont Big = Font;
    Big.setPixelSize(15);
    Big.setBold(true);
    P.setFont(Big);
    P.setPen(Qt::black);
    P.drawText(QRect(10, 6, ASize.width() - 20, 20), Qt::AlignLeft | Qt::AlignVCenter, ATitle);
    P.setFont(Font);
    P.drawText(QRect(10, 26, ASize.width() - 20, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(Font).elidedText(ASummary, Qt::ElideRight, ASize.width() - 20));
    return Font;
}

void DrawPanelFrame(QPainter& P, const QRect& APanel, const QRect& APlot, const QString& ATitle) {
    P.setPen(QColor(40, 40, 40));
    QFont Title = P.font();
    Title.setBold(true);
    P.setFont(Title);
    P.drawText(APanel.adjusted(8, 4, -6, 0), Qt::AlignLeft | Qt::AlignTop,
               QFontMetrics(Title).elidedText(ATitle, Qt::ElideRight, APanel.width() - 16));
    Title.setBold(false);
    P.setFont(Title);
    P.setPen(QColor(200, 200, 200));
    P.drawRect(APlot);
}

void DrawLevel(QPainter& P, const QRect& APlot, double AY, const QColor& AColour,
               const QString& ALabel) {
    P.setPen(QPen(AColour, 1, Qt::DashLine));
    P.drawLine(QPointF(APlot.left(), AY), QPointF(APlot.right(), AY));
    P.setPen(AColour);
    P.drawText(QRectF(APlot.left() + 3, AY - 15, APlot.width() - 6, 14),
               Qt::AlignRight | Qt::AlignBottom, ALabel);
}

void DrawCountBelow(QPainter& P, const QRect& APlot, const QString& ALast) {
    const QRect Below(APlot.left(), APlot.bottom() + 2, APlot.width(), 18);
    P.drawText(Below, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("1"));
    P.drawText(Below, Qt::AlignRight | Qt::AlignTop, ALast);
}

QByteArray DrawBreakPlot(const TBreakResult& AResult, const QString& ATitle, TPlotFormat AFormat) {
    const int Rows = std::max<int>(1, int(AResult.Runs.size() + COLUMNS - 1) / COLUMNS);
    const QSize Size(COLUMNS * PANEL_WIDTH, HEADER + Rows * PANEL_HEIGHT + 6);
    return RenderPicture(Size, ATitle, AFormat,
                         [&](QPainter& P) { Draw(P, Size, AResult, ATitle); });
}
