// The pin settings: the count, the typed and the random pattern, the refusals, and pins taken
// from and written to the configuration. Each test runs in a folder of its own holding a copy of
// the shipped configuration, so that an export never touches the real one.

#include "EnvironmentVariable.h"
#include "GridPanel.h"
#include "LorenzConfigExport.h"
#include "LorenzMachine.h"
#include "Memo.h"
#include "WindowTestSupport.h"
#include "WorkingDirectory.h"

#include <QClipboard>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <optional>

namespace {

const QString INVALID =
    QStringLiteral("Invalid pindata, or an incorrect length. Please try again.");
const QString DURING_RUN = QStringLiteral("Cannot change pindata during encryption/decryption.");
const int WHEEL_COLUMNS[12] = {1, 2, 3, 4, 5, 7, 8, 10, 11, 12, 13, 14};

QString Digits(const TPinArray& APins) {
    QString Result;
    for (qint32 Pin : APins)
        Result += QString::number(Pin);
    return Result;
}

QByteArray ReadAll(const QString& AFileName) {
    QFile File(AFileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

bool WriteAll(const QString& AFileName, const QByteArray& AContent) {
    QFile File(AFileName);
    return File.open(QIODevice::WriteOnly) && File.write(AContent) == AContent.size();
}

// The file with the text of its last "pindata" element replaced, found without the exporter.
QByteArray WithPinText(QByteArray AContent, const QString& APinText) {
    const qsizetype Begin = AContent.lastIndexOf("<pindata>") + qsizetype(sizeof "<pindata>") - 1;
    const qsizetype End = AContent.indexOf("</pindata>", Begin);
    return AContent.replace(Begin, End - Begin, APinText.toLatin1());
}

} // namespace

class TestWindowPins : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FDir;
    std::optional<TWorkingDirectory> FInDir;
    std::unique_ptr<TLorenzSZ40Form> FForm;

    TMemo* PinMemo() const { return Find<TMemo>(FForm.get(), "PinDataMemo"); }
    QLabel* Count() const { return Find<QLabel>(FForm.get(), "PindataCountLabel"); }
    QPushButton* Button(const QString& AName) const {
        return Find<QPushButton>(FForm.get(), qPrintable(AName));
    }
    void Press(const QString& AName) const { QTest::mouseClick(Button(AName), Qt::LeftButton); }
    const TPinArray& Pins() const { return FForm->LorenzMachine()->WheelCollection()->Pindata(); }
    QLabel* Cell(int C, int R) const {
        return qobject_cast<QLabel*>(
            Find<TGridPanel>(FForm.get(), "SimulationGridPanel")->ControlAt(C, R));
    }
    static QColor Color(const QLabel* L) { return L->palette().color(QPalette::WindowText); }

    // Everything a refused or failed command must leave as it was.
    struct TState {
        TPinArray Pins;
        QList<int> Positions;
        QStringList Grid;
        QString PinMemo;
        QString Count;
        QString Text;
        quint64 TextRevision;
        bool operator==(const TState&) const = default;
    };
    TState State() const {
        TState S{Pins(),
                 {},
                 {},
                 PinMemo()->Text(),
                 Count()->text(),
                 Find<TMemo>(FForm.get(), "ContentMemo")->Text(),
                 Find<TMemo>(FForm.get(), "ContentMemo")->Revision()};
        // A running worker owns the wheels; the window reads them only while it waits.
        for (int W = 1; W <= 12 && !FForm->RunActive(); ++W)
            S.Positions.append(
                FForm->LorenzMachine()->WheelCollection()->Wheel(W)->WheelPosition());
        for (int C = 0; C < 16; ++C)
            for (int R = 0; R < 4; ++R)
                S.Grid.append(Cell(C, R)->text());
        return S;
    }

    // Wheels away from their start, shown in the grid: a reset that should not happen shows.
    void MoveWheels() const {
        FForm->LorenzMachine()->EncryptDecrypt(QStringLiteral("abcdefg"));
        FForm->UpdateSimulationUI(QString());
    }

    // A paced run that lasts far longer than the test.
    void StartRun() const {
        Find<QSlider>(FForm.get(), "SimulationSpeedTrackBar")->setValue(300);
        Press(QStringLiteral("EncryptButton"));
        QVERIFY(FForm->RunActive());
    }

    // Every wheel holds its share of APins, stands at position 1, and the grid shows it there.
    void VerifyApplied(const QString& APins) const {
        QCOMPARE(Digits(Pins()), APins);
        const TLorenzWheelCollection* Wheels = FForm->LorenzMachine()->WheelCollection();
        QString Shares;
        for (int W = 0; W < 12; ++W) {
            const TLorenzWheel* Wheel = Wheels->Wheel(W + 1);
            Shares += Digits(Wheel->PinData());
            QCOMPARE(Wheel->WheelPosition(), 1);
            const int C = WHEEL_COLUMNS[W];
            QCOMPARE(Cell(C, 1)->text(), QString::number(Wheel->PinData().back()));
            QCOMPARE(Cell(C, 2)->text(), QString::number(Wheel->PinData().front()));
            QCOMPARE(Cell(C, 3)->text(), QString::number(Wheel->PinData()[1]));
        }
        QCOMPARE(Shares, APins);
    }

private Q_SLOTS:
    void init() {
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(FDir->isValid());
        QVERIFY(QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE),
                            FDir->filePath(TLorenzMachine::CONFIG_FILE_NAME)));
        FInDir.emplace(FDir->path());
        QVERIFY(FInDir->Entered());
        FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
        FForm->show();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
    }
    void cleanup() {
        FForm.reset(); // stops a run that a test left going
        FInDir.reset();
        QFile::setPermissions(FDir->filePath(TLorenzMachine::CONFIG_FILE_NAME),
                              QFile::ReadOwner | QFile::WriteOwner);
        FDir.reset();
    }

    // Blue marks a full pattern, red a short one; a line break counts two.
    void count_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("color");
        const QColor Red(255, 0, 0), Blue(0, 0, 255);
        QTest::newRow("empty") << QString() << "0/501" << Red;
        QTest::newRow("500 characters") << QString(500, u'1') << "500/501" << Red;
        QTest::newRow("501 characters") << QString(501, u'1') << "501/501" << Blue;
        QTest::newRow("499 and a line break")
            << QString(249, u'1') + u'\n' + QString(250, u'0') << "501/501" << Blue;
    }
    void count() {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(QColor, color);
        PinMemo()->SetText(QStringLiteral("x")); // a change, whatever the row's text
        PinMemo()->SetText(text);
        QCOMPARE(Count()->text(), caption);
        QCOMPARE(Color(Count()), color);
    }

    // Typing and pasting stop at 501; a paste that would pass it is cut, never refused whole.
    void input_stops_at_501_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("paste");
        QTest::addColumn<QString>("caption");
        QTest::newRow("paste of 600 digits") << 0 << QString(600, u'1') << true << "501/501";
        QTest::newRow("paste of 2 at 500") << 500 << QStringLiteral("12") << true << "501/501";
        QTest::newRow("paste at 501") << 501 << QStringLiteral("1") << true << "501/501";
        QTest::newRow("digit typed at 501") << 501 << QStringLiteral("1") << false << "501/501";
        QTest::newRow("line break typed at 499")
            << 499 << QStringLiteral("\n") << false << "501/501";
        QTest::newRow("line break typed at 500: no room for two")
            << 500 << QStringLiteral("\n") << false << "500/501";
    }
    void input_stops_at_501() {
        QFETCH(int, before);
        QFETCH(QString, input);
        QFETCH(bool, paste);
        QFETCH(QString, caption);
        PinMemo()->SetText(QString(before, u'0'));
        PinMemo()->moveCursor(QTextCursor::End);
        if (paste) {
            QGuiApplication::clipboard()->setText(input);
            PinMemo()->paste();
        } else {
            for (const QChar C : input)
                if (C == u'\n')
                    QTest::keyClick(PinMemo(), Qt::Key_Return);
                else
                    QTest::keyClicks(PinMemo(), QString(C));
        }
        QCOMPARE(Count()->text(), caption);
        QCOMPARE(PinMemo()->toPlainText(), PinMemo()->Text());
    }

    // The length test comes before the run test; every refusal leaves all as it was.
    void refusals_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::newRow("500 characters") << 500 << false << "ApplyPindataButton" << INVALID;
        QTest::newRow("500 characters during a run: length first")
            << 500 << true << "ApplyPindataButton" << INVALID;
        QTest::newRow("501 digits during a run")
            << 501 << true << "ApplyPindataButton" << DURING_RUN;
        QTest::newRow("random during a run")
            << 501 << true << "ApplyRandomPindataButton" << DURING_RUN;
        QTest::newRow("import during a run") << 501 << true << "ImportPindataButton" << DURING_RUN;
        QTest::newRow("export during a run") << 501 << true << "ExportPindataButton" << DURING_RUN;
    }
    void refusals() {
        QFETCH(int, length);
        QFETCH(bool, running);
        QFETCH(QString, button);
        QFETCH(QString, message);
        const QByteArray File = ReadAll(TLorenzMachine::CONFIG_FILE_NAME);
        // The configuration's file holds other pins than the machine, so an import would show.
        PinMemo()->SetText(QString(501, u'1'));
        Press(QStringLiteral("ApplyPindataButton"));
        PinMemo()->SetText(Digits(Pins()).left(length));
        MoveWheels();
        if (running)
            StartRun();
        const TState Before = State();

        TMessageBoxCatcher Catcher;
        Press(button);
        QCOMPARE(Catcher.FTexts, QStringList{message});
        const TState After = State();
        QCOMPARE(After.Pins, Before.Pins);
        QCOMPARE(After.PinMemo, Before.PinMemo);
        QCOMPARE(After.Count, Before.Count);
        if (!running) // a run moves the wheels and writes the text on its own
            QVERIFY(After == Before);
        QCOMPARE(ReadAll(TLorenzMachine::CONFIG_FILE_NAME), File);
    }

    // The first character that is not a digit ends the apply, with nothing applied.
    void conversion_failure_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("letter at position 11")
            << QString(10, u'1') + u'x' + QString(490, u'0') << "'x' is not a valid integer value.";
        QTest::newRow("a line break fails at its carriage return")
            << QString(250, u'1') + u'\n' + QString(249, u'0')
            << "'\r' is not a valid integer value.";
        QTest::newRow("sign first, letter later")
            << u'-' + QString(499, u'1') + u'y' << "'-' is not a valid integer value.";
    }
    void conversion_failure() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        PinMemo()->SetText(text);
        MoveWheels();
        const TState Before = State();
        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ApplyPindataButton"));
        QCOMPARE(Catcher.FTexts, QStringList{error});
        QVERIFY(State() == Before);
    }

    // Any digit is taken as it is; the wheels go back to the start and the texts stay.
    void typed_pins_data() {
        QTest::addColumn<QString>("pins");
        QTest::newRow("501 ones") << QString(501, u'1');
        QTest::newRow("a 7 as the first pin of the first wheel") << u'7' + QString(500, u'0');
        QString Mixed;
        for (int I = 0; I < 501; ++I)
            Mixed += QChar(u'0' + (I * 7) % 10);
        QTest::newRow("every digit") << Mixed;
    }
    void typed_pins() {
        QFETCH(QString, pins);
        PinMemo()->SetText(pins);
        MoveWheels();
        const TState Before = State();
        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ApplyPindataButton"));
        QCOMPARE(Catcher.FTexts, QStringList());
        VerifyApplied(pins);
        const TState After = State();
        QCOMPARE(After.PinMemo, pins);
        QCOMPARE(After.Text, Before.Text);
        QCOMPARE(After.TextRevision, Before.TextRevision);
        if (pins.startsWith(u'7'))
            QCOMPARE(Cell(1, 2)->text(), QStringLiteral("7"));
    }

    // A fresh pattern of 0 and 1 at every press, appended digit by digit, whatever the memo
    // held: there is no length test.
    void random_pins() {
        PinMemo()->SetText(QStringLiteral("12"));
        QStringList Captions;
        const QMetaObject::Connection Watch =
            connect(PinMemo(), &TMemo::Change, this, [&] { Captions.append(Count()->text()); });
        QStringList Patterns;
        for (int Round = 0; Round < 2; ++Round) {
            MoveWheels();
            Captions.clear();
            TMessageBoxCatcher Catcher;
            Press(QStringLiteral("ApplyRandomPindataButton"));
            QCOMPARE(Catcher.FTexts, QStringList());
            const QString Pattern = PinMemo()->Text();
            QCOMPARE(Pattern.size(), 501);
            QVERIFY(std::all_of(Pattern.begin(), Pattern.end(),
                                [](QChar C) { return C == u'0' || C == u'1'; }));
            VerifyApplied(Pattern);
            QCOMPARE(Count()->text(), QStringLiteral("501/501"));
            QCOMPARE(Color(Count()), QColor(0, 0, 255));
            QStringList Expected;
            for (int N = 0; N <= 501; ++N)
                Expected.append(QStringLiteral("%1/501").arg(N));
            QCOMPARE(Captions, Expected);
            Patterns.append(Pattern);
        }
        disconnect(Watch);
        QVERIFY(Patterns[0] != Patterns[1]);
    }

    // Export writes the machine's pins into the pin text alone; import brings them back, with
    // every wheel at its start, and leaves the file as it is.
    void export_then_import() {
        const QString File = TLorenzMachine::CONFIG_FILE_NAME;
        const QByteArray Original = ReadAll(File);
        QString Written;
        for (int I = 0; I < 501; ++I)
            Written += QChar(u'0' + (I * 3) % 10);
        PinMemo()->SetText(Written);
        Press(QStringLiteral("ApplyPindataButton"));
        MoveWheels(); // the pins, not the positions, are exported

        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ExportPindataButton"));
        QCOMPARE(Catcher.FTexts, QStringList());
        const QByteArray Exported = ReadAll(File);
        QCOMPARE(Exported, WithPinText(Original, Written));
        QCOMPARE(Digits(Pins()), Written);

        Press(QStringLiteral("ApplyRandomPindataButton"));
        MoveWheels();
        Press(QStringLiteral("ImportPindataButton"));
        QCOMPARE(Catcher.FTexts, QStringList());
        VerifyApplied(Written);
        QCOMPARE(PinMemo()->Text(), Written);
        QCOMPARE(Count()->text(), QStringLiteral("501/501"));
        QCOMPARE(ReadAll(File), Exported);
    }

    // Export writes to the file read at start, wherever the working directory is by then and
    // wherever that file was found; a file the user may not write is refused as anywhere else.
    void export_writes_the_file_read_data() {
        QTest::addColumn<bool>(
            "installed"); // found in a data folder, none in the working directory
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("working directory, left since") << false << false;
        QTest::newRow("data folder") << true << false;
        QTest::newRow("read-only in the data folder") << true << true;
    }
    void export_writes_the_file_read() {
        QFETCH(bool, installed);
        QFETCH(bool, readOnly);
        QString Read = QDir(FDir->path()).absoluteFilePath(TLorenzMachine::CONFIG_FILE_NAME);
        std::optional<TEnvironmentVariable> DataDirs;
        if (installed) {
            const QString Installed =
                FDir->filePath(QStringLiteral("skellmar/") + TLorenzMachine::CONFIG_FILE_NAME);
            QVERIFY(QDir(FDir->path()).mkdir(QStringLiteral("skellmar")));
            QVERIFY(QFile::rename(Read, Installed));
            Read = Installed;
            DataDirs.emplace("XDG_DATA_DIRS", FDir->path());
            TMessageBoxCatcher Catcher;
            FForm = std::make_unique<TLorenzSZ40Form>(std::make_unique<TRecordingSoundPlayer>());
            QCOMPARE(Catcher.FTexts, QStringList());
        }
        if (readOnly)
            QVERIFY(QFile::setPermissions(Read, QFile::ReadOwner | QFile::ReadGroup));
        // A working directory with a configuration of its own, which must stay untouched.
        QTemporaryDir Elsewhere;
        QVERIFY(Elsewhere.isValid());
        const QString Other = Elsewhere.filePath(TLorenzMachine::CONFIG_FILE_NAME);
        QVERIFY(QFile::copy(QStringLiteral(SKELLMAR_CONFIG_FILE), Other));
        const TWorkingDirectory InElsewhere(Elsewhere.path());
        QVERIFY(InElsewhere.Entered());
        const QByteArray Before = ReadAll(Read);
        const QByteArray OtherBefore = ReadAll(Other);

        Press(QStringLiteral("ApplyRandomPindataButton"));
        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ExportPindataButton"));
        QCOMPARE(ReadAll(Other), OtherBefore);
        if (readOnly) {
            QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
            QVERIFY2(Catcher.FTexts[0].contains(Read) && Catcher.FTexts[0].contains("read-only"),
                     qPrintable(Catcher.FTexts[0]));
            QCOMPARE(ReadAll(Read), Before);
        } else {
            QCOMPARE(Catcher.FTexts, QStringList());
            QCOMPARE(ImportPindata(Read), Pins());
        }
    }

    // Import takes the pins alone: a changed code table in the file stays out of the machine.
    void import_keeps_the_code_table() {
        const QString File = TLorenzMachine::CONFIG_FILE_NAME;
        const TLorenzConfiguration Loaded =
            TLorenzMachine::ReadConfiguration(TLorenzMachine::LoadConfigDocument(File));
        // Pins that make a key: with all pins alike X and Ψ cancel out.
        QString PinText;
        TPinArray Pins;
        for (int I = 0; I < 501; ++I) {
            Pins.append(I % 3 == 0 ? 1 : 0);
            PinText += QString::number(Pins.back());
        }
        QByteArray Content = WithPinText(ReadAll(File), PinText);
        // Swap the codes of "a" and "b".
        const QByteArray A = "<baudot>11000</baudot><ascii>a</ascii>";
        const QByteArray B = "<baudot>10011</baudot><ascii>b</ascii>";
        QVERIFY(Content.contains(A) && Content.contains(B));
        Content.replace(A, "<baudot>10011</baudot><ascii>a</ascii>");
        Content.replace(B, "<baudot>11000</baudot><ascii>b</ascii>");
        QVERIFY(WriteAll(File, Content));

        Press(QStringLiteral("ImportPindataButton"));
        const QString Text = QStringLiteral("abba ab");
        TLorenzMachine Kept(TLorenzConfiguration{Pins, Loaded.Characters});
        TLorenzMachine Swapped(
            TLorenzMachine::ReadConfiguration(TLorenzMachine::ParseConfigDocument(Content)));
        const QString Expected = Kept.EncryptDecrypt(Text);
        QVERIFY(Expected != Swapped.EncryptDecrypt(Text));
        QCOMPARE(FForm->LorenzMachine()->EncryptDecrypt(Text), Expected);
    }

    // The loader's error, and nothing changes.
    void import_refused_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not well-formed") << QByteArray("<lorenz><pindata>0101</lorenz>");
        QTest::newRow("pins too short")
            << QByteArray("<lorenz><pindata>0101</pindata><characters/></lorenz>");
    }
    void import_refused() {
        QFETCH(QByteArray, content);
        const QString File = TLorenzMachine::CONFIG_FILE_NAME;
        QVERIFY(QFile::remove(File));
        if (!content.isEmpty())
            QVERIFY(WriteAll(File, content));
        QString Expected;
        try {
            ImportPindata(QDir::current().absoluteFilePath(File));
        } catch (const std::exception& E) {
            Expected = TErrorHandlingApplication::ErrorText(E);
        }
        QVERIFY(!Expected.isEmpty());
        MoveWheels();
        const TState Before = State();
        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ImportPindataButton"));
        QCOMPARE(Catcher.FTexts, QStringList{Expected});
        QVERIFY(State() == Before);
    }

    // A file that cannot be read or written: a clear error, and the file and the window as
    // they were.
    void export_refused_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing") << "missing"
                                 << "LorenzMachineConfig.xml";
        QTest::newRow("a folder in its place") << "folder"
                                               << "LorenzMachineConfig.xml";
        QTest::newRow("read-only") << "read-only"
                                   << "read-only";
    }
    void export_refused() {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        const QString File = TLorenzMachine::CONFIG_FILE_NAME;
        if (failure != QLatin1String("read-only"))
            QVERIFY(QFile::remove(File));
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(File));
        if (failure == QLatin1String("read-only"))
            QVERIFY(QFile::setPermissions(File, QFile::ReadOwner | QFile::ReadGroup));
        const QByteArray Content = ReadAll(File);
        PinMemo()->SetText(QString(501, u'1'));
        Press(QStringLiteral("ApplyPindataButton"));
        const TState Before = State();

        TMessageBoxCatcher Catcher;
        Press(QStringLiteral("ExportPindataButton"));
        QCOMPARE(Catcher.FTexts.size(), qsizetype(1));
        QVERIFY2(Catcher.FTexts[0].contains(error), qPrintable(Catcher.FTexts[0]));
        QVERIFY(State() == Before);
        QCOMPARE(ReadAll(File), Content);
        QCOMPARE(QFileInfo::exists(File), failure != QLatin1String("missing"));
        // No temporary file is left beside it.
        QCOMPARE(QDir().entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
                 qsizetype(failure == QLatin1String("read-only") ? 1 : 0));
    }
};

SKELLMAR_WINDOW_TEST_MAIN(TestWindowPins)
#include "tst_window_pins.moc"
