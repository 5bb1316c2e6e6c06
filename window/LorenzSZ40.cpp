#include "LorenzSZ40.h"

#include "ErrorHandlingApplication.h"
#include "FontFitting.h"
#include "LorenzConfigExport.h"
#include "LorenzMachine.h"
#include "SoundPlayer.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QResizeEvent>
#include <QShowEvent>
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
constexpr int SOUND_MIN_DELAY = 200;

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

// The marks behind TProgressHandOver; empty outside ThreadSanitizer builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* AAddress);
extern "C" void __tsan_release(void* AAddress);
namespace {
char ProgressHandOver;
void HandOverAcquire() {
    __tsan_acquire(&ProgressHandOver);
}
void HandOverRelease() {
    __tsan_release(&ProgressHandOver);
}
constexpr bool MarkHandOver = true;
} // namespace
#else
namespace {
void HandOverAcquire() {}
void HandOverRelease() {}
constexpr bool MarkHandOver = false;
} // namespace
#endif

TProgressHandOver::TProgressHandOver() {
    HandOverAcquire();
}

TProgressHandOver::~TProgressHandOver() {
    HandOverRelease();
}

// ---------------------------------------------------------------------------------------------
// The worker

TSimulationThread::TSimulationThread(ISoundPlayer* ASoundPlayer, QObject* AParent)
    : QThread(AParent), FSoundPlayer(ASoundPlayer) {
    // The hand-over is released from within the emission, after Qt has put the arguments on
    // the worker's stack and before it posts the call: the first connection runs first.
    if constexpr (MarkHandOver)
        connect(
            this, &TSimulationThread::ProgressMessage, this,
            [](const QString&, TSimulationStatus) { HandOverRelease(); }, Qt::DirectConnection);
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
    HandOverAcquire();
}

// ---------------------------------------------------------------------------------------------
// The window

TLorenzSZ40Form::TLorenzSZ40Form(std::unique_ptr<ISoundPlayer> ASoundPlayer, QWidget* AParent)
    : QWidget(AParent), FSoundPlayer(std::move(ASoundPlayer)) {
    setupUi(this);
    if (!FSoundPlayer)
        FSoundPlayer = std::make_unique<TSoundEffectPlayer>(QStringLiteral("typewriter.wav"));

    Q_INIT_RESOURCE(icons);
    QIcon Icon;
    for (int Size : {16, 24, 32, 48, 256})
        Icon.addFile(QStringLiteral(":/icons/skellmar-%1.png").arg(Size), QSize(Size, Size));
    setWindowIcon(Icon);

    // The .ui format keeps font sizes in points only; these two are designed in pixels.
    QFont MemoFont = ContentMemo->font();
    MemoFont.setPixelSize(17);
    ContentMemo->setFont(MemoFont);
    QFont CountFont = PindataCountLabel->font();
    CountFont.setPixelSize(13);
    PindataCountLabel->setFont(CountFont);
    // The system's colours come from the running style, so they are set here and not in the
    // .ui file: the text memo takes the button face, with black text.
    QPalette MemoPalette = ContentMemo->palette();
    MemoPalette.setColor(QPalette::Base, MemoPalette.color(QPalette::Button));
    MemoPalette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    MemoPalette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    ContentMemo->setPalette(MemoPalette);

    ContentStatusBar->addWidget(ContentStatusPanel0);
    ContentStatusBar->addWidget(ContentStatusPanel1);
    ContentStatusBar->addWidget(ContentStatusPanel2);
    PinDataMemo->SetMaxLength(PIN_MEMO_MAX_LENGTH);
    // As designed: two columns and two rows of 50 %, rebuilt by SetUpSimulationGridPanel.
    SimulationGridPanel->SetColumns({50, 50});
    SimulationGridPanel->SetRows({50, 50});

    // Each handler gets the control of its event; its errors go to the error box.
    const auto On = [this](void (TLorenzSZ40Form::*AHandler)(QObject*), QObject* ASender) {
        return [this, AHandler, ASender] {
            TErrorHandlingApplication::Guard([&] { (this->*AHandler)(ASender); });
        };
    };
    connect(EncryptButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::EncryptButtonClick, EncryptButton));
    connect(ContentMemo, &TMemo::Change, this,
            On(&TLorenzSZ40Form::ContentMemoChange, ContentMemo));
    connect(ContentMemo, &TMemo::Click, this, On(&TLorenzSZ40Form::ContentMemoClick, ContentMemo));
    connect(SimulationSpeedTrackBar, &QSlider::valueChanged, this,
            On(&TLorenzSZ40Form::SimulationSpeedTrackBarChange, SimulationSpeedTrackBar));
    connect(SoundCheckBox, &QCheckBox::toggled, this,
            On(&TLorenzSZ40Form::SoundCheckBoxClick, SoundCheckBox));
    connect(PinDataMemo, &TMemo::Change, this,
            On(&TLorenzSZ40Form::PinDataMemoChange, PinDataMemo));
    connect(ApplyPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ApplyPindataButtonClick, ApplyPindataButton));
    connect(ApplyRandomPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ApplyRandomPindataButtonClick, ApplyRandomPindataButton));
    connect(ImportPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ImportPindataButtonClick, ImportPindataButton));
    connect(ExportPindataButton, &QPushButton::clicked, this,
            On(&TLorenzSZ40Form::ExportPindataButtonClick, ExportPindataButton));

    // The creation handler runs outside any event, so its error is handed to the
    // application's handler here; the window is still created and shown.
    try {
        FormActivate(this);
    } catch (const std::exception& E) {
        TErrorHandlingApplication::ShowException(E);
        DisableMachineCommands(TErrorHandlingApplication::ErrorText(E));
    }
}

