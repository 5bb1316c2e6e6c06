#include "PlotView.h"

#include "LorenzErrors.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// Letters for a room: the window's own font, this much larger.
constexpr double TITLE_SCALE = 1.6;
constexpr double CAPTION_SCALE = 1.25;

QFont Scaled(QFont AFont, double AScale, bool ABold) {
    AFont.setPointSizeF(AFont.pointSizeF() * AScale);
    AFont.setBold(ABold);
    return AFont;
}

} // namespace

TPlotView::TPlotView(const QString& ATitle, const QString& AAxes, const QString& AEmpty,
                     QWidget* AParent)
    : QWidget(AParent), FTitle(new QLabel(ATitle, this)), FCaption(new QLabel(this)),
      FSave(new QPushButton(QStringLiteral("Save picture…"), this)), FAxes(AAxes), FEmpty(AEmpty) {
    FTitle->setFont(Scaled(font(), TITLE_SCALE, true));
    FCaption->setFont(Scaled(font(), CAPTION_SCALE, false));
    FCaption->setWordWrap(true);
    FCaption->setObjectName(QStringLiteral("Caption"));
    FSave->setObjectName(QStringLiteral("SavePicture"));
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(FTitle);
    Layout->addStretch(1); // the picture is painted in the space between
    auto* Bottom = new QHBoxLayout;
    Bottom->addWidget(FCaption, 1);
    Bottom->addWidget(FSave, 0, Qt::AlignBottom);
    Layout->addLayout(Bottom);
    connect(FSave, &QPushButton::clicked, this, &TPlotView::SaveClick);
    FFileNameQuery = [](QWidget* AParent, const QString& ASuggested) {
        return QFileDialog::getSaveFileName(AParent, QStringLiteral("Save the picture"), ASuggested,
                                            QStringLiteral("Pictures (*.png *.svg)"));
    };
    Clear();
}

TPlotView::~TPlotView() = default;

void TPlotView::Show(TDraw ADraw, const QString& ACaption) {
    FDraw = std::move(ADraw);
    FRenderer.reset();
    try {
        FRenderer = std::make_unique<QSvgRenderer>(FDraw(TPlotFormat::Svg));
        FCaption->setText(ACaption + QStringLiteral("\n") + FAxes);
    } catch (const ESkellmarError& E) {
        FCaption->setText(E.Message());
    }
    FSave->setEnabled(true);
    update();
}

void TPlotView::Clear() {
    FDraw = nullptr;
    FRenderer.reset();
    FCaption->setText(FEmpty);
    FSave->setEnabled(false);
    update();
}

QString TPlotView::SaveTo(const QString& AFileName) const {
    const std::optional<TPlotFormat> Format = PlotFormatOf(AFileName);
    if (!Format)
        return QStringLiteral("A picture is saved as PNG or SVG: give the file a name ending in "
                              ".png or .svg.");
    if (!FDraw)
        return QStringLiteral("There is no picture to save yet: run a job first.");
    QByteArray Bytes;
    try {
        Bytes = FDraw(*Format);
    } catch (const ESkellmarError& E) {
        return E.Message();
    }
    // Written beside the file and renamed, so that a failed save leaves an older file whole.
    QSaveFile File(AFileName);
    if (!File.open(QIODevice::WriteOnly) || File.write(Bytes) != Bytes.size() || !File.commit())
        return QStringLiteral("Cannot write the picture \"%1\": %2")
            .arg(AFileName, File.errorString());
    return QString();
}

void TPlotView::SaveClick() {
    const QString FileName = FFileNameQuery(this, FTitle->text() + QStringLiteral(".png"));
    if (FileName.isEmpty())
        return;
    if (const QString Refusal = SaveTo(FileName); !Refusal.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Skellmar Codebreaking"), Refusal);
}

void TPlotView::paintEvent(QPaintEvent* /*AEvent*/) {
    QPainter P(this);
    const int Top = FTitle->geometry().bottom() + 6;
    const int Bottom = std::min(FCaption->geometry().top(), FSave->geometry().top()) - 6;
    const QRect Area(8, Top, width() - 16, Bottom - Top);
    if (Area.height() < 20 || Area.width() < 20)
        return;
    if (!FRenderer || !FRenderer->isValid()) {
        P.setPen(palette().color(QPalette::PlaceholderText));
        P.drawRect(Area.adjusted(0, 0, -1, -1));
        return;
    }
    // The whole picture, as large as fits, its shape kept.
    const QSizeF Picture = FRenderer->defaultSize();
    const double Scale = std::min(Area.width() / Picture.width(), Area.height() / Picture.height());
    const QSizeF Shown = Picture * Scale;
    const QRectF Target(Area.x() + (Area.width() - Shown.width()) / 2, Area.y(), Shown.width(),
                        Shown.height());
    P.setRenderHint(QPainter::Antialiasing);
    FRenderer->render(&P, Target);
}
