#pragma once

#include "LorenzModel.h"
#include "LorenzWheel.h"

#include <QtGlobal>
#include <algorithm>
#include <array>
#include <functional>
#include <type_traits>
#include <vector>

// The basic motor's search, shared by the breaks from a key and from the ciphertext alone.
//
// M61 moves every character; M37 moves where M61 reads a cross. With W crosses on M61, M37
// stands at kW + P(x) for the character in row k and column x of M61's period, P(x) the
// crosses before column x (and at it, for the window's machine, whose M37 steps before the
// motor is read). So each character's evidence, what a hold and what a move of the basic motor
// would cost there, falls on an M37 pin fixed by M61 alone, and M37 is read as the cheaper pin
// at each place. Rows k apart by 37 fall alike, so the evidence is kept summed by row (mod 37)
// and column: all the search reads.
//
// TCost is int for the break from a key (costs in tenths of a natural unit) and double for the
// de-chi (less the odds of a move).
template <class TCost> class TMotorSearch {
public:
    using TPattern = std::vector<quint8>;
    static constexpr int M37_SIZE = TLorenzWheel::LORENZ_WHEEL_SIZES[M37_INDEX];
    static constexpr int M61_SIZE = TLorenzWheel::LORENZ_WHEEL_SIZES[M61_INDEX];
    // The best ways a beam ended with: their costs and crosses, bit x for column x.
    using TEnds = std::vector<std::pair<TCost, quint64>>;

    explicit TMotorSearch(bool AInclusive = false)
        : FInclusive(AInclusive), FHold(size_t(M37_SIZE * COLUMNS), TCost(0)),
          FMove(FHold.size(), TCost(0)) {}

    // Character AT's evidence: the cost of a hold and of a move of the basic motor there.
    void Add(qsizetype AT, TCost AHold, TCost AMove) {
        const size_t i = At(int((AT / M61_SIZE) % M37_SIZE), int(AT % M61_SIZE) + FInclusive);
        FHold[i] += AHold;
        FMove[i] += AMove;
    }

    // The cost with this M61, M37 read as the cheaper pin at each place; AM37 gets that M37.
    TCost Cost(const TPattern& AM61, TPattern* AM37 = nullptr) const {
        std::array<int, COLUMNS> Before{};
        for (int x = 0; x < M61_SIZE; ++x)
            Before[size_t(x + 1)] = Before[size_t(x)] + AM61[size_t(x)];
        const int W = Before[M61_SIZE];
        std::array<TCost, M37_SIZE> Hold{}, Move{};
        for (int k = 0; k < M37_SIZE; ++k) {
            const int RowStart = (k * W) % M37_SIZE;
            for (int x = 0; x < COLUMNS; ++x) {
                const size_t a = size_t((RowStart + Before[size_t(x)]) % M37_SIZE);
                Hold[a] += FHold[At(k, x)];
                Move[a] += FMove[At(k, x)];
            }
        }
        TCost Sum = 0;
        for (int a = 0; a < M37_SIZE; ++a)
            Sum += std::min(Hold[size_t(a)], Move[size_t(a)]);
        if (AM37) {
            AM37->assign(M37_SIZE, 0);
            for (int a = 0; a < M37_SIZE; ++a)
                (*AM37)[size_t(a)] = Move[size_t(a)] < Hold[size_t(a)];
        }
        return Sum;
    }

    // M61 with W crosses, column by column of its period: the cost grows column by column, and
    // the cheapest AWidth ways through the columns so far are kept, each with what it says of
    // M37. The cheapest way's cost, or false when no way is left; AEnds gets every way kept.
    bool Beam(int W, int AWidth, TPattern& AM61, TCost& ACost, TEnds* AEnds = nullptr) const {
        struct TWay {
            int P = 0;
            TCost Cost = 0;
            quint64 Crosses = 0;
            std::array<TCost, M37_SIZE> Hold{}, Move{};
        };
        struct TStub {
            TCost Cost;
            size_t Way;
            int Cross;
        };
        std::vector<TWay> Ways(1), Next;
        std::vector<TStub> Stubs;
        for (int x = 0; x < COLUMNS; ++x) {
            for (TWay& Way : Ways)
                for (int k = 0; k < M37_SIZE; ++k)
                    AddTo(Way, size_t((k * W + Way.P) % M37_SIZE), At(k, x));
            if (x == M61_SIZE)
                break;
            // Both ways on from a way cost what it costs so far: they are ranked as light
            // stubs, and only those kept are made.
            Stubs.clear();
            for (size_t w = 0; w < Ways.size(); ++w)
                for (int Cross = 0; Cross < 2; ++Cross) {
                    const int P = Ways[w].P + Cross;
                    // Only ways that can still end with W crosses.
                    if (P > W || P + (M61_SIZE - 1 - x) < W)
                        continue;
                    Stubs.push_back({Ways[w].Cost, w, Cross});
                }
            const size_t Keep = std::min(Stubs.size(), size_t(AWidth));
            std::partial_sort(Stubs.begin(), Stubs.begin() + qsizetype(Keep), Stubs.end(),
                              [](const TStub& A, const TStub& B) { return A.Cost < B.Cost; });
            Next.clear();
            for (size_t k = 0; k < Keep; ++k) {
                Next.push_back(Ways[Stubs[k].Way]);
                Next.back().P += Stubs[k].Cross;
                Next.back().Crosses |= quint64(Stubs[k].Cross) << x;
            }
            std::swap(Ways, Next);
        }
        if (Ways.empty())
            return false;
        if (AEnds)
            for (const TWay& Way : Ways)
                AEnds->push_back({Way.Cost, Way.Crosses});
        const TWay& Best = *std::min_element(
            Ways.begin(), Ways.end(), [](const TWay& A, const TWay& B) { return A.Cost < B.Cost; });
        AM61 = Pattern(Best.Crosses);
        ACost = Best.Cost;
        return true;
    }

    // Pin by pin, a cross moved by one, and two pins at once, while the cost falls, for at most
    // ASweeps sweeps; ATick is called between sweeps and rows of pairs. Returns the cost.
    TCost Climb(TPattern& AM61, int ASweeps, const std::function<void()>& ATick = {}) const {
        TCost Cost = this->Cost(AM61);
        const auto Try = [&] {
            if (const TCost c = this->Cost(AM61); Lower(c, Cost)) {
                Cost = c;
                return true;
            }
            return false;
        };
        for (int Sweep = 0; Sweep < ASweeps; ++Sweep) {
            if (ATick)
                ATick();
            bool Better = false;
            for (int r = 0; r < M61_SIZE; ++r) {
                AM61[size_t(r)] ^= 1;
                if (Try())
                    Better = true;
                else
                    AM61[size_t(r)] ^= 1;
                const size_t Next = size_t((r + 1) % M61_SIZE);
                if (AM61[size_t(r)] == AM61[Next])
                    continue;
                std::swap(AM61[size_t(r)], AM61[Next]);
                if (Try())
                    Better = true;
                else
                    std::swap(AM61[size_t(r)], AM61[Next]);
            }
            // A missed cross and a false one shift M37 between them: only the pair moved at
            // once shows it.
            for (int r = 0; r < M61_SIZE && !Better; ++r) {
                if (ATick)
                    ATick();
                for (int q = r + 1; q < M61_SIZE; ++q) {
                    AM61[size_t(r)] ^= 1;
                    AM61[size_t(q)] ^= 1;
                    if (Try()) {
                        Better = true;
                    } else {
                        AM61[size_t(r)] ^= 1;
                        AM61[size_t(q)] ^= 1;
                    }
                }
            }
            if (!Better)
                break;
        }
        return Cost;
    }

    // The evidence summed at row ARow (mod 37) and column AColumn of M61's period: the cost of
    // a hold there.
    TCost HoldAt(int ARow, int AColumn) const { return FHold[At(ARow, AColumn)]; }

    static TPattern Pattern(quint64 ACrosses) {
        TPattern M61(M61_SIZE);
        for (int x = 0; x < M61_SIZE; ++x)
            M61[size_t(x)] = quint8((ACrosses >> x) & 1);
        return M61;
    }

private:
    // A column past the last, for the window's machine's reads of column 60.
    static constexpr int COLUMNS = M61_SIZE + 1;

    static size_t At(int ARow, int AColumn) { return size_t(ARow * COLUMNS + AColumn); }

    // Doubles gain only by more than their rounding.
    static bool Lower(TCost A, TCost B) {
        if constexpr (std::is_floating_point_v<TCost>)
            return A < B - TCost(1e-9);
        else
            return A < B;
    }

    template <class TWay> void AddTo(TWay& AWay, size_t APlace, size_t AEvidence) const {
        const TCost Before = std::min(AWay.Hold[APlace], AWay.Move[APlace]);
        AWay.Hold[APlace] += FHold[AEvidence];
        AWay.Move[APlace] += FMove[AEvidence];
        AWay.Cost += std::min(AWay.Hold[APlace], AWay.Move[APlace]) - Before;
    }

    bool FInclusive;
    std::vector<TCost> FHold, FMove; // by row of M61's period (mod 37) and column
};
