#include "LorenzMachine.h"

#include <QDir>
#include <QTest>

namespace {

QString Digits(int ACount, QChar ADigit = u'0') {
    return QString(ACount, ADigit);
}

QString Pindata(const QString& ADigits) {
    return QStringLiteral("<pindata>%1</pindata>").arg(ADigits);
}

QString Row(const QString& ACode, const QString& ACharacter) {
    return QStringLiteral("<character><baudot>%1</baudot><ascii>%2</ascii></character>")
        .arg(ACode, ACharacter);
}

QString Characters(const QString& ARows) {
    return QStringLiteral("<characters>%1</characters>").arg(ARows);
}

const QString ZEROS = Digits(501);
const QString PINS = Pindata(ZEROS);
const QString ROWS = Characters(Row("11000", "a") + Row("10011", "b"));

QByteArray Document(const QString& ABody) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lorenz>") + ABody +
            QStringLiteral("</lorenz>\n"))
        .toUtf8();
}

// The rows as "a11000,b10011": each row's character, then its code.
QString RowsText(const std::vector<TLorenzCharacter>& ARows) {
    QStringList Result;
    for (const TLorenzCharacter& Row : ARows) {
        QString Text(Row.ASCII());
        for (qint32 Value : Row.Baudot())
            Text += QString::number(Value);
        Result.append(Text);
    }
    return Result.join(u',');
}

QString PinsText(const TPinArray& APins) {
    QString Result;
    for (qint32 Pin : APins)
        Result += QString::number(Pin);
    return Result;
}

// The loader's error text, or the empty text when the document loads.
QString LoadError(const QByteArray& AContent) {
    try {
        TLorenzMachine::ReadConfiguration(TLorenzMachine::ParseConfigDocument(AContent));
    } catch (const ESkellmarError& E) {
        return E.Message();
    }
    return QString();
}

} // namespace

class TestConfiguration : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheRules_data();
    void readsTheRules();
    void refusedWithFixedText_data();
    void refusedWithFixedText();
    void refusedWithExplanation_data();
    void refusedWithExplanation();
    void parseErrorShowsLine_data();
    void parseErrorShowsLine();
    void missingFileNamed();
    void encodingDeclaredInFile();
    void extraPinsStayInTheArray();
    void defaultMachineReadsWorkingDirectory();
};

void TestConfiguration::readsTheRules_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("pins");
    QTest::addColumn<QString>("rows");
    const QString AB = QStringLiteral("a11000,b10011");

    // Only the root's children named exactly "pindata" and "characters" are read, in any
    // order; everything else in the root is passed over.
    QTest::newRow("pindata first") << Document(PINS + ROWS) << ZEROS << AB;
    QTest::newRow("characters first") << Document(ROWS + PINS) << ZEROS << AB;
    QTest::newRow("comments, PI, text, other elements in the root")
        << Document("hello<!-- pins follow --><?skellmar x?>" + PINS + "<other>x</other>text" +
                    ROWS + "<!-- end -->")
        << ZEROS << AB;
    QTest::newRow("names differing in letter case")
        << Document(PINS + ROWS + "<Pindata>x</Pindata><CHARACTERS><r/></CHARACTERS>") << ZEROS
        << AB;
    QTest::newRow("namespace prefix makes another name")
        << Document(PINS + ROWS + "<k:pindata xmlns:k=\"urn:k\">x</k:pindata>") << ZEROS << AB;

    // White space between elements is dropped, so it never becomes a row or a child.
    QTest::newRow("indentation between and inside rows")
        << Document("\n  " + PINS +
                    "\n  <characters>\n    <c>\n      <b>11000</b>\n      <a>a</a>\n    </c>"
                    "\n    <c>\n      <b>10011</b>\n      <a>b</a>\n    </c>\n  </characters>\n")
        << ZEROS << AB;
    QTest::newRow("free names of rows and children, attributes")
        << Document("<pindata wheels=\"12\">" + ZEROS +
                    "</pindata><characters n=\"2\"><row id=\"1\"><code>11000</code><char "
                    "lang=\"en\">a</char></row><x><y>10011</y><z>b</z></x></characters>")
        << ZEROS << AB;

    // How a row's texts are read.
    QTest::newRow("underscore is a space")
        << Document(PINS + Characters(Row("00100", "_"))) << ZEROS << " 00100";
    QTest::newRow("first of several characters")
        << Document(PINS + Characters(Row("11000", "abc") + Row("00100", "_x"))) << ZEROS
        << "a11000, 00100";
    QTest::newRow("code followed by other text")
        << Document(PINS + Characters(Row("11000 and more", "a"))) << ZEROS << "a11000";
    QTest::newRow("row with three children uses two")
        << Document(PINS +
                    Characters("<c><b>11000</b><a>a</a><b>x</b></c><c><b>10011</b><a>b</a><x><y/>"
                               "</x></c>"))
        << ZEROS << AB;
    QTest::newRow("CDATA as text")
        << Document("<pindata><![CDATA[" + ZEROS +
                    "]]></pindata><characters><c><b><![CDATA[11000]]></b><a><![CDATA[<]]></a>"
                    "</c></characters>")
        << ZEROS << "<11000";
    QTest::newRow("entity and character reference")
        << Document(PINS + Characters(Row("11000", "&amp;") + Row("10011", "&#936;"))) << ZEROS
        << "&11000,Ψ10011";
    QTest::newRow("row child that is a comment gives its own text")
        << Document(PINS + Characters("<c><b>11000</b><!--q--></c>")) << ZEROS << "q11000";
    QTest::newRow("digits 2 to 9 as they are")
        << Document(Pindata("0729" + Digits(497)) + Characters(Row("29000", "a")))
        << "0729" + Digits(497) << "a29000";
    QTest::newRow("empty characters element") << Document(PINS + "<characters/>") << ZEROS << "";

    // A later element of the same name takes the place of the earlier one.
    QTest::newRow("second pindata wins")
        << Document(PINS + ROWS + Pindata(Digits(501, u'1'))) << Digits(501, u'1') << AB;
    QTest::newRow("second characters wins")
        << Document(ROWS + PINS + Characters(Row("00100", "_"))) << ZEROS << " 00100";
    QTest::newRow("502 digits kept whole")
        << Document(Pindata(Digits(501) + "1") + ROWS) << Digits(501) + "1" << AB;
}

