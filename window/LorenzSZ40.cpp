#include "LorenzSZ40.h"

#include "ErrorHandlingApplication.h"
#include "FontFitting.h"
#include "LorenzConfigExport.h"
#include "LorenzDataFiles.h"
#include "LorenzKeys.h"
#include "LorenzMachine.h"
#include "SoundPlayer.h"
#include "ThreadHandOver.h"
#include "ui_LorenzSZ40.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <chrono>
#include <random>

namespace {

// One paragraph, with two spaces before "libero".
const QString SAMPLE_TEXT = QStringLiteral(
    "Lorem ipsum dolor sit amet, consectetur adipiscing elit. Donec ultricies convallis "
    "pretium. Sed in tortor urna. Vestibulum vitae porta mauris, non ornare metus. Nullam "
    "ultrices dui leo, in consequat velit porta quis. Maecenas in tristique eros, quis "
    "efficitur lacus. Fusce imperdiet neque vel lectus cursus, quis maximus  libero egestas. "
    "Donec eu condimentum nulla. Sed nec volutpat lorem. Aliquam ac feugiat enim. Pellentesque "
    "consectetur pellentesque ligula ut gravida. Curabitur lobortis aliquet neque, sed viverra "
    "dui tempor in. Vivamus posuere viverra sollicitudin. Morbi lacus velit, luctus sit amet "
    "feugiat hendrerit, sagittis at nunc. Nunc rutrum cursus arcu, eget semper lacus iaculis "
    "at. Phasellus interdum nulla eget rhoncus laoreet.");

const QString CAPTION_ENCRYPT = QStringLiteral("Encrypt/Decrypt");
const QString CAPTION_CANCEL = QStringLiteral("Cancel");
constexpr int PIN_MEMO_MAX_LENGTH = 501;
const QString INVALID_PINDATA =
    QStringLiteral("Invalid pindata, or an incorrect length. Please try again.");
const QString PINDATA_DURING_RUN =
    QStringLiteral("Cannot change pindata during encryption/decryption.");
const QString OPEN_DURING_RUN = QStringLiteral("Cannot open a file during encryption/decryption.");
const QString SAVE_DURING_RUN =
    QStringLiteral("Cannot save the text during encryption/decryption.");
const QString ONE_FILE_AT_A_TIME =
    QStringLiteral("Drop one file at a time: the text box holds one text.");
const QString TEXT_FILE_FILTER = QStringLiteral("Text files (*.txt);;All files (*)");
constexpr int SOUND_MIN_DELAY = 200;
const QString SOUND_FILE_NAME = QStringLiteral("typewriter.wav");

QString DelayCaption(int APosition) {
    return APosition == 0 ? QStringLiteral("Realtime (as fast as possible)")
                          : QStringLiteral("Delay (%1ms)").arg(APosition);
}

int WheelValue(const TLorenzWheel* AWheel, TLorenzWheelLinePosition APosition) {
    return AWheel ? AWheel->GetWheelValue(APosition) : 0;
}

// The program's own refusals: a modal box with an OK button, closed before the command ends.
void ShowMessage(QWidget* AParent, const QString& AText) {
    QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Skellmar"), AText, QMessageBox::Ok,
                    AParent);
    Box.exec();
}

// Root may write any file, so the file's own mode says whether it was made read-only.
void RequireWritableConfig(const QString& AFileName) {
    const QFileInfo Info(AFileName);
    if (Info.isFile() && !(Info.permissions() & QFileDevice::WriteOwner))
        throw EConfigError(
            QStringLiteral("\"%1\" is read-only; nothing was written.").arg(AFileName));
}

} // namespace

TLorenzSZ40Form* LorenzSZ40Form = nullptr;

// A run at delay 0 costs one blocking call per character: bench_window measures 15 to 33
// microseconds a character here, so a million take 15 to 33 seconds, about the longest a user
// waits on a window; the memo shows a text of that length in about 50 ms. Longer texts are
// skellmar-cipher's.
const qsizetype TLorenzSZ40Form::MAX_FILE_TEXT_LENGTH = 1000000;

// ---------------------------------------------------------------------------------------------
// The worker

TSimulationThread::TSimulationThread(ISoundPlayer* ASoundPlayer, QObject* AParent)
    : QThread(AParent), FSoundPlayer(ASoundPlayer) {
    // The hand-over is released from within the emission, after Qt has put the arguments on
    // the worker's stack and before it posts the call: the first connection runs first.
    if (HandOverMarked())
        connect(
            this, &TSimulationThread::ProgressMessage, this,
            [](const QString&, TSimulationStatus) { ReleaseHandOver(); }, Qt::DirectConnection);
}

