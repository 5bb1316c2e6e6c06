// Where the runtime files are found: the working directory first, then skellmar/ in each XDG
// data folder in order, and an error that names every place when there is none.

#include "EnvironmentVariable.h"
#include "LorenzDataFiles.h"
#include "LorenzMachine.h"
#include "WorkingDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

const QString ZERO_PINS = QStringLiteral(SKELLMAR_TEST_DATA "/zero-pins.xml");
const QString SHIPPED = QStringLiteral(SKELLMAR_CONFIG_FILE);

} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT

    // A working directory, a data home and two system data folders, all empty, in one
    // temporary folder, with the environment pointing at them while a test runs.
    std::unique_ptr<QTemporaryDir> FRoot;
    std::optional<TWorkingDirectory> FInWork;
    std::optional<TEnvironmentVariable> FDataHome;
    std::optional<TEnvironmentVariable> FDataDirs;

    // The file's place in AFolder: "work" holds it itself, the data folders in skellmar/.
    QString Place(const QString& AFolder) const {
        const QString Sub =
            AFolder == QLatin1String("work") ? QString() : QStringLiteral("/skellmar");
        return FRoot->filePath(AFolder + Sub + u'/' + TLorenzMachine::CONFIG_FILE_NAME);
    }
    bool Put(const QString& AFolder, const QString& AFrom) const {
        const QString To = Place(AFolder);
        return QDir().mkpath(QFileInfo(To).path()) && QFile::copy(AFrom, To);
    }

private Q_SLOTS:
    void init() {
        FRoot = std::make_unique<QTemporaryDir>();
        QVERIFY(FRoot->isValid());
        for (const char* Folder : {"work", "home", "sys1", "sys2"})
            QVERIFY(QDir(FRoot->path()).mkdir(QLatin1String(Folder)));
        FInWork.emplace(FRoot->filePath(QStringLiteral("work")));
        QVERIFY(FInWork->Entered());
        FDataHome.emplace("XDG_DATA_HOME", FRoot->filePath(QStringLiteral("home")));
        FDataDirs.emplace("XDG_DATA_DIRS", FRoot->filePath(QStringLiteral("sys1")) + u':' +
                                               FRoot->filePath(QStringLiteral("sys2")));
    }
    void cleanup() {
        FDataDirs.reset();
        FDataHome.reset();
        FInWork.reset();
        FRoot.reset();
    }

    // The first place that holds the file wins, whatever the later ones hold. The file found
    // holds pins of 0, the others the shipped pins, so the machine's key shows which was read.
    void firstPlaceWins_data() {
        QTest::addColumn<QStringList>("holding");
        QTest::addColumn<QString>("found");
        QTest::newRow("working directory before every data folder")
            << QStringList{"work", "home", "sys1", "sys2"} << "work";
        QTest::newRow("data home before the system folders")
            << QStringList{"home", "sys1", "sys2"} << "home";
        QTest::newRow("system folders in their order") << QStringList{"sys1", "sys2"} << "sys1";
        QTest::newRow("the last system folder alone") << QStringList{"sys2"} << "sys2";
    }
    void firstPlaceWins() {
        QFETCH(QStringList, holding);
        QFETCH(QString, found);
        for (const QString& Folder : holding)
            QVERIFY(Put(Folder, Folder == found ? ZERO_PINS : SHIPPED));
        QCOMPARE(TLorenzMachine::FindConfigFile(), Place(found));
        QCOMPARE(TLorenzMachine().EncryptDecrypt(QStringLiteral("Hello")), "hello");
    }

    // None anywhere: the error names each place looked in, in order.
    void noneNamesEveryPlace() {
        QString Error;
        try {
            TLorenzMachine::FindConfigFile();
        } catch (const EConfigError& E) {
            Error = E.Message();
        }
        qsizetype At = 0;
        for (const char* Folder : {"work", "home", "sys1", "sys2"}) {
            const qsizetype Next = Error.indexOf(Place(QLatin1String(Folder)), At);
            QVERIFY2(Next >= At, qPrintable(Error));
            At = Next;
        }
    }

    // A file in the working directory that cannot be read is reported, never passed over for
    // the installed one: the user would not know which machine is running.
    void unreadableFirstPlaceIsReported() {
        QVERIFY(QDir().mkdir(TLorenzMachine::CONFIG_FILE_NAME));
        QVERIFY(Put(QStringLiteral("sys1"), SHIPPED));
        QVERIFY_THROWS_EXCEPTION(EConfigError, TLorenzMachine());
        QCOMPARE(TLorenzMachine::FindConfigFile(), Place(QStringLiteral("work")));
    }
};

QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
