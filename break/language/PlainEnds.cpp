#include "PlainEnds.h"

#include "LorenzModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr quint8 NO_CODE = TLorenzCodeMachine::NO_CODE;

// The chance that two letters drawn from these counts are the same code.
template <size_t N> double Coincidence(const std::array<int, N>& ACounts, qsizetype ALetters) {
    if (ALetters < 2)
        return 1;
    double Same = 0;
    for (int Count : ACounts)
        Same += double(Count) * double(Count - 1);
    return Same / (double(ALetters) * double(ALetters - 1));
}

} // namespace

TPlainEnds TPlainEnds::Read(const TLanguageStats& AStats, const quint8* APlain, qsizetype ACount) {
    TPlainEndsScan Scan(AStats);
    Scan.Feed(APlain, ACount);
    return Scan.Finish();
}

TPlainEndsScan::TPlainEndsScan(const TLanguageStats& AStats) {
    for (int c = 0; c < CODES; ++c) {
        FAlone[size_t(c)] = std::log(AStats.Code[size_t(c)] * CODES);
        for (int b = 0; b < CODES; ++b)
            FAfterLetter[size_t(b * CODES + c)] = AStats.PairNats(b, c);
    }
}

void TPlainEndsScan::Feed(const quint8* APlain, qsizetype ACount) {
    for (qsizetype k = 0; k < ACount; ++k, ++FAt) {
        if (APlain[k] == NO_CODE) {
            FBefore = -1;
            continue;
        }
        const int c = APlain[k] & (CODES - 1);
        const double Score =
            FBefore >= 0 ? FAfterLetter[size_t(FBefore * CODES + c)] : FAlone[size_t(c)];
        FBefore = c;
        if (FLetters < END) {
            FOpeningSum += Score;
            ++FOpeningCounts[size_t(c)];
            if (FLetters + 1 == END)
                FOpeningEnd = FAt + 1;
        }
        // The running sum falls through a garbled opening and turns up where language begins;
        // from its last high point on, a garbled ending only falls.
        FRunning += Score - TPlainEnds::END_NATS;
        if (FRunning < FLow) {
            FLow = FRunning;
            FLowAt = FAt + 1;
        }
        if (FRunning > FHigh) {
            FHigh = FRunning;
            FHighAt = FAt + 1;
        }
        FStretchSum += Score;
        if (FLetters >= STRETCH)
            FStretchSum -= FLast[size_t((FLetters - STRETCH) % END)];
        const size_t Slot = size_t(FLetters % END);
        FLast[Slot] = Score;
        FLastCode[Slot] = quint8(c);
        FLastAt[Slot] = FAt;
        ++FLetters;
        if (FLetters >= STRETCH && (!FWorstSet || FStretchSum < FWorst)) {
            FWorstSet = true;
            FWorst = FStretchSum;
            FWorstFrom = FLastAt[size_t((FLetters - STRETCH) % END)];
            FWorstTo = FAt + 1;
        }
    }
}

TPlainEnds TPlainEndsScan::Finish() const {
    TPlainEnds Ends;
    Ends.Letters = FLetters;
    Ends.End = FAt;
    if (FLetters == 0)
        return Ends;
    const qsizetype Window = std::min(FLetters, END);
    Ends.OpeningNats = FOpeningSum / double(Window);
    Ends.OpeningCoincidence = Coincidence(FOpeningCounts, Window);
    // Where the running sum turns; a text that never falls below END_NATS has no such point.
    Ends.OpeningTo = FLowAt > 0 ? FLowAt : FLetters >= END ? FOpeningEnd : FAt;

    double Sum = 0;
    std::array<int, CODES> Counts{};
    for (qsizetype n = FLetters - Window; n < FLetters; ++n) {
        Sum += FLast[size_t(n % END)];
        ++Counts[FLastCode[size_t(n % END)]];
    }
    Ends.EndingNats = Sum / double(Window);
    Ends.EndingCoincidence = Coincidence(Counts, Window);
    Ends.EndingFrom = FHighAt < FAt ? FHighAt : FLastAt[size_t((FLetters - Window) % END)];

    if (FWorstSet) {
        Ends.WeakestNats = FWorst / double(STRETCH);
        Ends.WeakestFrom = FWorstFrom;
        Ends.WeakestTo = FWorstTo;
    } else {
        // A text shorter than a stretch is one stretch.
        Ends.WeakestNats = FStretchSum / double(FLetters);
        Ends.WeakestFrom = 0;
        Ends.WeakestTo = FAt;
    }
    return Ends;
}
