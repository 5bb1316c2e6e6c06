// The break jobs as the command line and the desk call them: each on a small message, done and
// refused, with the refusal worded; stopped from another thread; their progress and evidence.
#include "BreakJobs.h"
#include "BreakRefusals.h"
#include "CipherTextWords.h"
#include "JobWords.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"

#include <QFile>
#include <QTest>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

namespace {

using TStart = std::array<int, WHEEL_COUNT>;

const TStart START{12, 20, 3, 17, 9, 15, 21, 5, 22, 11, 7, 14};

// German prose as a teleprinter sends it, ACount codes from AFrom.
std::vector<quint8> Prose(qsizetype AFrom, qsizetype ACount) {
    static const std::vector<quint8> All = [] {
        QFile File(QStringLiteral(SKELLMAR_PROSE_FILE));
        if (!File.open(QIODevice::ReadOnly))
            qFatal("cannot read the prose");
        const QByteArray Text = File.readAll();
        std::vector<quint8> Codes;
        TIta2Reader Reader;
        Reader.Feed(Text.constData(), size_t(Text.size()), Codes);
        Reader.Finish();
        return Codes;
    }();
    return {All.begin() + AFrom, All.begin() + AFrom + ACount};
}

TPinArray Pins() {
    return ReadWheelFile(GenerateWheelFile(7), QStringLiteral("generated"));
}

std::vector<quint8> Encipher(std::vector<quint8> APlain, TLorenzModel AModel = TLorenzModel::SZ40) {
    TLorenzMachineSettings Settings;
    Settings.Model = AModel;
    Settings.Start = START;
    TLorenzCodeMachine(Pins(), Settings)
        .Process(APlain.data(), APlain.data(), qsizetype(APlain.size()));
    return APlain;
}

std::vector<quint8> RandomCodes(size_t ACount) {
    std::vector<quint8> Codes(ACount);
    quint32 State = 12345;
    for (quint8& Code : Codes) {
        State = State * 1103515245 + 12345;
        Code = quint8((State >> 16) & 31);
    }
    return Codes;
}

TSetJob SetJob(std::vector<quint8> ACipher, std::vector<TLorenzModel> AModels, bool AAuto) {
    TSetJob Job;
    Job.Cipher = std::move(ACipher);
    Job.Pins = Pins();
    Job.Models = std::move(AModels);
    Job.Auto = AAuto;
    Job.Stats = TLanguageStats::Teleprinter();
    return Job;
}

TCribJob CribJob(qsizetype ACribLength, qsizetype AMessageLength) {
    const std::vector<quint8> Plain = Prose(5000, AMessageLength);
    TCribJob Job;
    Job.Cipher = Encipher(Plain);
    Job.Crib.assign(Plain.begin(), Plain.begin() + ACribLength);
    Job.Known.assign(size_t(ACribLength), 0x1F);
    Job.Models = {TLorenzModel::SZ40};
    Job.Stats = TLanguageStats::Teleprinter();
    return Job;
}

// What a job told its caller: every progress report by stage, the evidence, the models tried.
struct TWatch {
    std::map<TJobStage, std::vector<double>> Progress;
    std::vector<TJobEvidence> Evidence;
    std::vector<TLorenzModel> Tried;
    std::thread::id Thread = std::this_thread::get_id();
    bool OtherThread = false;

    TJobControl Control() {
        TJobControl Control;
        Control.Progress = [this](TJobStage AStage, double AFraction) {
            OtherThread |= std::this_thread::get_id() != Thread;
            Progress[AStage].push_back(AFraction);
        };
        Control.Evidence = [this](const TJobEvidence& AEvidence) { Evidence.push_back(AEvidence); };
        Control.Trying = [this](TLorenzModel AModel) { Tried.push_back(AModel); };
        return Control;
    }
    // Every stage's progress rises from 0 to 1, on the job's own thread.
    void CheckProgress() const {
        QVERIFY(!OtherThread);
        QVERIFY(!Progress.empty());
        for (const auto& [Stage, Fractions] : Progress) {
            QVERIFY(std::is_sorted(Fractions.begin(), Fractions.end()));
            QVERIFY(Fractions.front() >= 0 && Fractions.back() <= 1);
        }
    }
};

// A job run on a thread of its own and asked to stop from this one once its first progress
// report came: the job waits there (boundedly) for the stop, so the stop always finds it busy.
template <class TRunJob> TJobVerdict StoppedOnceBusy(TRunJob ARun) {
    std::atomic<bool> Busy{false};
    TJobVerdict Verdict = TJobVerdict::Done;
    std::jthread Worker([&](std::stop_token AStop) {
        TJobControl Control;
        Control.Stop = AStop;
        Control.Progress = [&](TJobStage, double) {
            if (Busy.exchange(true))
                return;
            const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!AStop.stop_requested() && std::chrono::steady_clock::now() < Deadline)
                std::this_thread::yield();
        };
        Verdict = ARun(Control).Verdict;
    });
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Busy && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::yield();
    Worker.request_stop();
    Worker.join();
    return Verdict;
}

} // namespace

