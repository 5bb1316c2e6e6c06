#include "GridPanel.h"

#include <QResizeEvent>
#include <cmath>

TGridPanel::TGridPanel(QWidget* AParent) : QFrame(AParent) {}

void TGridPanel::EndUpdate() {
    if (FUpdateCount > 0 && --FUpdateCount == 0)
        Arrange();
}

void TGridPanel::SetColumns(const QList<double>& AValues) {
    FColumns = AValues;
    FControls.resize(qsizetype(FColumns.size()) * FRows.size());
    Arrange();
}

void TGridPanel::SetRows(const QList<double>& AValues) {
    FRows = AValues;
    FControls.resize(qsizetype(FColumns.size()) * FRows.size());
    Arrange();
}

bool TGridPanel::AddControl(QWidget* AControl) {
    const auto Free = std::find_if(FControls.begin(), FControls.end(),
                                   [](const QPointer<QWidget>& C) { return C.isNull(); });
    if (Free == FControls.end())
        return false;
    *Free = AControl;
    AControl->setParent(this);
    Arrange();
    return true;
}

QWidget* TGridPanel::ControlAt(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= ColumnCount() || ARow >= RowCount())
        return nullptr;
    return FControls[qsizetype(ARow) * ColumnCount() + ACol];
}

void TGridPanel::ClearControls() {
    for (QPointer<QWidget>& Control : FControls) {
        delete Control.data();
        Control = nullptr;
    }
}

// Cell edges from the running sum of the values, rounded once each, so that the cells add up
// to the whole length and none drifts by the rounding of those before it.
QList<int> TGridPanel::Edges(const QList<double>& AValues, int AFrom, int ALength) {
    double Total = 0;
    for (double V : AValues)
        Total += V;
    QList<int> Result{AFrom};
    double Sum = 0;
    for (double V : AValues) {
        Sum += V;
        Result.append(AFrom + int(std::lround(Total > 0 ? ALength * Sum / Total : 0)));
    }
    return Result;
}

QRect TGridPanel::CellRect(int ACol, int ARow) const {
    const QRect Area = contentsRect();
    const QList<int> X = Edges(FColumns, Area.left(), Area.width());
    const QList<int> Y = Edges(FRows, Area.top(), Area.height());
    return QRect(QPoint(X[ACol], Y[ARow]), QPoint(X[ACol + 1] - 1, Y[ARow + 1] - 1));
}

void TGridPanel::ArrangeControl(QWidget* AControl) {
    // A null would match a free cell.
    const qsizetype Index = AControl ? FControls.indexOf(AControl) : -1;
    if (Index < 0 || FUpdateCount > 0)
        return;
    const int Col = int(Index % ColumnCount()), Row = int(Index / ColumnCount());
    AControl->setGeometry(
        CellRect(Col, Row).adjusted(CELL_MARGIN, CELL_MARGIN, -CELL_MARGIN, -CELL_MARGIN));
}

void TGridPanel::Arrange() {
    if (FUpdateCount > 0 || FColumns.isEmpty() || FRows.isEmpty())
        return;
    const QRect Area = contentsRect();
    const QList<int> X = Edges(FColumns, Area.left(), Area.width());
    const QList<int> Y = Edges(FRows, Area.top(), Area.height());
    for (int R = 0; R < RowCount(); ++R)
        for (int C = 0; C < ColumnCount(); ++C)
            if (QWidget* Control = FControls[qsizetype(R) * ColumnCount() + C])
                Control->setGeometry(
                    QRect(QPoint(X[C], Y[R]), QPoint(X[C + 1] - 1, Y[R + 1] - 1))
                        .adjusted(CELL_MARGIN, CELL_MARGIN, -CELL_MARGIN, -CELL_MARGIN));
}

void TGridPanel::resizeEvent(QResizeEvent* AEvent) {
    QFrame::resizeEvent(AEvent);
    Arrange();
}