TLorenzSZ40Form::~TLorenzSZ40Form() {
    FormDestroy(this);
}

bool TLorenzSZ40Form::RunActive() const {
    return FSimulationThread && !FSimulationThread->Finished();
}

void TLorenzSZ40Form::DisableMachineCommands(const QString& AReason) {
    for (QPushButton* Button : {EncryptButton, ApplyPindataButton, ApplyRandomPindataButton,
                                ImportPindataButton, ExportPindataButton}) {
        Button->setEnabled(false);
        Button->setToolTip(AReason);
    }
}

void TLorenzSZ40Form::FormActivate(QObject* /*Sender*/) {
    FFirstFocus = true;
    FDarkMode = true;
    SoundCheckBox->setChecked(true);
    SimulationDelayLabel->setText(
        QStringLiteral("Delay (%1ms)").arg(SimulationSpeedTrackBar->value()));
    FOldWidth = frameGeometry().width();
    FOldHeight = frameGeometry().height();
    FColCount = 16;
    FRowCount = 4;
    FBlankCol1 = 6;
    FBlankCol2 = 9;
    ContentMemo->SetText(SAMPLE_TEXT);
    FLorenzMachine = std::make_unique<TLorenzMachine>();
    ShowPindata(FLorenzMachine->WheelCollection()->Pindata());
    SetUpSimulationGridPanel();
    UpdateSimulationUI(QString());
}

