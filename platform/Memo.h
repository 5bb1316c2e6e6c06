#pragma once

#include <QPlainTextEdit>

// A multi-line text box as the window uses it. The memo shows a line break as one LF, but its
// text is stored with every line break as a carriage return and a line feed: lengths count a
// line break as two, and StoredText gives the text in that form. With a MaxLength above 0,
// typing and pasting stop at that length. Change() fires once for every change of the text,
// typed or set, and never when the text set is the one shown. With SetFileDrops(true), files
// dropped on it are not inserted as text: FilesDropped names them, and the owner decides.
class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* AParent = nullptr);

    const QString& Text() const { return FText; }
    // The text with every line break as CR LF.
    QString StoredText() const;
    // A stored text as the memo shows it: every CR LF becomes one LF.
    static QString ShownText(QStringView AStored);
    // A text that extends the one shown is appended, so that a growing text costs only its
    // new characters.
    void SetText(const QString& AText);
    // Adds ATail at the end: one change, or none when ATail is empty.
    void AppendText(QStringView ATail);
    // Goes up by one at every change of the text, so that a caller can tell that the text is
    // still the one it set.
    quint64 Revision() const { return FRevision; }
    // The length with each line break counted two.
    qsizetype Length() const { return FText.size() + FLineBreaks; }
    static qsizetype Length(QStringView AText) { return AText.size() + AText.count(u'\n'); }

    void SetFileDrops(bool AValue) { FFileDrops = AValue; }

    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int AValue) { FMaxLength = AValue; }

    // Scrolls down by ALines lines; by the line count or more the last line comes into view,
    // by 0 nothing moves.
    void LineScroll(int ALines);
    int LineCount() const;
    // What LineScroll(LineCount()) does, without counting the lines of the whole text: no
    // scroll position is further from the end than the line count.
    void ScrollToLastLine();

Q_SIGNALS:
    void Change();
    void Click();
    // Local files dropped on the memo, in the order the drag gave them; never empty.
    void FilesDropped(const QStringList& AFileNames);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void insertFromMimeData(const QMimeData* ASource) override;
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void dragEnterEvent(QDragEnterEvent* AEvent) override;
    void dragMoveEvent(QDragMoveEvent* AEvent) override;
    void dropEvent(QDropEvent* AEvent) override;
    // The local files of a drag the memo takes as files; empty when it takes the drag as text.
    QStringList DroppedFiles(const QMimeData* AData) const;

private:
    QString DocumentText() const;
    void TextEdited();
    void Changed();
    qsizetype Room() const;
    // Qt's default wrap looks for a word's end before it breaks the word anywhere, once per
    // line: a word of megabytes would take hours to lay out. Long words break anywhere.
    void ExpectWords(qsizetype ALongestWord);
    void UpdateWrapMode();

    QString FText;
    qsizetype FLineBreaks = 0;
    int FMaxLength = 0;
    bool FFileDrops = false;
    quint64 FRevision = 0;
    bool FSetting = false;
    // The longest run without white space in FText, and the run at its end.
    qsizetype FLongestWord = 0;
    qsizetype FTrailingWord = 0;
};