void TSimulationThread::Execute() {
    QThread::currentThread()->setPriority(QThread::HighestPriority);
    QString FCurrentMessage;
    const qsizetype N = FMessage.size();
    try {
        for (qsizetype Index = 1; Index <= N; ++Index) {
            if (Terminated())
                break;
            const char16_t Plain = FMessage[Index - 1].unicode();
            char16_t Enciphered = 0;
            FLorenzMachine->EncryptDecrypt(&Plain, &Enciphered, 1);
            FCurrentMessage.append(QChar(Enciphered));
            // The window may change the delay and the sound flag at any moment: every use reads
            // them afresh.
            if (FSleepTime.load() != 0) {
                if (FPlaySound.load() && FSleepTime.load() >= SOUND_MIN_DELAY && FSoundPlayer)
                    FSoundPlayer->Play();
                SendProgress(FCurrentMessage, TSimulationStatus::Working);
                QThread::msleep(std::max(0, FSleepTime.load()));
                if (FPlaySound.load() && FSoundPlayer)
                    FSoundPlayer->Stop();
            } else {
                SendProgress(FCurrentMessage, TSimulationStatus::WorkingNoUI);
            }
        }
    } catch (...) {
        // An error while a character runs ends the run; the window learns of the end through
        // the final status alone, which carries the characters completed before it.
    }
    SendProgress(FCurrentMessage,
                 Terminated() ? TSimulationStatus::Canceled : TSimulationStatus::Finished);
    FFinished.store(true, std::memory_order_release);
}

void TSimulationThread::SendProgress(const QString& AMessage, TSimulationStatus AStatus) {
    Q_EMIT ProgressMessage(AMessage, AStatus);
    AcquireHandOver();
}

// ---------------------------------------------------------------------------------------------
// The window

TLorenzSZ40Form::TLorenzSZ40Form(std::unique_ptr<ISoundPlayer> ASoundPlayer, QWidget* AParent)
    : QWidget(AParent), FUi(std::make_unique<Ui::TLorenzSZ40Form>()),
      FSoundPlayer(std::move(ASoundPlayer)) {
    FUi->setupUi(this);
    if (!FSoundPlayer) {
        // Where there is none, the working directory's: a file put there later still plays.
        const QString Sound = FindDataFile(SOUND_FILE_NAME);
        FSoundPlayer =
            std::make_unique<TSoundEffectPlayer>(Sound.isEmpty() ? SOUND_FILE_NAME : Sound);
    }

    Q_INIT_RESOURCE(icons);
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 256})
        Icon.addFile(QStringLiteral(":/icons/skellmar-%1.png").arg(Size), QSize(Size, Size));
    setWindowIcon(Icon);

    // The .ui format keeps font sizes in points only; these two are designed in pixels.
    QFont MemoFont = FUi->ContentMemo->font();
    MemoFont.setPixelSize(17);
    FUi->ContentMemo->setFont(MemoFont);
    QFont CountFont = FUi->PindataCountLabel->font();
    CountFont.setPixelSize(13);
    FUi->PindataCountLabel->setFont(CountFont);
    // The system's colours come from the running style, so they are set here and not in the
    // .ui file: the text memo takes the button face, with black text.
    QPalette MemoPalette = FUi->ContentMemo->palette();
    MemoPalette.setColor(QPalette::Base, MemoPalette.color(QPalette::Button));
    MemoPalette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    MemoPalette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    FUi->ContentMemo->setPalette(MemoPalette);

    FUi->ContentStatusBar->addWidget(FUi->ContentStatusPanel0);
    FUi->ContentStatusBar->addWidget(FUi->ContentStatusPanel1);
    FUi->ContentStatusBar->addWidget(FUi->ContentStatusPanel2);
    FUi->PinDataMemo->SetMaxLength(PIN_MEMO_MAX_LENGTH);
    // Only a machine with P5 sends and receives differently.
    FUi->ReceiveCheckBox->setVisible(false);
    // As designed: two columns and two rows of 50 %, rebuilt by SetUpSimulationGridPanel.
    FUi->SimulationGridPanel->SetColumns({50, 50});
    FUi->SimulationGridPanel->SetRows({50, 50});

    // Return and Enter press the focused button, as Space does.
    for (QPushButton* Button : findChildren<QPushButton*>())
        Button->setAutoDefault(true);

    // Each handler gets the control of its event; its errors go to the error box.
    const auto On = [this](void (TLorenzSZ40Form::*AHandler)(QObject*), QObject* ASender) {
        return [this, AHandler, ASender] {
            TErrorHandlingApplication::Guard([&] { (this->*AHandler)(ASender); });
        };
    };
    connect(FUi->EncryptButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::EncryptButtonClick, FUi->EncryptButton));
    connect(FUi->ContentMemo, &TMemo::Change, this,
            On(&TLorenzSZ40Form::ContentMemoChange, FUi->ContentMemo));
    connect(FUi->ContentMemo, &TMemo::Click, this,
            On(&TLorenzSZ40Form::ContentMemoClick, FUi->ContentMemo));
    connect(FUi->SimulationSpeedTrackBar, &QSlider::valueChanged, this,
            On(&TLorenzSZ40Form::SimulationSpeedTrackBarChange, FUi->SimulationSpeedTrackBar));
    connect(FUi->SoundCheckBox, &QCheckBox::toggled, this,
            On(&TLorenzSZ40Form::SoundCheckBoxClick, FUi->SoundCheckBox));
    connect(FUi->ReceiveCheckBox, &QCheckBox::toggled, this,
            On(&TLorenzSZ40Form::ReceiveCheckBoxClick, FUi->ReceiveCheckBox));
    connect(FUi->PinDataMemo, &TMemo::Change, this,
            On(&TLorenzSZ40Form::PinDataMemoChange, FUi->PinDataMemo));
    connect(FUi->ApplyPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ApplyPindataButtonClick, FUi->ApplyPindataButton));
    connect(FUi->ApplyRandomPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ApplyRandomPindataButtonClick, FUi->ApplyRandomPindataButton));
    connect(FUi->ImportPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ImportPindataButtonClick, FUi->ImportPindataButton));
    connect(FUi->ExportPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ExportPindataButtonClick, FUi->ExportPindataButton));

    // Opening and saving the text have keys and no control: the designed layout stays as it is.
    const auto AddAction = [&](const char* AName, QKeySequence::StandardKey AKey,
                               void (TLorenzSZ40Form::*AHandler)(QObject*)) {
        auto* Action = new QAction(this);
        Action->setObjectName(QLatin1String(AName));
        Action->setShortcut(AKey);
        addAction(Action);
        connect(Action, &QAction::triggered, this, On(AHandler, Action));
    };
    AddAction("OpenAction", QKeySequence::Open, &TLorenzSZ40Form::OpenActionTrigger);
    AddAction("SaveAction", QKeySequence::Save, &TLorenzSZ40Form::SaveActionTrigger);
    auto* DeskAction = new QAction(this);
    DeskAction->setObjectName(QStringLiteral("DeskAction"));
    DeskAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    addAction(DeskAction);
    connect(DeskAction, &QAction::triggered, this, &TLorenzSZ40Form::DeskAsked);
    FUi->ContentMemo->SetFileDrops(true);
    // Handled once the drop is over, so that no question box opens while the drag source
    // still waits for the drop's answer.
    connect(
        FUi->ContentMemo, &TMemo::FilesDropped, this,
        [this](const QStringList& AFileNames) {
            TErrorHandlingApplication::Guard([&] { ContentMemoFilesDropped(AFileNames); });
        },
        Qt::QueuedConnection);
    FFileNameQuery = [](QWidget* AParent, bool ASave, const QString& ASuggested) {
        return ASave ? QFileDialog::getSaveFileName(AParent, QStringLiteral("Save the text"),
                                                    ASuggested, TEXT_FILE_FILTER)
                     : QFileDialog::getOpenFileName(AParent, QStringLiteral("Open a text"),
                                                    ASuggested, TEXT_FILE_FILTER);
    };
    // Until a file is opened or saved the sample text is the one that needs no question.
    FTextFile.Text = SAMPLE_TEXT;

    // The creation handler runs outside any event, so its error is handed to the
    // application's handler here; the window is still created and shown.
    try {
        FormActivate(this);
    } catch (const std::exception& E) {
        TErrorHandlingApplication::ShowException(E);
        DisableMachineCommands(TErrorHandlingApplication::ErrorText(E));
        // The count says what the pin memo holds: nothing.
        PinDataMemoChange(FUi->PinDataMemo);
    }
}