void TestConfiguration::readsTheRules() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, pins);
    QFETCH(QString, rows);
    TLorenzConfiguration Configuration;
    try {
        Configuration = TLorenzMachine::ReadConfiguration(TLorenzMachine::ParseConfigDocument(xml));
    } catch (const ESkellmarError& E) {
        QFAIL(qPrintable("refused: " + E.Message()));
    }
    QCOMPARE(PinsText(Configuration.PinData), pins);
    QCOMPARE(RowsText(Configuration.Characters), rows);
}

void TestConfiguration::refusedWithFixedText_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("error");
    const auto NotInteger = [](const QString& AText) {
        return QStringLiteral("'%1' is not a valid integer value").arg(AText);
    };

    // One digit per pin, with nothing between: white space inside the pins is no digit.
    QTest::newRow("letter in the pins")
        << Document(Pindata(Digits(10) + "x" + Digits(490)) + ROWS) << NotInteger("x");
    QTest::newRow("line break in the pins")
        << Document(Pindata(Digits(250) + "\n" + Digits(251)) + ROWS) << NotInteger("\n");
    QTest::newRow("space in the pins")
        << Document(Pindata(Digits(250) + " " + Digits(251)) + ROWS) << NotInteger(" ");
    QTest::newRow("sign in the pins")
        << Document(Pindata("-" + Digits(501)) + ROWS) << NotInteger("-");

    // The first five characters of a code are read; a missing one is the empty text.
    QTest::newRow("letter in a code")
        << Document(PINS + Characters(Row("1a000", "a"))) << NotInteger("a");
    QTest::newRow("psi in a code")
        << Document(PINS + Characters(Row("1Ψ000", "a"))) << NotInteger("Ψ");
    QTest::newRow("code of four digits")
        << Document(PINS + Characters(Row("1100", "a"))) << NotInteger("");
    QTest::newRow("empty code") << Document(PINS + Characters(Row("", "a"))) << NotInteger("");

    // Rows are reached by position: a row needs two child nodes.
    QTest::newRow("row without children")
        << Document(PINS + Characters(Row("11000", "a") + "<character/>"))
        << "List index out of bounds (0)";
    QTest::newRow("row with one child")
        << Document(PINS + Characters("<character><baudot>11000</baudot></character>"))
        << "List index out of bounds (1)";
    QTest::newRow("comment among the rows")
        << Document(PINS + Characters(Row("11000", "a") + "<!-- b follows -->"))
        << "List index out of bounds (0)";
    QTest::newRow("bare text among the rows")
        << Document(PINS + Characters("x" + Row("11000", "a"))) << "List index out of bounds (0)";

    // A text is read from an element holding one text node and nothing else.
    QTest::newRow("element inside the pins")
        << Document("<pindata>" + Digits(300) + "<b/>" + Digits(201) + "</pindata>" + ROWS)
        << "Element \"pindata\" does not contain a single text node";
    QTest::newRow("element inside a code")
        << Document(PINS + Characters("<c><code><x>11000</x></code><a>a</a></c>"))
        << "Element \"code\" does not contain a single text node";
    QTest::newRow("text mixed with an element in a character")
        << Document(PINS + Characters("<c><b>11000</b><char>a<i/>b</char></c>"))
        << "Element \"char\" does not contain a single text node";
}

void TestConfiguration::refusedWithFixedText() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, error);
    QCOMPARE(LoadError(xml), error);
}

