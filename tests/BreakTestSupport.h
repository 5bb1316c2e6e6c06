#pragma once

// What the tests of the pattern breaks share: keys from generated patterns and random starts,
// messages enciphered on them, the patterns a key's wheels stand at, the Bletchley notation of
// codes and, where the test defines SKELLMAR_BREAK_EXE, a run of skellmar-break.

#include "LorenzKeys.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"
#include "LorenzWheel.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <array>
#include <random>
#include <string>
#include <vector>

using TStart = std::array<int, WHEEL_COUNT>;

inline std::vector<quint8> Encipher(TLorenzModel AModel, const TPinArray& APins,
                                    const TStart& AStart, std::vector<quint8> APlain) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AStart;
    TLorenzCodeMachine(APins, Settings)
        .Process(APlain.data(), APlain.data(), qsizetype(APlain.size()));
    return APlain;
}

// Wheel AWheel's pins from start position AStart on, one a character: a dot 0, a cross 1.
inline std::vector<quint8> WheelPattern(const TPinArray& APins, int AWheel, int AStart) {
    const int n = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(AWheel)];
    const int First = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS[size_t(AWheel)];
    std::vector<quint8> Pattern;
    for (int k = 0; k < n; ++k)
        Pattern.push_back(APins[size_t(First + (AStart - 1 + k) % n)] == 1);
    return Pattern;
}

inline std::string Bletchley(const std::vector<quint8>& ACodes) {
    std::string Text;
    TBletchleyWriter Writer;
    Writer.Feed(ACodes.data(), ACodes.size(), Text);
    Writer.Finish(Text);
    return Text;
}

#ifdef SKELLMAR_PROSE_FILE
#include <QFile>

// The test prose as a teleprinter sends it, the characters it cannot send left out.
inline std::vector<quint8> SendableProseCodes() {
    QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
    if (!File.open(QIODevice::ReadOnly))
        qFatal("cannot read the prose");
    const QString Sendable =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß0123456789 \n-?:().,'=/+");
    QString Kept;
    for (QChar C : QString::fromUtf8(File.readAll()))
        if (Sendable.contains(C.toLower()))
            Kept += C;
    const QByteArray Utf8 = Kept.toUtf8();
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(Utf8.constData(), size_t(Utf8.size()), Codes);
    Reader.Finish();
    return Codes;
}
#endif

#ifdef SKELLMAR_BREAK_EXE
struct TRun {
    int Exit = -1;
    QByteArray Out, Err;
};

// skellmar-break run in AFolder with AInput on its standard input.
inline TRun RunBreak(const QStringList& AArguments, const std::string& AInput,
                     const QString& AFolder = QString()) {
    QProcess Process;
    Process.setWorkingDirectory(AFolder);
    Process.start(QStringLiteral(SKELLMAR_BREAK_EXE), AArguments);
    Process.write(AInput.data(), qint64(AInput.size()));
    Process.closeWriteChannel();
    if (!Process.waitForFinished(120000))
        Process.kill();
    return {Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1,
            Process.readAllStandardOutput(), Process.readAllStandardError()};
}
#endif
