#pragma once

#include <QtGlobal>
#include <array>
#include <cmath>
#include <functional>

class TLorenzMachine;

// How often each of the 32 codes, each pair of neighbouring codes and each sum of two
// neighbours occurs in plain text; impulse j is bit j-1 of a code.
//
// The counts behind them are of characters (break/language/german-ngrams.txt, made by
// scripts/build-language-stats from German prose) and are mapped to codes here, through the
// notation the message is written in: the same German gives other codes on a teleprinter,
// with its shifts, than through a configuration's code table.
struct TLanguageStats {
    std::array<double, 32> Code{};
    std::array<double, 32> Delta{};
    std::array<double, 32 * 32> Pair{}; // index 32 × first + second

    // How much likelier code AAfter follows ABefore in language than in random codes, in nats:
    // the pair score every reading of a decipherment adds up.
    double PairNats(int ABefore, int AAfter) const {
        return std::log(Pair[size_t(ABefore * 32 + AAfter)] / Code[size_t(ABefore)] * 32);
    }

    // The smallest share of a code, or of a code after another, that the smoothing leaves:
    // a code or a pair the counts never met costs at most log(32 / UNSEEN_SHARE) in a score.
    static constexpr double UNSEEN_SHARE = 0.01;

    // German prose as a teleprinter sends it (the bletchley and ita2 notations): umlauts as
    // AE OE UE SS, a figure shift before figures after letters and a letter shift back, a
    // line break as 3 then 4; characters a teleprinter cannot send give no code.
    static TLanguageStats Teleprinter();
    // German prose typed through a configuration's code table (--in text): a character
    // without a row gives no code, as the machine lets it pass.
    static TLanguageStats FromCodeTable(const TLorenzMachine& AMachine);
    // Through any code of a character, NO_CODE (0xFF) for none.
    static TLanguageStats FromCodes(const std::function<quint8(char16_t)>& ACodeOf);
    // Frequencies from counts of pairs (index 32 × first + second), smoothed as above.
    static TLanguageStats FromPairCounts(const std::array<double, 32 * 32>& APairs);

    // Each character n-gram of the counts as the codes it puts on the line, every character
    // sent (the first in letter shift, or figure shift when it is a figure): ACodes[0, ALength)
    // with the last character's codes from ALastFrom on, and the gram's count. For statistics
    // of longer runs of codes than pairs.
    using TGramVisitor =
        std::function<void(const quint8* ACodes, int ALength, int ALastFrom, double ACount)>;
    static void VisitTeleprinterGrams(const TGramVisitor& AVisit);
    static void VisitGrams(const std::function<quint8(char16_t)>& ACodeOf,
                           const TGramVisitor& AVisit);
};
