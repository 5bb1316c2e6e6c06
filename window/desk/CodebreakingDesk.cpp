#include "CodebreakingDesk.h"

#include "BreakRefusals.h"
#include "CipherTextWords.h"
#include "CodeNgrams.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "LorenzSZ40.h"
#include "Memo.h"
#include "PatternPlot.h"
#include "PatternWords.h"
#include "PlotView.h"
#include "RectanglePlot.h"
#include "TextFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString TITLE = QStringLiteral("Skellmar Codebreaking");
// The same bound as the simulator's text box: far above any message of the war.
constexpr qsizetype MAX_CIPHER_LENGTH = 1000000;
// The result's letters, larger than the controls', for a room.
constexpr double RESULT_SCALE = 1.4;
// The worker reports progress this often at most: smooth to the eye, and no flood of events.
constexpr qint64 PROGRESS_INTERVAL_MS = 50;

// The jobs as the job box lists them, in TDeskJobKind's order.
const QStringList JOB_NAMES = {
    QStringLiteral("Set the wheels from a wheel file"),
    QStringLiteral("Break the patterns from a crib"),
    QStringLiteral("Break the patterns from a depth"),
    QStringLiteral("Break the patterns from the ciphertext alone"),
};

TBreakWay WayOf(TDeskJobKind AKind) {
    switch (AKind) {
    case TDeskJobKind::Crib:
        return TBreakWay::Crib;
    case TDeskJobKind::Depth:
        return TBreakWay::Depth;
    case TDeskJobKind::CipherText:
        return TBreakWay::CipherText;
    case TDeskJobKind::Set:
        break;
    }
    return TBreakWay::Setting;
}

// The runs of a setting and the setting they chose, under AModel.
std::shared_ptr<TPlotPicture> RunsPicture(const TBreakResult& ARuns, TLorenzModel AModel) {
    const QString Model = ModelName(AModel);
    const QString Title = QStringLiteral("skellmar --desk --model %1: the runs").arg(Model);
    return std::make_shared<TPlotPicture>(
        [ARuns, Title](TPlotFormat AFormat) { return DrawBreakPlot(ARuns, Title, AFormat); },
        ARuns.Found() ? QStringLiteral("Every run under %1, and the setting it chose.").arg(Model)
                      : QStringLiteral("Under %1 no setting stands out.").arg(Model));
}

// The plots of a stage's evidence, drawn where it is called: the job's thread.
TDeskPictures DrawEvidence(const TDeskEvidence& AEvidence) {
    TDeskPictures Pictures;
    if (AEvidence.Setting)
        Pictures.Runs = RunsPicture(*AEvidence.Setting, AEvidence.Model);
    const QString Model = ModelName(AEvidence.Model);
    const TLorenzModel Chosen = AEvidence.Model;
    if (AEvidence.Rectangle) {
        const TRegularPatterns Patterns = *AEvidence.Rectangle;
        const QString Found = RegularSummary(Patterns);
        const QString Title =
            QStringLiteral("skellmar --desk --model %1: the rectangle").arg(Model);
        Pictures.Rectangle = std::make_shared<TPlotPicture>(
            [Patterns, Chosen, Title](TPlotFormat AFormat) {
                return DrawRectanglePlot(Patterns, Chosen, Title, AFormat);
            },
            Found.isEmpty() ? RegularReason(Patterns) : Found);
    }
    if (AEvidence.Rows) {
        const TPatternBreakResult Rows = *AEvidence.Rows;
        const std::vector<quint8> Key = AEvidence.Key;
        const QString Title =
            QStringLiteral("skellmar --desk --model %1: ΔK in rows of each period").arg(Model);
        Pictures.Rows = std::make_shared<TPlotPicture>(
            [Rows, Key, Chosen, Title](TPlotFormat AFormat) {
                return DrawPatternPlot(Chosen, Key, Rows, Title, AFormat);
            },
            Rows.Fits
                ? QStringLiteral("The patterns read from %1 characters of key.").arg(Rows.KeyLength)
                : PatternRefusalText(Rows));
    }
    return Pictures;
}

// The setting's runs, drawn again from its whole result, checks and all, once the job has
// ended.
TDeskPictures DrawOutcome(const TDeskOutcome& AOutcome) {
    TDeskPictures Pictures;
    if (AOutcome.Setting)
        Pictures.Runs = RunsPicture(*AOutcome.Setting, AOutcome.Model);
    return Pictures;
}

// The codes of a message deciphered by the outcome's machine from AStart.
std::vector<quint8> DecipheredCodes(const TDeskOutcome& AOutcome, std::vector<quint8> ACodes,
                                    const std::array<int, WHEEL_COUNT>& AStart) {
    TLorenzMachineSettings Settings;
    Settings.Model = AOutcome.Model;
    Settings.P5 = AOutcome.P5;
    Settings.Receive = true;
    Settings.Start = AStart;
    TLorenzCodeMachine(AOutcome.Pins, Settings)
        .Process(ACodes.data(), ACodes.data(), qsizetype(ACodes.size()));
    return ACodes;
}

// A text as the message boxes show it: one line feed a line break.
QString AsShown(QString AText) {
    return AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QFont Larger(QFont AFont, double AScale) {
    AFont.setPointSizeF(AFont.pointSizeF() * AScale);
    return AFont;
}

QFont Fixed(double AScale) {
    QFont Font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Font.setPointSizeF(Font.pointSizeF() * AScale);
    return Font;
}

QStringList LocalFiles(const QMimeData* AData) {
    QStringList Files;
    if (AData && AData->hasUrls())
        for (const QUrl& Url : AData->urls())
            if (Url.isLocalFile())
                Files << Url.toLocalFile();
    return Files;
}

// A file's text whole, or ESkellmarError with the refusal.
QString ReadWholeText(const QString& AFileName) {
    TTextFileRead Read = ReadTextFile(AFileName, MAX_CIPHER_LENGTH);
    if (!Read.File)
        throw ESkellmarError(Read.Error);
    return Read.File->Text;
}

} // namespace

