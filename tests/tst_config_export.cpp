// Writing pins into a configuration: only the text of the element that takes effect changes,
// the file is replaced whole or not at all, and reading it back gives the pins written.
#include "LorenzConfigExport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& AFileName) {
    QFile File(AFileName);
    if (!File.open(QIODevice::ReadOnly))
        return {};
    return File.readAll();
}

bool WriteAll(const QString& AFileName, const QByteArray& AContent) {
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

// 501 digits in a pattern of every digit, unlike any pin text the fixtures start with.
QString NewPinText() {
    QString Text;
    for (int i = 0; i < TLorenzWheel::PIN_COUNT; ++i)
        Text.append(QChar(char16_t(u'0' + (i * 7) % 10)));
    return Text;
}

TPinArray PinsOf(const QString& ADigits) {
    TPinArray Pins;
    for (const QChar C : ADigits)
        Pins.append(C.unicode() - u'0');
    return Pins;
}

// A configuration around ABody, which holds the root's "pindata" and whatever else a case
// needs. %OLD% stands for a pin text of zeros, %NEW% for NewPinText().
QByteArray Fixture(QByteArray ABody) {
    ABody.replace("%OLD%", QByteArray(TLorenzWheel::PIN_COUNT, '0'));
    ABody.replace("%NEW%", NewPinText().toLatin1());
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<lorenz>\n" + ABody +
           "\n<characters><character><baudot>11000</baudot><ascii>a</ascii></character>"
           "</characters>\n</lorenz>\n";
}

// The ways an export is refused, each with the file left as it was.
enum class TFailure { Malformed, PinOfTen, MissingFolder, Folder, LongName, ReadOnly };

} // namespace

Q_DECLARE_METATYPE(TFailure)

class TestConfigExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportChangesOnlyThePinText();
    void replacePindataText_data();
    void replacePindataText();
    void refusedContent_data();
    void refusedContent();
    void failedExportLeavesTheFile_data();
    void failedExportLeavesTheFile();
};

void TestConfigExport::exportChangesOnlyThePinText() {
    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const QString FileName = Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME);
    QVERIFY(QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE), FileName));
    const QByteArray Before = ReadAll(FileName);
    const TLorenzConfiguration Shipped =
        TLorenzMachine::ReadConfiguration(TLorenzMachine::ParseConfigDocument(Before));

    const QString Digits = NewPinText();
    ExportPindata(PinsOf(Digits), FileName);

    const QByteArray After = ReadAll(FileName);
    const qsizetype Begin = Before.indexOf("<pindata>") + qstrlen("<pindata>");
    const qsizetype End = Before.indexOf("</pindata>");
    QCOMPARE(After.left(Begin), Before.left(Begin));
    QCOMPARE(After.mid(Begin, Digits.size()), Digits.toLatin1());
    QCOMPARE(After.sliced(Begin + Digits.size()), Before.sliced(End));

    QCOMPARE(ImportPindata(FileName), PinsOf(Digits));
    const TLorenzConfiguration Written =
        TLorenzMachine::ReadConfiguration(TLorenzMachine::LoadConfigDocument(FileName));
    QCOMPARE(Written.Characters.size(), Shipped.Characters.size());
    for (size_t i = 0; i < Written.Characters.size(); ++i) {
        QCOMPARE(Written.Characters[i].ASCII(), Shipped.Characters[i].ASCII());
        QCOMPARE(Written.Characters[i].Baudot(), Shipped.Characters[i].Baudot());
    }
}

