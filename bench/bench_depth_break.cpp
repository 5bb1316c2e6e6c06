// The depth reader's evaluation: for each row, keys from --generate-wheels patterns and random
// start positions, two held-out texts sent on the same key from the same start, the depth read
// and its key broken, and the answers judged against the truth.
//
//   bench_depth_break [--keys N] [--row NAME] [--order K] [--beam B] [--threads T]
//                     [--prose FILE] [--read-only] [--verbose]
//
// --prose takes the texts from FILE (such as one kind of the sealed text) in place of the
// held-out prose.
//
// Per row: the share of characters the reading got right (for two different messages a
// character counts when the pair of codes is right either way round, since nothing in a depth
// tells the texts apart), the share of key bits it trusts and how many of those are right,
// and the breaks: "broken" when the pins and starts found give the true key over the message
// and far beyond it (so both decipherments are exact), "wrong" when an answer claimed gives
// another key: the outcome that must not happen. "Best answer right" counts the breaks whose
// best answer gives the true key, whether or not the breaker claimed it.
//
// The breaks run the job skellmar-break runs (RunDepthJob, as for --in ita2 --out ita2 --model
// with the row's model): the reading, the patterns from it, and the program's final check that
// both messages decipher into language, which may refuse what the pattern breaker claimed.
// "Refused" counts the depths read as such that the job refused; the time is the reading's.
// --read-only measures the reading alone, so it calls the depth reader itself.

#include "BenchJobs.h"
#include "BenchSupport.h"
#include "CipherTextWords.h"
#include "JobWords.h"
#include "LorenzDepth.h"
#include "LorenzKeys.h"
#include "LorenzNotation.h"
#include "LorenzPatternBreak.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <random>