TCodebreakingDesk::TCodebreakingDesk(TSimulatorSource ASimulator, QWidget* AParent)
    : QMainWindow(AParent), FSimulator(std::move(ASimulator)) {
    setWindowTitle(TITLE);
    setObjectName(QStringLiteral("CodebreakingDesk"));
    // The desk's own icon, as its menu entry shows it: a tape read under a lens.
    Q_INIT_RESOURCE(icons);
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 256})
        Icon.addFile(QStringLiteral(":/icons/skellmar-desk-%1.png").arg(Size), QSize(Size, Size));
    setWindowIcon(Icon);
    setAcceptDrops(true);
    FFileNameQuery = [](QWidget* AParent, bool ASave, const QString& ASuggested) {
        return ASave ? QFileDialog::getSaveFileName(AParent, QStringLiteral("Save"), ASuggested)
                     : QFileDialog::getOpenFileName(AParent, QStringLiteral("Open"), ASuggested);
    };
    BuildControls();
    ClearResult();
    ShowRunning(false);
    resize(1280, 800);
}

TCodebreakingDesk::~TCodebreakingDesk() {
    StopWorker();
}

void TCodebreakingDesk::BuildControls() {
    auto* Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->addWidget(BuildInputs());
    FTabs = new QTabWidget(Splitter);
    FTabs->setObjectName(QStringLiteral("Tabs"));
    FRunsPlot = new TPlotView(
        QStringLiteral("The setting's runs"),
        QStringLiteral("Across: each setting of the wheels tried. Up: its score in σ; the dashed "
                       "line is 2.5σ, as the Colossus printer marked a setting worth a look."),
        QStringLiteral("Every run of the setting appears here once the setting is checked."));
    FRunsPlot->setObjectName(QStringLiteral("RunsPlot"));
    FRectanglePlot = new TPlotView(
        QStringLiteral("The rectangle"),
        QStringLiteral("Left: the rectangle's convergence, σ round by round. Middle: the "
                       "search's best likelihood, start by start. Right: each wheel's fall to its "
                       "nearest rival, against the line a claim needs."),
        QStringLiteral("Breaking from the ciphertext alone, the rectangle's convergence appears "
                       "here."));
    FRectanglePlot->setObjectName(QStringLiteral("RectanglePlot"));
    FRowsPlot = new TPlotView(
        QStringLiteral("ΔK in rows of each period"),
        QStringLiteral("Across: the pins of the wheel. Down: the key written in rows of the "
                       "wheel's period; dark crosses where the other wheels held."),
        QStringLiteral("Breaking from a crib or a depth, the key in rows of each wheel's period "
                       "appears here."));
    FRowsPlot->setObjectName(QStringLiteral("RowsPlot"));
    FTabs->addTab(FRunsPlot, QStringLiteral("Setting runs"));
    FTabs->addTab(FRectanglePlot, QStringLiteral("Rectangle"));
    FTabs->addTab(FRowsPlot, QStringLiteral("ΔK rows"));
    FTabs->addTab(BuildResult(), QStringLiteral("Result"));
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    setCentralWidget(Splitter);

    QMenu* File = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* Open =
        File->addAction(QStringLiteral("&Open ciphertext…"), this, &TCodebreakingDesk::OpenClick);
    Open->setShortcut(QKeySequence::Open);
    Open->setObjectName(QStringLiteral("OpenAction"));
    QAction* SaveKey =
        File->addAction(QStringLiteral("&Save key…"), this, &TCodebreakingDesk::SaveKeyClick);
    SaveKey->setShortcut(QKeySequence::Save);
    File->addSeparator();
    QAction* Close = File->addAction(QStringLiteral("&Close"), this, &QWidget::close);
    Close->setShortcut(QKeySequence::Close);
    statusBar()->showMessage(
        QStringLiteral("Open or paste a ciphertext, choose a job, press Run."));
}

// A field with an Open… button beside it that calls AClick.
QHBoxLayout* TCodebreakingDesk::FileRow(QWidget* AField, void (TCodebreakingDesk::*AClick)()) {
    auto* Row = new QHBoxLayout;
    Row->addWidget(AField, 1);
    auto* Button = new QPushButton(QStringLiteral("Open…"));
    connect(Button, &QPushButton::clicked, this, AClick);
    Row->addWidget(Button, 0, Qt::AlignTop);
    return Row;
}

QWidget* TCodebreakingDesk::BuildInputs() {
    auto* Inputs = new QWidget(this);
    auto* Layout = new QVBoxLayout(Inputs);
    Layout->addWidget(BuildMessageBox(Inputs), 3);
    Layout->addWidget(BuildMachineBox(Inputs));
    Layout->addWidget(BuildJobBox(Inputs), 1);
    BuildRunControls(Inputs, Layout);
    Inputs->setMinimumWidth(360);
    return Inputs;
}

