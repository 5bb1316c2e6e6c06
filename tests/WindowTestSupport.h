#pragma once

// What the window tests share: a main that runs under the program's own application object,
// a recording sound player, a catcher for modal message boxes, and a probe that sees the window
// as it stands after each progress message.

#include "ErrorHandlingApplication.h"
#include "LorenzSZ40.h"
#include "SoundPlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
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

// Records every call with the time since the player was made; calls come from the worker.
class TRecordingSoundPlayer : public ISoundPlayer {
public:
    struct TCall {
        char Kind; // 'P' play, 'S' stop
        qint64 AtMs;
    };
    TRecordingSoundPlayer() { FClock.start(); }
    void Play() override { Record('P'); }
    void Stop() override { Record('S'); }
    QList<TCall> Calls() const {
        QMutexLocker Lock(&FMutex);
        return FCalls;
    }
    QString Kinds() const {
        QString Result;
        for (const TCall& Call : Calls())
            Result += QLatin1Char(Call.Kind);
        return Result;
    }

private:
    void Record(char AKind) {
        QMutexLocker Lock(&FMutex);
        FCalls.append({AKind, FClock.elapsed()});
    }
    mutable QMutex FMutex;
    QList<TCall> FCalls;
    QElapsedTimer FClock;
};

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

// A test's own receiver of the progress message, marked like the window's.
class TProgressReceiver : public QObject {
protected:
    bool event(QEvent* AEvent) override {
        if (AEvent->type() != QEvent::MetaCall)
            return QObject::event(AEvent);
        const TProgressHandOver HandOver;
        return QObject::event(AEvent);
    }
};

// Connected after the window to a worker's progress message, so it runs right after the
// window has handled each one, in the window's thread.
class TRunProbe : public TProgressReceiver {
public:
    struct TSeen {
        TSimulationStatus Status;
        qsizetype OutputLength;
        QString Caption;
        bool MemoEnabled;
        QString Count;
        QString MemoText;
    };
    void Watch(const TLorenzSZ40Form* AForm) {
        FForm = AForm;
        connect(const_cast<TSimulationThread*>(AForm->SimulationThread()),
                &TSimulationThread::ProgressMessage, this, &TRunProbe::Seen,
                Qt::BlockingQueuedConnection);
    }
    QList<TSeen> FSeen;
    bool Ended() const {
        return !FSeen.isEmpty() && (FSeen.back().Status == TSimulationStatus::Finished ||
                                    FSeen.back().Status == TSimulationStatus::Canceled);
    }

private:
    void Seen(const QString& AMessage, TSimulationStatus AStatus) {
        FSeen.append({AStatus, AMessage.size(), Find<QPushButton>(FForm, "EncryptButton")->text(),
                      Find<QWidget>(FForm, "ContentMemo")->isEnabled(),
                      Find<QLabel>(FForm, "ContentStatusPanel0")->text(),
                      Find<QPlainTextEdit>(FForm, "ContentMemo")->toPlainText()});
    }
    const TLorenzSZ40Form* FForm = nullptr;
};