TLorenzSZ40Form::~TLorenzSZ40Form() {
    FormDestroy(this);
}

bool TLorenzSZ40Form::RunActive() const {
    return FSimulationThread && !FSimulationThread->Finished();
}

// Import stays enabled: once the file is in place, it makes the machine that the start could
// not make.
void TLorenzSZ40Form::DisableMachineCommands(const QString& AReason) {
    for (QPushButton* Button : MachineCommands()) {
        Button->setEnabled(Button == FUi->ImportPindataButton);
        Button->setToolTip(AReason);
    }
}

// The part of the start that needs the configuration, after a start that could not load it:
// the machine the options named, with the pins of its wheel file read again. Nothing changes
// unless the machine can be made.
void TLorenzSZ40Form::StartMachineLate() {
    auto Machine =
        std::make_unique<TLorenzMachine>(TLorenzMachine::LoadConfigDocument(ConfigFile()));
    Machine->SetMachineSettings(FMachineSettings);
    if (!FWheelFile.isEmpty())
        Machine->WheelCollection()->ApplyPindata(LoadWheelFile(FWheelFile));
    else if (FGivenPins)
        Machine->WheelCollection()->ApplyPindata(*FGivenPins);
    Machine->Reset();
    FLorenzMachine = std::move(Machine);
    for (QPushButton* Button : MachineCommands()) {
        Button->setEnabled(true);
        Button->setToolTip(QString());
    }
    ShowPindata(FLorenzMachine->WheelCollection()->Pindata());
    if (!GridLabel(0, 0)) {
        BuildSimulationGrid();
        // The new labels get the fonts of the window's present size.
        if (isVisible())
            FormResize(this);
    }
    UpdateSimulationUI(QString());
}

QList<QPushButton*> TLorenzSZ40Form::MachineCommands() const {
    return {FUi->EncryptButton, FUi->ApplyPindataButton, FUi->ApplyRandomPindataButton,
            FUi->ImportPindataButton, FUi->ExportPindataButton};
}

