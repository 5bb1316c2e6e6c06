// The break jobs as the command line and the desk call them: each on a small message, done and
// refused, with the refusal worded; stopped from another thread; their progress and evidence.
#include "BreakJobs.h"
#include "BreakRefusals.h"
#include "CipherTextWords.h"
#include "JobWords.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"
#include "PatternWords.h"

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

// An SZ40 break from ciphertext alone that ran on the rectangle's patterns (found or not,
// 4,000 characters, 2 of 200 starts agreeing), made up for its words.
TDechiBreakResult Ran(bool ARegularFound) {
    TDechiBreakResult Result;
    Result.Ran = true;
    Result.Model = TLorenzModel::SZ40;
    Result.Regular.Model = TLorenzModel::SZ40;
    Result.Regular.Search = TRegularSearch::Rectangle;
    Result.Regular.Found = ARegularFound;
    Result.Regular.Refusal =
        ARegularFound ? TRectangleRefusal::None : TRectangleRefusal::FewAgreeing;
    Result.Regular.Sureness = {1, 0.94, 1, 1, 0.5};
    Result.Regular.Fall = {9, 0.4, 7, 8, 6};
    Result.Regular.Likelihood = 321.4;
    Result.Regular.Characters = 4000;
    Result.Regular.Agreeing = 2;
    Result.Regular.Starts = 200;
    return Result;
}

// The de-chi of the first message, read.
TDechiReading Dechied() {
    TDechiReading Reading;
    Reading.Made = true;
    Reading.Length = 12345;
    Reading.M61Crosses = 30;
    Reading.M37Crosses = 18;
    Reading.MotorFit = 908;
    Reading.WeakestSigma = 54.3;
    Reading.OpeningNats = 1.35;
    Reading.EndingNats = 1.14;
    return Reading;
}

const QString SURE = QStringLiteral("(X1 100 %, X2 94 %, X3 100 %, X4 100 %, X5 50 % sure)");
const QString FOUND = QStringLiteral("X patterns found ") + SURE;
const QString NOT_FOUND = QStringLiteral("X patterns not found ") + SURE;
const QString FEW = QStringLiteral("X patterns from 4000 characters: likelihood 321.4 over "
                                   "chance, reached from 2 of 200 starts; each wheel's fall to "
                                   "its nearest rival: X1 9.0, X2 0.4, X3 7.0, X4 8.0, X5 6.0");
