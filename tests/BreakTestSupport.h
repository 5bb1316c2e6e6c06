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

// Patterns as --generate-wheels makes them from ASeed.
inline TPinArray GeneratedPins(quint64 ASeed) {
    return ReadWheelFile(GenerateWheelFile(ASeed), QStringLiteral("generated"));
}

inline TStart RandomStart(std::mt19937_64& AEngine) {
    TStart Start;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Start[size_t(w)] =
            1 + int(AEngine() % quint64(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]));
    return Start;
}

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
