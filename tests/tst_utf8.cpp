// The UTF-8 decoder of skellmar-cipher on input cut into pieces at every byte: standard input
// arrives in blocks of any size, so no cut may change the text, the verdict or the offset of
// an error.

#include "Utf8.h"

#include <QTest>

namespace {

struct TDecoded {
    bool Valid = true;
    std::u16string Text;
    uint64_t ErrorOffset = 0;
    friend bool operator==(const TDecoded&, const TDecoded&) = default;
};

char* toString(const TDecoded& ADecoded) {
    return QTest::toString(QStringLiteral("%1, %2 units, error offset %3")
                               .arg(ADecoded.Valid ? "valid" : "invalid")
                               .arg(ADecoded.Text.size())
                               .arg(ADecoded.ErrorOffset));
}

// Feeds AInput in pieces that end before each of ACuts, as successive reads would hand it over.
TDecoded Decode(const QByteArray& AInput, const std::vector<qsizetype>& ACuts) {
    TUtf8Decoder Decoder;
    std::vector<char16_t> Units;
    TDecoded Result;
    qsizetype Start = 0;
    for (size_t k = 0; k <= ACuts.size() && Result.Valid; ++k) {
        const qsizetype End = k < ACuts.size() ? ACuts[k] : AInput.size();
        Result.Valid = Decoder.Feed(AInput.constData() + Start, size_t(End - Start), Units);
        Start = End;
    }
    if (Result.Valid)
        Result.Valid = Decoder.Finish();
    if (!Result.Valid)
        Result.ErrorOffset = Decoder.ErrorOffset();
    Result.Text.assign(Units.begin(), Units.end());
    return Result;
}

} // namespace

class TestUtf8 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cutAnywhere_data() {
        QTest::addColumn<QByteArray>("input");
        // Sequences of every length, with runs of ASCII long enough for the eight-byte path on
        // both sides, so that cuts fall inside sequences and inside the fast runs alike.
        const QByteArray Mixed = "plain ascii run: " + QByteArray("é € 😀 ß") + " and after it";
        QTest::newRow("every sequence length") << Mixed;
        QTest::newRow("sequences back to back") << QByteArray("é€😀é€😀");
        // Errors must be found at the same offset however the bytes before them were cut: an
        // error after multi-byte sequences shows whether the cut ones were counted once.
        QTest::newRow("FF after sequences") << Mixed + "\xFF" + "tail";
        QTest::newRow("bad continuation after sequences") << Mixed + "\xE2\x82" + "x";
        QTest::newRow("surrogate after sequences") << Mixed + "\xED\xA0\x80";
        QTest::newRow("overlong after sequences") << Mixed + "\xE0\x80\xAF";
        QTest::newRow("past U+10FFFF after sequences") << Mixed + "\xF4\x90\x80\x80";
        QTest::newRow("cut off by the end after sequences") << Mixed + "\xF0\x9F\x98";
    }
    void cutAnywhere() {
        QFETCH(QByteArray, input);
        const TDecoded Whole = Decode(input, {});
        // A valid input decodes as Qt's own decoder does; an invalid one is told apart.
        if (QString::fromUtf8(input).toUtf8() == input) {
            QVERIFY(Whole.Valid);
            QCOMPARE(QString::fromStdU16String(Whole.Text), QString::fromUtf8(input));
        } else {
            QVERIFY(!Whole.Valid);
        }

        std::vector<qsizetype> EveryByte;
        for (qsizetype Cut = 1; Cut < input.size(); ++Cut) {
            QCOMPARE(Decode(input, {Cut}), Whole);
            EveryByte.push_back(Cut);
        }
        QCOMPARE(Decode(input, EveryByte), Whole);
    }

    // A text that is not UTF-8 is named by the bytes that fail and the character they stand
    // at, counted in characters however many bytes and UTF-16 units came before.
    void firstFault_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("bytes"); // empty: valid
        QTest::addColumn<int>("character");
        QTest::newRow("valid, every length") << QByteArray("aé€😀") << QByteArray() << 0;
        QTest::newRow("a byte that starts nothing")
            << QByteArray("ab\xFF") << QByteArray("\xFF") << 3;
        QTest::newRow("after a character outside the BMP")
            << QByteArray("😀é\x80x") << QByteArray("\x80") << 3;
        QTest::newRow("lead byte cut short by the next character")
            << QByteArray("a\xC3(") << QByteArray("\xC3") << 2;
        QTest::newRow("encoded surrogate")
            << QByteArray("a\xED\xA0\x80") << QByteArray("\xED\xA0") << 2;
        QTest::newRow("overlong") << QByteArray("\xE0\x80\xAF") << QByteArray("\xE0\x80") << 1;
        QTest::newRow("cut off by the end")
            << QByteArray("ab\xE2\x82") << QByteArray("\xE2\x82") << 3;
    }
    void firstFault() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, bytes);
        QFETCH(int, character);
        const std::optional<TUtf8Fault> Fault =
            FirstUtf8Fault(input.constData(), size_t(input.size()));
        QCOMPARE(Fault.has_value(), !bytes.isEmpty());
        if (Fault) {
            QCOMPARE(QByteArray::fromStdString(Fault->Bytes), bytes);
            QCOMPARE(Fault->Character, uint64_t(character));
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
