#include "MotorSearch.h"

#include <QObject>
#include <QTest>
#include <random>

namespace {

using TPattern = std::vector<quint8>;
constexpr int M37_SIZE = TMotorSearch<int>::M37_SIZE;
constexpr int M61_SIZE = TMotorSearch<int>::M61_SIZE;

struct TMotors {
    TPattern M37, M61;
    std::vector<quint8> Basic; // per character: whether the basic motor moved
};

// Random motor patterns and the basic motor they give over ALength characters; under
// AInclusive M37 steps before the motor is read, as on the window's machine.
TMotors Motion(quint64 ASeed, qsizetype ALength, bool AInclusive) {
    std::mt19937_64 Engine(ASeed);
    TMotors M;
    M.M37.resize(M37_SIZE);
    M.M61.resize(M61_SIZE);
    for (quint8& Pin : M.M37)
        Pin = quint8(Engine() & 1);
    for (quint8& Pin : M.M61)
        Pin = quint8(Engine() & 1);
    int Place = 0;
    for (qsizetype t = 0; t < ALength; ++t) {
        const bool Cross = M.M61[size_t(t % M61_SIZE)];
        if (AInclusive && Cross)
            Place = (Place + 1) % M37_SIZE;
        M.Basic.push_back(M.M37[size_t(Place)]);
        if (!AInclusive && Cross)
            Place = (Place + 1) % M37_SIZE;
    }
    return M;
}

// The search fed with the motion, one character in ten read wrongly; its answer, beamed with
// the true count of crosses and climbed from there.
template <class TCost>
std::pair<TPattern, TPattern> Search(const TMotors& AMotors, bool AInclusive, TCost AWeight) {
    TMotorSearch<TCost> Search(AInclusive);
    std::mt19937_64 Engine(7);
    for (qsizetype t = 0; t < qsizetype(AMotors.Basic.size()); ++t) {
        const bool Moved = AMotors.Basic[size_t(t)] != (Engine() % 10 == 0);
        // A hold costs where the motor seems to have moved, and a move where it seems held.
        Search.Add(t, Moved ? AWeight : TCost(0), Moved ? TCost(0) : AWeight);
    }
    int W = 0;
    for (quint8 Pin : AMotors.M61)
        W += Pin;
    TPattern M61, M37;
    TCost Cost{};
    if (!Search.Beam(W, 64, M61, Cost))
        return {};
    Search.Climb(M61, 30);
    Search.Cost(M61, &M37);
    return {M61, M37};
}

} // namespace

class TMotorSearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The beam and the climb find both motor patterns through noisy evidence, whether M37 steps
    // before or after the motor is read, in whole costs and in natural units alike.
    void findsTheMotors_data() {
        QTest::addColumn<bool>("Inclusive");
        QTest::addColumn<bool>("Odds");
        QTest::addColumn<quint64>("Seed");
        QTest::newRow("SZ machines, costs") << false << false << quint64(1);
        QTest::newRow("window's machine, costs") << true << false << quint64(2);
        QTest::newRow("SZ machines, odds") << false << true << quint64(3);
    }
    void findsTheMotors() {
        QFETCH(bool, Inclusive);
        QFETCH(bool, Odds);
        QFETCH(quint64, Seed);
        const TMotors Motors = Motion(Seed, 3000, Inclusive);
        const auto [M61, M37] =
            Odds ? Search<double>(Motors, Inclusive, 2.2) : Search<int>(Motors, Inclusive, 10);
        QCOMPARE(M61, Motors.M61);
        QCOMPARE(M37, Motors.M37);
    }

    // The climb mends an M61 with a cross twenty pins from its place, and says what it costs.
    void climbMendsAShiftedCross() {
        const TMotors Motors = Motion(4, 3000, false);
        TMotorSearch<int> Search;
        for (qsizetype t = 0; t < qsizetype(Motors.Basic.size()); ++t)
            Search.Add(t, Motors.Basic[size_t(t)] ? 10 : 0, Motors.Basic[size_t(t)] ? 0 : 10);
        TPattern M61 = Motors.M61;
        const int Right = Search.Cost(M61);
        int a = 0;
        while (M61[size_t(a)] == M61[size_t(a + 20)])
            ++a;
        std::swap(M61[size_t(a)], M61[size_t(a + 20)]);
        QVERIFY(Search.Cost(M61) > Right);
        QCOMPARE(Search.Climb(M61, 30), Right);
        QCOMPARE(M61, Motors.M61);
    }
};

QTEST_GUILESS_MAIN(TMotorSearchTest)
#include "tst_motor_search.moc"
