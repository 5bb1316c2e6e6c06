#include "LorenzTools.h"

#include <QTest>

namespace {

// A table written as "a11000,b10011": each row its character, then its code digits.
TLorenzTools Table(const QString& ARows) {
    std::vector<TLorenzCharacter> Rows;
    for (const QString& Row : ARows.split(u',', Qt::SkipEmptyParts)) {
        QList<qint32> Code;
        for (QChar Digit : Row.mid(1))
            Code.append(Digit.digitValue());
        Rows.emplace_back(Row[0], Code);
    }
    return TLorenzTools(std::move(Rows));
}

using Code = QList<qint32>;

} // namespace

class TestCodeTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void characterToCode_data();
    void characterToCode();
    void codeToCharacter_data();
    void codeToCharacter();
};

void TestCodeTable::characterToCode_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QChar>("character");
    QTest::addColumn<Code>("callersCode");
    QTest::addColumn<Code>("expected");

    // A match replaces the caller's code whole, whatever it held.
    QTest::newRow("match into an empty code")
        << "a11000,b10011" << QChar(u'b') << Code{} << Code{1, 0, 0, 1, 1};
    QTest::newRow("match replaces a longer code")
        << "a11000" << QChar(u'a') << Code{9, 9, 9, 9, 9, 9, 9} << Code{1, 1, 0, 0, 0};
    QTest::newRow("space row") << "a11000, 00100" << QChar(u' ') << Code{} << Code{0, 0, 1, 0, 0};

    // Every row is scanned: a later row with the same character wins.
    QTest::newRow("last of two rows for a")
        << "a11000,b10011,a00111" << QChar(u'a') << Code{} << Code{0, 0, 1, 1, 1};

    // No match leaves the caller's code exactly as it was, empty or not.
    QTest::newRow("empty table, empty code") << "" << QChar(u'a') << Code{} << Code{};
    QTest::newRow("empty table keeps a code")
        << "" << QChar(u'a') << Code{0, 1, 0, 1, 1} << Code{0, 1, 0, 1, 1};
    QTest::newRow("capital Q not found for q")
        << "q11101" << QChar(u'Q') << Code{1, 2, 3} << Code{1, 2, 3};
    QTest::newRow("missing character keeps an earlier row's code")
        << "a11000,b10011" << QChar(u'z') << Code{1, 0, 0, 1, 1} << Code{1, 0, 0, 1, 1};
}

void TestCodeTable::characterToCode() {
    QFETCH(QString, table);
    QFETCH(QChar, character);
    QFETCH(Code, callersCode);
    QFETCH(Code, expected);
    Table(table).ConvertASCIIToBaudot(character, callersCode);
    QCOMPARE(callersCode, expected);
}

void TestCodeTable::codeToCharacter_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<Code>("code");
    QTest::addColumn<QChar>("expected");

    QTest::newRow("match") << "a11000,b10011" << Code{1, 0, 0, 1, 1} << QChar(u'b');
    // Every row is scanned: a later row with the same code wins.
    QTest::newRow("last of two rows for 11000")
        << "a11000,b10011,c11000" << Code{1, 1, 0, 0, 0} << QChar(u'c');

    // "n" stands for no row, and cannot be told from a row whose character is n.
    QTest::newRow("code without a row") << "a11000" << Code{0, 0, 0, 0, 1} << QChar(u'n');
    QTest::newRow("empty table") << "" << Code{1, 1, 0, 0, 0} << QChar(u'n');
    QTest::newRow("row whose character is n")
        << "a11000,n00110" << Code{0, 0, 1, 1, 0} << QChar(u'n');
    QTest::newRow("capital row is found as it is")
        << "Q11101" << Code{1, 1, 1, 0, 1} << QChar(u'Q');

    // Codes compare value for value: a digit 2 is not 1.
    QTest::newRow("row holding 2 matched by 2") << "x12000" << Code{1, 2, 0, 0, 0} << QChar(u'x');
    QTest::newRow("row holding 2 not matched by 1")
        << "x12000" << Code{1, 1, 0, 0, 0} << QChar(u'n');
}

void TestCodeTable::codeToCharacter() {
    QFETCH(QString, table);
    QFETCH(Code, code);
    QFETCH(QChar, expected);
    QCOMPARE(Table(table).ConvertBaudotToASCII(code), expected);
}

QTEST_GUILESS_MAIN(TestCodeTable)
#include "tst_codetable.moc"