// The ciphertext's box, its count of characters and its Open… button.
QGroupBox* TCodebreakingDesk::BuildMessageBox(QWidget* AParent) {
    auto* Message = new QGroupBox(QStringLiteral("The message"), AParent);
    auto* MessageLayout = new QVBoxLayout(Message);
    FCipherEdit = new TMemo(Message);
    FCipherEdit->setObjectName(QStringLiteral("CipherEdit"));
    FCipherEdit->setPlaceholderText(
        QStringLiteral("Paste the ciphertext here, open a file (Ctrl+O) or drop one on the "
                       "window."));
    FCipherEdit->setFont(Fixed(1.0));
    FCipherEdit->SetFileDrops(true);
    connect(
        FCipherEdit, &TMemo::FilesDropped, this,
        [this](const QStringList& AFiles) {
            if (AFiles.size() != 1)
                Refuse(QStringLiteral("Drop one file at a time: the box holds one message."));
            else
                OpenCipherFile(AFiles.front());
        },
        Qt::QueuedConnection);
    FCipherCount = new QLabel(Message);
    FCipherCount->setObjectName(QStringLiteral("CipherCount"));
    connect(FCipherEdit, &TMemo::Change, this, [this] {
        FCipherCount->setText(CountOf(FCipherEdit->Text().size(), QStringLiteral("character"),
                                      QStringLiteral("characters")));
    });
    auto* OpenButton = new QPushButton(QStringLiteral("Open…"), Message);
    connect(OpenButton, &QPushButton::clicked, this, &TCodebreakingDesk::OpenClick);
    auto* CountRow = new QHBoxLayout;
    CountRow->addWidget(FCipherCount, 1);
    CountRow->addWidget(OpenButton);
    MessageLayout->addWidget(FCipherEdit, 1);
    MessageLayout->addLayout(CountRow);
    return Message;
}

// The model, the two notations and P5, as on the command line.
QGroupBox* TCodebreakingDesk::BuildMachineBox(QWidget* AParent) {
    auto* Machine = new QGroupBox(QStringLiteral("The machine"), AParent);
    auto* MachineLayout = new QFormLayout(Machine);
    FModelBox = new QComboBox(Machine);
    FModelBox->setObjectName(QStringLiteral("ModelBox"));
    FModelBox->addItems({QStringLiteral("sz40"), QStringLiteral("sz42a"), QStringLiteral("sz42b"),
                         QStringLiteral("skellmar"), QStringLiteral("auto")});
    FInBox = new QComboBox(Machine);
    FInBox->setObjectName(QStringLiteral("InBox"));
    FInBox->addItems(NotationNames());
    FOutBox = new QComboBox(Machine);
    FOutBox->setObjectName(QStringLiteral("OutBox"));
    FOutBox->addItems(NotationNames());
    FP5Box = new QCheckBox(QStringLiteral("sent with the P5 limitation"), Machine);
    FP5Box->setObjectName(QStringLiteral("P5Box"));
    MachineLayout->addRow(QStringLiteral("Model:"), FModelBox);
    MachineLayout->addRow(QStringLiteral("Ciphertext written as:"), FInBox);
    MachineLayout->addRow(QStringLiteral("Plain text written as:"), FOutBox);
    MachineLayout->addRow(QString(), FP5Box);
    return Machine;
}

// The choice of job and a page of inputs for each.
QGroupBox* TCodebreakingDesk::BuildJobBox(QWidget* AParent) {
    auto* Job = new QGroupBox(QStringLiteral("The job"), AParent);
    auto* JobLayout = new QVBoxLayout(Job);
    FJobBox = new QComboBox(Job);
    FJobBox->setObjectName(QStringLiteral("JobBox"));
    FJobBox->addItems(JOB_NAMES);
    FJobPages = new QStackedWidget(Job);
    {
        auto* Page = new QWidget;
        auto* PageLayout = new QVBoxLayout(Page);
        FWheelFileEdit = new QLineEdit(Page);
        FWheelFileEdit->setObjectName(QStringLiteral("WheelFileEdit"));
        FWheelFileEdit->setPlaceholderText(
            QStringLiteral("the wheel file; empty: the configuration's pins"));
        PageLayout->addLayout(FileRow(FWheelFileEdit, &TCodebreakingDesk::WheelFileClick));
        PageLayout->addStretch(1);
        FJobPages->addWidget(Page);
    }
    {
        auto* Page = new QWidget;
        auto* PageLayout = new QVBoxLayout(Page);
        FCribEdit = new QPlainTextEdit(Page);
        FCribEdit->setObjectName(QStringLiteral("CribEdit"));
        FCribEdit->setPlaceholderText(
            QStringLiteral("The crib: plain text of the message, written as the plain text is, "
                           "? for a character not known"));
        PageLayout->addLayout(FileRow(FCribEdit, &TCodebreakingDesk::CribFileClick));
        FCribAtBox = new QSpinBox(Page);
        FCribAtBox->setObjectName(QStringLiteral("CribAtBox"));
        FCribAtBox->setRange(1, int(MAX_CIPHER_LENGTH));
        auto* AtRow = new QFormLayout;
        AtRow->addRow(QStringLiteral("from character:"), FCribAtBox);
        PageLayout->addLayout(AtRow);
        FJobPages->addWidget(Page);
    }
    {
        auto* Page = new QWidget;
        auto* PageLayout = new QVBoxLayout(Page);
        FDepthEdit = new QPlainTextEdit(Page);
        FDepthEdit->setObjectName(QStringLiteral("DepthEdit"));
        FDepthEdit->setPlaceholderText(
            QStringLiteral("The second ciphertext, sent on the same key from the same start"));
        PageLayout->addLayout(FileRow(FDepthEdit, &TCodebreakingDesk::DepthFileClick));
        FJobPages->addWidget(Page);
    }
    {
        auto* Page = new QWidget;
        auto* PageLayout = new QVBoxLayout(Page);
        FAlsoList = new QListWidget(Page);
        FAlsoList->setObjectName(QStringLiteral("AlsoList"));
        FAlsoList->setToolTip(QStringLiteral("Further messages of the same day, on the same "
                                             "patterns: about 10,000 letters in all on the SZ40"));
        auto* Buttons = new QVBoxLayout;
        auto* Add = new QPushButton(QStringLiteral("Add…"), Page);
        Add->setObjectName(QStringLiteral("AddAlsoButton"));
        auto* Remove = new QPushButton(QStringLiteral("Remove"), Page);
        connect(Add, &QPushButton::clicked, this, &TCodebreakingDesk::AddAlsoClick);
        connect(Remove, &QPushButton::clicked, this, [this] { delete FAlsoList->currentItem(); });
        Buttons->addWidget(Add);
        Buttons->addWidget(Remove);
        Buttons->addStretch(1);
        auto* Row = new QHBoxLayout;
        Row->addWidget(FAlsoList, 1);
        Row->addLayout(Buttons);
        PageLayout->addWidget(new QLabel(QStringLiteral("Further messages of the same day:")));
        PageLayout->addLayout(Row);
        FJobPages->addWidget(Page);
    }
    connect(FJobBox, &QComboBox::currentIndexChanged, FJobPages, &QStackedWidget::setCurrentIndex);
    JobLayout->addWidget(FJobBox);
    JobLayout->addWidget(FJobPages);
    return Job;
}