void TestConfigExport::replacePindataText_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("expected");

    // Markup the element may carry, and text near it that looks like it.
    QTest::newRow("plain") << Fixture("<pindata>%OLD%</pindata>")
                           << Fixture("<pindata>%NEW%</pindata>");
    QTest::newRow("attributes, one holding '>'")
        << Fixture("<pindata note=\"a>b\" id='2'>%OLD%</pindata >")
        << Fixture("<pindata note=\"a>b\" id='2'>%NEW%</pindata >");
    QTest::newRow("CDATA content replaced whole")
        << Fixture("<pindata><![CDATA[%OLD%]]></pindata>") << Fixture("<pindata>%NEW%</pindata>");
    QTest::newRow("character reference in the pins")
        << Fixture("<pindata>&#49;%OLD%</pindata>") << Fixture("<pindata>%NEW%</pindata>");
    QTest::newRow("comments and instructions holding tags")
        << Fixture("<!-- <pindata>1</pindata> --><?note <pindata>?>"
                   "<pindata>%OLD%</pindata><!-- </pindata> -->")
        << Fixture("<!-- <pindata>1</pindata> --><?note <pindata>?>"
                   "<pindata>%NEW%</pindata><!-- </pindata> -->");

    // Byte offsets must not drift on multi-byte characters, a byte-order mark or CR LF.
    QTest::newRow("non-ASCII text before the element")
        << Fixture("<!-- Ψ1 – Χ5, ünïcödé 🜲 --><pindata>%OLD%</pindata>")
        << Fixture("<!-- Ψ1 – Χ5, ünïcödé 🜲 --><pindata>%NEW%</pindata>");
    QTest::newRow("byte-order mark and CR LF")
        << "\xEF\xBB\xBF" + Fixture("<pindata>%OLD%</pindata>\r\n").replace("\n", "\r\n")
        << "\xEF\xBB\xBF" + Fixture("<pindata>%NEW%</pindata>\r\n").replace("\n", "\r\n");

    // Only a child of the root named exactly "pindata" is read at load; the last one wins.
    QTest::newRow("two elements: the last replaced")
        << Fixture("<pindata>%OLD%</pindata><pindata>%OLD%</pindata>")
        << Fixture("<pindata>%OLD%</pindata><pindata>%NEW%</pindata>");
    QTest::newRow("nested element after it untouched")
        << Fixture("<pindata>%OLD%</pindata><wheels><pindata>%OLD%</pindata></wheels>")
        << Fixture("<pindata>%NEW%</pindata><wheels><pindata>%OLD%</pindata></wheels>");
    QTest::newRow("prefixed name after it untouched")
        << Fixture("<pindata>%OLD%</pindata><x:pindata xmlns:x=\"urn:x\">%OLD%</x:pindata>")
        << Fixture("<pindata>%NEW%</pindata><x:pindata xmlns:x=\"urn:x\">%OLD%</x:pindata>");
    QTest::newRow("empty element of a longer name after it")
        << Fixture("<pindata>%OLD%</pindata><pindatax/>")
        << Fixture("<pindata>%NEW%</pindata><pindatax/>");
}

void TestConfigExport::replacePindataText() {
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, expected);
    QCOMPARE(ReplacePindataText(content, NewPinText()), expected);
}

void TestConfigExport::refusedContent_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("fragment");

    // What would not load is refused with the loader's own words.
    QTest::newRow("not well-formed") << QByteArray("<lorenz><pindata>") << QStringLiteral("Line");
    QTest::newRow("500 pins") << Fixture("<pindata>%OLD%</pindata>").replace("0<", "<")
                              << QStringLiteral("501");
    QTest::newRow("a letter among the pins")
        << Fixture("<pindata>a%OLD%</pindata>") << QStringLiteral("'a' is not a valid integer");
    QTest::newRow("no pindata") << Fixture("") << QStringLiteral("pindata");

    // Bytes in another encoding cannot be cut and joined as UTF-8.
    QTest::newRow("Latin-1")
        << Fixture("<!-- \xE9 --><pindata>%OLD%</pindata>").replace("UTF-8", "ISO-8859-1")
        << QStringLiteral("ISO-8859-1");
    const QString Utf16 =
        QString::fromUtf8(Fixture("<pindata>%OLD%</pindata>").replace("UTF-8", "UTF-16"));
    QTest::newRow("UTF-16") << "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(Utf16.utf16()),
                                                       Utf16.size() * 2)
                            << QStringLiteral("UTF-16");
}

