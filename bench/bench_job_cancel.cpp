// How soon each break job returns once its stop is asked for: the desk's Cancel button must
// answer within 200 ms.
//
//   bench_job_cancel [--row NAME] [--verbose]
//
// --verbose names, on standard error, each stretch of over 50 ms without a progress report.
//
// Each row runs its job once whole, timing it and the longest gap between two progress reports
// on the job's thread, then again on a thread of its own, asking it to stop after 10 %, 30 %,
// 50 %, 70 % and 90 % of the whole run's time; the table gives the milliseconds from the stop
// asked to the job's return ("done" when it finished first). Messages are held-out prose on
// generated patterns, as the other break benches make them.
#include "BenchSupport.h"
#include "BreakJobs.h"
#include "BreakRefusals.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

namespace {

using TClock = std::chrono::steady_clock;

struct TRow {
    const char* Name;
    std::function<TJobVerdict(const TJobControl&)> Run;
};

double Milliseconds(TClock::duration ADuration) {
    return std::chrono::duration<double, std::milli>(ADuration).count();
}

const char* StageName(TJobStage AStage) {
    switch (AStage) {
    case TJobStage::Setting:
        return "setting";
    case TJobStage::Rectangle:
        return "rectangle";
    case TJobStage::DeChi:
        return "de-chi";
    case TJobStage::Crib:
        return "crib";
    case TJobStage::DepthRead:
        return "depth read";
    case TJobStage::DepthPatterns:
        return "depth patterns";
    case TJobStage::Checks:
        return "checks";
    }
    return "?";
}

// ALetters of the prose from AFrom, enciphered under AModel on the patterns of ASeed from a
// random start; the plain codes too.
struct TSent {
    std::vector<quint8> Plain, Cipher;
};
TSent Sent(const std::vector<quint8>& AProse, TLorenzModel AModel, quint64 ASeed, size_t AFrom,
           size_t ALetters, const Bench::TStart* AStart = nullptr) {
    std::mt19937_64 Engine = Bench::KeyEngine(ASeed);
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = AStart ? *AStart : Bench::RandomStart(Engine);
    TSent Out;
    for (size_t i = 0; i < ALetters; ++i)
        Out.Plain.push_back(AProse[(AFrom + i) % AProse.size()]);
    Out.Cipher = Out.Plain;
    TLorenzCodeMachine(Bench::GeneratedPins(ASeed), Settings)
        .Process(Out.Cipher.data(), Out.Cipher.data(), qsizetype(Out.Cipher.size()));
    return Out;
}

std::vector<TRow> Rows(const std::vector<quint8>& AProse) {
    const TLanguageStats Stats = TLanguageStats::Teleprinter();
    std::vector<TRow> Rows;

    auto SetJob = std::make_shared<TSetJob>();
    SetJob->Cipher = Sent(AProse, TLorenzModel::SZ40, 11, 0, 3000).Cipher;
    SetJob->Pins = Bench::GeneratedPins(11);
    SetJob->Models = {TLorenzModel::SZ40};
    SetJob->Stats = Stats;
    Rows.push_back({"setting sz40 3000", [SetJob](const TJobControl& AControl) {
                        return RunSetJob(*SetJob, AControl).Verdict;
                    }});

    // Under auto, an SZ42A message is tried as the SZ40's first.
    auto AutoJob = std::make_shared<TSetJob>();
    AutoJob->Cipher = Sent(AProse, TLorenzModel::SZ42A, 12, 5000, 6000).Cipher;
    AutoJob->Pins = Bench::GeneratedPins(12);
    AutoJob->Models = ModelsToTry(TBreakWay::Setting, false);
    AutoJob->Auto = true;
    AutoJob->Stats = Stats;
    Rows.push_back({"setting auto sz42a 6000", [AutoJob](const TJobControl& AControl) {
                        return RunSetJob(*AutoJob, AControl).Verdict;
                    }});

    for (const auto& [Name, Model, Letters] :
         {std::tuple{"crib sz40 1000", TLorenzModel::SZ40, size_t(1000)},
          std::tuple{"crib sz42b 1500", TLorenzModel::SZ42B, size_t(1500)}}) {
        const TSent Message = Sent(AProse, Model, 13, 20000, Letters + 500);
        auto CribJob = std::make_shared<TCribJob>();
        CribJob->Cipher = Message.Cipher;
        CribJob->Crib.assign(Message.Plain.begin(), Message.Plain.begin() + qsizetype(Letters));
        CribJob->Known.assign(Letters, 0x1F);
        CribJob->Models = {Model};
        CribJob->Stats = Stats;
        Rows.push_back({Name, [CribJob](const TJobControl& AControl) {
                            return RunCribJob(*CribJob, AControl).Verdict;
                        }});
    }

    // Two different messages on the same key from the same start.
    std::mt19937_64 Engine = Bench::KeyEngine(14);
    const Bench::TStart Start = Bench::RandomStart(Engine);
    auto DepthJob = std::make_shared<TDepthJob>();
    DepthJob->Z1 = Sent(AProse, TLorenzModel::SZ40, 14, 30000, 3000, &Start).Cipher;
    DepthJob->Z2 = Sent(AProse, TLorenzModel::SZ40, 14, 40000, 3000, &Start).Cipher;
    DepthJob->Models = {TLorenzModel::SZ40};
    DepthJob->Stats = Stats;
    DepthJob->Codes = TCodeNgrams::Teleprinter();
    Rows.push_back({"depth sz40 3000", [DepthJob](const TJobControl& AControl) {
                        return RunDepthJob(*DepthJob, AControl).Verdict;
                    }});

    auto AloneJob = std::make_shared<TCipherTextJob>();
    AloneJob->Messages = {Sent(AProse, TLorenzModel::SZ40, 15, 50000, 12000).Cipher};
    AloneJob->Models = {TLorenzModel::SZ40};
    AloneJob->Stats = Stats;
    Rows.push_back({"ciphertext alone sz40 12000", [AloneJob](const TJobControl& AControl) {
                        return RunCipherTextJob(*AloneJob, AControl).Verdict;
                    }});

    // Under the limitation the X patterns come from the limited chi, not the rectangle.
    auto LimitedJob = std::make_shared<TCipherTextJob>();
    LimitedJob->Messages = {Sent(AProse, TLorenzModel::SZ42A, 16, 70000, 20000).Cipher};
    LimitedJob->Models = {TLorenzModel::SZ42A};
    LimitedJob->Stats = Stats;
    Rows.push_back({"ciphertext alone sz42a 20000", [LimitedJob](const TJobControl& AControl) {
                        return RunCipherTextJob(*LimitedJob, AControl).Verdict;
                    }});
    return Rows;
}

const char* VerdictName(TJobVerdict AVerdict) {
    switch (AVerdict) {
    case TJobVerdict::Done:
        return "done";
    case TJobVerdict::Refused:
        return "refused";
    case TJobVerdict::Cancelled:
        return "cancelled";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication App(argc, argv);
    const Bench::TOptions Options = Bench::ParseOptions(App.arguments());
    const std::vector<quint8> Prose = Bench::TeleprinterCodes(Bench::HeldOutJoined());
    constexpr std::array<double, 5> MOMENTS{0.1, 0.3, 0.5, 0.7, 0.9};

    Bench::PrintTableHead({"job", "whole run", "verdict", "longest gap", "stop at 10 %", "30 %",
                           "50 %", "70 %", "90 %"});
    for (const TRow& Row : Rows(Prose)) {
        if (Options.Skips(Row.Name))
            continue;
        // The whole run, and the longest quiet stretch of progress on the job's thread.
        TClock::time_point Last = TClock::now();
        const TClock::time_point Began = Last;
        double Gap = 0;
        TJobStage GapStage = TJobStage::Setting;
        TJobControl Watched;
        double Fraction = 0;
        Watched.Progress = [&](TJobStage AStage, double AFraction) {
            const TClock::time_point Now = TClock::now();
            // --verbose: where the quiet stretches are, for whoever makes an engine report more
            // often.
            if (Options.Verbose && Milliseconds(Now - Last) > 50)
                std::fprintf(stderr, "%s: %.0f ms quiet in %s, from %.4f to %.4f\n", Row.Name,
                             Milliseconds(Now - Last), StageName(AStage), Fraction, AFraction);
            Fraction = AFraction;
            if (Milliseconds(Now - Last) > Gap) {
                Gap = Milliseconds(Now - Last);
                GapStage = AStage;
            }
            Last = Now;
        };
        const TJobVerdict Whole = Row.Run(Watched);
        const double Total = Milliseconds(TClock::now() - Began);
        std::printf("| %s | %.0f ms | %s | %.0f ms (%s) |", Row.Name, Total, VerdictName(Whole),
                    Gap, StageName(GapStage));
        std::fflush(stdout);

        for (double Moment : MOMENTS) {
            TClock::time_point Returned;
            TJobVerdict Verdict = TJobVerdict::Done;
            std::jthread Worker([&](std::stop_token AStop) {
                TJobControl Control;
                Control.Stop = AStop;
                Verdict = Row.Run(Control);
                Returned = TClock::now();
            });
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(Moment * Total));
            const TClock::time_point Asked = TClock::now();
            Worker.request_stop();
            Worker.join();
            if (Verdict == TJobVerdict::Cancelled)
                std::printf(" %.0f ms |", Milliseconds(Returned - Asked));
            else
                std::printf(" %s |", VerdictName(Verdict));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}
