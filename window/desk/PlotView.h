#pragma once

#include "BreakPlot.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QSvgRenderer;
class TPlotPicture;

// One of the desk's plots: the picture skellmar-break would write, drawn from its SVG at the
// size of the widget (so its lines and letters grow with the window, readable from the back of
// a room), under a large title, with the axes named in a caption below. Save writes the same
// picture as PNG or SVG.
class TPlotView : public QWidget {
    Q_OBJECT
public:
    // The picture in either format; throws ESkellmarError when it cannot be made.
    using TDraw = std::function<QByteArray(TPlotFormat)>;
    // Asks for the file a picture is saved to, from ASuggested; empty for none.
    using TFileNameQuery = std::function<QString(QWidget* AParent, const QString& ASuggested)>;

    TPlotView(const QString& ATitle, const QString& AAxes, const QString& AEmpty,
              QWidget* AParent = nullptr);
    ~TPlotView() override;

    // A picture drawn and read already, on whichever thread made it; its reader is taken.
    void Show(TPlotPicture& APicture);
    // Back to the text shown before any evidence came.
    void Clear();
    bool HasPicture() const { return bool(FDraw); }
    void SetFileNameQuery(TFileNameQuery AQuery) { FFileNameQuery = std::move(AQuery); }
    // Writes the picture to AFileName, its format by the name's ending. Returns the refusal in
    // the user's words, or an empty text.
    QString SaveTo(const QString& AFileName) const;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
    // A click on the picture enlarges the part around it, so that one panel of many fills the
    // view; a second click shows the whole again.
    void mousePressEvent(QMouseEvent* AEvent) override;

private:
    void SaveClick();
    // Where the picture is drawn, and the part of it shown there (all of it unless enlarged).
    QRect PictureArea() const;
    QRectF ShownPart() const;
    QRectF Target() const;

    QLabel* FTitle;
    QLabel* FCaption;
    QPushButton* FSave;
    QString FAxes;
    QString FEmpty;
    TDraw FDraw;
    std::unique_ptr<QSvgRenderer> FRenderer;
    TFileNameQuery FFileNameQuery;
    QRectF FZoom; // the enlarged part in the picture's units; empty for the whole
};

// A picture made ready on any thread: drawn as SVG and read, which for the rows of a long key
// takes a few hundred milliseconds, so that the window's thread only paints it. Its reader
// belongs to the application's main thread once made.
class TPlotPicture {
public:
    // Never throws: a picture that cannot be made shows why in its caption.
    TPlotPicture(TPlotView::TDraw ADraw, const QString& ACaption);
    ~TPlotPicture();
    TPlotPicture(const TPlotPicture&) = delete;
    TPlotPicture& operator=(const TPlotPicture&) = delete;

private:
    friend class TPlotView;
    TPlotView::TDraw FDraw;
    QString FCaption;
    QString FError;
    std::unique_ptr<QSvgRenderer> FRenderer;
};