void TLorenzSZ40Form::UseMachine(const TLorenzMachineSettings& ASettings,
                                 const std::optional<TPinArray>& APins) {
    if (!FLorenzMachine)
        return;
    FLorenzMachine->SetMachineSettings(ASettings);
    if (APins) {
        ShowPindata(*APins);
        ApplyPins(*APins);
    }
    FLorenzMachine->Reset();
    UpdateSimulationUI(QString());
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
    return qobject_cast<QLabel*>(SimulationGridPanel->ControlAt(ACol, ARow));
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
    FNameColor = QColor(128, 128, 128);
    FPreviousWheelsColor = QColor(128, 128, 128);
    FCurrentWheelsColor = QColor(0, 255, 0);
    FNextWheelsColor = QColor(128, 128, 128);
    FMiscColor = QColor(192, 192, 192);

    TGridPanel* Grid = SimulationGridPanel;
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

// A run's output only grows, one character per report. While the memo still shows the output
// of an earlier report of this run, only the new characters are added: the handling of a
// report then costs the same however long the output has grown.
void TLorenzSZ40Form::ShowRunOutput(const QString& AMessage) {
    if (RunActive() && FShownOutputRevision == ContentMemo->Revision() &&
        AMessage.size() >= FShownOutputLength)
        ContentMemo->AppendText(QStringView(AMessage).sliced(FShownOutputLength));
    else
        ContentMemo->SetText(AMessage);
    FShownOutputLength = AMessage.size();
    FShownOutputRevision = ContentMemo->Revision();
}

void TLorenzSZ40Form::UpdateSimulationUI(const QString& AMessage) {
    if (!AMessage.isEmpty())
        ShowRunOutput(AMessage);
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
void TLorenzSZ40Form::FormResize(QObject* /*Sender*/) {
    const QSize Now = frameGeometry().size();
    const QSize Old(FOldWidth, FOldHeight);
    for (int C = 0; C < FColCount; ++C)
        for (int R = 0; R < FRowCount; ++R) {
            QLabel* Label = GridLabel(C, R);
            if (!Label)
                continue;
            Label->resize(ScaledLabelSize(Label->size(), Now, Old));
            SimulationGridPanel->ArrangeControl(Label);
            QFont Font = Label->font();
            TFontMeasuringSurface Canvas(Font);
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
        FSimulationThread->Terminate();
        // Until the final status has been handled the worker may still step the wheels.
        if (FFinalStatusHandled)
            FLorenzMachine->Reset();
        else
            FResetOnFinalStatus = true;
        return;
    }
    FPreviousMessage = ContentMemo->Text();
    FPreviousMessageLength = ContentMemo->Length();
    FLorenzMachine->Reset();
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
    FSimulationThread->FSleepTime = SimulationSpeedTrackBar->value();
    FSimulationThread->FPlaySound = SoundCheckBox->isChecked();
    FSimulationThread->FMessage = FPreviousMessage;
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
    const TProgressHandOver HandOver;
    return QWidget::event(AEvent);
}

void TLorenzSZ40Form::UpdateUIMessageRecieved(const QString& AMessage, TSimulationStatus AStatus) {
    const auto EndRun = [this] {
        if (FBusyCursor) {
            QApplication::restoreOverrideCursor();
            FBusyCursor = false;
        }
        ContentMemo->setEnabled(true);
        FFinalStatusHandled = true;
        if (FResetOnFinalStatus) {
            FLorenzMachine->Reset();
            FResetOnFinalStatus = false;
        }
    };
    switch (AStatus) {
    case TSimulationStatus::Working:
        ContentMemo->setEnabled(false);
        UpdateSimulationUI(AMessage);
        ContentMemo->ScrollToLastLine();
        EncryptButton->setText(CAPTION_CANCEL);
        break;
    case TSimulationStatus::WorkingNoUI:
        ContentMemo->setEnabled(false);
        EncryptButton->setText(CAPTION_CANCEL);
        break;
    case TSimulationStatus::Finished:
        EndRun();
        UpdateSimulationUI(AMessage);
        EncryptButton->setText(CAPTION_ENCRYPT);
        ContentMemo->ScrollToLastLine();
        break;
    case TSimulationStatus::Canceled:
        EndRun();
        UpdateSimulationUI(QString());
        EncryptButton->setText(CAPTION_ENCRYPT);
        ContentMemo->SetText(FPreviousMessage);
        ContentMemo->LineScroll(0);
        break;
    }
}

void TLorenzSZ40Form::ContentMemoChange(QObject* /*Sender*/) {
    const qsizetype N = ContentMemo->Length();
    ContentStatusPanel0->setText(
        RunActive() ? QStringLiteral("%1/%2 characters").arg(N).arg(FPreviousMessageLength)
                    : QStringLiteral("%1 characters").arg(N));
}

void TLorenzSZ40Form::ContentMemoClick(QObject* /*Sender*/) {
    if (FFirstFocus)
        ContentMemo->SetText(QString());
    FFirstFocus = false;
}

void TLorenzSZ40Form::SimulationSpeedTrackBarChange(QObject* /*Sender*/) {
    if (RunActive())
        FSimulationThread->FSleepTime = SimulationSpeedTrackBar->value();
    SimulationDelayLabel->setText(DelayCaption(SimulationSpeedTrackBar->value()));
}

void TLorenzSZ40Form::SoundCheckBoxClick(QObject* /*Sender*/) {
    if (RunActive())
        FSimulationThread->FPlaySound = SoundCheckBox->isChecked();
}

// ---------------------------------------------------------------------------------------------
// Pin settings

void TLorenzSZ40Form::PinDataMemoChange(QObject* /*Sender*/) {
    const qsizetype N = PinDataMemo->Length();
    SetFontColor(PindataCountLabel, N > 500 ? QColor(0, 0, 255) : QColor(255, 0, 0));
    PindataCountLabel->setText(QStringLiteral("%1/501").arg(N));
}

// One append per pin, each a change of the memo: the count label follows every one.
void TLorenzSZ40Form::ShowPindata(const TPinArray& APinData) {
    PinDataMemo->SetText(QString());
    QString Pins;
    Pins.reserve(APinData.size());
    // One change per pin, so the count follows each digit; a pin text longer than the memo's
    // designed 501 (extra entries in a configuration) comes in one last change, as one change
    // per digit would rewrite the memo millions of times.
    for (qsizetype i = 0; i < APinData.size(); ++i) {
        Pins += QString::number(APinData[i]);
        if (i < PIN_MEMO_MAX_LENGTH || i + 1 == APinData.size())
            PinDataMemo->SetText(Pins);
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

void TLorenzSZ40Form::ApplyPindataButtonClick(QObject* /*Sender*/) {
    if (PinDataMemo->Length() != PIN_MEMO_MAX_LENGTH) {
        ShowMessage(this, INVALID_PINDATA);
        return;
    }
    if (!PinChangeAllowed())
        return;
    // Converted as stored, with CR LF line breaks, so a line break fails at its CR.
    QString Stored = PinDataMemo->Text();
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

// The same loader and rules as at start, for the pins alone: the code table stays.
void TLorenzSZ40Form::ImportPindataButtonClick(QObject* /*Sender*/) {
    if (!PinChangeAllowed())
        return;
    const TPinArray Pins = ImportPindata();
    ApplyPins(Pins);
    ShowPindata(Pins);
}

void TLorenzSZ40Form::ExportPindataButtonClick(QObject* /*Sender*/) {
    if (!PinChangeAllowed())
        return;
    RequireWritableConfig(TLorenzMachine::CONFIG_FILE_NAME);
    ExportPindata(FLorenzMachine->WheelCollection()->Pindata());
}
