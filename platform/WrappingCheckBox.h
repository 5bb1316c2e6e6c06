#pragma once

#include <QCheckBox>

// A check box whose caption wraps onto further lines when its width is too small for it, as
// QCheckBox draws its caption on one line only. The caption stays the box's own text, so it is
// what a screen reader reads.
class TWrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    bool hitButton(const QPoint& APos) const override { return rect().contains(APos); }

private:
    QRect IndicatorRect() const;
    QRect TextRect() const;
};
