// A start without a usable configuration: the error box, then a window that stays usable but
// cannot run or apply pins.

#include "GridPanel.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <optional>

class TestWindowBadConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void start_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not well-formed") << QByteArray("<lorenz><pindata>0101</lorenz>");
        QTest::newRow("pins too short")
            << QByteArray("<lorenz><pindata>0101</pindata><characters/></lorenz>");
    }
    void start() {
        QFETCH(QByteArray, content);
        QTemporaryDir Dir;
        QVERIFY(Dir.isValid());
        std::optional<TWorkingDirectory> InDir(std::in_place, Dir.path());
        QVERIFY(InDir->Entered());
        if (!content.isEmpty()) {
            QFile File(TLorenzMachine::CONFIG_FILE_NAME);
            QVERIFY(File.open(QIODevice::WriteOnly));
            File.write(content);
        }
        QString Expected;
        try {
            TLorenzMachine Machine;
        } catch (const std::exception& E) {
            Expected = TErrorHandlingApplication::ErrorText(E);
        }
        QVERIFY(!Expected.isEmpty());

        TMessageBoxCatcher Catcher;
        auto Form = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        QCOMPARE(Catcher.FTexts, QStringList{Expected});
        Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form.get()));
        InDir.reset();

        QCOMPARE(Find<TMemo>(Form.get(), "ContentMemo")->Text().size(), 744);
        QCOMPARE(Find<QLabel>(Form.get(), "ContentStatusPanel0")->text(), "744 characters");
        QCOMPARE(Find<TMemo>(Form.get(), "PinDataMemo")->Text(), QString());
        QVERIFY(!Find<TGridPanel>(Form.get(), "SimulationGridPanel")->ControlAt(0, 0));
        QVERIFY(!Form->LorenzMachine());
        for (const char* Name : {"EncryptButton", "ApplyPindataButton", "ApplyRandomPindataButton",
                                 "ImportPindataButton", "ExportPindataButton"}) {
            auto* Button = Find<QPushButton>(Form.get(), Name);
            QVERIFY2(!Button->isEnabled(), Name);
            QCOMPARE(Button->toolTip(), Expected);
            Button->click();
        }
        QVERIFY(!Form->RunActive());
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowBadConfig)
#include "tst_window_badconfig.moc"