// Run, Cancel, the progress bar and the stage reached.
void TCodebreakingDesk::BuildRunControls(QWidget* AParent, QVBoxLayout* ALayout) {
    FRunButton = new QPushButton(QStringLiteral("Run"), AParent);
    FRunButton->setObjectName(QStringLiteral("RunButton"));
    FCancelButton = new QPushButton(QStringLiteral("Cancel"), AParent);
    FCancelButton->setObjectName(QStringLiteral("CancelButton"));
    FRunButton->setFont(Larger(font(), RESULT_SCALE));
    FCancelButton->setFont(Larger(font(), RESULT_SCALE));
    connect(FRunButton, &QPushButton::clicked, this, &TCodebreakingDesk::RunClick);
    connect(FCancelButton, &QPushButton::clicked, this, &TCodebreakingDesk::CancelClick);
    auto* RunRow = new QHBoxLayout;
    RunRow->addWidget(FRunButton);
    RunRow->addWidget(FCancelButton);
    ALayout->addLayout(RunRow);
    FProgress = new QProgressBar(AParent);
    FProgress->setObjectName(QStringLiteral("Progress"));
    FProgress->setRange(0, 1000);
    FProgress->setTextVisible(false);
    FStageLabel = new QLabel(AParent);
    FStageLabel->setObjectName(QStringLiteral("StageLabel"));
    FStageLabel->setWordWrap(true);
    ALayout->addWidget(FProgress);
    ALayout->addWidget(FStageLabel);
}

QWidget* TCodebreakingDesk::BuildResult() {
    auto* Result = new QWidget(this);
    auto* Layout = new QVBoxLayout(Result);
    FVerdictLabel = new QLabel(Result);
    FVerdictLabel->setObjectName(QStringLiteral("VerdictLabel"));
    FVerdictLabel->setWordWrap(true);
    FVerdictLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FVerdictLabel->setFont(Larger(font(), RESULT_SCALE));
    FStartLabel = new QLabel(Result);
    FStartLabel->setObjectName(QStringLiteral("StartLabel"));
    FStartLabel->setFont(Fixed(RESULT_SCALE));
    FStartLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FPatternsView = new QPlainTextEdit(Result);
    FPatternsView->setObjectName(QStringLiteral("PatternsView"));
    FPatternsView->setReadOnly(true);
    FPatternsView->setLineWrapMode(QPlainTextEdit::NoWrap);
    FPatternsView->setFont(Fixed(1.15));
    FNotesLabel = new QLabel(Result);
    FNotesLabel->setObjectName(QStringLiteral("NotesLabel"));
    FNotesLabel->setWordWrap(true);
    FNotesLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    FPlainView = new QPlainTextEdit(Result);
    FPlainView->setObjectName(QStringLiteral("PlainView"));
    FPlainView->setReadOnly(true);
    FPlainView->setFont(Fixed(1.15));
    FSaveKeyButton = new QPushButton(QStringLiteral("Save key…"), Result);
    FSaveKeyButton->setObjectName(QStringLiteral("SaveKeyButton"));
    FSimulatorButton = new QPushButton(QStringLiteral("Open in the simulator"), Result);
    FSimulatorButton->setObjectName(QStringLiteral("SimulatorButton"));
    connect(FSaveKeyButton, &QPushButton::clicked, this, &TCodebreakingDesk::SaveKeyClick);
    connect(FSimulatorButton, &QPushButton::clicked, this, &TCodebreakingDesk::SimulatorClick);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(FSaveKeyButton);
    Buttons->addWidget(FSimulatorButton);
    Layout->addWidget(FVerdictLabel);
    Layout->addWidget(new QLabel(QStringLiteral("Start positions:"), Result));
    Layout->addWidget(FStartLabel);
    Layout->addWidget(new QLabel(QStringLiteral("Patterns (x a cross, . a dot):"), Result));
    Layout->addWidget(FPatternsView, 1);
    Layout->addWidget(FNotesLabel);
    Layout->addWidget(new QLabel(QStringLiteral("Decipherment:"), Result));
    Layout->addWidget(FPlainView, 1);
    Layout->addLayout(Buttons);
    return Result;
}

void TCodebreakingDesk::SetFileNameQuery(TFileNameQuery AQuery) {
    FFileNameQuery = AQuery;
    for (TPlotView* Plot : {FRunsPlot, FRectanglePlot, FRowsPlot})
        Plot->SetFileNameQuery([AQuery](QWidget* AParent, const QString& ASuggested) {
            return AQuery(AParent, true, ASuggested);
        });
}