void TestConfigExport::refusedContent() {
    QFETCH(QByteArray, content);
    QFETCH(QString, fragment);
    try {
        ReplacePindataText(content, NewPinText());
        QFAIL("the content was accepted");
    } catch (const ESkellmarError& Error) {
        QVERIFY2(Error.Message().contains(fragment), qPrintable(Error.Message()));
    }
}

void TestConfigExport::failedExportLeavesTheFile_data() {
    QTest::addColumn<TFailure>("failure");
    QTest::addColumn<QString>("fragment");

    // Refused before anything is written.
    QTest::newRow("malformed file") << TFailure::Malformed << QStringLiteral("Line");
    QTest::newRow("pin of 10") << TFailure::PinOfTen << QStringLiteral("Entry 3 ");
    QTest::newRow("missing folder") << TFailure::MissingFolder << QStringLiteral("Cannot open");
    QTest::newRow("a folder") << TFailure::Folder << QStringLiteral("Cannot open");
    // Refused while writing. The save file's temporary beside the target needs a longer name
    // than the system allows, so this write fails whoever runs the test, root included.
    QTest::newRow("no room for the temporary")
        << TFailure::LongName << QStringLiteral("Cannot write");
    QTest::newRow("read-only file in a read-only folder")
        << TFailure::ReadOnly << QStringLiteral("Cannot write");
}

void TestConfigExport::failedExportLeavesTheFile() {
    QFETCH(TFailure, failure);
    QFETCH(QString, fragment);

    QTemporaryDir Dir;
    QVERIFY(Dir.isValid());
    const auto OpenDir = [&] {
        QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    QString FileName = Dir.filePath(TLorenzMachine::CONFIG_FILE_NAME);
    QByteArray Content = ReadAll(QStringLiteral(SKELLMAR_CONFIG_FILE));
    TPinArray Pins = PinsOf(NewPinText());
    switch (failure) {
    case TFailure::Malformed:
        Content.chop(10);
        break;
    case TFailure::PinOfTen:
        Pins[3] = 10;
        break;
    case TFailure::MissingFolder:
        FileName = Dir.filePath(QStringLiteral("none/") + TLorenzMachine::CONFIG_FILE_NAME);
        break;
    case TFailure::Folder:
        QVERIFY(QDir(Dir.path()).mkdir(TLorenzMachine::CONFIG_FILE_NAME));
        break;
    case TFailure::LongName:
        FileName = Dir.filePath(QString(255, u'c'));
        break;
    case TFailure::ReadOnly:
        break;
    }
    const bool HasFile = failure != TFailure::MissingFolder && failure != TFailure::Folder;
    if (HasFile)
        QVERIFY(WriteAll(FileName, Content));
    if (failure == TFailure::ReadOnly) {
        QVERIFY(QFile::setPermissions(FileName, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        QFile Probe(Dir.filePath(QStringLiteral("probe")));
        if (Probe.open(QIODevice::WriteOnly)) {
            Probe.remove();
            OpenDir();
            QSKIP("permissions do not bind this user (root); 'no room for the temporary' "
                  "covers a failed write");
        }
    }
    const QStringList Entries = QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString Message;
    try {
        ExportPindata(Pins, FileName);
    } catch (const EConfigError& Error) {
        Message = Error.Message();
    }
    OpenDir();

    QVERIFY2(Message.contains(fragment), qPrintable(Message));
    if (failure != TFailure::Malformed && failure != TFailure::PinOfTen)
        QVERIFY2(Message.contains(FileName), qPrintable(Message));
    if (HasFile)
        QCOMPARE(ReadAll(FileName), Content);
    // No temporary is left behind.
    QCOMPARE(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), Entries);
}

QTEST_GUILESS_MAIN(TestConfigExport)
#include "tst_config_export.moc"
