#include "WrappingCheckBox.h"

#include <QPainter>
#include <QStyleOptionButton>

QRect TWrappingCheckBox::IndicatorRect() const {
    QStyleOptionButton Option;
    initStyleOption(&Option);
    const int W = style()->pixelMetric(QStyle::PM_IndicatorWidth, &Option, this);
    const int H = style()->pixelMetric(QStyle::PM_IndicatorHeight, &Option, this);
    return QRect(0, (height() - H) / 2, W, H);
}

QRect TWrappingCheckBox::TextRect() const {
    const int Gap = style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
    const int Left = IndicatorRect().right() + 1 + Gap;
    return QRect(Left, 0, width() - Left, height());
}

QSize TWrappingCheckBox::minimumSizeHint() const {
    return IndicatorRect().size();
}

void TWrappingCheckBox::paintEvent(QPaintEvent* /*AEvent*/) {
    QPainter Painter(this);
    QStyleOptionButton Option;
    initStyleOption(&Option);
    Option.rect = IndicatorRect();
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &Option, &Painter, this);
    Painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    Painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text());
    if (hasFocus()) {
        QStyleOptionFocusRect Focus;
        Focus.initFrom(this);
        Focus.rect = TextRect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &Focus, &Painter, this);
    }
}
