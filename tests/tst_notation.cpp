// Notations and keys as people write them: Bletchley Park's characters against the General
// Report's own worked figures, the teleprinter's shifts both ways, start lists, wheel names,
// wheel files and generated patterns.
#include "LorenzKeys.h"
#include "LorenzNotation.h"

#include <QRegularExpression>
#include <QTest>

namespace {

std::string Ita2In(const QByteArray& AText, size_t APiece = 0) {
    TIta2Reader Reader;
    std::vector<quint8> Codes;
    const size_t Piece = APiece ? APiece : size_t(AText.size()) + 1;
    for (qsizetype i = 0; i < AText.size(); i += qsizetype(Piece))
        Reader.Feed(AText.constData() + i, std::min<size_t>(Piece, size_t(AText.size() - i)),
                    Codes);
    Reader.Finish();
    return CodesToBletchley(Codes);
}

QByteArray Ita2Out(const std::string& ABletchley) {
    TIta2Writer Writer;
    std::string Text;
    const std::vector<quint8> Codes = BletchleyToCodes(ABletchley);
    Writer.Feed(Codes.data(), Codes.size(), Text);
    Writer.Finish(Text);
    return QByteArray::fromStdString(Text);
}

std::string Add(const std::string& A, const std::string& B) {
    const std::vector<quint8> X = BletchleyToCodes(A), Y = BletchleyToCodes(B);
    std::vector<quint8> Sum;
    for (size_t i = 0; i < std::min(X.size(), Y.size()); ++i)
        Sum.push_back(X[i] ^ Y[i]);
    return CodesToBletchley(Sum);
}

// The message of the error AFunction throws, or an empty text when it throws none.
template <typename TError, typename TFunction> QString ErrorOf(TFunction AFunction) {
    try {
        AFunction();
    } catch (const TError& E) {
        return E.Message();
    }
    return {};
}

} // namespace

class TestNotation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bletchleyAgainstTheReport_data();
    void bletchleyAgainstTheReport();
    void bletchleyReading_data();
    void bletchleyReading();
    void ita2Sending_data();
    void ita2Sending();
    void ita2Printout_data();
    void ita2Printout();
    void readingErrorsNamePlace_data();
    void readingErrorsNamePlace();
    void placePastThirtyTwoBits();
    void wheelNames_data();
    void wheelNames();
    void startLists_data();
    void startLists();
    void wheelFiles_data();
    void wheelFiles();
    void generatedWheels();
};

void TestNotation::bletchleyAgainstTheReport_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sum");
    // The Report's own sums check the bit order of every character they use: GRT 11B(e)
    // adds the extended Ψ stream to the plain text, and GRT 22G's ΔP adds each letter of
    // the plain text to the one before it.
    QTest::newRow("GRT 11B(e) P + extended psi") << "9DIE9SCHOENE9JUN"
                                                 << "FLLDEEEQ/KKHB444"
                                                 << "D5H3S9KAOCAYXDSC";
    const QString P = QStringLiteral("NOCKE5N89NOCKE5N89KEINE5N89");
    QTest::newRow("GRT 22G delta P")
        << P.left(P.size() - 1) << P.mid(1) << "HPECGQW53HPECGQW5JCURFGQW5";
    // The letters no sum above reaches, against the table: M 00111, T 00001, V 01111,
    // Z 10001, added to / (00000).
    QTest::newRow("M T V Z") << "MTVZ"
                             << "////"
                             << "MTVZ";
    QTest::newRow("lower case reads as upper case") << "9die9"
                                                    << "/////"
                                                    << "9DIE9";
}

void TestNotation::bletchleyAgainstTheReport() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sum);
    QCOMPARE(QString::fromStdString(Add(a.toStdString(), b.toStdString())), sum);
    // The impulses of the table's four letters above, in code value order.
    QCOMPARE(int(BletchleyToCodes("M")[0]), int(Ita2::CodeFromImpulses("00111")));
    QCOMPARE(int(BletchleyToCodes("T")[0]), int(Ita2::CodeFromImpulses("00001")));
    QCOMPARE(int(BletchleyToCodes("V")[0]), int(Ita2::CodeFromImpulses("01111")));
    QCOMPARE(int(BletchleyToCodes("Z")[0]), int(Ita2::CodeFromImpulses("10001")));
}

