#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSoundEffect;

// Plays one short sound without waiting for it. Both calls may come from any thread and
// return at once.
class ISoundPlayer {
public:
    virtual ~ISoundPlayer() = default;
    virtual void Play() = 0;
    // Cuts off whatever sound is playing; nothing happens when none is.
    virtual void Stop() = 0;
};

// Plays a WAV file named relative to the working directory through QSoundEffect. The effect
// belongs to the thread that made the player, so calls from other threads are queued to it.
// When the file is not there at the moment of a call, the system's beep sounds in its place.
class TSoundEffectPlayer : public QObject, public ISoundPlayer {
    Q_OBJECT
public:
    explicit TSoundEffectPlayer(const QString& AFileName, QObject* AParent = nullptr);
    ~TSoundEffectPlayer() override;

    void Play() override;
    void Stop() override;

private:
    void DoPlay();
    void DoStop();

    QString FFileName;
    std::unique_ptr<QSoundEffect> FEffect;
};
