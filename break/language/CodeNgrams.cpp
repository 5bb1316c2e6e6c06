#include "CodeNgrams.h"

#include "LanguageStats.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr int CODES = 32;
// The share left for codes the counts never met, spread evenly.
constexpr double UNSEEN_SHARE = 0.002;

} // namespace

TCodeNgrams::TCodeNgrams(const TVisit& AVisit, int AOrder) : FOrder(AOrder) {
    if (AOrder < 1 || AOrder > MAX_ORDER)
        throw std::invalid_argument("code n-grams of an order the counts do not hold");
    FContextMask = (quint32(1) << (5 * (AOrder - 1))) - 1;

    // Counts of runs of k + 1 codes, each run counted once: where it ends in a gram's last
    // character, so a run of fewer codes than the gram is the gram's tail.
    std::array<std::vector<double>, MAX_ORDER> Counts;
    for (int k = 0; k < AOrder; ++k)
        Counts[size_t(k)].assign(size_t(1) << (5 * (k + 1)), 0.0);
    AVisit([&](const quint8* ACodes, int ALength, int ALastFrom, double ACount) {
        for (int End = ALastFrom; End < ALength; ++End)
            for (int k = 0; k < AOrder && End - k >= 0; ++k) {
                quint32 Index = 0;
                for (int i = End - k; i <= End; ++i)
                    Index = (Index << 5) | ACodes[i];
                Counts[size_t(k)][Index] += ACount;
            }
    });

    // Witten-Bell: each context passes to the shorter one the share that new codes took after
    // it, so a context seen often with few followers trusts its counts.
    std::vector<double> Lower(CODES);
    double Total = 0;
    for (int c = 0; c < CODES; ++c)
        Total += Counts[0][size_t(c)];
    for (int c = 0; c < CODES; ++c)
        Lower[size_t(c)] = (1 - UNSEEN_SHARE) * (Total > 0 ? Counts[0][size_t(c)] / Total : 0) +
                           UNSEEN_SHARE / CODES;
    FShorter[0].resize(CODES);
    for (int c = 0; c < CODES; ++c)
        FShorter[0][size_t(c)] = float(-std::log(Lower[size_t(c)]));
    for (int k = 1; k < AOrder; ++k) {
        const std::vector<double>& N = Counts[size_t(k)];
        std::vector<double> P(N.size());
        const size_t Contexts = size_t(1) << (5 * k);
        const quint32 LowerMask = (quint32(1) << (5 * k)) - 1;
        for (size_t Context = 0; Context < Contexts; ++Context) {
            double Seen = 0;
            int Types = 0;
            for (int c = 0; c < CODES; ++c) {
                const double n = N[Context * CODES + size_t(c)];
                Seen += n;
                Types += n > 0;
            }
            const double Lambda = Seen > 0 ? Seen / (Seen + Types) : 0;
            for (int c = 0; c < CODES; ++c) {
                const size_t Index = Context * CODES + size_t(c);
                const double Back = Lower[Index & LowerMask];
                P[Index] = Seen > 0 ? Lambda * N[Index] / Seen + (1 - Lambda) * Back : Back;
            }
        }
        FShorter[size_t(k)].resize(P.size());
        for (size_t i = 0; i < P.size(); ++i)
            FShorter[size_t(k)][i] = float(-std::log(P[i]));
        Lower = std::move(P);
    }
    FCost = FShorter[size_t(AOrder - 1)];
}

float TCodeNgrams::Cost(int AKnown, quint32 AContext, quint8 ACode) const {
    const int k = std::min(AKnown, FOrder - 1);
    const quint32 Mask = (quint32(1) << (5 * k)) - 1;
    return FShorter[size_t(k)][size_t(((AContext & Mask) << 5) | ACode)];
}

TCodeNgrams TCodeNgrams::Teleprinter(int AOrder) {
    return TCodeNgrams([](const auto& AVisit) { TLanguageStats::VisitTeleprinterGrams(AVisit); },
                       AOrder);
}

TCodeNgrams TCodeNgrams::FromCodes(const std::function<quint8(char16_t)>& ACodeOf, int AOrder) {
    return TCodeNgrams([&](const auto& AVisit) { TLanguageStats::VisitGrams(ACodeOf, AVisit); },
                       AOrder);
}
