#include "PlotView.h"

#include "LorenzErrors.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace {

// Letters for a room: the window's own font, this much larger.
constexpr double TITLE_SCALE = 1.6;
constexpr double CAPTION_SCALE = 1.25;
// A click enlarges a part of the picture this much: a panel of the setting's runs (one of four
// across) then fills most of the view.
constexpr double ZOOM = 3.5;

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

TPlotPicture::TPlotPicture(TPlotView::TDraw ADraw, const QString& ACaption)
    : FDraw(std::move(ADraw)), FCaption(ACaption) {
    try {
        FRenderer = std::make_unique<QSvgRenderer>(FDraw(TPlotFormat::Svg));
        // Made on a worker, the reader is handed to the thread that paints it.
        if (QCoreApplication* App = QCoreApplication::instance())
            FRenderer->moveToThread(App->thread());
    } catch (const ESkellmarError& E) {
        FError = E.Message();
    }
}

TPlotPicture::~TPlotPicture() = default;

void TPlotView::Show(TPlotPicture& APicture) {
    FDraw = APicture.FDraw;
    FRenderer = std::move(APicture.FRenderer);
    FZoom = QRectF();
    FCaption->setText(APicture.FError.isEmpty()
                          ? APicture.FCaption + QStringLiteral("\n") + FAxes +
                                QStringLiteral(" Click the picture to enlarge a part of it.")
                          : APicture.FError);
    FSave->setEnabled(true);
    update();
}

void TPlotView::Clear() {
    FDraw = nullptr;
    FRenderer.reset();
    FZoom = QRectF();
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

QRect TPlotView::PictureArea() const {
    const int Top = FTitle->geometry().bottom() + 6;
    const int Bottom = std::min(FCaption->geometry().top(), FSave->geometry().top()) - 6;
    return QRect(8, Top, width() - 16, Bottom - Top);
}

QRectF TPlotView::ShownPart() const {
    return FZoom.isEmpty() ? QRectF(QPointF(0, 0), FRenderer->defaultSize()) : FZoom;
}

QRectF TPlotView::Target() const {
    // The part shown, as large as fits, its shape kept.
    const QRect Area = PictureArea();
    const QSizeF Part = ShownPart().size();
    const double Scale = std::min(Area.width() / Part.width(), Area.height() / Part.height());
    const QSizeF Shown = Part * Scale;
    return QRectF(Area.x() + (Area.width() - Shown.width()) / 2,
                  Area.y() + (Area.height() - Shown.height()) / 2, Shown.width(), Shown.height());
}

void TPlotView::mousePressEvent(QMouseEvent* AEvent) {
    if (!FRenderer || !FRenderer->isValid() || AEvent->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(AEvent);
    if (!FZoom.isEmpty()) {
        FZoom = QRectF();
    } else {
        const QRectF Shown = Target();
        if (!Shown.contains(AEvent->position()))
            return;
        const QSizeF Whole = FRenderer->defaultSize();
        const QPointF At((AEvent->position().x() - Shown.x()) / Shown.width() * Whole.width(),
                         (AEvent->position().y() - Shown.y()) / Shown.height() * Whole.height());
        // The part keeps the view's own shape, so that it fills the view.
        const QRect Area = PictureArea();
        double Width = Whole.width() / ZOOM;
        double Height = Width * Area.height() / std::max(1, Area.width());
        Height = std::min(Height, Whole.height());
        Width = std::min(Width, Whole.width());
        const double Left = std::clamp(At.x() - Width / 2, 0.0, Whole.width() - Width);
        const double Top = std::clamp(At.y() - Height / 2, 0.0, Whole.height() - Height);
        FZoom = QRectF(Left, Top, Width, Height);
    }
    update();
}

void TPlotView::paintEvent(QPaintEvent* /*AEvent*/) {
    QPainter P(this);
    const QRect Area = PictureArea();
    if (Area.height() < 20 || Area.width() < 20)
        return;
    if (!FRenderer || !FRenderer->isValid()) {
        P.setPen(palette().color(QPalette::PlaceholderText));
        P.drawRect(Area.adjusted(0, 0, -1, -1));
        return;
    }
    P.setRenderHint(QPainter::Antialiasing);
    P.setClipRect(Area);
    FRenderer->setViewBox(ShownPart());
    FRenderer->render(&P, Target());
}
