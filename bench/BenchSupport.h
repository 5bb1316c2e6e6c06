#pragma once

// What the break evaluations share: their options, the held-out prose, keys from generated
// patterns with random starts, messages enciphered on them, the processor and wall-clock times
// of each break and the table they print. A program that includes this defines
// SKELLMAR_BENCH_DATA, the folder of the held-out prose.

#include "LorenzKeys.h"
#include "LorenzModel.h"
#include "LorenzNotation.h"
#include "LorenzWheel.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <random>
#include <vector>

namespace Bench {

using TStart = std::array<int, WHEEL_COUNT>;

// --keys N (20 unless given), --row TEXT (only the rows whose name holds it; several texts
// apart by | for the rows that hold any of them), --prose FILE (the message text instead of
// the held-out prose, where a bench takes it), --verbose.
struct TOptions {
    int Keys = 20;
    QString Only;
    QString Prose;
    bool Verbose = false;

    bool Skips(const char* ARow) const {
        if (Only.isEmpty())
            return false;
        const QString Row = QString::fromLatin1(ARow);
        const QStringList Texts = Only.split(u'|');
        return std::none_of(Texts.begin(), Texts.end(),
                            [&](const QString& AText) { return Row.contains(AText); });
    }
};

inline TOptions ParseOptions(const QStringList& AArguments) {
    TOptions Options;
    Options.Verbose = AArguments.contains(QLatin1String("--verbose"));
    for (int i = 1; i + 1 < AArguments.size(); ++i) {
        if (AArguments[i] == QLatin1String("--keys"))
            Options.Keys = AArguments[i + 1].toInt();
        else if (AArguments[i] == QLatin1String("--row"))
            Options.Only = AArguments[i + 1];
        else if (AArguments[i] == QLatin1String("--prose"))
            Options.Prose = AArguments[i + 1];
    }
    return Options;
}

// The held-out prose (never counted into the statistics), file by file as written.
inline std::vector<QByteArray> HeldOutTexts() {
    std::vector<QByteArray> Texts;
    for (const char* Name : {"german-heldout.txt", "german-heldout-kinds.txt"}) {
        QFile File(QStringLiteral(SKELLMAR_BENCH_DATA "/") + QLatin1String(Name));
        if (!File.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", Name);
        Texts.push_back(File.readAll());
    }
    return Texts;
}

// The held-out files one after the other, each ended by a new line.
inline QByteArray HeldOutJoined() {
    QByteArray Joined;
    for (const QByteArray& Text : HeldOutTexts())
        Joined += Text + "\n";
    return Joined;
}

// UTF-8 text as a teleprinter sends it.
inline std::vector<quint8> TeleprinterCodes(const QByteArray& AText) {
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(AText.constData(), size_t(AText.size()), Codes);
    Reader.Finish();
    return Codes;
}

using ::GeneratedPins;
using ::KeyEngine;
using ::RandomStart;

// Wheel AWheel's pins from start position AStart on, one a character: a dot 0, a cross 1.
inline std::vector<quint8> WheelPattern(const TPinArray& APins, int AWheel, int AStart) {
    const int n = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(AWheel)];
    const int First = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS[size_t(AWheel)];
    std::vector<quint8> Pattern;
    for (int k = 0; k < n; ++k)
        Pattern.push_back(APins[size_t(First + (AStart - 1 + k) % n)] == 1);
    return Pattern;
}

struct TMessage {
    TStart Start;
    std::vector<quint8> Cipher;
};

// A message on APins from a random start: ALetters of AProse from a random place, round to its
// beginning where it runs out, enciphered.
inline TMessage RandomMessage(TLorenzModel AModel, const TPinArray& APins,
                              const std::vector<quint8>& AProse, qsizetype ALetters,
                              std::mt19937_64& AEngine) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = RandomStart(AEngine);
    const size_t From = size_t(AEngine() % AProse.size());
    std::vector<quint8> Text(static_cast<size_t>(ALetters));
    for (size_t i = 0; i < Text.size(); ++i)
        Text[i] = AProse[(From + i) % AProse.size()];
    TLorenzCodeMachine(APins, Settings).Process(Text.data(), Text.data(), qsizetype(Text.size()));
    return {Settings.Start, std::move(Text)};
}

// A row's times. Wall-clock times depend on what else the machine runs; the processor time is
// the break's.
class TRowTimes {
public:
    void Begin() {
        FBegan = std::chrono::steady_clock::now();
        FBeganCpu = std::clock();
    }
    // The seconds since Begin, counted into the row.
    double End() {
        const double Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - FBegan).count();
        FTotal += Seconds;
        FCpu += double(std::clock() - FBeganCpu) / CLOCKS_PER_SEC;
        FSlowest = std::max(FSlowest, Seconds);
        return Seconds;
    }
    // " mean | slowest | mean CPU |" of AKeys breaks, with ADecimals.
    void Print(int AKeys, int ADecimals) const {
        std::printf(" %.*f s | %.*f s | %.*f s |", ADecimals, AKeys ? FTotal / AKeys : 0.0,
                    ADecimals, FSlowest, ADecimals, AKeys ? FCpu / AKeys : 0.0);
    }

private:
    std::chrono::steady_clock::time_point FBegan;
    std::clock_t FBeganCpu = 0;
    double FTotal = 0, FSlowest = 0, FCpu = 0;
};

// The table's head: its columns' names and the line under them.
inline void PrintTableHead(std::initializer_list<const char*> AColumns) {
    std::printf("|");
    for (const char* Column : AColumns)
        std::printf(" %s |", Column);
    std::printf("\n|");
    for (size_t i = 0; i < AColumns.size(); ++i)
        std::printf("---|");
    std::printf("\n");
}

} // namespace Bench