const QString DECHIED = QStringLiteral(
    "de-chi of message 1 (12,345 characters): M61 with 30 crosses and M37 with 18, fitting the "
    "motion 908 nats better than no motor; the decipherment's weakest impulse 54.3σ (8σ "
    "needed), its opening and ending 1.35 and 1.14 nats a letter above random codes");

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
        QCOMPARE(Watch.Evidence.front().Setting.Runs.size(), Result.Result.Runs.size());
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

    // A crib break's refusal told from its figures alone, no break run: the pattern breaker's
    // reason, the first runs where its machine parts from the crib, then a crib too short for
    // the model, which stands alone below the least any break takes.
    void wordsACribRefusal_data() {
        QTest::addColumn<TPatternRefusal>("broken");
        QTest::addColumn<qsizetype>("letters");
        QTest::addColumn<int>("runs"); // where it parts: every tenth character from the 5th
        QTest::addColumn<QString>("words");
        const QString Unfit = QStringLiteral("the crib does not fit: no sz40 machine was found "
                                             "that gives its key (the best found differs at 3 "
                                             "of 300 characters)");
        const QString Short = QStringLiteral("the crib of %1 letters is too short for the SZ40: "
                                             "it needs about 500");
        QTest::newRow("parts at a few")
            << TPatternRefusal::CribUnfit << qsizetype(300) << 2
            << Unfit + QStringLiteral(", at characters 5, 15; ") + Short.arg(300);
        QTest::newRow("parts at many") << TPatternRefusal::CribUnfit << qsizetype(300) << 8
                                       << Unfit +
                                              QStringLiteral(", at characters 5, 15, 25, 35, "
                                                             "45, 55, 2 more; ") +
                                              Short.arg(300);
        QTest::newRow("below the least")
            << TPatternRefusal::TooShort << qsizetype(150) << 0 << Short.arg(150);
    }
    void wordsACribRefusal() {
        QFETCH(TPatternRefusal, broken);
        QFETCH(qsizetype, letters);
        QFETCH(int, runs);
        QFETCH(QString, words);
        TCribBreakResult Result;
        Result.Refusal = TCribRefusal::Patterns;
        Result.TooShort = true;
        Result.Letters = letters;
        Result.Broken.Refusal = broken;
        Result.Broken.Mismatches = 3;
        Result.Broken.KeyLength = letters;
        for (int k = 0; k < runs; ++k)
            Result.Parted.push_back({10 * k + 4, 10 * k + 5});
        QCOMPARE(CribBreakRefusalText(Result), words);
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

    // The sentences of a break from ciphertext alone are put together from what each stage
    // reported: made up here, as a break that comes to each costs a long text.
    void wordsTheCipherTextAlone_data() {
        QTest::addColumn<TDechiBreakResult>("Result");
        QTest::addColumn<QString>("Summary");
        QTest::addColumn<QString>("Reason");
        QTest::newRow("stopped before any break") << TDechiBreakResult() << QString() << QString();

        TDechiBreakResult Unset = Ran(true);
        Unset.Dechi.Refusal = TDechiRefusal::Unset;
        Unset.Dechi.Reading = Dechied();
        Unset.Dechi.Reading.Earned = true;
        Unset.Dechi.Reading.WeakestFall = 12;
        Unset.Dechi.UnsetMessage = 1;
        Unset.Dechi.UnsetVerdict = TBreakVerdict::OpeningUnread;
        Unset.Dechi.Unset.Ends.OpeningTo = 140;
        QTest::newRow("a further message not set")
            << Unset
            << FOUND + "; " + DECHIED + "; every pin earned, the weakest costing 12 nats flipped"
            << FOUND + ", but the patterns found from message 1 set no start of message 2, "
                       "which does not read as German on them: its best setting opens with "
                       "random codes, up to character 140";

        // Patterns below a claim are tried: the de-chi's refusal is told inside theirs.
        TDechiBreakResult Tried = Ran(false);
        Tried.Tried = true;
        Tried.Dechi.Refusal = TDechiRefusal::PinUnsure;
        Tried.Dechi.Reading = Dechied();
        Tried.Dechi.PinWheel = X1_INDEX;
        Tried.Dechi.Pin = 4;
        Tried.Dechi.PinFall = -3.5;
        QTest::newRow("unclaimed patterns tried")
            << Tried << NOT_FOUND + ": " + FEW
            << NOT_FOUND + ": no pattern stands out: the best was reached from only 2 of 200 "
                           "starts (its best answer tried: the de-chi of message 1 reads as "
                           "German, but pin 5 of X1 is not sure: flipped, the decipherment "
                           "reads 3.5 nats better (10 worse needed); the method needs about "
                           "10,000 letters of German on this machine); the method needs about "
                           "10,000 letters of German on this machine";

        // Under the SZ40 both ways are told, the rectangle's first.
        TDechiBreakResult Chained = Ran(false);
        Chained.Regular.Search = TRegularSearch::Chained;
        Chained.Regular.Refusal = TRectangleRefusal::None;
        Chained.Regular.ChainedRefusal = TLimitedChiRefusal::WeakScore;
        Chained.Regular.Likelihood = 98.7;
        Chained.ByRectangle = std::make_shared<const TDechiBreakResult>(Ran(false));
        const QString Weak = NOT_FOUND +
                             ": X patterns under the SZ40's motion from 4000 ΔZ characters: 98.7 "
                             "natural units over uniform text, 2 of 200 starts agreeing";
        QTest::newRow("both ways of the SZ40")
            << Chained << "rectangle: " + NOT_FOUND + ": " + FEW + "; chained search: " + Weak
            << "by the rectangle, " + NOT_FOUND +
                   ": no pattern stands out: the best was reached from only 2 of 200 starts; "
                   "the method needs about 10,000 letters of German on this machine; by the "
                   "chained search, " +
                   NOT_FOUND +
                   ": the best X patterns found score 98.7 natural units over uniform text, "
                   "below the 120 a claim needs; the method needs about 10,000 letters of "
                   "German on this machine";
    }
    void wordsTheCipherTextAlone() {
        QFETCH(TDechiBreakResult, Result);
        QFETCH(QString, Summary);
        QFETCH(QString, Reason);
        QCOMPARE(CipherTextSummary(Result), Summary);
        QCOMPARE(CipherTextReason(Result), Reason);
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