void TestNotation::bletchleyReading_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("codes");
    // Spaces, tabs and line breaks are layout, not characters.
    QTest::newRow("groups of five on lines")
        << QByteArray("D5H3S 9KAOC\r\nAYXDS\tC\n") << "D5H3S9KAOCAYXDSC";
    QTest::newRow("empty") << QByteArray() << "";
    // A byte-order mark that an editor put at the start is no character of the text.
    QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBF"
                                                                "9DIE")
                                                  << "9DIE";
    QTest::newRow("byte-order mark alone") << QByteArray("\xEF\xBB\xBF") << "";
}

void TestNotation::bletchleyReading() {
    QFETCH(QByteArray, text);
    QFETCH(QString, codes);
    QCOMPARE(QString::fromStdString(CodesToBletchley(BletchleyToCodes(text.toStdString()))), codes);
    // Blocks of one byte give the same codes.
    TBletchleyReader Reader;
    std::vector<quint8> Codes;
    for (char C : text)
        Reader.Feed(&C, 1, Codes);
    QCOMPARE(QString::fromStdString(CodesToBletchley(Codes)), codes);
    // The writer ends with one line break.
    TBletchleyWriter Writer;
    std::string Out;
    Writer.Feed(Codes.data(), Codes.size(), Out);
    Writer.Finish(Out);
    QCOMPARE(QString::fromStdString(Out), codes + u'\n');
}

void TestNotation::ita2Sending_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("sent");
    // The operators' shifts: 5 before a figure in letter shift, 8 before anything else in
    // figure shift; a full stop and a space go as 5M89.
    QTest::newRow("full stop then space") << QByteArray("Nocke. Nein") << "NOCKE5M89NEIN";
    QTest::newRow("starts in letter shift, adds nothing at the end") << QByteArray("7") << "5U";
    QTest::newRow("figures stay in figure shift") << QByteArray("1945-") << "5QORTA";
    QTest::newRow("every figure") << QByteArray("1234567890-?:().,'=/+")
                                  << "5QWERTYUIOPABCKLMNSVXZ";
    QTest::newRow("LF is 3 4") << QByteArray("a\nb") << "A34B";
    QTest::newRow("CR LF is 3 4 too") << QByteArray("a\r\nb") << "A34B";
    QTest::newRow("line break after a figure") << QByteArray("1\n2") << "5Q8345W";
    QTest::newRow("umlauts and sharp s spelt out") << QByteArray("Grüße ÄÖÜ") << "GRUESSE9AEOEUE";
    QTest::newRow("capital sharp s spelt out") << QByteArray("STRAẞE") << "STRASSE";
    QTest::newRow("byte-order mark at the start") << QByteArray("\xEF\xBB\xBFNocke.") << "NOCKE5M";
}

void TestNotation::ita2Sending() {
    QFETCH(QByteArray, text);
    QFETCH(QString, sent);
    QCOMPARE(QString::fromStdString(Ita2In(text)), sent);
    // Blocks of one byte, which cut the umlauts and the CR LF in two.
    QCOMPARE(QString::fromStdString(Ita2In(text, 1)), sent);
}

void TestNotation::ita2Printout_data() {
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QByteArray>("printed");
    // The decoder's printout rules, each on its own.
    QTest::newRow("full stop then space") << "NOCKE5M89NEIN" << QByteArray("NOCKE. NEIN");
    QTest::newRow("3 then 4 is one line break") << "A34B" << QByteArray("A\nB");
    QTest::newRow("4 alone is a line break") << "A4B" << QByteArray("A\nB");
    QTest::newRow("3 alone prints nothing") << "A3B3" << QByteArray("AB");
    QTest::newRow("3 3 4: the first 3 alone") << "A334B" << QByteArray("A\nB");
    QTest::newRow("/ prints nothing") << "A//B" << QByteArray("AB");
    QTest::newRow("figures without a character print nothing") << "5DFGHJQ" << QByteArray("1");
    QTest::newRow("shift held across spaces and line breaks") << "5Q934W8W" << QByteArray("1 \n2W");
    QTest::newRow("starts in letter shift") << "QW" << QByteArray("QW");
}