void TLorenzSZ40Form::FormActivate(QObject* /*Sender*/) {
    FFirstFocus = true;
    FDarkMode = true;
    FUi->SoundCheckBox->setChecked(true);
    FUi->SimulationDelayLabel->setText(
        QStringLiteral("Delay (%1ms)").arg(FUi->SimulationSpeedTrackBar->value()));
    FOldWidth = frameGeometry().width();
    FOldHeight = frameGeometry().height();
    FColCount = 16;
    FRowCount = 4;
    FBlankCol1 = 6;
    FBlankCol2 = 9;
    FUi->ContentMemo->SetText(SAMPLE_TEXT);
    FConfigFile = TLorenzMachine::FindConfigFile();
    FLorenzMachine =
        std::make_unique<TLorenzMachine>(TLorenzMachine::LoadConfigDocument(FConfigFile));
    ShowPindata(FLorenzMachine->WheelCollection()->Pindata());
    SetUpSimulationGridPanel();
    UpdateSimulationUI(QString());
}

void TLorenzSZ40Form::UseMachine(const TLorenzMachineSettings& ASettings,
                                 const std::optional<TPinArray>& APins, const QString& AWheelFile) {
    if (FLorenzMachine) {
        FLorenzMachine->SetMachineSettings(ASettings);
        if (APins) {
            ShowPindata(*APins);
            ApplyPins(*APins);
        }
        FLorenzMachine->Reset();
        UpdateSimulationUI(QString());
    }
    FMachineSettings = ASettings;
    FGivenPins = APins;
    // Import reads the file wherever the working directory has gone since.
    FWheelFile = AWheelFile.isEmpty() ? QString() : QFileInfo(AWheelFile).absoluteFilePath();
    ShowMachine();
}

bool TLorenzSZ40Form::HoldMessage(const QString& AText) {
    if (MachineInUse())
        return false;
    FUi->ContentMemo->SetText(AText);
    FUi->ContentMemo->moveCursor(QTextCursor::Start);
    // A text handed in is the user's, not the sample: a click keeps it, and no file holds it.
    FTextFileName.clear();
    FTextFile = TTextFile();
    FTextFile.Text = AText;
    return true;
}

QString TLorenzSZ40Form::MachineName(const TLorenzMachineSettings& ASettings) {
    if (ASettings.Model == TLorenzModel::Skellmar)
        return {};
    QString Name = ModelName(ASettings.Model).toUpper();
    if (ASettings.P5)
        Name +=
            ASettings.Receive ? QStringLiteral(", P5, receiving") : QStringLiteral(", P5, sending");
    return Name;
}

// The window's own machine keeps the designed title and an empty second and third panel.
void TLorenzSZ40Form::ShowMachine() {
    const TLorenzMachineSettings& S = FMachineSettings;
    const QString Name = MachineName(S);
    setWindowTitle(Name.isEmpty() ? QStringLiteral("Skellmar")
                                  : QStringLiteral("Skellmar: ") + Name);
    const QString Model =
        S.Model == TLorenzModel::Skellmar ? QString() : ModelName(S.Model).toUpper();
    FUi->ContentStatusPanel1->setText(S.P5 ? Model + QStringLiteral(", P5") : Model);
    FUi->ContentStatusPanel2->setText(!S.P5       ? QString()
                                      : S.Receive ? QStringLiteral("receiving")
                                                  : QStringLiteral("sending"));
    const QSignalBlocker Blocker(FUi->ReceiveCheckBox);
    FUi->ReceiveCheckBox->setChecked(S.Receive);
    FUi->ReceiveCheckBox->setVisible(S.P5);
}

// Under P5 the machine takes the plain text into its stepping: from the input when sending,
// from the output when receiving, so a text is deciphered with the box ticked.
void TLorenzSZ40Form::ReceiveCheckBoxClick(QObject* /*Sender*/) {
    FMachineSettings.Receive = FUi->ReceiveCheckBox->isChecked();
    ShowMachine();
    // The box is disabled during a run; should it change all the same, the next run takes it.
    if (FLorenzMachine && !MachineInUse()) {
        FLorenzMachine->SetMachineSettings(FMachineSettings);
        UpdateSimulationUI(QString());
    }
}

void TLorenzSZ40Form::FormDestroy(QObject* /*Sender*/) {
    if (RunActive())
        FSimulationThread->Terminate();
    // The worker may be waiting for this thread to handle its progress message: keep handling
    // events while waiting, or the two would wait on each other for ever.
    if (FSimulationThread)
        while (!FSimulationThread->wait(5))
            QCoreApplication::processEvents();
    FLorenzMachine.reset();
}

// ---------------------------------------------------------------------------------------------
// The wheel display grid

QLabel* TLorenzSZ40Form::GridLabel(int ACol, int ARow) const {
    return qobject_cast<QLabel*>(FUi->SimulationGridPanel->ControlAt(ACol, ARow));
}

void TLorenzSZ40Form::SetFontColor(QLabel* ALabel, const QColor& AColor) {
    QPalette Palette = ALabel->palette();
    if (Palette.color(QPalette::WindowText) == AColor)
        return;
    Palette.setColor(QPalette::WindowText, AColor);
    ALabel->setPalette(Palette);
}

void TLorenzSZ40Form::SetUpSimulationGridPanel() {
    if (!FFirstFocus)
        return;
    BuildSimulationGrid();
}