QString TCodebreakingDesk::PickFile(bool ASave, const QString& ASuggested) {
    const QString Name = FFileNameQuery(this, ASave, ASuggested.isEmpty() ? FLastFile : ASuggested);
    if (!Name.isEmpty())
        FLastFile = Name;
    return Name;
}

void TCodebreakingDesk::Refuse(const QString& AText) {
    QMessageBox::warning(this, TITLE, AText);
}

void TCodebreakingDesk::OpenClick() {
    if (const QString Name = PickFile(false, QString()); !Name.isEmpty())
        OpenCipherFile(Name);
}

void TCodebreakingDesk::OpenCipherFile(const QString& AFileName) {
    TTextFileRead Read = ReadTextFile(AFileName, MAX_CIPHER_LENGTH);
    if (!Read.File) {
        Refuse(Read.Error);
        return;
    }
    FCipherEdit->SetText(Read.File->Text);
    FCipherEdit->moveCursor(QTextCursor::Start);
    FCipherFileText = Read.File->Text;
    FCipherLineBreak = Read.File->LineBreak;
    FLastFile = AFileName;
    statusBar()->showMessage(QStringLiteral("Opened %1").arg(QFileInfo(AFileName).fileName()));
}

void TCodebreakingDesk::WheelFileClick() {
    if (const QString Name = PickFile(false, FWheelFileEdit->text()); !Name.isEmpty())
        FWheelFileEdit->setText(Name);
}

void TCodebreakingDesk::CribFileClick() {
    const QString Name = PickFile(false, QString());
    if (Name.isEmpty())
        return;
    try {
        // One line of crib: the line break at the end of a file is no part of it.
        QString Crib = ReadWholeText(Name);
        while (Crib.endsWith(QLatin1Char('\n')))
            Crib.chop(1);
        FCribEdit->setPlainText(Crib);
    } catch (const ESkellmarError& E) {
        Refuse(E.Message());
    }
}

void TCodebreakingDesk::DepthFileClick() {
    const QString Name = PickFile(false, QString());
    if (Name.isEmpty())
        return;
    try {
        FDepthEdit->setPlainText(ReadWholeText(Name));
    } catch (const ESkellmarError& E) {
        Refuse(E.Message());
    }
}

void TCodebreakingDesk::AddAlsoClick() {
    const QString Name = PickFile(false, QString());
    if (Name.isEmpty())
        return;
    // The list shows the file's name; the whole path is the item's data and its tip.
    auto* Item = new QListWidgetItem(QFileInfo(Name).fileName(), FAlsoList);
    Item->setData(Qt::UserRole, Name);
    Item->setToolTip(Name);
}

void TCodebreakingDesk::dragEnterEvent(QDragEnterEvent* AEvent) {
    if (LocalFiles(AEvent->mimeData()).size() == 1)
        AEvent->acceptProposedAction();
}

void TCodebreakingDesk::dropEvent(QDropEvent* AEvent) {
    const QStringList Files = LocalFiles(AEvent->mimeData());
    if (Files.size() != 1)
        return;
    AEvent->acceptProposedAction();
    // Opened once the drop is over, so that no message box opens while the drag source waits.
    QMetaObject::invokeMethod(
        this, [this, Name = Files.front()] { OpenCipherFile(Name); }, Qt::QueuedConnection);
}

void TCodebreakingDesk::closeEvent(QCloseEvent* AEvent) {
    StopWorker();
    QMainWindow::closeEvent(AEvent);
}

TNotation TCodebreakingDesk::InNotation() const {
    return NotationFromName(FInBox->currentText()).value_or(TNotation::Text);
}

TNotation TCodebreakingDesk::OutNotation() const {
    return NotationFromName(FOutBox->currentText()).value_or(TNotation::Text);
}

const TLorenzMachine& TCodebreakingDesk::Configuration() {
    // Read at the first job that needs it, and kept: the code table and the default pins.
    if (!FConfiguration)
        FConfiguration = std::make_unique<TLorenzMachine>(
            TLorenzMachine::LoadConfigDocument(TLorenzMachine::FindConfigFile()));
    return *FConfiguration;
}