void TestNotation::ita2Printout() {
    QFETCH(QString, codes);
    QFETCH(QByteArray, printed);
    QCOMPARE(Ita2Out(codes.toStdString()), printed);
    // Code by code, a 3 at the end of one call waiting for the next.
    TIta2Writer Writer;
    std::string Text;
    for (quint8 Code : BletchleyToCodes(codes.toStdString()))
        Writer.Feed(&Code, 1, Text);
    Writer.Finish(Text);
    QCOMPARE(QByteArray::fromStdString(Text), printed);
}

void TestNotation::readingErrorsNamePlace_data() {
    QTest::addColumn<bool>("bletchley");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // Line and column count characters, from 1, across line breaks.
    QTest::newRow("bletchley: a comma") << true << QByteArray("ABC,D") << "line 1, column 4: \",\"";
    QTest::newRow("bletchley: a digit not in the notation, line 2")
        << true << QByteArray("ABCDE\nFG1") << "line 2, column 3: \"1\"";
    QTest::newRow("bletchley: an umlaut") << true << QByteArray("A\nAB\nÄ") << "line 3, column 1";
    QTest::newRow("bletchley: a byte that is not UTF-8")
        << true << QByteArray("AB\xFF") << "column 3: the byte 0xFF, which is not UTF-8, is not";
    // Only a mark at the very start is skipped: elsewhere, or a second one, it is a character
    // and named as one, as is U+FFFD, which is no sign of a decoding fault here.
    QTest::newRow("bletchley: a byte-order mark inside")
        << true << QByteArray("AB\xEF\xBB\xBF") << "line 1, column 3: the character U+FEFF";
    QTest::newRow("ita2: a second byte-order mark") << false
                                                    << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                                  "A")
                                                    << "line 1, column 1: the character U+FEFF";
    QTest::newRow("ita2: U+FFFD") << false << QByteArray("ab\xEF\xBF\xBD")
                                  << "line 1, column 3: the character U+FFFD";
    QTest::newRow("bletchley: a mark cut off by the end")
        << true << QByteArray("\xEF\xBB") << "column 1: the byte 0xEF";
    QTest::newRow("ita2: a mark cut off by the end")
        << false << QByteArray("\xEF\xBB") << "column 1: the text ends inside";
    QTest::newRow("ita2: a C1 control character")
        << false << QByteArray("a\xC2\x9B") << "column 2: the control character U+009B";
    QTest::newRow("ita2: e acute after an umlaut")
        << false << QByteArray("Grüße\ncafé") << "line 2, column 4: \"é\"";
    QTest::newRow("ita2: a tab") << false << QByteArray("a\tb") << "column 2: the control";
    QTest::newRow("ita2: a lone carriage return")
        << false << QByteArray("ab\rc") << "line 1, column 3: a carriage return";
    QTest::newRow("ita2: a carriage return at the end")
        << false << QByteArray("ab\r") << "line 1, column 3";
    QTest::newRow("ita2: a sequence cut off by the end")
        << false << QByteArray("ab\xC3") << "column 3";
    QTest::newRow("ita2: an asterisk") << false << QByteArray("2*3") << "column 2: \"*\"";
}

void TestNotation::readingErrorsNamePlace() {
    QFETCH(bool, bletchley);
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString Error = ErrorOf<ENotationError>([&] {
        if (bletchley)
            BletchleyToCodes(text.toStdString());
        else
            Ita2In(text, 1);
    });
    QVERIFY2(Error.contains(message), qPrintable(Error));
}

// One line of more characters than 32 bits count, as a large file without line breaks has.
void TestNotation::placePastThirtyTwoBits() {
    TTextPlace Place;
    Place.AddColumns(qint64(1) << 32);
    Place.NextColumn();
    QCOMPARE(Place.Text(), QStringLiteral("line 1, column 4294967298"));
}

void TestNotation::wheelNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index"); // -1: not a wheel
    // Every spelling people use, in either case; Χ is the Greek capital chi U+03A7.
    QTest::newRow("Ψ1") << "Ψ1" << 0;
    QTest::newRow("ψ3") << "ψ3" << 2;
    QTest::newRow("psi5") << "psi5" << 4;
    QTest::newRow("PSI2") << "PSI2" << 1;
    QTest::newRow("M37") << "M37" << 5;
    QTest::newRow("mu61") << "mu61" << 6;
    QTest::newRow("μ37") << "μ37" << 5;
    QTest::newRow("Μ61 capital mu") << "Μ61" << 6;
    QTest::newRow("m61") << "m61" << 6;
    QTest::newRow("X1") << "X1" << 7;
    QTest::newRow("x5") << "x5" << 11;
    QTest::newRow("chi2") << "chi2" << 8;
    QTest::newRow("Χ3 Greek") << "Χ3" << 9;
    QTest::newRow("χ4 Greek") << "χ4" << 10;
    QTest::newRow("psi6") << "psi6" << -1;
    QTest::newRow("x0") << "x0" << -1;
    QTest::newRow("chi01") << "chi01" << -1;
    QTest::newRow("m38") << "m38" << -1;
    QTest::newRow("mu") << "mu" << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("Ψ+1") << "Ψ+1" << -1;
}