class TestJobs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An SZ40 message of 2,000 letters: set, its runs shown as evidence, the machine the one
    // that sent it.
    void setsTheWheels() {
        TWatch Watch;
        const TSetJob Job = SetJob(Encipher(Prose(0, 2000)), {TLorenzModel::SZ40}, false);
        const TSetJobResult Result = RunSetJob(Job, Watch.Control());
        QCOMPARE(Result.Verdict, TJobVerdict::Done);
        QCOMPARE(Result.Refusal, TJobRefusal::None);
        QCOMPARE(Result.Settings.Start, START);
        QCOMPARE(Result.Settings.Model, TLorenzModel::SZ40);
        QVERIFY(SetRefusalText(Job, Result).isEmpty());
        QCOMPARE(Watch.Tried, std::vector<TLorenzModel>{TLorenzModel::SZ40});
        QCOMPARE(Watch.Evidence.size(), size_t(1));
        QCOMPARE(Watch.Evidence.front().Stage, TJobStage::Setting);
        QCOMPARE(Watch.Evidence.front().Runs.size(), Result.Result.Runs.size());
        Watch.CheckProgress();
        QCOMPARE(Watch.Progress.at(TJobStage::Setting).back(), 1.0);
    }

    void refusesASetting_data() {
        QTest::addColumn<std::vector<quint8>>("cipher");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<TJobRefusal>("refusal");
        QTest::addColumn<QString>("words");
        QTest::newRow("no letters")
            << std::vector<quint8>(40, TLorenzCodeMachine::NO_CODE) << false << TJobRefusal::NotSet
            << QStringLiteral("the ciphertext holds no letters; ");
        QTest::newRow("random codes, every model")
            << RandomCodes(100) << true << TJobRefusal::NoModelSets
            << QStringLiteral("no model fits: ");
    }
    // The cause as data, and the sentence the command line prints for it.
    void refusesASetting() {
        QFETCH(std::vector<quint8>, cipher);
        QFETCH(bool, automatic);
        QFETCH(TJobRefusal, refusal);
        QFETCH(QString, words);
        const TSetJob Job = SetJob(cipher,
                                   automatic ? ModelsToTry(TBreakWay::Setting, false)
                                             : std::vector<TLorenzModel>{TLorenzModel::SZ40},
                                   automatic);
        const TSetJobResult Result = RunSetJob(Job);
        QCOMPARE(Result.Verdict, TJobVerdict::Refused);
        QCOMPARE(Result.Refusal, refusal);
        QVERIFY2(SetRefusalText(Job, Result).startsWith(words),
                 qPrintable(SetRefusalText(Job, Result)));
    }

    // An SZ40 message set as the window's machine's: the model that sets it is named.
    void namesTheModelThatSets() {
        const TSetJob Job = SetJob(Encipher(Prose(0, 2000)), {TLorenzModel::Skellmar}, false);
        const TSetJobResult Result = RunSetJob(Job);
        QCOMPARE(Result.Refusal, TJobRefusal::OtherModelSets);
        QCOMPARE(Result.OtherModel, TLorenzModel::SZ40);
        QCOMPARE(Result.OtherStart, START);
        QVERIFY(
            SetRefusalText(Job, Result).contains(QStringLiteral("run again with --model sz40")));
    }

    void breaksACrib() {
        TWatch Watch;
        const TCribJob Job = CribJob(600, 800);
        const TCribJobResult Result = RunCribJob(Job, Watch.Control());
        QCOMPARE(Result.Verdict, TJobVerdict::Done);
        // The patterns are found up to complements: the machine found deciphers the message.
        TLorenzMachineSettings Found;
        Found.Model = Result.Model;
        Found.Start = Result.Result.Start;
        std::vector<quint8> Plain = Job.Cipher;
        TLorenzCodeMachine(Result.Result.Broken.Pins, Found)
            .Process(Plain.data(), Plain.data(), qsizetype(Plain.size()));
        QVERIFY(Plain == Prose(5000, 800));
        QCOMPARE(Watch.Evidence.size(), size_t(1));
        QCOMPARE(Watch.Evidence.front().Stage, TJobStage::Crib);
        QVERIFY(!Watch.Evidence.front().Patterns.Steps.empty());
        Watch.CheckProgress();
    }

    // The crib's place is refused before any break; a crib shorter than any break needs is
    // tried and refused.
    void refusesACrib_data() {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<qsizetype>("noCode");
        QTest::addColumn<TJobRefusal>("refusal");
        QTest::addColumn<QString>("words");
        QTest::newRow("past the end")
            << qsizetype(600) << qsizetype(-1) << TJobRefusal::CribBeyondCipher
            << QStringLiteral("the crib holds 150 characters from character 601 on, beyond the "
                              "end of the 700 of the ciphertext");
        QTest::newRow("over a character without a code")
            << qsizetype(0) << qsizetype(10) << TJobRefusal::CribOverNoCode
            << QStringLiteral("character 11 of the ciphertext, under the crib, has no row in the "
                              "configuration's code table, so the key there is not known");
        QTest::newRow("too short") << qsizetype(0) << qsizetype(-1) << TJobRefusal::CribUnfit
                                   << QStringLiteral("the crib of 150 letters is too short");
    }
    void refusesACrib() {
        QFETCH(qsizetype, at);
        QFETCH(qsizetype, noCode);
        QFETCH(TJobRefusal, refusal);
        QFETCH(QString, words);
        TCribJob Job = CribJob(150, 700);
        Job.At = at;
        if (noCode >= 0)
            Job.Cipher[size_t(noCode)] = TLorenzCodeMachine::NO_CODE;
        TWatch Watch;
        const TCribJobResult Result = RunCribJob(Job, Watch.Control());
        QCOMPARE(Result.Verdict, TJobVerdict::Refused);
        QCOMPARE(Result.Refusal, refusal);
        QVERIFY2(CribRefusalText(Job, Result).contains(words),
                 qPrintable(CribRefusalText(Job, Result)));
        // Refused before the break: no model was tried.
        QCOMPARE(Watch.Tried.empty(), refusal != TJobRefusal::CribUnfit);
    }

    // Too short in common: refused before the reading. (The reading's own refusals cost a
    // reading each; tst_depth and tst_break_cli meet them through the program.)
    void refusesADepth() {
        const std::vector<quint8> Cipher = Encipher(Prose(0, 400));
        TDepthJob Job;
        Job.Z1 = Cipher;
        Job.Z2.assign(Cipher.begin(), Cipher.begin() + 150);
        Job.Models = {TLorenzModel::SZ40};
        Job.Stats = TLanguageStats::Teleprinter();
        TWatch Watch;
        const TDepthJobResult Result = RunDepthJob(Job, Watch.Control());
        QCOMPARE(Result.Verdict, TJobVerdict::Refused);
        QCOMPARE(Result.Refusal, TJobRefusal::DepthTooShort);
        QCOMPARE(DepthRefusalText(Job, Result),
                 QStringLiteral("the depth holds 150 characters in common, fewer than the 200 "
                                "that breaking the patterns needs"));
        QVERIFY(Watch.Evidence.empty());
    }

    // Too little text for the rectangle: refused at once, the engine's reason and the models
    // tried in the words, the rectangle's evidence shown all the same.
    void refusesTheCipherTextAlone() {
        TCipherTextJob Job;
        Job.Messages = {Encipher(Prose(0, 1500))};
        Job.Models = {TLorenzModel::SZ40};
        Job.Stats = TLanguageStats::Teleprinter();
        TWatch Watch;
        const TCipherTextJobResult Result = RunCipherTextJob(Job, Watch.Control());
        QCOMPARE(Result.Verdict, TJobVerdict::Refused);
        QCOMPARE(Result.Refusal, TJobRefusal::CipherTextUnbroken);
        QCOMPARE(CipherTextRefusalText(Job, Result),
                 CipherTextReason(Result.Broken) + QStringLiteral("; ") +
                     ModelsTried(TBreakWay::CipherText, {TLorenzModel::SZ40}, false));
        QCOMPARE(Watch.Evidence.size(), size_t(1));
        QCOMPARE(Watch.Evidence.front().Stage, TJobStage::Rectangle);
    }

    // The X patterns' evidence comes as soon as their search returns, before the de-chi runs
    // and while a stop can still end the job: a caller that stops on seeing it gets Cancelled,
    // the evidence in hand and no de-chi begun.
    void showsTheXPatternsBeforeTheDechi() {
        TCipherTextJob Job;
        Job.Messages = {Encipher(Prose(0, 1500))};
        Job.Models = {TLorenzModel::SZ40};
        Job.Stats = TLanguageStats::Teleprinter();
        TWatch Watch;
        std::stop_source Source;
        TJobControl Control = Watch.Control();
        Control.Stop = Source.get_token();
        Control.Evidence = [&](const TJobEvidence& AEvidence) {
            Watch.Evidence.push_back(AEvidence);
            Source.request_stop();
        };
        const TCipherTextJobResult Result = RunCipherTextJob(Job, Control);
        QCOMPARE(Result.Verdict, TJobVerdict::Cancelled);
        QCOMPARE(Watch.Evidence.size(), size_t(1));
        QCOMPARE(Watch.Evidence.front().Stage, TJobStage::Rectangle);
        QCOMPARE(Watch.Evidence.front().Regular.Refusal, TRectangleRefusal::TooShort);
        // The X patterns' search ends by reporting the de-chi's start, and no more of it.
        for (double Fraction : Watch.Progress[TJobStage::DeChi])
            QCOMPARE(Fraction, 0.0);
    }

    // A stop asked from another thread while the job is busy: it returns Cancelled, with no
    // refusal, whichever engine it was in.
    void stopsWhenAsked() {
        const TSetJob Set = SetJob(Encipher(Prose(0, 2000)), {TLorenzModel::SZ40}, false);
        QCOMPARE(StoppedOnceBusy([&](const TJobControl& A) { return RunSetJob(Set, A); }),
                 TJobVerdict::Cancelled);
        const TCribJob Crib = CribJob(600, 800);
        QCOMPARE(StoppedOnceBusy([&](const TJobControl& A) { return RunCribJob(Crib, A); }),
                 TJobVerdict::Cancelled);
        TCipherTextJob Alone;
        Alone.Messages = {Encipher(Prose(0, 3000))};
        Alone.Models = {TLorenzModel::SZ40};
        Alone.Stats = TLanguageStats::Teleprinter();
        QCOMPARE(StoppedOnceBusy([&](const TJobControl& A) { return RunCipherTextJob(Alone, A); }),
                 TJobVerdict::Cancelled);
        TDepthJob Depth;
        Depth.Z1 = Encipher(Prose(0, 300));
        Depth.Z2 = Encipher(Prose(3000, 300));
        Depth.Models = {TLorenzModel::SZ40};
        Depth.Stats = TLanguageStats::Teleprinter();
        QCOMPARE(StoppedOnceBusy([&](const TJobControl& A) { return RunDepthJob(Depth, A); }),
                 TJobVerdict::Cancelled);
    }

    // A stop asked before the job begins: nothing is tried.
    void stopsBeforeItBegins() {
        std::stop_source Source;
        Source.request_stop();
        TWatch Watch;
        TJobControl Control = Watch.Control();
        Control.Stop = Source.get_token();
        const TSetJobResult Result =
            RunSetJob(SetJob(Encipher(Prose(0, 2000)), {TLorenzModel::SZ40}, false), Control);
        QCOMPARE(Result.Verdict, TJobVerdict::Cancelled);
        QCOMPARE(Result.Refusal, TJobRefusal::None);
        QVERIFY(Watch.Tried.empty());
    }
};

QTEST_GUILESS_MAIN(TestJobs)
#include "tst_jobs.moc"