void TLorenzSZ40Form::BuildSimulationGrid() {
    FNameColor = QColor(128, 128, 128);
    FPreviousWheelsColor = QColor(128, 128, 128);
    FCurrentWheelsColor = QColor(0, 255, 0);
    FNextWheelsColor = QColor(128, 128, 128);
    FMiscColor = QColor(192, 192, 192);

    TGridPanel* Grid = FUi->SimulationGridPanel;
    Grid->BeginUpdate();
    Grid->ClearControls();
    Grid->SetRows(QList<double>(FRowCount, 100.0 / FRowCount));
    QList<double> Columns;
    for (int C = 0; C < FColCount; ++C)
        Columns.append(C == FBlankCol1 || C == FBlankCol2 ? 50.0 / FColCount : 100.0 / FColCount);
    Grid->SetColumns(Columns);

    QFont LabelFont = font();
    LabelFont.setPixelSize(17);
    LabelFont.setPointSize(13);
    for (int I = 0; I < FRowCount * FColCount; ++I) {
        auto* Label = new QLabel;
        // New labels fill the grid row by row; the name tells the cell.
        Label->setObjectName(
            QStringLiteral("GridLabel_%1_%2").arg(I % FColCount).arg(I / FColCount));
        Grid->AddControl(Label);
        Label->setVisible(true);
        Label->setAlignment(Qt::AlignCenter);
        Label->setFont(LabelFont);
    }

    const QString Arrow = QStringLiteral("\u2191");
    const QString Dash = QStringLiteral("-");
    for (int C = 0; C < FColCount; ++C) {
        if (C == FBlankCol1 || C == FBlankCol2)
            continue;
        const bool Edge = C == 0 || C == FColCount - 1;
        for (int R = 0; R < FRowCount; ++R) {
            QLabel* Label = GridLabel(C, R);
            if (!Label)
                continue;
            SetFontColor(Label, FNameColor);
            if (R == 2) {
                QFont Bold = Label->font();
                Bold.setBold(true);
                Label->setFont(Bold);
            }
            if (R == 0) {
                SetFontColor(Label, FNameColor);
                if (C > 0 && C < FBlankCol1)
                    Label->setText(QStringLiteral("\u03A8%1").arg(C));
                else if (C == 7)
                    Label->setText(QStringLiteral("M37"));
                else if (C == 8)
                    Label->setText(QStringLiteral("M61"));
                else if (C > FBlankCol2 && C < FColCount - 1)
                    Label->setText(QStringLiteral("X%1").arg(C - 9));
            } else if (R == 1 || R == 3) {
                if (Edge)
                    Label->setText(Arrow);
                SetFontColor(Label, Edge     ? FMiscColor
                                    : R == 1 ? FPreviousWheelsColor
                                             : FNextWheelsColor);
            } else if (R == 2) {
                if (Edge) {
                    Label->setText(Dash);
                    SetFontColor(Label, FMiscColor);
                } else if (C != 7 && C != 8) {
                    SetFontColor(Label, FCurrentWheelsColor);
                }
            }
        }
    }
    Grid->EndUpdate();
}

// A run's output comes as the machine gives it, every line break a CR LF, and the memo shows it
// with its own line breaks. A report whose output ends inside a line break shows the break once
// its LF has come: the memo never holds half of one.
//
// The output only grows, one character per report. While the memo still shows the output of an
// earlier report of this run, only the new characters are added: the handling of a report then
// costs the same however long the output has grown.
void TLorenzSZ40Form::ShowRunOutput(const QString& AOutput, bool AComplete) {
    qsizetype End = AOutput.size();
    if (!AComplete && End > 0 && AOutput[End - 1] == u'\r')
        --End;
    const QStringView Output = QStringView(AOutput).first(End);
    if (RunActive() && FShownOutputRevision == FUi->ContentMemo->Revision() &&
        End >= FShownOutputLength)
        FUi->ContentMemo->AppendText(TMemo::ShownText(Output.sliced(FShownOutputLength)));
    else
        FUi->ContentMemo->SetText(TMemo::ShownText(Output));
    FShownOutputLength = End;
    FShownOutputRevision = FUi->ContentMemo->Revision();
}

void TLorenzSZ40Form::UpdateSimulationUI(const QString& AMessage) {
    if (!AMessage.isEmpty())
        ShowRunOutput(AMessage, true);
    if (!FLorenzMachine)
        return;
    const TLorenzWheelCollection* Wheels = FLorenzMachine->WheelCollection();
    const TLorenzWheel* M37 = Wheels->Wheel(QStringLiteral("M37"));
    const TLorenzWheel* M61 = Wheels->Wheel(QStringLiteral("M61"));
    const TLorenzWheelLinePosition Positions[] = {TLorenzWheelLinePosition::PREVIOUS,
                                                  TLorenzWheelLinePosition::CURRENT,
                                                  TLorenzWheelLinePosition::NEXT};
    for (int R = 1; R <= 3; ++R) {
        const TLorenzWheelLinePosition Position = Positions[R - 1];
        const QList<int> Psi = Wheels->WheelLine(QStringLiteral("\u03A8"), Position);
        const QList<int> X = Wheels->WheelLine(QStringLiteral("X"), Position);
        const int M37Value = WheelValue(M37, Position);
        const int M61Value = WheelValue(M61, Position);
        const auto Write = [&](int C, int AValue) {
            if (QLabel* Label = GridLabel(C, R))
                Label->setText(QString::number(AValue));
        };
        const auto Motor = [&](int C, int AValue) {
            Write(C, AValue);
            if (R == 2)
                if (QLabel* Label = GridLabel(C, R))
                    SetFontColor(Label, AValue != 0 ? FCurrentWheelsColor : FPreviousWheelsColor);
        };
        for (int I = 0; I < 5 && I < Psi.size(); ++I)
            Write(1 + I, Psi[I]);
        Motor(7, M37Value);
        Motor(8, M61Value);
        for (int I = 0; I < 5 && I < X.size(); ++I)
            Write(10 + I, X[I]);
    }
}