void TestNotation::wheelNames() {
    QFETCH(QString, name);
    QFETCH(int, index);
    QCOMPARE(WheelIndexFromName(name).value_or(-1), index);
}

void TestNotation::startLists_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("start"); // as twelve numbers, or the error's words
    QTest::addColumn<bool>("valid");
    QTest::newRow("twelve numbers") << "43,47,51,53,59,37,61,41,31,29,26,23"
                                    << "43,47,51,53,59,37,61,41,31,29,26,23" << true;
    QTest::newRow("spaces around numbers") << " 2, 3,4,5,6,7,8,9,10,11,12,13 "
                                           << "2,3,4,5,6,7,8,9,10,11,12,13" << true;
    QTest::newRow("pairs; the wheels not named at 1") << "X2=5,psi1=43,M61=2"
                                                      << "43,1,1,1,1,1,2,1,5,1,1,1" << true;
    QTest::newRow("one pair, Greek") << "χ5 = 23"
                                     << "1,1,1,1,1,1,1,1,1,1,1,23" << true;
    // Every way a list can be wrong says which.
    QTest::newRow("eleven numbers") << "1,1,1,1,1,1,1,1,1,1,1"
                                    << "holds 11 positions" << false;
    QTest::newRow("thirteen numbers") << "1,1,1,1,1,1,1,1,1,1,1,1,1"
                                      << "holds 13 positions" << false;
    QTest::newRow("empty") << ""
                           << "holds 0 positions" << false;
    QTest::newRow("0 on Ψ1") << "0,1,1,1,1,1,1,1,1,1,1,1"
                             << "position 0 of wheel Ψ1" << false;
    QTest::newRow("24 on X5") << "X5=24"
                              << "position 24 of wheel X5 lies outside 1 to 23" << false;
    QTest::newRow("not a number") << "1,1,1,1,1,a,1,1,1,1,1,1"
                                  << "\"a\" is not a position" << false;
    QTest::newRow("unknown name") << "X6=1"
                                  << "\"X6\" is not a wheel name" << false;
    QTest::newRow("repeated name") << "X2=1,chi2=3"
                                   << "X2 is named twice" << false;
    QTest::newRow("pairs and numbers mixed") << "X2=1,3"
                                             << "\"3\" is not a NAME=N pair" << false;
}

void TestNotation::startLists() {
    QFETCH(QString, list);
    QFETCH(QString, start);
    QFETCH(bool, valid);
    if (valid) {
        QCOMPARE(StartListText(ParseStartList(list)), start);
    } else {
        const QString Error = ErrorOf<EUsageError>([&] { ParseStartList(list); });
        QVERIFY2(Error.contains(start), qPrintable(Error));
    }
}