TDeskJobInput TCodebreakingDesk::ReadJob() {
    TDeskJobInput Job;
    Job.Kind = TDeskJobKind(FJobBox->currentIndex());
    Job.P5 = FP5Box->isChecked();
    const TBreakWay Way = WayOf(Job.Kind);
    Job.Auto = FModelBox->currentText() == u"auto";
    if (Job.Auto) {
        Job.Models = ModelsToTry(Way, Job.P5);
        if (Job.Models.empty())
            throw ESkellmarError(NoModelFits(Way, Job.Models, Job.P5));
    } else {
        TLorenzMachineSettings Settings;
        Settings.Model = ParseModelName(FModelBox->currentText());
        Settings.P5 = Job.P5;
        CheckMachineSettings(Settings);
        if (const QString Not = NotBrokenYet(Way, Settings.Model, Job.P5); !Not.isEmpty())
            throw ESkellmarError(Not);
        Job.Models = {Settings.Model};
    }
    const TNotation In = InNotation(), Out = OutNotation();
    FJobIn = In;
    FJobOut = Out;
    FJobShownText = FCipherEdit->Text();
    FJobCipherText = FJobShownText;
    if (In == TNotation::Text) {
        // Every line break a character or two that the machine steps for, as the text came.
        const TLineBreak Break =
            FJobShownText == FCipherFileText ? FCipherLineBreak : TLineBreak::CrLf;
        if (Break != TLineBreak::Lf)
            FJobCipherText.replace(QLatin1Char('\n'), Break == TLineBreak::CrLf
                                                          ? QStringLiteral("\r\n")
                                                          : QStringLiteral("\r"));
    }
    if (FJobCipherText.trimmed().isEmpty())
        throw ESkellmarError(QStringLiteral("There is no ciphertext: paste one, open a file "
                                            "(Ctrl+O) or drop one on the window."));
    const TLorenzMachine& Table = Configuration();
    Job.Cipher = CodesOfText(FJobCipherText, In, Table);
    Job.Stats = PlainTextStats(In, Out, Table);
    // German written the other way, for the setting's check that it does not read better so;
    // and the code n-grams the depth is read with, in the plain text's way of writing.
    const bool Typed =
        Out == TNotation::Text || (Out == TNotation::Bletchley && In == TNotation::Text);
    Job.OtherTyped = !Typed;
    switch (Job.Kind) {
    case TDeskJobKind::Set:
        Job.Pins = FWheelFileEdit->text().isEmpty() ? Table.WheelCollection()->Pindata()
                                                    : LoadWheelFile(FWheelFileEdit->text());
        Job.OtherStats =
            Typed ? TLanguageStats::Teleprinter() : TLanguageStats::FromCodeTable(Table);
        break;
    case TDeskJobKind::Crib:
        if (FCribEdit->toPlainText().isEmpty())
            throw ESkellmarError(QStringLiteral("There is no crib: type the plain text you "
                                                "expect, or open it from a file."));
        CribCodesOfText(FCribEdit->toPlainText(), Out, Table, Job.Crib, Job.Known);
        Job.At = FCribAtBox->value() - 1;
        break;
    case TDeskJobKind::Depth:
        if (FDepthEdit->toPlainText().trimmed().isEmpty())
            throw ESkellmarError(QStringLiteral("There is no second ciphertext: paste the "
                                                "message sent on the same key, or open it."));
        Job.Second = CodesOfText(FDepthEdit->toPlainText(), In, Table);
        Job.Codes = Typed ? TCodeNgrams::FromCodes(
                                [&Table](char16_t AUnit) { return Table.CodeOfUnit(AUnit); })
                          : TCodeNgrams::Teleprinter();
        break;
    case TDeskJobKind::CipherText:
        FJobAlsoNames.clear();
        for (int k = 0; k < FAlsoList->count(); ++k) {
            const QString Name = FAlsoList->item(k)->data(Qt::UserRole).toString();
            FJobAlsoNames << Name;
            try {
                Job.Also.push_back(CodesOfText(ReadWholeText(Name), In, Table));
            } catch (const ESkellmarError& E) {
                throw ESkellmarError(QStringLiteral("%1: %2").arg(Name, E.Message()));
            }
        }
        break;
    }
    return Job;
}

void TCodebreakingDesk::RunClick() {
    if (FRunning)
        return;
    ClearResult();
    TDeskJobInput Job;
    try {
        Job = ReadJob();
    } catch (const ESkellmarError& E) {
        ShowRefusal(E.Message());
        return;
    } catch (const std::exception& E) {
        ShowRefusal(QString::fromLocal8Bit(E.what()));
        return;
    }
    StartWorker(std::move(Job));
}

void TCodebreakingDesk::StartWorker(TDeskJobInput AInput) {
    // A job cancelled a moment ago ends within a fraction of a second: wait for it here, so
    // that two jobs never share the processor.
    StopWorker();
    FJob = std::move(AInput);
    const quint64 Number = ++FJobNumber;
    ShowRunning(true);
    ShowProgress(QStringLiteral("starting"), 0);
    FVerdictLabel->setText(QStringLiteral("Running: %1…").arg(JOB_NAMES[int(FJob.Kind)]));
    statusBar()->showMessage(QStringLiteral("Running; Cancel stops the job."));
    // Hands F to the window's thread, where it runs unless the job has been cancelled or
    // followed by another since.
    const auto Post = [this, Number](std::function<void()> F) { Deliver(Number, std::move(F)); };
    FWorkerBusy.store(true);
    FWorker = std::jthread([this, Post, Input = FJob](std::stop_token AStop) {
        QElapsedTimer Since;
        Since.start();
        QString LastStage;
        TDeskJobControl Control;
        Control.Stop = AStop;
        Control.Progress = [&](const QString& AStage, double AFraction) {
            if (AStage == LastStage && Since.elapsed() < PROGRESS_INTERVAL_MS)
                return;
            LastStage = AStage;
            Since.restart();
            Post([this, AStage, AFraction] { ShowProgress(AStage, AFraction); });
        };
        // The plots are drawn here, off the window's thread: those of a long key take a few
        // hundred milliseconds.
        Control.Evidence = [&](const TDeskEvidence& AEvidence) {
            if (AStop.stop_requested())
                return;
            Post([this, AEvidence, Pictures = DrawEvidence(AEvidence)] {
                ShowEvidence(AEvidence, Pictures);
            });
        };
        TDeskOutcome Outcome = RunDeskJob(Input, Control);
        TDeskPictures Pictures;
        if (!AStop.stop_requested())
            Pictures = DrawOutcome(Outcome);
        // The pictures' only holder from here is the window, which frees them on its thread.
        Post([this, Outcome = std::move(Outcome), Pictures = std::move(Pictures)] {
            ShowOutcome(Outcome, Pictures);
        });
        FWorkerBusy.store(false);
    });
}

void TCodebreakingDesk::Deliver(quint64 AJob, std::function<void()> AShow) {
    {
        const std::lock_guard Lock(FDeliveryLock);
        FDeliveries.push_back({AJob, std::move(AShow)});
    }
    QMetaObject::invokeMethod(this, "TakeDelivery", Qt::QueuedConnection);
}

