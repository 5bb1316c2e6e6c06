#pragma once

// What the window tests share besides PlatformTestSupport.h: a recording sound player, and a
// probe that sees the window as it stands after each progress message.

#include "LorenzSZ40.h"
#include "PlatformTestSupport.h"
#include "SoundPlayer.h"
#include "ThreadHandOver.h"

#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>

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

// A test's own receiver of the progress message, marked like the window's.
class TProgressReceiver : public QObject {
protected:
    bool event(QEvent* AEvent) override {
        if (AEvent->type() != QEvent::MetaCall)
            return QObject::event(AEvent);
        const TReceivedHandOver HandOver;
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
