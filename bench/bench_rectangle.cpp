// The R patterns from ciphertext alone, evaluated: for each row, keys from --generate-wheels
// patterns and random start positions, held-out German prose enciphered, and the five R
// patterns read back from the ciphertext alone.
//
//   bench_rectangle [--keys N] [--row NAME] [--verbose]
//
// "Exact": all five patterns right (up to complement, written from the first message's first
// character) and every further message's offsets right. "Refused": nothing claimed. "Wrong": a
// claim with any pin or offset wrong, the outcome that must not happen. "Right, unclaimed": of
// the refused, those whose best answer was in fact exact.

#include "BenchSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzMachine.h"
#include "LorenzRectangle.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

struct TRow {
    const char* Name;
    TLorenzModel Model;
    int Messages;
    qsizetype Letters;   // each message
    quint64 FirstSeed;   // each row its own keys
    bool Random = false; // random codes instead of a ciphertext: nothing may be claimed
};

constexpr TRow ROWS[] = {
    {"sz40 5000", TLorenzModel::SZ40, 1, 5000, 10000},
    {"sz40 10000", TLorenzModel::SZ40, 1, 10000, 11000},
    {"sz40 20000", TLorenzModel::SZ40, 1, 20000, 12000},
    {"sz40 40000", TLorenzModel::SZ40, 1, 40000, 13000},
    {"sz40 2x5000 pooled", TLorenzModel::SZ40, 2, 5000, 14000},
    {"sz42a 10000", TLorenzModel::SZ42A, 1, 10000, 15000},
    {"sz42a 20000", TLorenzModel::SZ42A, 1, 20000, 16000},
    {"sz42b 10000", TLorenzModel::SZ42B, 1, 10000, 17000},
    {"sz42b 20000", TLorenzModel::SZ42B, 1, 20000, 18000},
    {"skellmar 10000", TLorenzModel::Skellmar, 1, 10000, 19000},
    {"sz40 3000", TLorenzModel::SZ40, 1, 3000, 20000},
    {"random 10000", TLorenzModel::SZ40, 1, 10000, 21000, true},
    {"random 40000", TLorenzModel::SZ40, 1, 40000, 22000, true},
};

// The held-out prose as a teleprinter sends it; characters it cannot send are left out.
std::vector<quint8> TeleprinterCodes(const QString& AText) {
    const QString Sendable =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzäöüß0123456789 \n-?:().,'=/+");
    QString Kept;
    for (QChar C : AText)
        if (Sendable.contains(C.toLower()))
            Kept += C;
    return Bench::TeleprinterCodes(Kept.toUtf8());
}

// The prose typed into the window: each character through the shipped code table.
std::vector<quint8> TableCodes(const QString& AText, const TLorenzMachine& AMachine) {
    std::vector<quint8> Codes;
    for (QChar C : AText)
        Codes.push_back(AMachine.CodeOfUnit(C.unicode()));
    return Codes;
}

// Whether the answer gives every R pattern and offset of the true key; AWrong counts each
// wheel's wrong pins (against the nearer of the pattern and its complement).
bool Exact(const TRegularPatterns& AResult, TLorenzModel AModel, const TPinArray& APins,
           const std::vector<std::array<int, WHEEL_COUNT>>& AStarts,
           std::array<int, IMPULSES>* AWrong = nullptr) {
    bool Result = true;
    const auto Wheels = TLorenzRectangler::RegularWheels(AModel);
    for (int j = 0; j < IMPULSES; ++j) {
        const int w = Wheels[size_t(j)];
        const int n = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)];
        const auto& Found = AResult.Pins[size_t(j)];
        if (int(Found.size()) != n)
            return false;
        const std::vector<quint8> True = Bench::WheelPattern(APins, w, AStarts[0][size_t(w)]);
        int Differ = 0;
        for (int k = 0; k < n; ++k)
            Differ += Found[size_t(k)] != True[size_t(k)];
        Differ = std::min(Differ, n - Differ);
        if (AWrong)
            (*AWrong)[size_t(j)] = Differ;
        Result &= Differ == 0;
        for (size_t m = 0; m < AStarts.size(); ++m)
            if (m >= AResult.Offsets.size() ||
                AResult.Offsets[m][size_t(j)] !=
                    ((AStarts[m][size_t(w)] - AStarts[0][size_t(w)]) % n + n) % n)
                Result = false;
    }
    return Result;
}

