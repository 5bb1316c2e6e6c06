#pragma once

#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

// How likely each five-bit code is after the few codes before it, in plain text: runs of codes
// of German prose, counted from the same character grams as TLanguageStats and smoothed so that
// nothing is impossible. Reading a depth needs more than pairs: two texts added together are
// told apart only by longer runs.
class TCodeNgrams {
public:
    // The counts hold grams of four characters, which give at most four codes of letters.
    static constexpr int MAX_ORDER = 4;

    // German prose as a teleprinter sends it (the bletchley and ita2 notations).
    static TCodeNgrams Teleprinter(int AOrder = MAX_ORDER);
    // German prose typed through a code table (--in text): a character without a row gives no
    // code.
    static TCodeNgrams FromCodes(const std::function<quint8(char16_t)>& ACodeOf,
                                 int AOrder = MAX_ORDER);

    int Order() const { return FOrder; }
    // The mask of a context: the last Order() - 1 codes, the latest in the lowest five bits.
    quint32 ContextMask() const { return FContextMask; }
    static quint32 Next(quint32 AContext, quint8 ACode) { return (AContext << 5) | ACode; }

    // -ln p(ACode | AContext) with AContext holding Order() - 1 codes.
    float Cost(quint32 AContext, quint8 ACode) const {
        return FCost[size_t(((AContext & FContextMask) << 5) | ACode)];
    }
    // The same with only AKnown codes of context (at the start of a text), 0 <= AKnown.
    float Cost(int AKnown, quint32 AContext, quint8 ACode) const;

private:
    using TVisit = std::function<void(const std::function<void(const quint8*, int, int, double)>&)>;
    TCodeNgrams(const TVisit& AVisit, int AOrder);

    int FOrder = 0;
    quint32 FContextMask = 0;
    std::vector<float> FCost;                           // the full order, 32^Order entries
    std::array<std::vector<float>, MAX_ORDER> FShorter; // order k + 1 in FShorter[k]
};
