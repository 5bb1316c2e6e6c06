#include "Memo.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <limits>

namespace {

// Longer words than this break anywhere; shorter ones cost little to place at a boundary.
constexpr qsizetype LONG_WORD = 1000;

// Adds AText to a word count: ALongest and ATrailing as for a text that ends with AText.
void CountWords(QStringView AText, qsizetype& ALongest, qsizetype& ATrailing) {
    for (QChar C : AText) {
        ATrailing = C.isSpace() ? 0 : ATrailing + 1;
        ALongest = std::max(ALongest, ATrailing);
    }
}

qsizetype LongestWord(QStringView AText) {
    qsizetype Longest = 0, Trailing = 0;
    CountWords(AText, Longest, Trailing);
    return Longest;
}

} // namespace

TMemo::TMemo(QWidget* AParent) : QPlainTextEdit(AParent) {
    connect(this, &QPlainTextEdit::textChanged, this, &TMemo::TextEdited);
}

// Called before a text with a word of ALongestWord characters is laid out, which happens as it
// is inserted.
void TMemo::ExpectWords(qsizetype ALongestWord) {
    if (ALongestWord > LONG_WORD && wordWrapMode() != QTextOption::WrapAnywhere)
        setWordWrapMode(QTextOption::WrapAnywhere);
}

void TMemo::UpdateWrapMode() {
    const QTextOption::WrapMode Mode = FLongestWord > LONG_WORD
                                           ? QTextOption::WrapAnywhere
                                           : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != Mode)
        setWordWrapMode(Mode);
}

// The document's own characters: its plain text would give a no-break space as a space and a
// line separator as a line break, and an edit elsewhere would change them in the text.
QString TMemo::DocumentText() const {
    QString Text = document()->toRawText();
    Text.replace(QChar::ParagraphSeparator, u'\n');
    return Text;
}

void TMemo::TextEdited() {
    if (FSetting)
        return;
    QString Now = DocumentText();
    // A change of format alone also raises textChanged; only a new text is a change.
    if (Now == FText)
        return;
    FText = std::move(Now);
    FLineBreaks = FText.count(u'\n');
    FLongestWord = FTrailingWord = 0;
    CountWords(FText, FLongestWord, FTrailingWord);
    Changed();
}

void TMemo::Changed() {
    UpdateWrapMode();
    ++FRevision;
    Q_EMIT Change();
}

void TMemo::SetText(const QString& AText) {
    if (AText == FText)
        return;
    if (!FText.isEmpty() && AText.size() > FText.size() && AText.startsWith(FText)) {
        AppendText(QStringView(AText).sliced(FText.size()));
        return;
    }
    ExpectWords(LongestWord(AText));
    FSetting = true;
    // Text set by the program is not the user's to undo.
    QTextDocument* Doc = document();
    const bool Undo = Doc->isUndoRedoEnabled();
    Doc->setUndoRedoEnabled(false);
    setPlainText(AText);
    Doc->setUndoRedoEnabled(Undo);
    FSetting = false;
    FText = AText;
    FLineBreaks = FText.count(u'\n');
    FLongestWord = FTrailingWord = 0;
    CountWords(FText, FLongestWord, FTrailingWord);
    Changed();
}

void TMemo::AppendText(QStringView ATail) {
    if (ATail.isEmpty())
        return;
    qsizetype Longest = FLongestWord, Trailing = FTrailingWord;
    CountWords(ATail, Longest, Trailing);
    ExpectWords(Longest);
    FSetting = true;
    // As above; an undo history of every character of a run would also grow without end.
    QTextDocument* Doc = document();
    const bool Undo = Doc->isUndoRedoEnabled();
    Doc->setUndoRedoEnabled(false);
    QTextCursor Cursor(Doc);
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(ATail.toString());
    Doc->setUndoRedoEnabled(Undo);
    FSetting = false;
    FText.append(ATail);
    FLineBreaks += ATail.count(u'\n');
    FLongestWord = Longest;
    FTrailingWord = Trailing;
    Changed();
}

