#include "SoundPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

TSoundEffectPlayer::TSoundEffectPlayer(const QString& AFileName, QObject* AParent)
    : QObject(AParent), FFileName(AFileName) {}

TSoundEffectPlayer::~TSoundEffectPlayer() = default;

void TSoundEffectPlayer::Play() {
    QMetaObject::invokeMethod(this, &TSoundEffectPlayer::DoPlay, Qt::QueuedConnection);
}

void TSoundEffectPlayer::Stop() {
    QMetaObject::invokeMethod(this, &TSoundEffectPlayer::DoStop, Qt::QueuedConnection);
}

void TSoundEffectPlayer::DoPlay() {
    const QFileInfo File(FFileName);
    if (!File.isFile()) {
        QApplication::beep();
        return;
    }
    const QUrl Source = QUrl::fromLocalFile(File.absoluteFilePath());
    // Made on first use, so that a window that never plays opens no audio device.
    if (!FEffect) {
        FEffect = std::make_unique<QSoundEffect>();
        FEffect->setSource(Source);
    } else if (FEffect->source() != Source) {
        FEffect->setSource(Source);
    }
    FEffect->play();
}

void TSoundEffectPlayer::DoStop() {
    if (FEffect)
        FEffect->stop();
}
