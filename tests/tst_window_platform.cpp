// The pieces under the window: the error handler's text and box, the memo's length limit, its
// change event and its line scroll.

#include "Memo.h"
#include "PlatformTestSupport.h"

#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>

class TThrowingObject : public QObject {
public:
    bool event(QEvent* AEvent) override {
        if (AEvent->type() == QEvent::User)
            throw std::runtime_error("'a' is not a valid integer value");
        return QObject::event(AEvent);
    }
};

class TestWindowPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A full stop is added when the last character's code is above that of the full stop.
    void error_text_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "'x' is not a valid integer value"
                                << "'x' is not a valid integer value.";
        QTest::newRow("full stop kept") << "Done."
                                        << "Done.";
        QTest::newRow("quote is below") << "bad 'x'"
                                        << "bad 'x'";
        QTest::newRow("letter x is above") << "bad x"
                                           << "bad x.";
        QTest::newRow("bracket is below") << "bad (x)"
                                          << "bad (x)";
        QTest::newRow("comma is below") << "a,"
                                        << "a,";
        QTest::newRow("psi is above") << QStringLiteral("\u03A8") << QStringLiteral("\u03A8.");
        QTest::newRow("empty") << ""
                               << "";
    }
    void error_text() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(TErrorHandlingApplication::ErrorText(std::runtime_error(text.toStdString())),
                 shown);
    }

    // An error that leaves an event handler reaches the box, and the program goes on.
    void uncaught_error_shows_box() {
        TThrowingObject Thrower;
        TMessageBoxCatcher Catcher;
        QCoreApplication::postEvent(&Thrower, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&Thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(Catcher.FTexts, QStringList(2, "'a' is not a valid integer value."));
    }

    // The window's handlers show their errors before they reach Qt's own code.
    void guarded_handler_shows_box() {
        TMessageBoxCatcher Catcher;
        TErrorHandlingApplication::Guard(
            [] { throw std::runtime_error("'b' is not a valid integer value"); });
        QCOMPARE(Catcher.FTexts, QStringList{"'b' is not a valid integer value."});
    }

    // Typing and pasting stop at the limit; a line break counts two.
    void length_limit_data() {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("result");
        const QString P499(499, u'1'), P500(500, u'1'), P501(501, u'1');
        QTest::newRow("paste cut at the limit") << P499 << "0123" << P499 + "01";
        QTest::newRow("paste into a full memo") << P501 << "0" << P501;
        QTest::newRow("line break that does not fit") << P500 << "\n0" << P500 + "";
        QTest::newRow("line break that fits") << P499 << "\r\n0" << P499 + "\n";
    }
    void length_limit() {
        QFETCH(QString, start);
        QFETCH(QString, pasted);
        QFETCH(QString, result);
        TMemo Memo;
        Memo.SetMaxLength(501);
        Memo.SetText(start);
        Memo.moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setText(pasted);
        Memo.paste();
        QCOMPARE(Memo.Text(), result);
        QVERIFY(Memo.Length() <= 501);
        // Typing into what is left.
        Memo.SetText(QString(500, u'1'));
        Memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&Memo, Qt::Key_Return);
        QTest::keyClicks(&Memo, "23");
        QCOMPARE(Memo.Text(), QString(500, u'1') + "2");
    }

    // The change event fires once per real change, set or typed, and never for the same text.
    void change_event() {
        TMemo Memo;
        QSignalSpy Changes(&Memo, &TMemo::Change);
        Memo.SetText(QStringLiteral("abc"));
        Memo.SetText(QStringLiteral("abc"));
        QCOMPARE(Changes.size(), 1);
        Memo.SetText(QStringLiteral("abc\ndef")); // appended, not rewritten
        QCOMPARE(Changes.size(), 2);
        QCOMPARE(Memo.toPlainText(), QStringLiteral("abc\ndef"));
        QCOMPARE(Memo.Length(), 8);
        Memo.SetText(QStringLiteral("x"));
        QCOMPARE(Memo.toPlainText(), QStringLiteral("x"));
        Memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&Memo, Qt::Key_Y);
        QCOMPARE(Changes.size(), 4);
        QCOMPARE(Memo.Text(), QStringLiteral("xy"));
    }

    void line_scroll() {
        TMemo Memo;
        Memo.resize(200, 100);
        Memo.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Memo));
        QString Lines;
        for (int I = 0; I < 100; ++I)
            Lines += QStringLiteral("line %1\n").arg(I);
        Memo.SetText(Lines);
        QScrollBar* Bar = Memo.verticalScrollBar();
        Bar->setValue(3);
        Memo.LineScroll(0);
        QCOMPARE(Bar->value(), 3);
        Memo.LineScroll(Memo.LineCount());
        QCOMPARE(Bar->value(), Bar->maximum());
        QVERIFY(Bar->maximum() > 3);
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowPlatform)
#include "tst_window_platform.moc"
