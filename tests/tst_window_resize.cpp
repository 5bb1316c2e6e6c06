// Resizing the window: every grid label is laid out in its cell again and gets the font that
// fits it, and no size of the window, however small, makes the fitting hang or complain.

#include "GridPanel.h"
#include "WindowTestSupport.h"

namespace {

// Qt's warnings while a test runs; a resize must raise none.
QStringList Warnings;
QtMessageHandler PreviousHandler = nullptr;

void CountingHandler(QtMsgType AType, const QMessageLogContext& AContext, const QString& AText) {
    if (AType == QtWarningMsg || AType == QtCriticalMsg)
        Warnings.append(AText);
    PreviousHandler(AType, AContext, AText);
}

// The cells whose labels show nothing: the two blank columns and the header's outer cells.
bool Blank(int C, int R) {
    return C == 6 || C == 9 || (R == 0 && (C == 0 || C == 15));
}

// Counts the resize events the window gets, each of which runs the fitting once.
class TResizeCounter : public QObject {
public:
    int FCount = 0;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
        if (AEvent->type() == QEvent::Resize)
            ++FCount;
        return QObject::eventFilter(AWatched, AEvent);
    }
};

} // namespace

class TestWindowResize : public QObject {
    Q_OBJECT

    std::unique_ptr<TLorenzSZ40Form> FForm;

    TGridPanel* Grid() const { return Find<TGridPanel>(FForm.get(), "SimulationGridPanel"); }
    QLabel* Cell(int C, int R) const { return qobject_cast<QLabel*>(Grid()->ControlAt(C, R)); }
    void ResizeTo(QSize ASize) const {
        FForm->resize(ASize);
        QTRY_COMPARE(FForm->size(), ASize.expandedTo(FForm->minimumSize()));
    }
    // Each label fills its cell less the margins, whatever the scaling did to it.
    void VerifyLabelsInTheirCells() const {
        const int M = TGridPanel::CELL_MARGIN;
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R) {
                const QRect Cell = Grid()->CellRect(C, R).adjusted(M, M, -M, -M);
                QCOMPARE(this->Cell(C, R)->geometry().size(), Cell.size().expandedTo({0, 0}));
            }
    }

private Q_SLOTS:
    void init() {
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        // Installed once shown: the offscreen platform warns that it cannot pass on size hints.
        Warnings.clear();
        PreviousHandler = qInstallMessageHandler(CountingHandler);
        ResizeTo(QSize(694, 694));
    }
    void cleanup() {
        FForm.reset();
        qInstallMessageHandler(PreviousHandler);
        QCOMPARE(Warnings, QStringList());
    }

    // A larger window gives every label that shows text a larger font, and a smaller one a
    // smaller font; the labels stay in their cells. (The answer at a size also depends on the
    // size searched from, so going back need not give the same font.)
    void fonts_follow_the_window() {
        QMap<QLabel*, int> Designed;
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R)
                if (!Blank(C, R))
                    Designed[Cell(C, R)] = Cell(C, R)->font().pointSize();
        ResizeTo(QSize(1400, 1200));
        VerifyLabelsInTheirCells();
        for (auto [Label, Size] : Designed.asKeyValueRange()) {
            QVERIFY2(Label->font().pointSize() > Size, qPrintable(Label->objectName()));
            Size = Label->font().pointSize();
        }
        ResizeTo(QSize(694, 694));
        VerifyLabelsInTheirCells();
        for (auto [Label, Size] : Designed.asKeyValueRange())
            QVERIFY2(Label->font().pointSize() < Size, qPrintable(Label->objectName()));
    }

    // Taller only: the control area keeps its height, so the rows take it all and fonts
    // limited by the height grow.
    void taller_only_grows_fonts() {
        const int Before = Cell(3, 2)->font().pointSize();
        const int HeightBefore = Cell(3, 2)->height();
        ResizeTo(QSize(694, 1000));
        QVERIFY(Cell(3, 2)->height() > HeightBefore);
        QVERIFY(Cell(3, 2)->font().pointSize() >= Before);
        VerifyLabelsInTheirCells();
    }

    // A label with no text loses 4 points at every resize event, down to 1 and no further.
    void empty_labels_shrink_to_one() {
        TResizeCounter Counter;
        FForm->installEventFilter(&Counter);
        QMap<QLabel*, int> Start;
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R)
                if (Blank(C, R))
                    Start[Cell(C, R)] = Cell(C, R)->font().pointSize();
        for (const QSize Size : {QSize(700, 700), QSize(710, 705), QSize(720, 710), QSize(730, 715),
                                 QSize(740, 720)}) {
            ResizeTo(Size);
            for (auto [Label, Points] : Start.asKeyValueRange())
                QCOMPARE(Label->font().pointSize(), std::max(1, Points - 4 * Counter.FCount));
        }
        QVERIFY(Counter.FCount * 4 >= Start.first()); // the floor was reached
    }

    // From a very small window to a large one: the fonts of 1 point that the small window left
    // must not make the large one's fonts overshoot. Every label's text fits its label.
    void text_fits_after_small_then_large_data() {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::newRow("in steps") << QList<QSize>{{100, 100}, {300, 200}, {1600, 1200}};
        QTest::newRow("1 x 1, then 1200 x 900") << QList<QSize>{{1, 1}, {1200, 900}};
        QTest::newRow("1 x 1, then 4K") << QList<QSize>{{1, 1}, {3840, 2160}};
    }
    void text_fits_after_small_then_large() {
        QFETCH(QList<QSize>, sizes);
        for (const QSize Size : sizes)
            ResizeTo(Size);
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R) {
                const QLabel* Label = Cell(C, R);
                if (Blank(C, R))
                    continue;
                const QFontMetrics Metrics(Label->font());
                const QSize Text(Metrics.horizontalAdvance(Label->text()), Metrics.height());
                QVERIFY2(Text.width() <= Label->width() && Text.height() <= Label->height(),
                         qPrintable(QStringLiteral("%1 \"%2\" at %3 points: %4 x %5 in %6 x %7")
                                        .arg(Label->objectName(), Label->text())
                                        .arg(Label->font().pointSize())
                                        .arg(Text.width())
                                        .arg(Text.height())
                                        .arg(Label->width())
                                        .arg(Label->height())));
            }
    }

    // A grid of no height, or the smallest window Qt allows, ends at once with 1 point for
    // every label that shows text, and the fonts come back with the size.
    void tiny_windows_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("lower than the control area") << QSize(694, 100);
        QTest::newRow("1 x 1") << QSize(1, 1);
        QTest::newRow("wide, no height") << QSize(3840, 1);
    }
    void tiny_windows() {
        QFETCH(QSize, size);
        ResizeTo(size);
        QCOMPARE(Grid()->height(), 0);
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R) {
                QCOMPARE(Cell(C, R)->height(), 0);
                if (!Blank(C, R))
                    QCOMPARE(Cell(C, R)->font().pointSize(), 1);
            }
        ResizeTo(QSize(694, 694));
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R)
                if (!Blank(C, R))
                    QVERIFY2(Cell(C, R)->font().pointSize() > 1, qPrintable(Cell(C, R)->text()));
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowResize)
#include "tst_window_resize.moc"
