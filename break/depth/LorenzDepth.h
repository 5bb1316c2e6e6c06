#pragma once

#include "CodeNgrams.h"
#include "LanguageStats.h"

#include <array>
#include <functional>
#include <vector>

class TWorkerPool;

// What Read judged the two ciphertexts to be.
enum class TDepthFinding {
    None,        // not judged: a reading by ReadSame or ReadPair alone
    KeyedAgain,  // one message keyed again with changes
    TwoMessages, // two different messages
    NotADepth,   // the sum reads as no two texts
};

// Reading a depth: two ciphertexts sent on the same key from the same start, so that
// Z1 + Z2 = P1 + P2, read into both plain texts with the statistics of German; the key is then
// Z1 + P1 wherever the reading is right.
struct TDepthReading {
    bool IsDepth = false;       // Z1 + Z2 reads as the sum of two texts at all
    bool SameMessage = false;   // read as one message keyed again with changes
    std::vector<quint8> Plain1; // the codes read, one per character of the common part
    std::vector<quint8> Plain2; // the second text's codes at the same places
    std::vector<quint8> Key;    // Z1 + Plain1
    std::vector<quint8> Known;  // bit j-1 set where impulse j of Key is trusted
    double ReadShare = 0;       // the share of characters the reading trusts
    TDepthFinding Finding = TDepthFinding::None;
    // How the reading explains the two texts, in nats a character (lower reads better), and
    // the share of characters where one text runs as a copy of the other.
    double Cost = 0;
    double CopyShare = 0;
};

// How hard the reader searches; the defaults are what the evaluation measured.
struct TDepthSearch {
    // Readings kept from character to character: two different messages, one message keyed
    // again with changes.
    int PairBeam = 4096;
    int SameBeam = 1500;
    // How far one copy of a message may run ahead of the other, in characters.
    int MaxLag = 200;
    // Threads that share the work; the reading is the same on any number of them.
    int Threads = 2;
};

class TLorenzDepthReader {
public:
    // Fraction done, 0 to 1. Called on the thread that reads, at least every few tens of
    // milliseconds of the work; an exception it throws (a cancel) ends the reading and leaves
    // Read, with every worker thread stopped.
    using TProgress = std::function<void(double)>;

    // A reading of the same message is taken when it explains the pair at most this many nats
    // a character. Measured: one message keyed again with changes, 1.5 to 1.9; two different
    // messages, read the same way (copying garbage is cheaper than reading both texts afresh),
    // about 4.1.
    static constexpr double SAME_COST = 3.0;
    // Two different messages read from a depth cost about 3.1 to 3.2 nats a character of the
    // pair (2,500 letters of held-out prose); two ciphertexts on different keys read at best at
    // about 4.15. Above this the two are not a depth.
    static constexpr double DEPTH_COST = 3.65;

    explicit TLorenzDepthReader(const TLanguageStats& AStats);
    // With the code n-grams of the notation and a search other than the default.
    TLorenzDepthReader(const TLanguageStats& AStats, const TCodeNgrams& ACodes,
                       const TDepthSearch& ASearch = {});

    // AZ1 and AZ2 hold five-bit codes of equal length (the common part of the two messages).
    TDepthReading Read(const std::vector<quint8>& AZ1, const std::vector<quint8>& AZ2,
                       const TProgress& AProgress = {}) const;

    // The two ways of reading, on their own: one message keyed again with changes, and two
    // different messages. Read chooses between them.
    TDepthReading ReadSame(const std::vector<quint8>& AZ1, const std::vector<quint8>& AZ2,
                           const TProgress& AProgress = {}) const;
    TDepthReading ReadPair(const std::vector<quint8>& AZ1, const std::vector<quint8>& AZ2,
                           const TProgress& AProgress = {}) const;

private:
    // The same with the worker threads of the whole reading, started once.
    TDepthReading ReadSame(TWorkerPool& APool, const std::vector<quint8>& AZ1,
                           const std::vector<quint8>& AZ2, const TProgress& AProgress) const;
    TDepthReading ReadPair(TWorkerPool& APool, const std::vector<quint8>& AZ1,
                           const std::vector<quint8>& AZ2, const TProgress& AProgress) const;
    // One Viterbi pass; APrior, when given, adds a cost for each change of the first text at
    // each character.
    TDepthReading ReadPairPass(TWorkerPool& APool, const std::vector<quint8>& AZ1,
                               const std::vector<quint8>& AZ2,
                               const std::vector<std::array<float, 32>>& APrior,
                               const TProgress& AProgress) const;
    TDepthReading ReadPairFound(TWorkerPool& APool, const std::vector<quint8>& AZ1,
                                const std::vector<quint8>& AZ2, const TProgress& AProgress) const;

    TLanguageStats FStats;
    TCodeNgrams FCodes;
    TDepthSearch FSearch;
};