// Every label is scaled by the window's change since the last resize, then fitted to the size
// its cell gives it. Fonts are set from the answer but never below 1 point, which Qt refuses.
// The labels' searches share their measurements: most labels have the same font and cell size.
void TLorenzSZ40Form::FormResize(QObject* /*Sender*/) {
    const QSize Now = frameGeometry().size();
    const QSize Old(FOldWidth, FOldHeight);
    TTextExtentCache Extents;
    for (int C = 0; C < FColCount; ++C)
        for (int R = 0; R < FRowCount; ++R) {
            QLabel* Label = GridLabel(C, R);
            if (!Label)
                continue;
            Label->resize(ScaledLabelSize(Label->size(), Now, Old));
            FUi->SimulationGridPanel->ArrangeControl(Label);
            QFont Font = Label->font();
            TFontMeasuringSurface Canvas(Font, &Extents);
            Font.setPointSize(
                std::max(MIN_FONT_SIZE,
                         CalculateMaxSize(Canvas, Label->text(), Label->width(), Label->height())));
            Label->setFont(Font);
        }
    FOldWidth = Now.width();
    FOldHeight = Now.height();
}

int TLorenzSZ40Form::CalculateMaxSize(IMeasuringSurface& aCanvas, const QString& aText, int aWidth,
                                      int aHeight) const {
    return ::CalculateMaxSize(aCanvas, aText, aWidth, aHeight);
}

// A window that is not shown yet gets its resize event before its panels are laid out, and its
// labels would be fitted to cells of no size: the fitting waits until the window is shown, by
// which time every panel has its size.
void TLorenzSZ40Form::resizeEvent(QResizeEvent* AEvent) {
    QWidget::resizeEvent(AEvent);
    if (isVisible())
        FormResize(this);
}

void TLorenzSZ40Form::showEvent(QShowEvent* AEvent) {
    QWidget::showEvent(AEvent);
    if (!AEvent->spontaneous())
        FormResize(this);
}

// ---------------------------------------------------------------------------------------------
// Run control

void TLorenzSZ40Form::EncryptButtonClick(QObject* /*Sender*/) {
    if (!FLorenzMachine)
        return; // the button is disabled after a failed start; a press by other means does nothing
    if (RunActive()) {
        // Once the final status is shown the run is over, whatever it was: the worker only has
        // to mark itself finished, and a press now cancels nothing.
        if (FFinalStatusHandled)
            return;
        FSimulationThread->Terminate();
        // Until the final status has been handled the worker may still step the wheels.
        FResetOnFinalStatus = true;
        return;
    }
    FPreviousMessage = FUi->ContentMemo->Text();
    FPreviousMessageLength = FUi->ContentMemo->Length();
    if (FLorenzMachine->MachineSettings().Receive != FMachineSettings.Receive)
        FLorenzMachine->SetMachineSettings(FMachineSettings);
    FLorenzMachine->Reset();
    FUi->ReceiveCheckBox->setEnabled(false);
    FResetOnFinalStatus = false;
    FFinalStatusHandled = false;
    FShownOutputRevision = ~quint64(0); // the memo shows no output of this run yet
    // The previous worker has sent its last message (it is not active), so this wait is short
    // and cannot meet a blocking call.
    if (FSimulationThread)
        FSimulationThread->wait();
    FSimulationThread = std::make_unique<TSimulationThread>(FSoundPlayer.get());
    connect(FSimulationThread.get(), &TSimulationThread::ProgressMessage, this,
            &TLorenzSZ40Form::UpdateUIMessageRecieved, Qt::BlockingQueuedConnection);
    FSimulationThread->FSleepTime = FUi->SimulationSpeedTrackBar->value();
    FSimulationThread->FPlaySound = FUi->SoundCheckBox->isChecked();
    // The text runs as the memo stores it: each line break passes through as CR LF and steps
    // the wheels twice, as the count says.
    FSimulationThread->FMessage = FUi->ContentMemo->StoredText();
    FSimulationThread->FLorenzMachine = FLorenzMachine.get();
    FSimulationThread->start(QThread::HighestPriority);
    if (!FBusyCursor) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FBusyCursor = true;
    }
}

bool TLorenzSZ40Form::event(QEvent* AEvent) {
    if (AEvent->type() != QEvent::MetaCall)
        return QWidget::event(AEvent);
    const TReceivedHandOver HandOver;
    return QWidget::event(AEvent);
}

