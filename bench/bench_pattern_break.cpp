// The pattern breaker's evaluation: for each row, keys from --generate-wheels patterns and random
// start positions, the key over a crib broken, and the answer judged against the true machine.
//
//   bench_pattern_break [--keys N] [--row NAME] [--verbose]
//
// "Broken": the pins and starts found give the true key over the message and far beyond it, so
// every pin that matters is right. "Refused": the breaker said the crib does not fit. "Wrong": it
// claimed an answer that gives another key somewhere: the outcome that must not happen.

#include "LorenzKeys.h"
#include "LorenzPatternBreak.h"

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>

namespace {

// Far enough beyond any crib that every pin of every wheel is read many times.
constexpr qsizetype CHECKED_KEY = 30000;

struct TRow {
    const char* Name;
    TLorenzModel Model;
    qsizetype Crib;
    qsizetype Message;
    quint64 FirstSeed; // each row its own keys
};

constexpr TRow ROWS[] = {
    {"sz40 crib 1000", TLorenzModel::SZ40, 1000, 1000, 1000},
    {"sz42a crib 1000", TLorenzModel::SZ42A, 1000, 1000, 2000},
    {"sz42a crib 1500", TLorenzModel::SZ42A, 1500, 1500, 2000},
    {"sz42b crib 1000", TLorenzModel::SZ42B, 1000, 1000, 3000},
    {"skellmar crib 1000", TLorenzModel::Skellmar, 1000, 1000, 4000},
    {"sz40 crib 700", TLorenzModel::SZ40, 700, 700, 5000},
    {"sz40 crib 500", TLorenzModel::SZ40, 500, 500, 6000},
    {"sz40 first 1000 of 8000", TLorenzModel::SZ40, 1000, 8000, 7000},
    {"sz42a first 1000 of 8000", TLorenzModel::SZ42A, 1000, 8000, 8000},
};

struct TKey {
    TPinArray Pins;
    std::array<int, WHEEL_COUNT> Start;
};

TKey MakeKey(quint64 ASeed) {
    TKey Key;
    Key.Pins = ReadWheelFile(GenerateWheelFile(ASeed), QStringLiteral("generated"));
    std::mt19937_64 Engine(ASeed * 7919 + 1);
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Key.Start[size_t(w)] =
            1 + int(Engine() % quint64(TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]));
    return Key;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const QStringList Args = App.arguments();
    int Keys = 20;
    QString Only;
    const bool Verbose = Args.contains(QLatin1String("--verbose"));
    for (int i = 1; i + 1 < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--keys"))
            Keys = Args[i + 1].toInt();
        else if (Args[i] == QLatin1String("--row"))
            Only = Args[i + 1];
    }

    // Wall-clock times depend on what else the machine runs; the processor time is the break's.
    std::printf("| row | broken | refused | wrong | mean time per break | slowest | mean CPU |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const TRow& Row : ROWS) {
        if (!Only.isEmpty() && !QString::fromLatin1(Row.Name).contains(Only))
            continue;
        int Broken = 0, Refused = 0, Wrong = 0;
        double Total = 0, Slowest = 0, Cpu = 0;
        for (int k = 0; k < Keys; ++k) {
            const TKey Key = MakeKey(Row.FirstSeed + quint64(k));
            const qsizetype Checked = std::max(CHECKED_KEY, Row.Message);
            const std::vector<quint8> True =
                TLorenzPatternBreaker::KeyStream(Row.Model, Key.Pins, Key.Start, Checked);
            const std::vector<quint8> Crib(True.begin(), True.begin() + Row.Crib);
            const auto Began = std::chrono::steady_clock::now();
            const std::clock_t BeganCpu = std::clock();
            const TPatternBreakResult Result = TLorenzPatternBreaker(Row.Model).Break(Crib);
            const double Seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
            Total += Seconds;
            Cpu += double(std::clock() - BeganCpu) / CLOCKS_PER_SEC;
            Slowest = std::max(Slowest, Seconds);
            const char* Outcome = "broken";
            if (!Result.Fits) {
                ++Refused;
                Outcome = "refused";
            } else if (TLorenzPatternBreaker::KeyStream(Row.Model, Result.Pins, Result.Start,
                                                        Checked) == True) {
                ++Broken;
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (Verbose && Outcome != std::string_view("broken"))
                std::fprintf(stderr, "%s, seed %llu: %s. %s\n", Row.Name,
                             static_cast<unsigned long long>(Row.FirstSeed + quint64(k)), Outcome,
                             qPrintable(Result.Reason));
        }
        std::printf("| %s | %d/%d | %d | %d | %.3f s | %.3f s | %.3f s |\n", Row.Name, Broken, Keys,
                    Refused, Wrong, Keys ? Total / Keys : 0.0, Slowest, Keys ? Cpu / Keys : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