// One delivery a call, as each was posted with one: the window gets its events between them.
void TCodebreakingDesk::TakeDelivery() {
    std::optional<TDelivery> Taken;
    {
        const std::lock_guard Lock(FDeliveryLock);
        if (FDeliveries.empty())
            return;
        Taken = std::move(FDeliveries.front());
        FDeliveries.pop_front();
    }
    if (Taken->Job == FJobNumber && FRunning)
        Taken->Show();
}

void TCodebreakingDesk::StopWorker() {
    if (FWorker.joinable()) {
        FWorker.request_stop();
        FWorker.join();
    }
}

bool TCodebreakingDesk::WorkerRunning() const {
    return FWorkerBusy.load();
}

void TCodebreakingDesk::CancelClick() {
    if (!FRunning)
        return;
    FWorker.request_stop();
    // The window is free at once: whatever the worker still sends belongs to a cancelled job.
    ++FJobNumber;
    ShowRunning(false);
    FProgress->setValue(0);
    FStageLabel->setText(QStringLiteral("Cancelled."));
    FVerdictLabel->setText(QStringLiteral("Cancelled: the job was stopped before it ended."));
    statusBar()->showMessage(QStringLiteral("Cancelled."));
}

void TCodebreakingDesk::ShowRunning(bool ARunning) {
    FRunning = ARunning;
    FRunButton->setEnabled(!ARunning);
    FCancelButton->setEnabled(ARunning);
    for (QWidget* Input :
         std::initializer_list<QWidget*>{FModelBox, FInBox, FOutBox, FP5Box, FJobBox, FJobPages})
        Input->setEnabled(!ARunning);
    FCipherEdit->setReadOnly(ARunning);
    const bool Result = !ARunning && FOutcome && FOutcome->Verdict == TDeskVerdict::Done;
    FSaveKeyButton->setEnabled(Result);
    FSimulatorButton->setEnabled(Result);
}

void TCodebreakingDesk::ShowProgress(const QString& AStage, double AFraction) {
    FProgress->setValue(int(std::clamp(AFraction, 0.0, 1.0) * 1000));
    FStageLabel->setText(QStringLiteral("Stage: %1").arg(AStage));
}

void TCodebreakingDesk::ShowEvidence(const TDeskEvidence& AEvidence,
                                     const TDeskPictures& APictures) {
    // Each model's setting is drawn as it ends, its best run named; the checks follow.
    if (AEvidence.Setting && !AEvidence.Setting->Runs.empty()) {
        const TBreakRun& Run = AEvidence.Setting->Runs.back();
        FStageLabel->setText(QStringLiteral("%1: %2, %3σ")
                                 .arg(RunTitle(Run), RunChoice(Run))
                                 .arg(Run.BestSigma(), 0, 'f', 1));
    }
    if (APictures.Runs) {
        FRunsPlot->Show(*APictures.Runs);
        FTabs->setCurrentWidget(FRunsPlot);
    }
    if (!AEvidence.Found.isEmpty())
        FStageLabel->setText(AEvidence.Found);
    if (APictures.Rectangle) {
        FRectanglePlot->Show(*APictures.Rectangle);
        FTabs->setCurrentWidget(FRectanglePlot);
    }
    if (APictures.Rows) {
        FRowsPlot->Show(*APictures.Rows);
        FTabs->setCurrentWidget(FRowsPlot);
    }
}

QString TCodebreakingDesk::Decipher(const TDeskOutcome& AOutcome) const {
    const std::vector<quint8> Plain = DecipheredCodes(AOutcome, FJob.Cipher, AOutcome.Start);
    if (FJobOut != TNotation::Text || FJobIn != TNotation::Text)
        return TextOfCodes(Plain, FJobOut, *FConfiguration);
    // A character without a code passed through the machine as it was.
    QString Text = FJobCipherText;
    for (qsizetype k = 0; k < Text.size() && size_t(k) < Plain.size(); ++k)
        if (Plain[size_t(k)] != TLorenzCodeMachine::NO_CODE)
            Text[k] = QChar(FConfiguration->UnitOfCode(Plain[size_t(k)]));
    return AsShown(Text);
}

// The further messages of the day, each deciphered from its own start under a line naming it
// and its start.
QString TCodebreakingDesk::DecipherFurther(const TDeskOutcome& AOutcome) const {
    QString Text;
    for (size_t k = 0; k < AOutcome.FurtherStarts.size() && k < FJob.Also.size(); ++k) {
        const std::vector<quint8> Plain =
            DecipheredCodes(AOutcome, FJob.Also[k], AOutcome.FurtherStarts[k]);
        const QString Name = qsizetype(k) < FJobAlsoNames.size()
                                 ? QFileInfo(FJobAlsoNames[qsizetype(k)]).fileName()
                                 : QString();
        Text += QStringLiteral("\n\n— further message %1, %2, from %3 —\n")
                    .arg(k + 1)
                    .arg(Name, StartListText(AOutcome.FurtherStarts[k]));
        Text += AsShown(TextOfCodes(Plain, FJobOut, *FConfiguration));
    }
    return Text;
}