void TLorenzSZ40Form::UpdateUIMessageRecieved(const QString& AMessage, TSimulationStatus AStatus) {
    // A cancel pressed after the worker's last look at it finds the run finished: the text
    // and the wheels then both stay as the whole run left them.
    const auto EndRun = [this](bool ACanceled) {
        if (FBusyCursor) {
            QApplication::restoreOverrideCursor();
            FBusyCursor = false;
        }
        FUi->ContentMemo->setEnabled(true);
        FUi->ReceiveCheckBox->setEnabled(true);
        FFinalStatusHandled = true;
        if (FResetOnFinalStatus && ACanceled)
            FLorenzMachine->Reset();
        FResetOnFinalStatus = false;
    };
    switch (AStatus) {
    case TSimulationStatus::Working:
        FUi->ContentMemo->setEnabled(false);
        ShowRunOutput(AMessage, false);
        UpdateSimulationUI(QString());
        FUi->ContentMemo->ScrollToLastLine();
        FUi->EncryptButton->setText(CAPTION_CANCEL);
        break;
    case TSimulationStatus::WorkingNoUI:
        FUi->ContentMemo->setEnabled(false);
        FUi->EncryptButton->setText(CAPTION_CANCEL);
        break;
    case TSimulationStatus::Finished:
        EndRun(false);
        UpdateSimulationUI(AMessage);
        FUi->EncryptButton->setText(CAPTION_ENCRYPT);
        FUi->ContentMemo->ScrollToLastLine();
        break;
    case TSimulationStatus::Canceled:
        EndRun(true);
        UpdateSimulationUI(QString());
        FUi->EncryptButton->setText(CAPTION_ENCRYPT);
        FUi->ContentMemo->SetText(FPreviousMessage);
        FUi->ContentMemo->LineScroll(0);
        break;
    }
}

void TLorenzSZ40Form::ContentMemoChange(QObject* /*Sender*/) {
    const qsizetype N = FUi->ContentMemo->Length();
    // The noun agrees with the count it stands after: the run's whole length while it runs.
    const QString Counted = CountOf(RunActive() ? FPreviousMessageLength : N,
                                    QStringLiteral("character"), QStringLiteral("characters"));
    FUi->ContentStatusPanel0->setText(RunActive() ? QStringLiteral("%1/%2").arg(N).arg(Counted)
                                                  : Counted);
}

// The first click clears the sample text out of the user's way. Any other text is the user's
// (typed, pasted, or a run's result) and is never erased by a click.
void TLorenzSZ40Form::ContentMemoClick(QObject* /*Sender*/) {
    if (FFirstFocus && FUi->ContentMemo->Text() == SAMPLE_TEXT)
        FUi->ContentMemo->SetText(QString());
    FFirstFocus = false;
}

void TLorenzSZ40Form::SimulationSpeedTrackBarChange(QObject* /*Sender*/) {
    if (RunActive())
        FSimulationThread->FSleepTime = FUi->SimulationSpeedTrackBar->value();
    FUi->SimulationDelayLabel->setText(DelayCaption(FUi->SimulationSpeedTrackBar->value()));
}