void TestNotation::wheelFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("error"); // empty: reads
    auto Line = [](const QString& AName, int ASize, const QString& ASeparator = " ") {
        QString Pattern;
        for (int p = 0; p < ASize; ++p)
            Pattern += p % 3 ? u'.' : u'x';
        return AName + ASeparator + Pattern + u'\n';
    };
    QString Good;
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Good += Line(WheelName(w), TLorenzWheel::LORENZ_WHEEL_SIZES[w]);
    QTest::newRow("twelve lines") << Good.toUtf8() << "";

    QString Varied = QStringLiteral("# a key from a book\n\n");
    const QStringList Names{"psi1", "PSI2:", "ψ3 :", "Ψ4", "psi5", "mu37",
                            "μ61",  "chi1",  "x2",   "Χ3", "X4",   "x5"};
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        QString L = Line(Names[w], TLorenzWheel::LORENZ_WHEEL_SIZES[w]);
        if (w == 0)
            L.replace(u'x', u'1').replace(u'.', u'0');
        if (w == 1)
            L.insert(10, QStringLiteral("   ")); // spaces inside the pattern
        if (w == 2)
            L.replace(u'\n', QStringLiteral("  # trailing comment\r\n"));
        Varied += L;
    }
    QTest::newRow("names, colons, digits, spaces, comments, CR LF") << Varied.toUtf8() << "";

    // Each fault names its line (a missing wheel has none: the file names it).
    QTest::newRow("missing M61") << QString(Good).remove(Line("M61", 61)).toUtf8()
                                 << "no pattern for wheel M61";
    QTest::newRow("repeated X2") << (Good + Line("chi2", 31)).toUtf8()
                                 << "line 13: wheel X2 is given again (first on line 9)";
    QTest::newRow("short X3") << QString(Good).replace(Line("X3", 29), Line("X3", 28)).toUtf8()
                              << "line 10: wheel X3 has 28 pins; it needs 29";
    QTest::newRow("long Ψ1") << QString(Good).replace(Line("Ψ1", 43), Line("Ψ1", 44)).toUtf8()
                             << "line 1: wheel Ψ1 has 44 pins; it needs 43";
    QTest::newRow("bad pin") << QString(Good).replace(QStringLiteral("M37 x"), "M37 o").toUtf8()
                             << "line 6: \"o\" in the pattern of wheel M37 is not a pin";
    QTest::newRow("unknown name") << (QStringLiteral("X9 x.x\n") + Good).toUtf8()
                                  << "line 1: \"X9\" is not a wheel name";
    QTest::newRow("empty file") << QByteArray() << "no pattern for wheels Ψ1, Ψ2";
}

void TestNotation::wheelFiles() {
    QFETCH(QByteArray, file);
    QFETCH(QString, error);
    const QString Name = QStringLiteral("key.txt");
    if (error.isEmpty()) {
        const TPinArray Pins = ReadWheelFile(file, Name);
        QCOMPARE(Pins.size(), TLorenzWheel::PIN_COUNT);
        for (int w = 0; w < WHEEL_COUNT; ++w)
            for (int p = 0; p < TLorenzWheel::LORENZ_WHEEL_SIZES[w]; ++p)
                QCOMPARE(Pins[TLorenzWheel::LORENZ_WHEEL_START_POSITIONS[w] + p], p % 3 ? 0 : 1);
        QCOMPARE(ReadWheelFile(WheelFileText(Pins), Name), Pins);
    } else {
        const QString Message = ErrorOf<EKeyError>([&] { ReadWheelFile(file, Name); });
        QVERIFY2(Message.startsWith(Name), qPrintable(Message));
        QVERIFY2(Message.contains(error), qPrintable(Message));
    }
}

void TestNotation::generatedWheels() {
    const QByteArray First = GenerateWheelFile(1944);
    QCOMPARE(GenerateWheelFile(1944), First);
    QVERIFY(GenerateWheelFile(1945) != First);
    const TPinArray Pins = ReadWheelFile(First, QStringLiteral("generated"));
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        const QList<int> Pattern = Pins.mid(TLorenzWheel::LORENZ_WHEEL_START_POSITIONS[w],
                                            TLorenzWheel::LORENZ_WHEEL_SIZES[w]);
        QVERIFY2(PatternKeepsRules(Pattern), qPrintable(WheelName(w)));
    }
    const auto Match =
        QRegularExpression(QStringLiteral("^start (\\S+)$"), QRegularExpression::MultilineOption)
            .match(QString::fromUtf8(First));
    QVERIFY(Match.hasMatch());
    ParseStartList(Match.captured(1));

    // The rules themselves, on patterns that break one each.
    QVERIFY(PatternKeepsRules({1, 1, 0, 0, 1, 1, 0, 0}));
    QVERIFY(!PatternKeepsRules({1, 1, 1, 0, 0, 1, 1, 0}));       // five crosses of eight
    QVERIFY(!PatternKeepsRules({1, 0, 1, 0, 1, 0, 1, 0, 1, 0})); // changes at every pin
    QVERIFY(!PatternKeepsRules({0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1, 1})); // five dots
    QVERIFY(!PatternKeepsRules({1, 1, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1})); // five round the end
}

QTEST_GUILESS_MAIN(TestNotation)
#include "tst_notation.moc"