// The log-likelihood of R patterns over the first message with the motion an even chance at
// every character: whether a failure is the search's (the true patterns score higher) or the
// data's.
double TrueScore(const std::vector<quint8>& AMessage, const std::array<double, 32>& ADelta,
                 const std::array<std::vector<quint8>, IMPULSES>& APatterns) {
    double Total = 0;
    for (double d : ADelta)
        Total += d;
    double Score = 0;
    for (size_t i = 1; i < AMessage.size(); ++i) {
        if (AMessage[i] == 0xFF || AMessage[i - 1] == 0xFF)
            continue;
        quint8 d = (AMessage[i] ^ AMessage[i - 1]) & 31;
        for (int j = 0; j < IMPULSES; ++j) {
            const auto& P = APatterns[size_t(j)];
            const size_t n = P.size();
            d ^= quint8((P[i % n] ^ P[(i + n - 1) % n]) << j);
        }
        Score += std::log(32 * (0.5 * ADelta[d] / Total + 0.5 / 32));
    }
    return Score;
}

std::array<std::vector<quint8>, IMPULSES> TruePatterns(TLorenzModel AModel, const TPinArray& APins,
                                                       const std::array<int, WHEEL_COUNT>& AStart) {
    std::array<std::vector<quint8>, IMPULSES> Result;
    const auto Wheels = TLorenzRectangler::RegularWheels(AModel);
    for (int j = 0; j < IMPULSES; ++j) {
        const int w = Wheels[size_t(j)];
        Result[size_t(j)] = Bench::WheelPattern(APins, w, AStart[size_t(w)]);
    }
    return Result;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const Bench::TOptions Options = Bench::ParseOptions(App.arguments());
    const int Keys = Options.Keys;

    const QString Prose = QString::fromUtf8(Bench::HeldOutJoined());
    const std::vector<quint8> Teleprinter = TeleprinterCodes(Prose);
    const TLorenzMachine Shipped(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    const std::vector<quint8> Typed = TableCodes(Prose, Shipped);
    const TLanguageStats TeleprinterStats = TLanguageStats::Teleprinter();
    const TLanguageStats TypedStats = TLanguageStats::FromCodeTable(Shipped);
    std::fprintf(stderr, "held-out prose: %zu teleprinter codes, %zu typed characters\n",
                 Teleprinter.size(), Typed.size());

    Bench::PrintTableHead({"row", "exact", "refused (right, unclaimed)", "wrong", "mean time",
                           "slowest", "mean CPU"});
    for (const TRow& Row : ROWS) {
        if (Options.Skips(Row.Name))
            continue;
        const bool Window = Row.Model == TLorenzModel::Skellmar;
        const std::vector<quint8>& Plain = Window ? Typed : Teleprinter;
        int Right = 0, Refused = 0, Unclaimed = 0, Wrong = 0;
        Bench::TRowTimes Times;
        for (int k = 0; k < Keys; ++k) {
            const quint64 Seed = Row.FirstSeed + quint64(k);
            const TPinArray Pins = Bench::GeneratedPins(Seed);
            std::mt19937_64 Engine = Bench::KeyEngine(Seed);
            std::vector<std::vector<quint8>> Messages;
            std::vector<Bench::TStart> Starts;
            for (int m = 0; m < Row.Messages; ++m) {
                Bench::TMessage Message =
                    Bench::RandomMessage(Row.Model, Pins, Plain, Row.Letters, Engine);
                Starts.push_back(Message.Start);
                if (Row.Random)
                    for (quint8& Code : Message.Cipher)
                        Code = quint8(Engine() % 32);
                Messages.push_back(std::move(Message.Cipher));
            }
            Times.Begin();
            const TRegularPatterns Result =
                TLorenzRectangler(Row.Model, Window ? TypedStats : TeleprinterStats)
                    .Break(Messages);
            Times.End();
            std::array<int, IMPULSES> WrongPins{};
            const bool IsExact = Exact(Result, Row.Model, Pins, Starts, &WrongPins);
            const char* Outcome = "exact";
            if (!Result.Found) {
                ++Refused;
                Unclaimed += IsExact;
                Outcome = IsExact ? "refused, right" : "refused";
            } else if (IsExact) {
                ++Right;
            } else {
                ++Wrong;
                Outcome = "WRONG";
            }
            if (Options.Verbose)
                std::fprintf(stderr,
                             "likelihood without the motion chain: true %.1f, answer %.1f\n",
                             TrueScore(Messages[0], (Window ? TypedStats : TeleprinterStats).Delta,
                                       TruePatterns(Row.Model, Pins, Starts[0])),
                             TrueScore(Messages[0], (Window ? TypedStats : TeleprinterStats).Delta,
                                       Result.Pins));
            if (Options.Verbose)
                std::fprintf(stderr, "%s, seed %llu: %s (wrong pins %d %d %d %d %d). %s %s\n",
                             Row.Name, static_cast<unsigned long long>(Seed), Outcome, WrongPins[0],
                             WrongPins[1], WrongPins[2], WrongPins[3], WrongPins[4],
                             qPrintable(RegularSummary(Result)), qPrintable(RegularReason(Result)));
        }
        std::printf("| %s | %d/%d | %d (%d) | %d |", Row.Name, Right, Keys, Refused, Unclaimed,
                    Wrong);
        Times.Print(Keys, 2);
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
