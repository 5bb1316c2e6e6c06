// How the ends of right decipherments and of garbled ones read, by the two counts TPlainEnds
// judges an end by: nats a letter above random codes by pairs, and the index of coincidence.
// Every stretch of TPlainEnds::END letters of each text (each could open or end a message) is
// read as an end, and so are stretches of random codes, which is what a wrong setting leaves.
//
//   bench_plain_ends [FILE]...   the held-out texts (bench/data/dev, the held-out prose) by
//                                default, each sent as a teleprinter sends it
//
// Per text: the worst stretch by pairs, the lowest index of coincidence, the lowest index
// among stretches reading END_NATS or worse and the worst reading among stretches at
// END_COINCIDENCE or less, and how many stretches read like random codes (those the check
// would refuse: there must be none). For random codes the same from the other side, and how
// many stretches would pass as text.

#include "LanguageStats.h"
#include "LorenzNotation.h"
#include "PlainEnds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace {

std::vector<quint8> TeleprinterCodes(const QString& AFile) {
    QFile File(AFile);
    if (!File.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(AFile));
        std::exit(1);
    }
    const QByteArray Text = File.readAll();
    std::vector<quint8> Codes;
    TIta2Reader Reader;
    Reader.Feed(Text.constData(), size_t(Text.size()), Codes);
    Reader.Finish();
    return Codes;
}

void Row(const char* AName, const std::vector<quint8>& ACodes, const TLanguageStats& AStats) {
    constexpr qsizetype END = TPlainEnds::END;
    const double Inf = std::numeric_limits<double>::infinity();
    double WorstNats = Inf, LowestIndex = Inf, BestNats = -Inf, HighestIndex = -Inf;
    double IndexWhereBad = Inf, NatsWhereEven = Inf;
    qsizetype Stretches = 0, LikeRandom = 0;
    for (qsizetype From = 0; From + END <= qsizetype(ACodes.size()); ++From, ++Stretches) {
        const TPlainEnds Ends = TPlainEnds::Read(AStats, ACodes.data() + From, END);
        const double Nats = Ends.OpeningNats, Index = Ends.OpeningCoincidence;
        WorstNats = std::min(WorstNats, Nats);
        BestNats = std::max(BestNats, Nats);
        LowestIndex = std::min(LowestIndex, Index);
        HighestIndex = std::max(HighestIndex, Index);
        if (Nats <= TPlainEnds::END_NATS)
            IndexWhereBad = std::min(IndexWhereBad, Index);
        if (Index <= TPlainEnds::END_COINCIDENCE)
            NatsWhereEven = std::min(NatsWhereEven, Nats);
        LikeRandom += !Ends.OpeningReads();
    }
    auto Figure = [](double AValue, int ADecimals) {
        return AValue == std::numeric_limits<double>::infinity()
                   ? QByteArray("none")
                   : QByteArray::number(AValue, 'f', ADecimals);
    };
    std::printf("| %s | %lld | %.2f to %.2f | %.3f to %.3f | %s | %s | %lld |\n", AName,
                qint64(Stretches), WorstNats, BestNats, LowestIndex, HighestIndex,
                Figure(IndexWhereBad, 3).constData(), Figure(NatsWhereEven, 2).constData(),
                qint64(LikeRandom));
}

} // namespace

int main(int argc, char** argv) {
    QStringList Files;
    for (int i = 1; i < argc; ++i)
        Files << QString::fromLocal8Bit(argv[i]);
    if (Files.isEmpty()) {
        const QDir Dev(QStringLiteral(SKELLMAR_BENCH_DATA "/dev"));
        for (const QString& Name : Dev.entryList({QStringLiteral("*.txt")}, QDir::Files))
            Files << Dev.filePath(Name);
        Files << QStringLiteral(SKELLMAR_BENCH_DATA "/german-heldout.txt")
              << QStringLiteral(SKELLMAR_BENCH_DATA "/german-heldout-kinds.txt");
    }
    const TLanguageStats Stats = TLanguageStats::Teleprinter();
    std::printf("Every stretch of %lld letters read as an end; refused when it reads %.1f nats a "
                "letter or less and its index of coincidence is %.3f or less.\n\n",
                qint64(TPlainEnds::END), TPlainEnds::END_NATS, TPlainEnds::END_COINCIDENCE);
    std::printf("| text | stretches | nats a letter | index of coincidence | lowest index "
                "where nats <= %.1f | worst nats where index <= %.3f | read like random "
                "codes |\n|---|---|---|---|---|---|---|\n",
                TPlainEnds::END_NATS, TPlainEnds::END_COINCIDENCE);
    for (const QString& File : Files)
        Row(qPrintable(QFileInfo(File).fileName()), TeleprinterCodes(File), Stats);
    std::mt19937_64 Engine(1944);
    std::vector<quint8> Random(100000);
    for (quint8& Code : Random)
        Code = quint8(Engine() % 32);
    Row("random codes", Random, Stats);
    return 0;
}