namespace {

constexpr qsizetype CHECKED_KEY = 30000;

struct TRow {
    const char* Name;
    TLorenzModel Model;
    bool SameMessage; // one message keyed again with changes, or two different ones
    qsizetype Length;
    quint64 FirstSeed;
};

constexpr TRow ROWS[] = {
    {"sz40 same 4000", TLorenzModel::SZ40, true, 4000, 11000},
    {"sz42a same 4000", TLorenzModel::SZ42A, true, 4000, 12000},
    {"sz40 pair 2500", TLorenzModel::SZ40, false, 2500, 13000},
    {"sz40 pair 4000", TLorenzModel::SZ40, false, 4000, 14000},
    {"sz40 pair 6000", TLorenzModel::SZ40, false, 6000, 15000},
    {"sz40 not a depth 4000", TLorenzModel::SZ40, false, -4000, 16000},
    {"sz42a pair 4000", TLorenzModel::SZ42A, false, 4000, 17000},
    {"sz42b same 4000", TLorenzModel::SZ42B, true, 4000, 18000},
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

// The held-out prose, or AFile's text, without the characters a teleprinter cannot send.
QString HeldOutText(const QString& AFile) {
    QString Text;
    const QStringList Names =
        AFile.isEmpty()
            ? QStringList{QStringLiteral(SKELLMAR_HELDOUT_DIR "/german-heldout.txt"),
                          QStringLiteral(SKELLMAR_HELDOUT_DIR "/german-heldout-kinds.txt")}
            : QStringList{AFile};
    for (const QString& Name : Names) {
        QFile File(Name);
        if (!File.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(Name));
            std::exit(2);
        }
        Text += QString::fromUtf8(File.readAll());
    }
    std::map<char16_t, bool> Sendable;
    QString Kept;
    for (QChar c : Text) {
        auto At = Sendable.find(c.unicode());
        if (At == Sendable.end()) {
            bool Ok = true;
            try {
                std::vector<quint8> Codes;
                TIta2Reader Reader;
                const QByteArray Utf8 = QString(c).toUtf8();
                Reader.Feed(Utf8.constData(), size_t(Utf8.size()), Codes);
                Reader.Finish();
            } catch (const ENotationError&) {
                Ok = false;
            }
            At = Sendable.emplace(c.unicode(), Ok).first;
        }
        if (At->second)
            Kept += c;
    }
    return Kept;
}

std::vector<quint8> Codes(const QString& AText) {
    std::vector<quint8> Result;
    TIta2Reader Reader;
    const QByteArray Utf8 = AText.toUtf8();
    Reader.Feed(Utf8.constData(), size_t(Utf8.size()), Result);
    Reader.Finish();
    return Result;
}

// The text keyed again by a tired operator: words dropped, shortened or doubled, two letters
// swapped, about one change in 25 words.
QString Edited(const QString& AText, std::mt19937_64& AEngine) {
    const QStringList Words = AText.split(u' ');
    QStringList Result;
    std::uniform_real_distribution<double> Chance(0, 1);
    for (const QString& Word : Words) {
        const double p = Chance(AEngine);
        if (p < 0.012)
            continue; // dropped
        if (p < 0.03 && Word.size() > 6) {
            Result << Word.left(4); // shortened
            continue;
        }
        if (p < 0.036) {
            Result << Word << Word; // doubled
            continue;
        }
        if (p < 0.045 && Word.size() > 3) {
            QString Swapped = Word;
            const qsizetype i = qsizetype(AEngine() % quint64(Word.size() - 1));
            std::swap(Swapped[i], Swapped[i + 1]);
            Result << Swapped;
            continue;
        }
        Result << Word;
    }
    return Result.join(u' ');
}

// A fingerprint of everything a reading gives, so that two builds or thread counts can be
// compared byte for byte from the --verbose lines.
quint64 Digest(const TDepthReading& AReading) {
    quint64 Hash = 0xcbf29ce484222325ULL;
    auto Add = [&](const std::vector<quint8>& ACodes) {
        for (quint8 c : ACodes)
            Hash = (Hash ^ c) * 0x100000001B3ULL;
    };
    Add(AReading.Plain1);
    Add(AReading.Known);
    const QByteArray Rest = QByteArray::number(AReading.Cost, 'g', 17) + ' ' +
                            QByteArray::number(AReading.CopyShare, 'g', 17) + ' ' +
                            DepthReadingText(AReading).toUtf8();
    Add(std::vector<quint8>(Rest.begin(), Rest.end()));
    return Hash;
}

// The two plain texts of a row's key and their ciphertexts: one message edited, or two
// stretches of the text; under a row that is no depth the second is sent from another start.
struct TDepthMessages {
    std::vector<quint8> P1, P2, Z1, Z2;
};

TDepthMessages MakeMessages(const TRow& ARow, quint64 ASeed, const TKey& AKey,
                            const std::vector<quint8>& ATrue, const QString& AText,
                            std::mt19937_64& AEngine) {
    const qsizetype Length = std::abs(ARow.Length);
    // A stretch of the text from a random place, long enough for its codes.
    auto Stretch = [&](qsizetype AChars) {
        const qsizetype From = qsizetype(AEngine() % quint64(AText.size() - AChars));
        return AText.mid(From, AChars);
    };
    TDepthMessages M;
    if (ARow.SameMessage) {
        const QString Source = Stretch(Length * 6 / 5);
        M.P1 = Codes(Source);
        M.P2 = Codes(Edited(Source, AEngine));
    } else {
        M.P1 = Codes(Stretch(Length));
        M.P2 = Codes(Stretch(Length));
    }
    M.P1.resize(size_t(Length), 4);
    M.P2.resize(size_t(Length), 4);
    M.Z1.resize(M.P1.size());
    M.Z2.resize(M.P2.size());
    for (size_t i = 0; i < M.P1.size(); ++i) {
        M.Z1[i] = M.P1[i] ^ ATrue[i];
        M.Z2[i] = M.P2[i] ^ ATrue[i];
    }
    if (ARow.Length < 0) {
        // The second message on another start: no depth at all.
        const TKey Other = MakeKey(ASeed + 99991);
        const std::vector<quint8> OtherKey =
            TLorenzPatternBreaker::KeyStream(ARow.Model, AKey.Pins, Other.Start, Length);
        for (size_t i = 0; i < M.P2.size(); ++i)
            M.Z2[i] = M.P2[i] ^ OtherKey[i];
    }
    return M;
}

// The command line's choices: the benches' own (--keys, --row, --prose, --verbose) and the
// reader's.
struct TOptions : Bench::TOptions {
    TDepthSearch Search;
    int Order = TCodeNgrams::MAX_ORDER;
    bool ReadOnly = false;
};

TOptions ReadOptions(const QStringList& AArgs) {
    TOptions O;
    static_cast<Bench::TOptions&>(O) = Bench::ParseOptions(AArgs);
    O.ReadOnly = AArgs.contains(QLatin1String("--read-only"));
    for (int i = 1; i + 1 < AArgs.size(); ++i) {
        if (AArgs[i] == QLatin1String("--order"))
            O.Order = AArgs[i + 1].toInt();
        else if (AArgs[i] == QLatin1String("--beam"))
            O.Search.SameBeam = O.Search.PairBeam = AArgs[i + 1].toInt();
        else if (AArgs[i] == QLatin1String("--threads"))
            O.Search.Threads = AArgs[i + 1].toInt();
    }
    return O;
}

// One depth read and, unless only read, broken through the depth job; its times are those of
// the reading alone.
struct TRun {
    TDepthJob Job;
    TDepthJobResult Ran;
    double Seconds = 0, ReadCpu = 0;
};

TRun ReadAndBreak(const TOptions& AOptions, const TLorenzDepthReader& AReader,
                  const TCodeNgrams& ANgrams, TLorenzModel AModel, const TDepthMessages& AM) {
    TRun Run;
    const auto Began = std::chrono::steady_clock::now();
    const std::clock_t BeganCpu = std::clock();
    auto ReadEnds = [&] {
        Run.Seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
        Run.ReadCpu = double(std::clock() - BeganCpu) / CLOCKS_PER_SEC;
    };
    if (AOptions.ReadOnly) {
        Run.Ran.Reading = AReader.Read(AM.Z1, AM.Z2);
        ReadEnds();
        return Run;
    }
    Bench::AskAsTheProgram(Run.Job, AModel);
    Run.Job.Codes = ANgrams;
    Run.Job.Search = AOptions.Search;
    Run.Job.Z1 = AM.Z1;
    Run.Job.Z2 = AM.Z2;
    TJobControl Control;
    Control.Evidence = [&](const TJobEvidence& AEvidence) {
        if (AEvidence.Stage == TJobStage::DepthRead)
            ReadEnds();
    };
    Run.Ran = RunDepthJob(Run.Job, Control);
    return Run;
}

// A row's figures, summed over its keys.
struct TTally {
    int Depths = 0, Broken = 0, Refused = 0, Wrong = 0, BestFound = 0;
    double Cpu = 0, KeyShare = 0, CharsRight = 0, Trusted = 0, TrustedRight = 0, Total = 0,
           Slowest = 0;
};

// One key of a row: its messages read and broken, the figures added to ATally.
void RunKey(const TOptions& AOptions, const TLorenzDepthReader& AReader, const TCodeNgrams& ANgrams,
            const TRow& ARow, quint64 ASeed, const QString& AText, TTally& ATally) {
    std::mt19937_64 Engine(ASeed);
    const TKey Key = MakeKey(ASeed);
    const qsizetype Checked = std::max(CHECKED_KEY, qsizetype(std::abs(ARow.Length)));
    const std::vector<quint8> True =
        TLorenzPatternBreaker::KeyStream(ARow.Model, Key.Pins, Key.Start, Checked);
    const TDepthMessages M = MakeMessages(ARow, ASeed, Key, True, AText, Engine);
    const TRun Run = ReadAndBreak(AOptions, AReader, ANgrams, ARow.Model, M);
    const TDepthReading& Reading = Run.Ran.Reading;
    ATally.Total += Run.Seconds;
    ATally.Cpu += Run.ReadCpu;
    ATally.Slowest = std::max(ATally.Slowest, Run.Seconds);
    ATally.Depths += Reading.IsDepth;
    size_t Right = 0, Bits = 0, BitsRight = 0, KeyRight = 0;
    for (size_t i = 0; i < Reading.Plain1.size(); ++i) {
        Right +=
            Reading.Plain1[i] == M.P1[i] || (!ARow.SameMessage && Reading.Plain1[i] == M.P2[i]);
        const quint8 Wrong = (Reading.Key[i] ^ True[i]) & 31;
        KeyRight += Wrong == 0;
        Bits += size_t(std::popcount(unsigned(Reading.Known[i])));
        BitsRight += size_t(std::popcount(unsigned(Reading.Known[i] & ~Wrong & 31)));
    }
    const double n = double(std::max<size_t>(1, Reading.Plain1.size()));
    ATally.CharsRight += double(Right) / n;
    ATally.KeyShare += double(KeyRight) / n;
    ATally.Trusted += double(Bits) / (5 * n);
    ATally.TrustedRight += Bits ? double(BitsRight) / double(Bits) : 0;
    const char* Outcome = "not read as a depth";
    QString Refusal;
    if (Reading.IsDepth && !AOptions.ReadOnly) {
        const TPatternBreakResult& Result = Run.Ran.Broken;
        // The job refuses a reading that trusts too little key before any pattern break.
        const bool Tried = Run.Ran.Refusal != TJobRefusal::DepthLittleKey;
        const bool BestRight = Tried && TLorenzPatternBreaker::KeyStream(
                                            ARow.Model, Result.Pins, Result.Start, Checked) == True;
        ATally.BestFound += BestRight;
        if (Run.Ran.Verdict != TJobVerdict::Done) {
            ++ATally.Refused;
            Outcome = BestRight ? "refused, its best answer right" : "refused";
            Refusal = DepthRefusalText(Run.Job, Run.Ran);
        } else if (BestRight) {
            ++ATally.Broken;
            Outcome = "broken";
        } else {
            ++ATally.Wrong;
            Outcome = "WRONG";
        }
    }
    if (AOptions.Verbose)
        std::fprintf(stderr,
                     "%s, seed %llu: %s; %s; characters right %.3f, trusted %.3f, "
                     "right %.4f, key characters right %.3f, %.1f s, %.1f s CPU, "
                     "reading %016llx%s%s\n",
                     ARow.Name, static_cast<unsigned long long>(ASeed), Outcome,
                     qPrintable(DepthReadingText(Reading)), double(Right) / n,
                     double(Bits) / (5 * n), Bits ? double(BitsRight) / double(Bits) : 0.0,
                     double(KeyRight) / n, Run.Seconds, Run.ReadCpu,
                     static_cast<unsigned long long>(Digest(Reading)),
                     Refusal.isEmpty() ? "" : ". ", qPrintable(Refusal));
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication App(argc, argv);
    const TOptions Options = ReadOptions(App.arguments());
    const QString Text = HeldOutText(Options.Prose);
    const TCodeNgrams Ngrams = TCodeNgrams::Teleprinter(Options.Order);
    const TLorenzDepthReader Reader(TLanguageStats::Teleprinter(), Ngrams, Options.Search);

    std::printf("| row | read as a depth | characters read right | key characters right | key bits "
                "trusted | trusted "
                "bits right | broken | refused | wrong | best answer right | mean time to read | "
                "slowest | mean CPU to read |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    const int Keys = Options.Keys;
    for (const TRow& Row : ROWS) {
        if (Options.Skips(Row.Name))
            continue;
        TTally T;
        for (int k = 0; k < Keys; ++k)
            RunKey(Options, Reader, Ngrams, Row, Row.FirstSeed + quint64(k), Text, T);
        std::printf("| %s | %d/%d | %.1f %% | %.1f %% | %.1f %% | %.2f %% | %d/%d | %d | %d | %d | "
                    "%.1f s | %.1f s | %.1f s |\n",
                    Row.Name, T.Depths, Keys, 100 * T.CharsRight / Keys, 100 * T.KeyShare / Keys,
                    100 * T.Trusted / Keys, 100 * T.TrustedRight / Keys, T.Broken, Keys, T.Refused,
                    T.Wrong, T.BestFound, T.Total / Keys, T.Slowest, T.Cpu / Keys);
        std::fflush(stdout);
    }
    return 0;
}
