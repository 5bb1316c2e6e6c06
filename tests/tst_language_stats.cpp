#include "LanguageStats.h"
#include "LorenzMachine.h"
#include "LorenzNotation.h"

#include <QTest>

namespace {

quint8 CodeOf(const char* AImpulses) {
    return Ita2::CodeFromImpulses(AImpulses);
}

QList<qint32> Impulses(const char* AImpulses) {
    QList<qint32> Result;
    for (int j = 0; j < 5; ++j)
        Result.append(AImpulses[j] - '0');
    return Result;
}

// The share of the codes that follow AFirst which go to ASecond.
double After(const TLanguageStats& AStats, quint8 AFirst, quint8 ASecond) {
    return AStats.Pair[size_t(AFirst * 32 + ASecond)] / AStats.Code[size_t(AFirst)];
}

// The least a code or a following code can get: what a code the counts never met costs.
constexpr double FLOOR = TLanguageStats::UNSEEN_SHARE / 32;

} // namespace

class TestLanguageStats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sharesAreBoundedAndWhole_data();
    void sharesAreBoundedAndWhole();
    void codeTableGivesItsOwnCounts();
    void teleprinterSendsShifts();
};

// Every notation's statistics are shares that add up, a code's pairs add up to the code, and
// nothing costs more than the smoothing allows.
void TestLanguageStats::sharesAreBoundedAndWhole_data() {
    QTest::addColumn<bool>("teleprinter");
    QTest::newRow("teleprinter") << true;
    QTest::newRow("the shipped code table") << false;
}

void TestLanguageStats::sharesAreBoundedAndWhole() {
    QFETCH(bool, teleprinter);
    const TLorenzMachine Shipped(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    const TLanguageStats Stats =
        teleprinter ? TLanguageStats::Teleprinter() : TLanguageStats::FromCodeTable(Shipped);
    double Codes = 0, Deltas = 0;
    for (int a = 0; a < 32; ++a) {
        double Row = 0;
        for (int b = 0; b < 32; ++b) {
            Row += Stats.Pair[size_t(a * 32 + b)];
            QVERIFY2(After(Stats, quint8(a), quint8(b)) >= FLOOR * 0.999,
                     qPrintable(QStringLiteral("%1 then %2").arg(a).arg(b)));
        }
        QVERIFY(qAbs(Row - Stats.Code[size_t(a)]) < 1e-12);
        QVERIFY(Stats.Code[size_t(a)] >= FLOOR * 0.999);
        Codes += Stats.Code[size_t(a)];
        Deltas += Stats.Delta[size_t(a)];
    }
    QVERIFY(qAbs(Codes - 1) < 1e-9);
    QVERIFY(qAbs(Deltas - 1) < 1e-9);
}

// A configuration's own table decides the codes: three rows give three codes their counts,
// in the order German uses those letters, and every character without a row gives no code.
void TestLanguageStats::codeTableGivesItsOwnCounts() {
    TLorenzConfiguration Configuration = TLorenzMachine::ReadConfiguration(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    Configuration.Characters = {TLorenzCharacter(u'e', Impulses("00001")),
                                TLorenzCharacter(u'n', Impulses("11100")),
                                TLorenzCharacter(u'ä', Impulses("11111"))};
    const TLorenzMachine Machine(std::move(Configuration));
    const TLanguageStats Stats = TLanguageStats::FromCodeTable(Machine);
    const quint8 E = CodeOf("00001"), N = CodeOf("11100"), AE = CodeOf("11111");
    for (quint8 Code = 0; Code < 32; ++Code)
        if (Code != E && Code != N && Code != AE)
            QVERIFY2(Stats.Code[Code] < 1.05 * FLOOR, qPrintable(QString::number(Code)));
    QVERIFY(Stats.Code[E] > Stats.Code[N]);
    QVERIFY(Stats.Code[N] > Stats.Code[AE]);
    QVERIFY(Stats.Code[AE] > 10 * FLOOR);
    // "en" ends many German words; with the letters between dropped, e then n is common.
    QVERIFY(After(Stats, E, N) > 0.3);
}

// Sent by a teleprinter, a figure after letters costs a figure shift and a letter after
// figures a letter shift, and every line break is 3 then 4.
void TestLanguageStats::teleprinterSendsShifts() {
    const TLanguageStats Stats = TLanguageStats::Teleprinter();
    QVERIFY(After(Stats, Ita2::SPACE, Ita2::FIGURES) > 0.003);
    QVERIFY(After(Stats, Ita2::FIGURES, Ita2::SPACE) < 1.1 * FLOOR);
    QVERIFY(After(Stats, Ita2::FIGURES, Ita2::CR) < 1.1 * FLOOR);
    QVERIFY(After(Stats, Ita2::FIGURES, Ita2::FIGURES) < 1.1 * FLOOR);
    // A full stop is the figure M; after it comes a letter shift, then a space or a break.
    const quint8 M = CodeOf("00111");
    QVERIFY(After(Stats, Ita2::FIGURES, M) > 0.2);
    QVERIFY(qAbs(Stats.Code[Ita2::FIGURES] / Stats.Code[Ita2::LETTERS] - 1) < 0.02);
    QVERIFY(After(Stats, Ita2::CR, Ita2::LF) > 0.98);
    // Umlauts are spelled out; Q, X and Y are rare but met, unlike the null code.
    QVERIFY(Stats.Code[Ita2::NULL_CODE] < 1.01 * FLOOR);
    QVERIFY(Stats.Code[CodeOf("10111")] > 2 * FLOOR);
}

QTEST_APPLESS_MAIN(TestLanguageStats)
#include "tst_language_stats.moc"
