// Throughput of the machine: long texts as the command-line tool feeds them, one-character
// texts as the window's worker does.
#include "LorenzMachine.h"
#include "LorenzModel.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {

TLorenzMachine& Machine() {
    static TLorenzMachine M(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    return M;
}

QString RandomText(qsizetype ASize, const QString& AAlphabet) {
    std::mt19937 Random(7);
    std::uniform_int_distribution<qsizetype> Pick(0, AAlphabet.size() - 1);
    QString Text(ASize, Qt::Uninitialized);
    for (qsizetype i = 0; i < ASize; ++i)
        Text[i] = AAlphabet[Pick(Random)];
    return Text;
}

const QString LETTERS = QStringLiteral("abcdefghijklmnopqrstuvwxyz ,.ABCDEFGHIJKLMNOPQRSTUVWXYZ");

void BM_EncryptDecrypt_1MiB(benchmark::State& State) {
    const QString Text = RandomText(1 << 20, LETTERS);
    TLorenzMachine& M = Machine();
    for (auto _ : State) {
        M.Reset();
        QString Out = M.EncryptDecrypt(Text);
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(State.iterations() * Text.size());
}
BENCHMARK(BM_EncryptDecrypt_1MiB)->Unit(benchmark::kMillisecond);

// Pins other than 0 and 1 take the general path; it must stay usable.
void BM_EncryptDecrypt_1MiB_DigitPins(benchmark::State& State) {
    const QString Text = RandomText(1 << 20, LETTERS);
    TLorenzMachine& M = Machine();
    TPinArray Pins = M.WheelCollection()->Pindata();
    const TPinArray Saved = Pins;
    Pins[0] = 7;
    M.WheelCollection()->ApplyPindata(Pins);
    for (auto _ : State) {
        M.Reset();
        QString Out = M.EncryptDecrypt(Text);
        benchmark::DoNotOptimize(Out.data());
    }
    M.WheelCollection()->ApplyPindata(Saved);
    State.SetItemsProcessed(State.iterations() * Text.size());
}
BENCHMARK(BM_EncryptDecrypt_1MiB_DigitPins)->Unit(benchmark::kMillisecond);

void BM_EncryptDecrypt_OneCharacterCalls(benchmark::State& State) {
    const QString Text = RandomText(4096, LETTERS);
    TLorenzMachine& M = Machine();
    M.Reset();
    qsizetype i = 0;
    for (auto _ : State) {
        QString Out = M.EncryptDecrypt(Text.mid(i, 1));
        benchmark::DoNotOptimize(Out.data());
        i = (i + 1) & 4095;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_EncryptDecrypt_OneCharacterCalls);

// The code machine of each model on 1 MiB of random codes, the pins of the shipped file.
void BM_CodeMachine_1MiB(benchmark::State& State) {
    const auto Model = TLorenzModel(State.range(0));
    TLorenzMachineSettings Settings;
    Settings.Model = Model;
    Settings.P5 = State.range(1) != 0;
    TLorenzCodeMachine M(Machine().WheelCollection()->Pindata(), Settings);
    std::mt19937 Random(7);
    std::vector<quint8> In(1 << 20), Out(In.size());
    for (quint8& Code : In)
        Code = quint8(Random() & 31);
    for (auto _ : State) {
        M.Reset();
        M.Process(In.data(), Out.data(), qsizetype(In.size()));
        benchmark::DoNotOptimize(Out.data());
    }
    State.SetItemsProcessed(State.iterations() * qsizetype(In.size()));
    State.SetLabel(ModelName(Model).toStdString() + (Settings.P5 ? " p5" : ""));
}
BENCHMARK(BM_CodeMachine_1MiB)
    ->Args({int(TLorenzModel::Skellmar), 0})
    ->Args({int(TLorenzModel::SZ40), 0})
    ->Args({int(TLorenzModel::SZ42A), 0})
    ->Args({int(TLorenzModel::SZ42B), 0})
    ->Args({int(TLorenzModel::SZ42B), 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
