#pragma once

// What the suites that drive widgets share: a main that runs under the program's own application
// object, a bounded wait that keeps a real event loop running, a lookup of controls by name, and
// a catcher for modal message boxes.

#include "ErrorHandlingApplication.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#define SKELLMAR_WINDOW_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        TErrorHandlingApplication App(argc, argv);                                                 \
        TestClass Test;                                                                            \
        return QTest::qExec(&Test, argc, argv);                                                    \
    }

// Waits, with a bound, for APredicate while a real event loop runs: QTRY_* sleeps 10 ms between
// rounds of events, which would make every character of a run wait that long.
template <class F> bool WaitFor(F APredicate, int ATimeoutMs = 10000) {
    QEventLoop Loop;
    QTimer Poll;
    QElapsedTimer Clock;
    Clock.start();
    QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
        if (APredicate() || Clock.elapsed() > ATimeoutMs)
            Loop.quit();
    });
    Poll.start(1);
    if (!APredicate())
        Loop.exec();
    return APredicate();
}

template <class T> T* Find(const QWidget* AForm, const char* AName) {
    T* Control = AForm->findChild<T*>(QLatin1String(AName));
    if (!Control)
        qFatal("no control %s", AName);
    return Control;
}

// Closes every modal message box that opens while it lives, keeping its text.
class TMessageBoxCatcher : public QObject {
public:
    TMessageBoxCatcher() {
        connect(&FTimer, &QTimer::timeout, this, [this] {
            if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                FTexts.append(Box->text());
                Box->accept();
            }
        });
        FTimer.start(10);
    }
    QStringList FTexts;

private:
    QTimer FTimer;
};
