#pragma once

#include <array>

// How often each of the 32 codes, each pair of neighbouring codes and each sum of two
// neighbours occurs in plain text; impulse j is bit j-1 of a code.
struct TLanguageStats {
    std::array<double, 32> Code{};
    std::array<double, 32> Delta{};
    std::array<double, 32 * 32> Pair{}; // index 32 × first + second

    // German prose as a teleprinter sends it (the bletchley and ita2 notations).
    static TLanguageStats Teleprinter();
    // German prose typed into the window, through the shipped code table: letters, the space
    // and its punctuation; umlauts, digits and line breaks have no code there.
    static TLanguageStats Window();
    // Frequencies from counts of pairs (index 32 × first + second); every pair gets a little
    // more, so none is impossible.
    static TLanguageStats FromPairCounts(const std::array<int, 32 * 32>& APairs);
};