void TCodebreakingDesk::ShowOutcome(const TDeskOutcome& AOutcome, const TDeskPictures& APictures) {
    FWorker.join();
    FOutcome = AOutcome;
    if (APictures.Runs)
        FRunsPlot->Show(*APictures.Runs);
    FProgress->setValue(AOutcome.Verdict == TDeskVerdict::Done ? 1000 : 0);
    switch (AOutcome.Verdict) {
    case TDeskVerdict::Cancelled:
        FStageLabel->setText(QStringLiteral("Cancelled."));
        FVerdictLabel->setText(QStringLiteral("Cancelled: the job was stopped before it ended."));
        break;
    case TDeskVerdict::Refused:
        ShowRefusal(AOutcome.Words);
        break;
    case TDeskVerdict::Done: {
        FStageLabel->setText(QStringLiteral("Done."));
        QString Machine = ModelName(AOutcome.Model);
        if (AOutcome.P5)
            Machine += QStringLiteral(", P5");
        FVerdictLabel->setText(
            QStringLiteral("Found on the %1: %2").arg(Machine, StartListText(AOutcome.Start)));
        QStringList Starts;
        for (int w = 0; w < WHEEL_COUNT; ++w)
            Starts << QStringLiteral("%1=%2").arg(WheelName(w)).arg(AOutcome.Start[size_t(w)]);
        FStartLabel->setText(Starts.mid(0, 5).join(QLatin1Char(' ')) + QLatin1Char('\n') +
                             Starts.mid(5, 2).join(QLatin1Char(' ')) + QLatin1Char('\n') +
                             Starts.mid(7).join(QLatin1Char(' ')));
        QStringList Lines;
        for (int w = 0; w < WHEEL_COUNT; ++w) {
            const int First = TLorenzWheel::LORENZ_WHEEL_START_POSITIONS[size_t(w)];
            QString Pattern;
            for (int k = 0; k < TLorenzWheel::LORENZ_WHEEL_SIZES[size_t(w)]; ++k)
                Pattern +=
                    AOutcome.Pins[size_t(First + k)] == 1 ? QLatin1Char('x') : QLatin1Char('.');
            QString Line = QStringLiteral("%1  %2").arg(WheelName(w), -4).arg(Pattern, -61);
            if (const std::optional<double> Sure = AOutcome.Sureness[size_t(w)])
                Line += QStringLiteral("  %1 % sure").arg(std::lround(*Sure * 100));
            Lines << Line;
        }
        QStringList Notes{AOutcome.Summary};
        if (FJob.Kind == TDeskJobKind::Set)
            Notes << QStringLiteral("The patterns are those of the wheel file, as given.");
        Notes << AOutcome.Steps;
        FNotesLabel->setText(Notes.join(QLatin1Char('\n')));
        FPatternsView->setPlainText(Lines.join(QLatin1Char('\n')));
        FPlainView->setPlainText(Decipher(AOutcome) + DecipherFurther(AOutcome));
        statusBar()->showMessage(QStringLiteral("Found: %1").arg(StartListText(AOutcome.Start)));
        break;
    }
    }
    ShowRunning(false);
    FTabs->setCurrentIndex(FTabs->count() - 1);
}

void TCodebreakingDesk::ShowRefusal(const QString& AWords) {
    QString Text = AWords;
    if (!Text.isEmpty())
        Text[0] = Text[0].toUpper();
    if (!Text.endsWith(QLatin1Char('.')))
        Text += QLatin1Char('.');
    FStageLabel->setText(QStringLiteral("Refused."));
    FVerdictLabel->setText(Text);
    statusBar()->showMessage(QStringLiteral("Refused: see the result."));
    FTabs->setCurrentIndex(FTabs->count() - 1);
}

void TCodebreakingDesk::ClearResult() {
    FOutcome.reset();
    FVerdictLabel->setText(QStringLiteral("No job has run yet."));
    FStartLabel->clear();
    FPatternsView->clear();
    FNotesLabel->clear();
    FPlainView->clear();
    for (TPlotView* Plot : {FRunsPlot, FRectanglePlot, FRowsPlot})
        Plot->Clear();
    FProgress->setValue(0);
    FStageLabel->clear();
}

void TCodebreakingDesk::SaveKeyClick() {
    if (!FOutcome || FOutcome->Verdict != TDeskVerdict::Done || FRunning)
        return;
    const QString Name = PickFile(true, QStringLiteral("key.txt"));
    if (Name.isEmpty())
        return;
    // The wheel file skellmar-break writes, which --wheels reads back with its start line.
    const QByteArray Text = WheelFileText(FOutcome->Pins, FOutcome->Start);
    QSaveFile File(Name);
    if (!File.open(QIODevice::WriteOnly) || File.write(Text) != Text.size() || !File.commit())
        Refuse(QStringLiteral("Cannot write the key \"%1\": %2").arg(Name, File.errorString()));
    else
        statusBar()->showMessage(QStringLiteral("Saved the key in %1").arg(Name));
}

void TCodebreakingDesk::SimulatorClick() {
    if (!FOutcome || FOutcome->Verdict != TDeskVerdict::Done || FRunning)
        return;
    TLorenzSZ40Form* Simulator = nullptr;
    if (FSimulator)
        Simulator = FSimulator();
    if (!Simulator) {
        if (!FOwnSimulator)
            FOwnSimulator = std::make_unique<TLorenzSZ40Form>();
        Simulator = FOwnSimulator.get();
    }
    if (Simulator->RunActive()) {
        Refuse(QStringLiteral("The simulator is running a text: cancel its run first."));
        return;
    }
    TLorenzMachineSettings Settings;
    Settings.Model = FOutcome->Model;
    Settings.P5 = FOutcome->P5;
    Settings.Receive = FOutcome->P5;
    Settings.Start = FOutcome->Start;
    // The simulator reads its text through the code table: a message written in another
    // notation goes in as the code table's characters for its codes.
    const QString Message = FJobIn == TNotation::Text
                                ? FJobShownText
                                : TextOfCodes(FJob.Cipher, TNotation::Text, *FConfiguration);
    Simulator->UseMachine(Settings, FOutcome->Pins);
    Simulator->HoldMessage(Message);
    Simulator->show();
    Simulator->raise();
    Simulator->activateWindow();
}
