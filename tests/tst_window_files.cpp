// The text memo's files: Ctrl+O, Ctrl+S and a file dropped on the memo. Each test runs in a
// folder of its own; the window asks the test, not a file dialog, for the file's name.

#include "Memo.h"
#include "TextFile.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QAbstractButton>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QUrl>
#include <optional>
#include <unistd.h>

namespace {

const QString OPEN_DURING_RUN = QStringLiteral("Cannot open a file during encryption/decryption.");
const QString SAVE_DURING_RUN =
    QStringLiteral("Cannot save the text during encryption/decryption.");
const QString ONE_FILE_AT_A_TIME =
    QStringLiteral("Drop one file at a time: the text box holds one text.");

QByteArray ReadAll(const QString& AFileName) {
    QFile File(AFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray("<unreadable>");
}

bool WriteAll(const QString& AFileName, const QByteArray& AContent) {
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

// Closes every modal message box that opens while it lives, keeping its text; a question is
// answered with AAnswer.
class TQuestionAnswerer : public QObject {
public:
    explicit TQuestionAnswerer(QMessageBox::StandardButton AAnswer = QMessageBox::No) {
        connect(&FTimer, &QTimer::timeout, this, [this, AAnswer] {
            auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!Box)
                return;
            FTexts.append(Box->text());
            if (QAbstractButton* Button = Box->button(AAnswer))
                Button->click();
            else
                Box->accept();
        });
        FTimer.start(10);
    }
    QStringList FTexts;

private:
    QTimer FTimer;
};

} // namespace

class TestWindowFiles : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::optional<TWorkingDirectory> FInDir;
    std::unique_ptr<TLorenzSZ40Form> FForm;
    // What the window asked for, and the name the test answers with.
    struct TAsked {
        bool Save;
        QString Suggested;
    };
    QList<TAsked> FAsked;
    QString FAnswer;

    TMemo* Memo() const { return Find<TMemo>(FForm.get(), "ContentMemo"); }
    QString Count() const { return Find<QLabel>(FForm.get(), "ContentStatusPanel0")->text(); }
    QString Path(const QString& AName) const { return FDir->filePath(AName); }

