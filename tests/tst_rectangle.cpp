#include "BreakTestSupport.h"
#include "CipherTextWords.h"
#include "LanguageStats.h"
#include "LorenzRectangle.h"
#include "RectanglePlot.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <random>

namespace {

struct TTraffic {
    TLorenzModel Model = TLorenzModel::SZ40;
    TPinArray Pins;
    std::vector<TStart> Starts;
    std::vector<std::vector<quint8>> Messages;
};

// Messages of ALetters each from their own random start on one set of generated patterns,
// each a stretch of the prose from its own place.
TTraffic Encipher(TLorenzModel AModel, quint64 ASeed, const std::vector<qsizetype>& ALetters) {
    static const std::vector<quint8> Prose = SendableProseCodes();
    TTraffic Traffic;
    Traffic.Model = AModel;
    Traffic.Pins = GeneratedPins(ASeed);
    std::mt19937_64 Engine(ASeed);
    for (qsizetype Letters : ALetters) {
        const TStart Start = RandomStart(Engine);
        const size_t From = size_t(Engine() % Prose.size());
        std::vector<quint8> Message(static_cast<size_t>(Letters));
        for (size_t i = 0; i < Message.size(); ++i)
            Message[i] = Prose[(From + i) % Prose.size()];
        Traffic.Starts.push_back(Start);
        Traffic.Messages.push_back(::Encipher(AModel, Traffic.Pins, Start, std::move(Message)));
    }
    return Traffic;
}

// The R pattern of impulse AImpulse as it stands at the first message's first character.
std::vector<quint8> TruePattern(const TTraffic& ATraffic, int AImpulse) {
    const int w = TLorenzRectangler::RegularWheels(ATraffic.Model)[size_t(AImpulse)];
    return WheelPattern(ATraffic.Pins, w, ATraffic.Starts[0][size_t(w)]);
}

TRegularPatterns Break(const TTraffic& ATraffic, std::vector<double>* AReports = nullptr) {
    static const TLanguageStats Stats = TLanguageStats::Teleprinter();
    return TLorenzRectangler(ATraffic.Model, Stats).Break(ATraffic.Messages, [&](double AFraction) {
        if (AReports)
            AReports->push_back(AFraction);
    });
}

} // namespace