void TestConfiguration::refusedWithExplanation_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("mentions");

    // A machine needs both parts and all 501 pins; a row needs a character. Refused at load,
    // so that no wheel reads past its pins and no row stands for nothing.
    QTest::newRow("no pindata") << Document(ROWS) << QStringList{"pindata"};
    QTest::newRow("pindata only in capitals")
        << Document("<PINDATA>" + ZEROS + "</PINDATA>" + ROWS) << QStringList{"pindata"};
    QTest::newRow("no characters") << Document(PINS) << QStringList{"characters"};
    QTest::newRow("500 pins") << Document(Pindata(Digits(500)) + ROWS)
                              << QStringList{"pindata", "500", "501"};
    QTest::newRow("empty pindata")
        << Document("<pindata/>" + ROWS) << QStringList{"pindata", "501"};
    QTest::newRow("short pindata before a full one")
        << Document(Pindata(Digits(100)) + PINS + ROWS) << QStringList{"pindata", "501"};
    QTest::newRow("empty character text")
        << Document(PINS + Characters(Row("11000", "a") + Row("10011", "")))
        << QStringList{"empty", "character"};
}

void TestConfiguration::refusedWithExplanation() {
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, mentions);
    const QString Error = LoadError(xml);
    QVERIFY2(!Error.isEmpty(), "loaded");
    for (const QString& Word : mentions)
        QVERIFY2(Error.contains(Word),
                 qPrintable(QStringLiteral("\"%1\" in: %2").arg(Word, Error)));
}

void TestConfiguration::parseErrorShowsLine_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("source");

    // The reader's reason, the line number, and the line itself cut to 40 characters.
    QTest::newRow("wrong end tag on a long line")
        << QByteArray("<?xml version=\"1.0\"?>\n<lorenz>\n  <pindata>0101</pindata><characters>"
                      "</charactrs>\n</lorenz>\n")
        << 3 << "  <pindata>0101</pindata><characters></c";
    QTest::newRow("not XML") << QByteArray("hello") << 1 << "hello";
    QTest::newRow("CR LF line ends")
        << QByteArray("<lorenz>\r\n<pindata>\r\n</lorenz>\r\n") << 3 << "</lorenz>";
    QTest::newRow("40 characters, not bytes")
        << ("<lorenz>\n<p>" + QString(50, u'Ψ') + "</q>\n</lorenz>\n").toUtf8() << 2
        << "<p>" + QString(37, u'Ψ');
}

void TestConfiguration::parseErrorShowsLine() {
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(QString, source);
    QString Error;
    try {
        TLorenzMachine::ParseConfigDocument(xml);
    } catch (const EConfigError& E) {
        Error = E.Message();
    }
    const QString Tail = QStringLiteral("\nLine: %1\n%2").arg(line).arg(source);
    QVERIFY2(Error.endsWith(Tail), qPrintable(Error));
    QVERIFY2(Error.size() > Tail.size(), "no reason given");
}

void TestConfiguration::missingFileNamed() {
    const QString Name = QDir::temp().filePath(QStringLiteral("skellmar-no-such-dir/none.xml"));
    try {
        TLorenzMachine::LoadConfigDocument(Name);
        QFAIL("a missing file loaded");
    } catch (const EConfigError& E) {
        QVERIFY2(E.Message().contains(Name), qPrintable(E.Message()));
    }
}

void TestConfiguration::encodingDeclaredInFile() {
    // The file declares ISO-8859-1: its byte E9 is é, not a broken UTF-8 sequence.
    const TLorenzConfiguration Configuration = TLorenzMachine::ReadConfiguration(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_TEST_DATA "/latin1.xml")));
    QCOMPARE(RowsText(Configuration.Characters), QStringLiteral("é11000,a10011"));
}

void TestConfiguration::extraPinsStayInTheArray() {
    // 502 digits: the wheels take the first 501, the array keeps the 502nd.
    TLorenzMachine Machine(
        TLorenzMachine::ParseConfigDocument(Document(Pindata(Digits(500) + "17") + ROWS)));
    const TLorenzWheelCollection* Wheels = Machine.WheelCollection();
    QCOMPARE(Wheels->Pindata().size(), 502);
    QCOMPARE(Wheels->Pindata().last(), 7);
    QCOMPARE(Wheels->Wheel(QStringLiteral("X5"))->PinData().last(), 1);
    QCOMPARE(Wheels->Wheel(QStringLiteral("X5"))->PreviousWheelValue(), 1);
}

void TestConfiguration::defaultMachineReadsWorkingDirectory() {
    // Opened by bare name: the copy in the working directory, as shipped.
    TLorenzMachine FromWorkingDirectory;
    const TLorenzConfiguration Shipped = TLorenzMachine::ReadConfiguration(
        TLorenzMachine::LoadConfigDocument(QStringLiteral(SKELLMAR_CONFIG_FILE)));
    QCOMPARE(FromWorkingDirectory.WheelCollection()->Pindata(), Shipped.PinData);
    QCOMPARE(RowsText(FromWorkingDirectory.ConvertionTools().Characters()),
             RowsText(Shipped.Characters));
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
