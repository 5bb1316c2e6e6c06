#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>

// A panel that lays its child controls out in a grid of proportional rows and columns: each
// row and column gets its share of the panel in proportion to its value (the values need not
// add up to 100), so cells keep exact proportions whatever their controls hold. Each control
// fills its cell less a margin of 3 pixels on every side. New controls take the next free
// cell, row by row.
class TGridPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int CELL_MARGIN = 3;

    explicit TGridPanel(QWidget* AParent = nullptr);

    // While updating, nothing is laid out; EndUpdate lays the grid out once.
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    void SetColumns(const QList<double>& AValues);
    void SetRows(const QList<double>& AValues);
    int ColumnCount() const { return int(FColumns.size()); }
    int RowCount() const { return int(FRows.size()); }

    // Makes AControl a child of the panel in the next free cell; false when every cell is full.
    bool AddControl(QWidget* AControl);
    // The control in cell (ACol, ARow), or null when the cell holds none.
    QWidget* ControlAt(int ACol, int ARow) const;
    // Removes and frees every control.
    void ClearControls();
    // The cell's rectangle in the panel's coordinates.
    QRect CellRect(int ACol, int ARow) const;
    // Puts AControl back in its cell, less the margins, after its size was set from outside:
    // a control fills its cell whatever size it is given.
    void ArrangeControl(QWidget* AControl);

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    static QList<int> Edges(const QList<double>& AValues, int AFrom, int ALength);
    void Arrange();

    QList<double> FColumns;
    QList<double> FRows;
    QList<QPointer<QWidget>> FControls; // row by row; null for a free cell
    int FUpdateCount = 0;
};