void TLorenzSZ40Form::SoundCheckBoxClick(QObject* /*Sender*/) {
    if (RunActive())
        FSimulationThread->FPlaySound = FUi->SoundCheckBox->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Pin settings

void TLorenzSZ40Form::PinDataMemoChange(QObject* /*Sender*/) {
    const qsizetype N = FUi->PinDataMemo->Length();
    SetFontColor(FUi->PindataCountLabel, N > 500 ? QColor(0, 0, 255) : QColor(255, 0, 0));
    FUi->PindataCountLabel->setText(QStringLiteral("%1/501").arg(N));
}

// One append per pin, each a change of the memo: the count label follows every one.
void TLorenzSZ40Form::ShowPindata(const TPinArray& APinData) {
    FUi->PinDataMemo->SetText(QString());
    QString Pins;
    Pins.reserve(APinData.size());
    // One change per pin, so the count follows each digit; a pin text longer than the memo's
    // designed 501 (extra entries in a configuration) comes in one last change, as one change
    // per digit would rewrite the memo millions of times.
    for (qsizetype i = 0; i < APinData.size(); ++i) {
        Pins += QString::number(APinData[i]);
        if (i < PIN_MEMO_MAX_LENGTH || i + 1 == APinData.size())
            FUi->PinDataMemo->SetText(Pins);
    }
}

void TLorenzSZ40Form::ApplyPins(const TPinArray& APinData) {
    FLorenzMachine->WheelCollection()->ApplyPindata(APinData);
    FLorenzMachine->Reset();
    UpdateSimulationUI(QString());
}

bool TLorenzSZ40Form::PinChangeAllowed() {
    if (RunActive()) {
        ShowMessage(this, PINDATA_DURING_RUN);
        return false;
    }
    // The buttons are disabled without a machine; a press by other means does nothing.
    return FLorenzMachine != nullptr;
}

const QString& TLorenzSZ40Form::ConfigFile() {
    if (FConfigFile.isEmpty())
        FConfigFile = TLorenzMachine::FindConfigFile();
    return FConfigFile;
}

void TLorenzSZ40Form::ApplyPindataButtonClick(QObject* /*Sender*/) {
    if (FUi->PinDataMemo->Length() != PIN_MEMO_MAX_LENGTH) {
        ShowMessage(this, INVALID_PINDATA);
        return;
    }
    if (!PinChangeAllowed())
        return;
    // Converted as stored, with CR LF line breaks, so a line break fails at its CR.
    QString Stored = FUi->PinDataMemo->Text();
    Stored.replace(u'\n', QStringLiteral("\r\n"));
    TPinArray Pins(PIN_MEMO_MAX_LENGTH);
    for (int I = 0; I < PIN_MEMO_MAX_LENGTH; ++I)
        Pins[I] = StrToInt(QStringView(Stored).sliced(I, 1));
    ApplyPins(Pins);
}

void TLorenzSZ40Form::ApplyRandomPindataButtonClick(QObject* /*Sender*/) {
    if (!PinChangeAllowed())
        return;
    const auto Ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    std::seed_seq Seed{std::uint32_t(Ticks), std::uint32_t(std::uint64_t(Ticks) >> 32)};
    std::mt19937 Generator(Seed);
    std::uniform_int_distribution<int> Bit(0, 1);
    TPinArray Pins(PIN_MEMO_MAX_LENGTH);
    for (qint32& Pin : Pins)
        Pin = Bit(Generator);
    ShowPindata(Pins);
    ApplyPins(Pins);
}

// ---------------------------------------------------------------------------------------------
// Text files

bool TLorenzSZ40Form::TextFileAllowed(const QString& ARefusal) {
    if (!RunActive())
        return true;
    ShowMessage(this, ARefusal);
    return false;
}

void TLorenzSZ40Form::OpenActionTrigger(QObject* /*Sender*/) {
    if (!TextFileAllowed(OPEN_DURING_RUN))
        return;
    const QString FileName = FFileNameQuery(this, false, FTextFileName);
    if (!FileName.isEmpty())
        OpenTextFile(FileName);
}

// A drop of several files is refused rather than one of them picked: the user sees which file
// the box holds.
void TLorenzSZ40Form::ContentMemoFilesDropped(const QStringList& AFileNames) {
    if (AFileNames.size() != 1) {
        ShowMessage(this, ONE_FILE_AT_A_TIME);
        return;
    }
    if (TextFileAllowed(OPEN_DURING_RUN))
        OpenTextFile(AFileNames.front());
}

// The file is read before the question, so that a file that cannot be opened costs the user
// no answer. The text the memo shows needs none when it is empty, unchanged since the last open
// or save (or still the sample), or the very text of the file.
void TLorenzSZ40Form::OpenTextFile(const QString& AFileName) {
    TTextFileRead Read = ReadTextFile(AFileName, MAX_FILE_TEXT_LENGTH);
    if (!Read.File) {
        ShowMessage(this, Read.Error);
        return;
    }
    const QString& Shown = FUi->ContentMemo->Text();
    if (!Shown.isEmpty() && Shown != FTextFile.Text && Shown != Read.File->Text) {
        QMessageBox Box(QMessageBox::NoIcon, QStringLiteral("Skellmar"),
                        QStringLiteral("The text in the box has not been saved. Replace it "
                                       "with the text of \"%1\"?")
                            .arg(AFileName),
                        QMessageBox::Yes | QMessageBox::No, this);
        Box.setDefaultButton(QMessageBox::No);
        if (Box.exec() != QMessageBox::Yes)
            return;
    }
    FUi->ContentMemo->SetText(Read.File->Text);
    FUi->ContentMemo->moveCursor(QTextCursor::Start);
    FTextFileName = QFileInfo(AFileName).absoluteFilePath();
    FTextFile = std::move(*Read.File);
}

// The save dialog is asked every time, with the last file's name: a run replaces the whole
// text, and a key that wrote a decipherment silently over the file it came from would lose it.
void TLorenzSZ40Form::SaveActionTrigger(QObject* /*Sender*/) {
    if (!TextFileAllowed(SAVE_DURING_RUN))
        return;
    const QString FileName = FFileNameQuery(this, true, FTextFileName);
    if (FileName.isEmpty())
        return;
    TTextFile File = FTextFile;
    File.Text = FUi->ContentMemo->Text();
    const QString Refusal = WriteTextFile(FileName, File);
    if (!Refusal.isEmpty()) {
        ShowMessage(this, Refusal);
        return;
    }
    FTextFileName = QFileInfo(FileName).absoluteFilePath();
    FTextFile = std::move(File);
}

TPinArray TLorenzSZ40Form::PinsFromSource() {
    return FWheelFile.isEmpty() ? ImportPindata(ConfigFile()) : LoadWheelFile(FWheelFile);
}

// The same loader and rules as at start, for the pins alone: the code table, the model and the
// start positions stay.
void TLorenzSZ40Form::ImportPindataButtonClick(QObject* /*Sender*/) {
    if (!FLorenzMachine) {
        StartMachineLate();
        return;
    }
    if (!PinChangeAllowed())
        return;
    const TPinArray Pins = PinsFromSource();
    ApplyPins(Pins);
    ShowPindata(Pins);
}

void TLorenzSZ40Form::ExportPindataButtonClick(QObject* /*Sender*/) {
    if (!PinChangeAllowed())
        return;
    RequireWritableConfig(ConfigFile());
    ExportPindata(FLorenzMachine->WheelCollection()->Pindata(), ConfigFile());
}
