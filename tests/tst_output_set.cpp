// Files written all or none, and the names that stand for one file.
#include "OutputSet.h"
#include "SameFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray ReadAll(const QString& AName) {
    QFile File(AName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

QStringList Entries(const QString& AFolder) {
    return QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                   QDir::NoDotAndDotDot);
}

} // namespace

class TestOutputSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Files take their names only once all are whole; one that fails, a device even (written
    // last, as it cannot be taken back), leaves the others unnamed, an older file whole, and no
    // temporary file behind.
    void allOrNone_data() {
        QTest::addColumn<bool>("full"); // a third file links to /dev/full
        QTest::newRow("every file written") << false;
        QTest::newRow("a full device among them") << true;
    }
    void allOrNone() {
        QFETCH(bool, full);
        if (full && !QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        const QString Older = Dir.filePath(QStringLiteral("older.txt"));
        const QString Fresh = Dir.filePath(QStringLiteral("fresh.txt"));
        const QString Device = Dir.filePath(QStringLiteral("device"));
        QFile File(Older);
        QVERIFY(File.open(QIODevice::WriteOnly) && File.write("older") == 5);
        File.close();
        QVERIFY(
            QFile::link(full ? QStringLiteral("/dev/full") : QStringLiteral("/dev/null"), Device));
        {
            TReplacedFile A, B, C;
            QVERIFY(A.Open(QFile::encodeName(Device).toStdString()));
            QVERIFY(B.Open(QFile::encodeName(Older).toStdString()));
            QVERIFY(C.Open(QFile::encodeName(Fresh).toStdString()));
            TOutputSet Set;
            Set.Add(A, "to the device");
            Set.Add(B, "newer");
            Set.Add(C, "fresh");
            QCOMPARE(Set.Write(), !full);
            if (full) {
                QCOMPARE(Set.Failed(), size_t(0));
                QCOMPARE(Set.File(0).Error(), std::string("No space left on device"));
            } else {
                // Written, not yet named.
                QCOMPARE(ReadAll(Older), QByteArray("older"));
                QVERIFY(!QFileInfo::exists(Fresh));
                QVERIFY(Set.Publish());
            }
        }
        QCOMPARE(ReadAll(Older), full ? QByteArray("older") : QByteArray("newer"));
        QCOMPARE(ReadAll(Fresh), full ? QByteArray() : QByteArray("fresh"));
        QCOMPARE(Entries(Dir.path()), full ? QStringList({"device", "older.txt"})
                                           : QStringList({"device", "fresh.txt", "older.txt"}));
    }

    // Names of one file, however spelt, are one file; a character device is one with nothing.
    void sameFile_data() {
        QTest::addColumn<QString>("a"); // in the test's folder
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("a file and a link to it") << "file"
                                                 << "link" << true;
        QTest::newRow("through another folder") << "file"
                                                << "sub/../file" << true;
        QTest::newRow("not yet there, spelt two ways") << "new"
                                                       << "./new" << true;
        QTest::newRow("not yet there, two names") << "new"
                                                  << "other" << false;
        QTest::newRow("a file and one not yet there") << "file"
                                                      << "new" << false;
        QTest::newRow("a character device") << "/dev/null"
                                            << "/dev/null" << false;
        QTest::newRow("a folder not there") << "none/new"
                                            << "none/new" << false;
    }
    void sameFile() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        QVERIFY(QDir(Dir.path()).mkdir(QStringLiteral("sub")));
        QFile File(Dir.filePath(QStringLiteral("file")));
        QVERIFY(File.open(QIODevice::WriteOnly));
        File.close();
        QVERIFY(QFile::link(QStringLiteral("file"), Dir.filePath(QStringLiteral("link"))));
        auto Identity = [&](const QString& AName) {
            return IdentityOfPath(
                QFile::encodeName(QDir(Dir.path()).filePath(AName)).toStdString());
        };
        QCOMPARE(SameFile(Identity(a), Identity(b)), same);
    }
};

QTEST_GUILESS_MAIN(TestOutputSet)
#include "tst_output_set.moc"