class TestRectangle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The patterns and every message's offsets, read from ciphertext alone.
    void findsThePatterns_data() {
        QTest::addColumn<int>("Model");
        QTest::addColumn<std::vector<qsizetype>>("Letters");
        QTest::newRow("sz40, one message")
            << int(TLorenzModel::SZ40) << std::vector<qsizetype>{14000};
        // The second message is too short to break alone: it is placed on the first's patterns.
        QTest::newRow("sz40, a short message pooled")
            << int(TLorenzModel::SZ40) << std::vector<qsizetype>{14000, 3000};
        // The first message is the shorter: the patterns still start from its first character.
        QTest::newRow("sz40, the first message the shorter")
            << int(TLorenzModel::SZ40) << std::vector<qsizetype>{3000, 14000};
    }
    void findsThePatterns() {
        QFETCH(int, Model);
        QFETCH(std::vector<qsizetype>, Letters);
        const TTraffic Traffic = Encipher(TLorenzModel(Model), 31, Letters);
        std::vector<double> Reports;
        const TRegularPatterns Result = Break(Traffic, &Reports);
        // Progress comes from the search itself, start after start, not only once the first
        // message is searched: on a long text that takes long enough to want it shown.
        QVERIFY(Reports.size() >= 3);
        QVERIFY2(Reports.front() > 0 && Reports.front() < 0.5,
                 qPrintable(QString::number(Reports.front())));
        QVERIFY(std::is_sorted(Reports.begin(), Reports.end()));
        QCOMPARE(Reports.back(), 1.0);
        QVERIFY2(Result.Found,
                 qPrintable(RegularReason(Result) + QLatin1Char(' ') + RegularSummary(Result)));
        QCOMPARE(Result.Offsets.size(), Letters.size());
        const auto Wheels = TLorenzRectangler::RegularWheels(Traffic.Model);
        for (int j = 0; j < IMPULSES; ++j) {
            // Written with a dot first; the complement is the de-chi's to decide.
            std::vector<quint8> Expected = TruePattern(Traffic, j);
            if (Expected[0] == 1)
                for (quint8& Pin : Expected)
                    Pin ^= 1;
            QCOMPARE(Result.Pins[size_t(j)], Expected);
            const int w = Wheels[size_t(j)];
            const int n = TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)];
            for (size_t m = 0; m < Letters.size(); ++m)
                QCOMPARE(Result.Offsets[m][size_t(j)],
                         ((Traffic.Starts[m][size_t(w)] - Traffic.Starts[0][size_t(w)]) % n + n) %
                             n);
            QVERIFY(Result.Sureness[size_t(j)] > 0.5);
            QVERIFY(Result.Fall[size_t(j)] >= TLorenzRectangler::FALL_TO_CLAIM);
        }
        QVERIFY(!Result.Scores.empty());
        QVERIFY(!Result.SearchScores.empty());
    }

    // Whatever comes in, an answer it cannot stand behind is refused with a reason.
    void refuses_data() {
        QTest::addColumn<std::vector<std::vector<quint8>>>("Messages");
        QTest::addColumn<int>("Refusal");
        QTest::newRow("no message")
            << std::vector<std::vector<quint8>>{} << int(TRectangleRefusal::TooShort);
        QTest::newRow("an empty message")
            << std::vector<std::vector<quint8>>{{}} << int(TRectangleRefusal::TooShort);
        QTest::newRow("too short")
            << std::vector<std::vector<quint8>>{Encipher(TLorenzModel::SZ40, 5, {1500}).Messages}
            << int(TRectangleRefusal::TooShort);
        // Characters without a code give no ΔZ: they count for nothing.
        QTest::newRow("codes only every other character") << std::vector<std::vector<quint8>>{[] {
            std::vector<quint8> Message = Encipher(TLorenzModel::SZ40, 5, {8000}).Messages[0];
            for (size_t i = 0; i < Message.size(); i += 2)
                Message[i] = TLorenzCodeMachine::NO_CODE;
            return Message;
        }()} << int(TRectangleRefusal::TooShort);
        std::mt19937_64 Engine(3);
        std::vector<quint8> Random(4000);
        for (quint8& Code : Random)
            Code = quint8(Engine() % 32);
        QTest::newRow("random codes")
            << std::vector<std::vector<quint8>>{Random} << int(TRectangleRefusal::FewAgreeing);
        // A second message on other patterns must not be forced onto the first's.
        const TTraffic Other = Encipher(TLorenzModel::SZ40, 77, {6000});
        QTest::newRow("a message on other patterns")
            << std::vector<std::vector<quint8>>{Encipher(TLorenzModel::SZ40, 31, {14000})
                                                    .Messages[0],
                                                Other.Messages[0]}
            << int(TRectangleRefusal::Unfitted);
    }
    void refuses() {
        QFETCH(std::vector<std::vector<quint8>>, Messages);
        QFETCH(int, Refusal);
        const TRegularPatterns Result =
            TLorenzRectangler(TLorenzModel::SZ40, TLanguageStats::Teleprinter()).Break(Messages);
        QVERIFY(!Result.Found);
        QVERIFY2(int(Result.Refusal) == Refusal, qPrintable(RegularReason(Result)));
        QCOMPARE(Result.Offsets.size(), Messages.size());
    }

    // The evidence drawn, for an answer and for a refusal with nothing searched.
    void drawsThePlot_data() {
        QTest::addColumn<bool>("Searched");
        QTest::addColumn<int>("Format");
        QTest::newRow("found, PNG") << true << int(TPlotFormat::Png);
        QTest::newRow("found, SVG") << true << int(TPlotFormat::Svg);
        QTest::newRow("nothing searched, PNG") << false << int(TPlotFormat::Png);
    }
    void drawsThePlot() {
        QFETCH(bool, Searched);
        QFETCH(int, Format);
        const TRegularPatterns Result =
            Searched
                ? Break(Encipher(TLorenzModel::SZ40, 31, {14000}))
                : TLorenzRectangler(TLorenzModel::SZ40, TLanguageStats::Teleprinter()).Break({});
        const QByteArray Bytes = DrawRectanglePlot(Result, TLorenzModel::SZ40,
                                                   QStringLiteral("test"), TPlotFormat(Format));
        if (TPlotFormat(Format) == TPlotFormat::Png)
            QVERIFY(Bytes.startsWith("\x89PNG"));
        else
            QVERIFY(Bytes.contains("<svg"));
    }
};

QTEST_MAIN(TestRectangle)
#include "tst_rectangle.moc"