    // The keys go where the user's would: to the control with the focus.
    void Open(const QString& AFileName) {
        FAnswer = AFileName;
        QTest::keyClick(Focused(), Qt::Key_O, Qt::ControlModifier);
    }
    void Save(const QString& AFileName) {
        FAnswer = AFileName;
        QTest::keyClick(Focused(), Qt::Key_S, Qt::ControlModifier);
    }
    QWidget* Focused() const {
        QWidget* Focus = QApplication::focusWidget();
        return Focus ? Focus : FForm.get();
    }
    // The memo after a click and some typing: a text of the user's own.
    void Type(const QString& AText) {
        QTest::mouseClick(Memo()->viewport(), Qt::LeftButton);
        Memo()->moveCursor(QTextCursor::End);
        for (const QChar C : AText)
            if (C == u'\n')
                QTest::keyClick(Memo(), Qt::Key_Return);
            else
                QTest::keyClicks(Memo(), QString(C));
    }
    // A drag of AData over a memo, let go in its middle; true when the memo took the drop.
    bool Drop(const QMimeData& AData, const char* AMemo = "ContentMemo") {
        QWidget* Port = Find<TMemo>(FForm.get(), AMemo)->viewport();
        const QPointF At = Port->rect().center();
        QDragEnterEvent Enter(At.toPoint(), Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Port, &Enter);
        QDragMoveEvent Move(At.toPoint(), Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Port, &Move);
        QDropEvent Dropped(At, Qt::CopyAction, &AData, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Port, &Dropped);
        return Dropped.isAccepted();
    }
    // A paced run that lasts far longer than the test.
    void StartRun() {
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(300);
        QTest::mouseClick(Find<QPushButton>(FForm.get(), "EncryptButton"), Qt::LeftButton);
        QVERIFY(FForm->RunActive());
        QVERIFY(WaitFor([&] { return !Memo()->isEnabled(); }));
    }
    // No temporary file of a save is left beside its target.
    QStringList Leftovers() const {
        return QDir(FDir->path())
            .entryList(QStringList{QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden);
    }

private Q_SLOTS:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE),
                            FDir->filePath(QStringLiteral("LorenzMachineConfig.xml"))));
        FInDir.emplace(FDir->path());
        QVERIFY(FInDir->Entered());
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FAsked.clear();
        FForm->SetFileNameQuery([this](QWidget*, bool ASave, const QString& ASuggested) {
            FAsked.append({ASave, ASuggested});
            return FAnswer;
        });
        FForm->show();
        // The keys are the window's shortcuts, which only an active window receives.
        FForm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    }
    void cleanup() {
        FForm.reset(); // stops a run that a test left going
        FInDir.reset();
        FDir.reset();
    }

    // A file comes back byte for byte: its line breaks and its byte order mark are written as
    // the file had them, while the memo shows one line break for each and the count, which is
    // what a run steps, takes every line break as two.
    void round_trip_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("LF") << QByteArray("one\ntwo\n") << "one\ntwo\n" << QByteArray("one\ntwo\n");
        QTest::newRow("CR LF") << QByteArray("one\r\ntwo\r\n") << "one\ntwo\n"
                               << QByteArray("one\r\ntwo\r\n");
        QTest::newRow("lone CR") << QByteArray("one\rtwo") << "one\ntwo" << QByteArray("one\rtwo");
        QTest::newRow("no line break") << QByteArray("abc") << "abc" << QByteArray("abc");
        QTest::newRow("byte order mark, kept out of the text")
            << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\n")
            << QString::fromUtf8("\xC3\xA9t\xC3\xA9\n")
            << QByteArray("\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\n");
        QTest::newRow("a character past U+FFFF and a NUL")
            << QByteArray("\xF0\x9D\x94\x84\0x", 6) << QString::fromUtf8("\xF0\x9D\x94\x84\0x", 6)
            << QByteArray("\xF0\x9D\x94\x84\0x", 6);
        // A memo holds one kind of line break: the file's first decides for all.
        QTest::newRow("mixed, CR LF first")
            << QByteArray("a\r\nb\nc\rd") << "a\nb\nc\nd" << QByteArray("a\r\nb\r\nc\r\nd");
        QTest::newRow("mixed, LF first")
            << QByteArray("a\nb\r\nc") << "a\nb\nc" << QByteArray("a\nb\nc");
    }
    void round_trip() {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QFETCH(QByteArray, saved);
        const QString Name = Path(QStringLiteral("message.txt"));
        QVERIFY(WriteAll(Name, file));
        TQuestionAnswerer Answerer;
        Open(Name);
        QCOMPARE(Memo()->Text(), shown);
        QCOMPARE(Memo()->toPlainText(), shown);
        QCOMPARE(Count(), QStringLiteral("%1 characters").arg(shown.size() + shown.count(u'\n')));
        Save(Name);
        QCOMPARE(Answerer.FTexts, QStringList());
        QCOMPARE(ReadAll(Name), saved);
        QCOMPARE(FAsked.size(), qsizetype(2));
        QVERIFY(!FAsked[0].Save && FAsked[1].Save);
        QCOMPARE(FAsked[1].Suggested, Name); // the save dialog starts at the file opened
        QCOMPARE(Leftovers(), QStringList());
    }

    // A text typed in the window is saved as the memo stores it and a run takes it, with CR LF;
    // a cancelled dialog writes nothing.
    void typed_text_saved_with_crlf() {
        Type(QStringLiteral("ab\ncd"));
        QCOMPARE(Memo()->Text(), QStringLiteral("ab\ncd"));
        const QString Name = Path(QStringLiteral("typed.txt"));
        Save(QString()); // the dialog cancelled
        QVERIFY(!QFile::exists(Name));
        Save(Name);
        QCOMPARE(ReadAll(Name), QByteArray("ab\r\ncd"));
        QCOMPARE(Count(), QStringLiteral("6 characters"));
    }

    // An edit changes only what it touches: characters that the text box draws as others (a
    // no-break space, a line separator) are saved as the file had them.
    void edited_text_keeps_its_characters() {
        const QString Name = Path(QStringLiteral("message.txt"));
        const QByteArray File("a\xC2\xA0"
                              "b\xE2\x80\xA8"
                              "c\r\nd");
        QVERIFY(WriteAll(Name, File));
        Open(Name);
        Memo()->setFocus();
        Memo()->moveCursor(QTextCursor::End);
        QTest::keyClicks(Memo(), QStringLiteral("e"));
        Save(Name);
        QCOMPARE(ReadAll(Name), File + 'e');
    }

    // A file that cannot become the memo's text is refused with a message that says why, and
    // the memo keeps its text and its place in the save dialog.
    void refused_open_data() {
        QTest::addColumn<QByteArray>("file"); // empty: the row makes its own
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("invalid UTF-8") << QByteArray("abc\xFF"
                                                     "def")
                                       << "bad.txt"
                                       << "the byte at offset 3 is not valid";
        QTest::newRow("offset counts the byte order mark") << QByteArray("\xEF\xBB\xBF"
                                                                         "ab\xC0\x80")
                                                           << "bad.txt"
                                                           << "the byte at offset 5 is not valid";
        QTest::newRow("encoded surrogate") << QByteArray("x\xED\xA0\x80") << "bad.txt"
                                           << "the byte at offset 2 is not valid";
        QTest::newRow("character cut off by the end") << QByteArray("ab\xE2\x82") << "bad.txt"
                                                      << "ends at byte offset 4 inside a character";
        QTest::newRow("one character too many")
            << QByteArray(TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH + 1, 'a') << "long.txt"
            << "too large for the text box";
        QTest::newRow("line breaks count two")
            << QByteArray(TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH / 2, '\n') + 'a' << "long.txt"
            << "too large for the text box";
        QTest::newRow("missing") << QByteArray() << "missing.txt"
                                 << "Cannot open";
        QTest::newRow("a folder") << QByteArray() << "folder"
                                  << "is a folder";
    }
    void refused_open() {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString Name = Path(name);
        if (!file.isEmpty())
            QVERIFY(WriteAll(Name, file));
        if (name == u"folder")
            QVERIFY(QDir(FDir->path()).mkdir(name));
        Type(QStringLiteral("mine"));
        const quint64 Revision = Memo()->Revision();
        TQuestionAnswerer Answerer(QMessageBox::Yes);
        Open(Name);
        QCOMPARE(Answerer.FTexts.size(), qsizetype(1)); // the refusal, and no question
        QVERIFY2(Answerer.FTexts[0].contains(reason) && Answerer.FTexts[0].contains(Name),
                 qPrintable(Answerer.FTexts[0]));
        QCOMPARE(Memo()->Text(), QStringLiteral("mine"));
        QCOMPARE(Memo()->Revision(), Revision);
        Save(QString());
        QCOMPARE(FAsked.back().Suggested, QString());
    }

    // The bound is on the text as the run counts it, not on the file's bytes: a file of
    // characters of three bytes each reaches the same length as one of ASCII.
    void length_bound_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("taken");
        const qsizetype Max = TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH;
        QTest::newRow("ASCII at the bound") << QByteArray(Max, 'a') << true;
        QByteArray Wide;
        for (qsizetype I = 0; I < Max; ++I)
            Wide += "\xE2\x82\xAC";
        QTest::newRow("three-byte characters at the bound, with a mark")
            << QByteArray("\xEF\xBB\xBF") + Wide << true;
        QTest::newRow("three-byte characters past the bound") << Wide + "\xE2\x82\xAC" << false;
        QTest::newRow("CR LF breaks at the bound") << QByteArray("\r\n").repeated(Max / 2) << true;
    }
    void length_bound() {
        QFETCH(QByteArray, file);
        QFETCH(bool, taken);
        const QString Name = Path(QStringLiteral("bound.txt"));
        QVERIFY(WriteAll(Name, file));
        const TTextFileRead Read = ReadTextFile(Name, TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH);
        QVERIFY2(Read.File.has_value() == taken, qPrintable(Read.Error));
        if (taken)
            QCOMPARE(Read.File->Text.size() + Read.File->Text.count(u'\n'),
                     TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH);
    }

    // Opening never loses a text of the user's that was not saved: it asks first. A text
    // unchanged since it was opened or saved, the sample, and an empty memo need no question.
    void asks_before_replacing_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        const int Yes = QMessageBox::Yes, No = QMessageBox::No;
        QTest::newRow("sample") << "sample" << No << false << true;
        QTest::newRow("emptied by the first click") << "empty" << No << false << true;
        QTest::newRow("typed, kept") << "typed" << No << true << false;
        QTest::newRow("typed, replaced") << "typed" << Yes << true << true;
        QTest::newRow("a run's result") << "run" << No << true << false;
        QTest::newRow("opened, unchanged") << "opened" << No << false << true;
        QTest::newRow("opened, then edited") << "edited" << No << true << false;
        QTest::newRow("edited, then saved") << "saved" << No << false << true;
    }
    void asks_before_replacing() {
        QFETCH(QString, before);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        const QString Other = Path(QStringLiteral("other.txt"));
        const QString Next = Path(QStringLiteral("next.txt"));
        QVERIFY(WriteAll(Other, "other text"));
        QVERIFY(WriteAll(Next, "next text"));
        {
            TQuestionAnswerer Setup;
            if (before == u"empty")
                QTest::mouseClick(Memo()->viewport(), Qt::LeftButton);
            if (before == u"typed")
                Type(QStringLiteral("mine"));
            if (before == u"opened" || before == u"edited" || before == u"saved")
                Open(Other);
            if (before == u"edited" || before == u"saved")
                Type(QStringLiteral(" and more"));
            if (before == u"saved")
                Save(Path(QStringLiteral("more.txt")));
            if (before == u"run") {
                Type(QStringLiteral("short")); // a short run: the result is what counts
                Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(0);
                QTest::mouseClick(Find<QPushButton>(FForm.get(), "EncryptButton"), Qt::LeftButton);
                QVERIFY(WaitFor([&] { return !FForm->RunActive(); }));
            }
            QCOMPARE(Setup.FTexts, QStringList());
        }
        const QString Held = Memo()->Text();
        TQuestionAnswerer Answerer{QMessageBox::StandardButton(answer)};
        Open(Next);
        QCOMPARE(Answerer.FTexts.size(), qsizetype(asked ? 1 : 0));
        if (asked)
            QVERIFY2(Answerer.FTexts[0].contains(Next), qPrintable(Answerer.FTexts[0]));
        QCOMPARE(Memo()->Text(), replaced ? QStringLiteral("next text") : Held);
    }

    // A save that fails leaves the file that was there and the memo as they were, and says
    // which file and why; nothing is left beside it.
    void failed_save_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a folder of the name") << "folder.txt"
                                              << "is a directory";
        QTest::newRow("no such folder") << "nowhere/message.txt"
                                        << "no such file or directory";
        QTest::newRow("a file where the folder should be") << "message.txt/inner.txt"
                                                           << "not a directory";
        QTest::newRow("a device that is full") << "/dev/full"
                                               << "no space left on device";
        QTest::newRow("read-only folder") << "locked/message.txt"
                                          << "permission denied";
        QTest::newRow("half of a surrogate pair")
            << "message.txt"
            << "character 5 of the text is half of a pair (U+D800)";
    }
    void failed_save() {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QString Old = Path(QStringLiteral("message.txt"));
        QVERIFY(WriteAll(Old, "old text\n"));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("folder.txt")));
        QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("locked")));
        const QString Locked = Path(QStringLiteral("locked/message.txt"));
        QVERIFY(WriteAll(Locked, "old text\n"));
        QVERIFY(QFile::setPermissions(Path(QStringLiteral("locked")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        const auto Unlock = qScopeGuard([&] {
            QFile::setPermissions(Path(QStringLiteral("locked")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        if (target.startsWith(u"locked") && ::geteuid() == 0)
            QSKIP("root writes into a read-only folder");
        if (target.startsWith(u'/') && !QFileInfo::exists(target))
            QSKIP("this system has no such device");

        if (reason.contains(u"U+D800")) {
            Type(QStringLiteral("a\nb"));
            Memo()->insertPlainText(QString(QChar(0xD800)));
        } else {
            Type(QStringLiteral("new text"));
        }
        const QString Text = Memo()->Text();
        const QString Name = target.startsWith(u'/') ? target : Path(target);
        TQuestionAnswerer Answerer;
        Save(Name);
        QCOMPARE(Answerer.FTexts.size(), qsizetype(1));
        QVERIFY2(Answerer.FTexts[0].contains(Name) && Answerer.FTexts[0].contains(reason) &&
                     Answerer.FTexts[0].contains("not changed"),
                 qPrintable(Answerer.FTexts[0]));
        QCOMPARE(ReadAll(Old), QByteArray("old text\n"));
        QCOMPARE(ReadAll(Locked), QByteArray("old text\n"));
        QCOMPARE(Memo()->Text(), Text);
        QCOMPARE(Leftovers(), QStringList());
        QCOMPARE(QDir(Path(QStringLiteral("locked"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("message.txt")});
    }

    // A run owns the memo: the keys are refused with a message and no dialog; the disabled memo
    // takes no drop.
    void refused_during_a_run_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("open") << "open" << OPEN_DURING_RUN;
        QTest::newRow("save") << "save" << SAVE_DURING_RUN;
        QTest::newRow("drop") << "drop" << QString();
    }
    void refused_during_a_run() {
        QFETCH(QString, command);
        QFETCH(QString, message);
        const QString Name = Path(QStringLiteral("message.txt"));
        QVERIFY(WriteAll(Name, "a text"));
        StartRun();
        TQuestionAnswerer Answerer(QMessageBox::Yes);
        if (command == u"open")
            Open(Name);
        if (command == u"save")
            Save(Name);
        if (command == u"drop") {
            QMimeData Data;
            Data.setUrls({QUrl::fromLocalFile(Name)});
            QVERIFY(!Drop(Data));
            QCoreApplication::processEvents();
        }
        QCOMPARE(Answerer.FTexts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(FAsked.size(), qsizetype(0));
        QVERIFY(FForm->RunActive());
        QCOMPARE(ReadAll(Name), QByteArray("a text"));
        QVERIFY(!Memo()->Text().contains(QStringLiteral("a text")));
    }

    // One local file dropped on the memo opens it, after the question a typed text asks;
    // several are refused; plain text is inserted as any text box does.
    void drop_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("box"); // what the one box says, or empty for none
        QTest::addColumn<QString>("shown");
        QTest::newRow("one file") << QStringList{"dropped.txt"} << QString() << "dropped.txt"
                                  << "dropped\ntext";
        QTest::newRow("two files")
            << QStringList{"dropped.txt", "other.txt"} << QString() << ONE_FILE_AT_A_TIME << "mine";
        QTest::newRow("plain text") << QStringList() << "pasted" << QString() << "minepasted";
    }
    void drop() {
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(QString, box);
        QFETCH(QString, shown);
        QVERIFY(WriteAll(Path(QStringLiteral("dropped.txt")), "dropped\r\ntext"));
        QVERIFY(WriteAll(Path(QStringLiteral("other.txt")), "other"));
        Type(QStringLiteral("mine"));
        QMimeData Data;
        QList<QUrl> Urls;
        for (const QString& File : files)
            Urls.append(QUrl::fromLocalFile(Path(File)));
        if (!Urls.isEmpty())
            Data.setUrls(Urls);
        if (!text.isEmpty())
            Data.setText(text);
        TQuestionAnswerer Answerer(QMessageBox::Yes);
        QVERIFY(Drop(Data));
        if (!box.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Answerer.FTexts.size(), qsizetype(1), 5000);
            QVERIFY2(Answerer.FTexts[0].contains(box), qPrintable(Answerer.FTexts[0]));
        }
        QTRY_COMPARE_WITH_TIMEOUT(Memo()->Text(), shown, 5000);
        QCOMPARE(Answerer.FTexts.size(), qsizetype(box.isEmpty() ? 0 : 1));
    }

    // The pin memo opens no file: a file dropped there is its name as text, as before. A file
    // manager's drag carries the name as text beside the link.
    void file_dropped_on_the_pin_memo() {
        const QString Name = Path(QStringLiteral("dropped.txt"));
        QVERIFY(WriteAll(Name, "dropped"));
        Find<TMemo>(FForm.get(), "PinDataMemo")->SetText(QString()); // room for the name
        const QString Text = Memo()->Text();
        QMimeData Data;
        Data.setUrls({QUrl::fromLocalFile(Name)});
        Data.setText(Name);
        TQuestionAnswerer Answerer;
        Drop(Data, "PinDataMemo");
        QCoreApplication::processEvents();
        QVERIFY(Find<TMemo>(FForm.get(), "PinDataMemo")->Text().contains(Name));
        QCOMPARE(Memo()->Text(), Text);
        QCOMPARE(Answerer.FTexts, QStringList());
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowFiles)
#include "tst_window_files.moc"