QString TMemo::StoredText() const {
    QString Stored = FText;
    return Stored.replace(u'\n', QStringLiteral("\r\n"));
}

QString TMemo::ShownText(QStringView AStored) {
    return AStored.toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

qsizetype TMemo::Room() const {
    if (FMaxLength <= 0)
        return std::numeric_limits<qsizetype>::max();
    const QString Selected = textCursor().selection().toPlainText();
    return FMaxLength - Length() + Length(Selected);
}

void TMemo::keyPressEvent(QKeyEvent* AEvent) {
    if (FMaxLength > 0 && !isReadOnly()) {
        const bool LineBreak = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
        const QString Typed = AEvent->text();
        const bool Inserts =
            LineBreak || (!Typed.isEmpty() && Typed.front().isPrint() &&
                          !(AEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
        if (Inserts && Room() < (LineBreak ? 2 : Length(Typed))) {
            AEvent->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(AEvent);
}

void TMemo::insertFromMimeData(const QMimeData* ASource) {
    if (ASource->hasText())
        ExpectWords(LongestWord(ASource->text()));
    if (FMaxLength <= 0 || !ASource->hasText()) {
        QPlainTextEdit::insertFromMimeData(ASource);
        return;
    }
    QString Pasted = ASource->text();
    Pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Pasted.replace(u'\r', u'\n');
    // Cut at the limit; a line break that does not fit whole is left out with what follows.
    qsizetype Room = this->Room(), Keep = 0;
    for (; Keep < Pasted.size(); ++Keep) {
        const qsizetype Needs = Pasted[Keep] == u'\n' ? 2 : 1;
        if (Needs > Room)
            break;
        Room -= Needs;
    }
    if (Keep > 0 || textCursor().hasSelection())
        insertPlainText(Pasted.left(Keep));
}

void TMemo::mouseReleaseEvent(QMouseEvent* AEvent) {
    QPlainTextEdit::mouseReleaseEvent(AEvent);
    if (AEvent->button() == Qt::LeftButton)
        Q_EMIT Click();
}

// Links that are not local files are text, as in any text box.
QStringList TMemo::DroppedFiles(const QMimeData* AData) const {
    QStringList Files;
    if (FFileDrops && !isReadOnly() && AData && AData->hasUrls())
        for (const QUrl& Url : AData->urls())
            if (Url.isLocalFile())
                Files.append(Url.toLocalFile());
    return Files;
}

void TMemo::dragEnterEvent(QDragEnterEvent* AEvent) {
    if (DroppedFiles(AEvent->mimeData()).isEmpty())
        QPlainTextEdit::dragEnterEvent(AEvent);
    else
        AEvent->acceptProposedAction();
}

// A file is taken whole wherever it is dropped: no insertion point follows the mouse.
void TMemo::dragMoveEvent(QDragMoveEvent* AEvent) {
    if (DroppedFiles(AEvent->mimeData()).isEmpty())
        QPlainTextEdit::dragMoveEvent(AEvent);
    else
        AEvent->acceptProposedAction();
}

void TMemo::dropEvent(QDropEvent* AEvent) {
    const QStringList Files = DroppedFiles(AEvent->mimeData());
    if (Files.isEmpty()) {
        QPlainTextEdit::dropEvent(AEvent);
        return;
    }
    AEvent->acceptProposedAction();
    Q_EMIT FilesDropped(Files);
}

int TMemo::LineCount() const {
    return document()->lineCount();
}

void TMemo::ScrollToLastLine() {
    QScrollBar* Bar = verticalScrollBar();
    Bar->setValue(Bar->maximum());
}

void TMemo::LineScroll(int ALines) {
    if (ALines == 0)
        return;
    QScrollBar* Bar = verticalScrollBar();
    Bar->setValue(Bar->value() + ALines);
}
