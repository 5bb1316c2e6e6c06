#pragma once

// The main window and the worker that runs a text through the machine.
//
//   TLorenzSZ40Form (UI thread)                TSimulationThread (worker thread)
//     owns TLorenzMachine, the 64 grid labels    borrows the machine for one run
//     EncryptButtonClick: reset, start ------->  Execute: per character EncryptDecrypt,
//                                                  then Working / WorkingNoUI
//     UpdateUIMessageRecieved  <=============== ProgressMessage, a blocking call: the worker
//       memo, grid (UpdateSimulationUI),          waits while the window reads the machine
//       button caption, status bar                and the output (passed by reference)
//     Finished / Canceled: cursor back  <======= exactly one final status, then the thread ends
//
// Delay, sound flag and stop request cross the threads as atomics; nothing else does.

#include "LorenzModel.h"
#include "LorenzWheel.h"
#include "SoundPlayer.h"
#include "TextFile.h"

#include <QColor>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class IMeasuringSurface;
class QLabel;
class QPushButton;
class TLorenzMachine;
namespace Ui {
class TLorenzSZ40Form;
}

enum class TSimulationStatus : int { Working = 0, WorkingNoUI = 1, Finished = 2, Canceled = 3 };

class TSimulationThread : public QThread {
    Q_OBJECT
public:
    // ASoundPlayer may be null: then no sound plays.
    explicit TSimulationThread(ISoundPlayer* ASoundPlayer, QObject* AParent = nullptr);

    std::atomic<int> FSleepTime{0};
    std::atomic<bool> FPlaySound{false};
    QString FMessage;
    TLorenzMachine* FLorenzMachine = nullptr;

    // The stop request. Our own flag, as QThread's interruption request is dropped when made
    // before the thread runs.
    void Terminate() { FTerminated.store(true); }
    bool Terminated() const { return FTerminated.load(); }
    // Set as the body's last act, after the final status has been handled.
    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

Q_SIGNALS:
    // The progress message. The receiver must be connected with Qt::BlockingQueuedConnection:
    // AMessage is the worker's own text, valid only until the receiver returns. The receiver
    // marks the hand-over with a TReceivedHandOver (ThreadHandOver.h).
    void ProgressMessage(const QString& AMessage, TSimulationStatus AStatus);

protected:
    void run() override { Execute(); }

private:
    void Execute();
    void SendProgress(const QString& AMessage, TSimulationStatus AStatus);

    ISoundPlayer* FSoundPlayer;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
};

class TLorenzSZ40Form : public QWidget {
    Q_OBJECT
public:
    // ASoundPlayer plays the typewriter sound; null means the real one, "typewriter.wav" found
    // as the configuration is.
    explicit TLorenzSZ40Form(std::unique_ptr<ISoundPlayer> ASoundPlayer = nullptr,
                             QWidget* AParent = nullptr);
    ~TLorenzSZ40Form() override;

    // A worker exists whose thread has not finished.
    bool RunActive() const;
    TLorenzMachine* LorenzMachine() const { return FLorenzMachine.get(); }
    const TSimulationThread* SimulationThread() const { return FSimulationThread.get(); }

    // Runs the window on ASettings' machine, with APins in place of the configuration's pins
    // when given; every run starts from the settings' start positions. AWheelFile, when not
    // empty, is the file APins were read from: Import reads it again. After a start that could
    // not load the configuration, the machine is made so once Import can load it.
    void UseMachine(const TLorenzMachineSettings& ASettings, const std::optional<TPinArray>& APins,
                    const QString& AWheelFile = QString());
    // Puts AText in the text memo as a message to run, as an opened file would be; false while
    // a run owns the memo.
    bool HoldMessage(const QString& AText);
    // What the window runs, as the title and the status line name it: empty for the window's
    // own machine, else the model, and under P5 "P5" and "sending" or "receiving".
    static QString MachineName(const TLorenzMachineSettings& ASettings);

    void SetUpSimulationGridPanel();
    // AMessage, when not empty, is a run's whole output as the machine gave it, with CR LF
    // line breaks; the memo shows it. The grid is refreshed from the wheels in every case.
    void UpdateSimulationUI(const QString& AMessage);
    // The font size for a grid label of aWidth × aHeight showing aText; may be 0 or less.
    int CalculateMaxSize(IMeasuringSurface& aCanvas, const QString& aText, int aWidth,
                         int aHeight) const;

    // The longest text a file may bring into the text memo, counted as the status bar counts.
    static const qsizetype MAX_FILE_TEXT_LENGTH;
    // Asks for the name of a file to open (ASave false) or to save to, starting from
    // ASuggested; an empty name is a cancel. A file dialog, unless a test answers instead.
    using TFileNameQuery =
        std::function<QString(QWidget* AParent, bool ASave, const QString& ASuggested)>;
    void SetFileNameQuery(TFileNameQuery AQuery) { FFileNameQuery = std::move(AQuery); }

Q_SIGNALS:
    // Ctrl+B: the codebreakers' window is wanted (the program opens it; the window has no
    // control for it, so its layout stays as designed).
    void DeskAsked();

public Q_SLOTS:
    void UpdateUIMessageRecieved(const QString& AMessage, TSimulationStatus AStatus);

protected:
    bool event(QEvent* AEvent) override;

private:
    void FormActivate(QObject* Sender);
    void ContentMemoClick(QObject* Sender);
    void EncryptButtonClick(QObject* Sender);
    void FormDestroy(QObject* Sender);
    void FormResize(QObject* Sender);
    void SimulationSpeedTrackBarChange(QObject* Sender);
    void SoundCheckBoxClick(QObject* Sender);
    void PinDataMemoChange(QObject* Sender);
    void ApplyPindataButtonClick(QObject* Sender);
    void ApplyRandomPindataButtonClick(QObject* Sender);
    void ContentMemoChange(QObject* Sender);
    void ImportPindataButtonClick(QObject* Sender);
    void ReceiveCheckBoxClick(QObject* Sender);
    void ExportPindataButtonClick(QObject* Sender);
    void OpenActionTrigger(QObject* Sender);
    void SaveActionTrigger(QObject* Sender);
    void ContentMemoFilesDropped(const QStringList& AFileNames);

    void resizeEvent(QResizeEvent* AEvent) override;
    void showEvent(QShowEvent* AEvent) override;
    QLabel* GridLabel(int ACol, int ARow) const;
    static void SetFontColor(QLabel* ALabel, const QColor& AColor);
    // The five buttons that need the machine.
    QList<QPushButton*> MachineCommands() const;
    void DisableMachineCommands(const QString& AReason);
    void StartMachineLate();
    // The pins of the file the machine came from: the wheel file when one was named, else the
    // configuration's.
    TPinArray PinsFromSource();
    // The title, the status line and the Receive box after a change of the machine's settings.
    void ShowMachine();
    // The worker may still step the machine: from a run's start until its final status.
    bool MachineInUse() const { return RunActive() && !FFinalStatusHandled; }
    void BuildSimulationGrid();
    // AComplete is false for the output of a report during the run.
    void ShowRunOutput(const QString& AOutput, bool AComplete);
    void ShowPindata(const TPinArray& APinData);
    void ApplyPins(const TPinArray& APinData);
    // False, after the refusal's message box, when pins may not change now.
    bool PinChangeAllowed();
    // Reads AFileName into the text memo, asking first when the memo holds a text of the
    // user's that was never saved; every refusal leaves the memo as it was.
    void OpenTextFile(const QString& AFileName);
    // False, after the refusal's message box, while a run owns the text memo.
    bool TextFileAllowed(const QString& ARefusal);
    // The configuration file found at start, which Import reads and Export writes; looked up
    // again while none has been found.
    const QString& ConfigFile();

    // The designed controls, made from LorenzSZ40.ui.
    std::unique_ptr<Ui::TLorenzSZ40Form> FUi;
    std::unique_ptr<ISoundPlayer> FSoundPlayer;
    std::unique_ptr<TSimulationThread> FSimulationThread;
    int FOldWidth = 0;
    int FOldHeight = 0;
    int FColCount = 0;
    int FRowCount = 0;
    int FBlankCol1 = 0;
    int FBlankCol2 = 0;
    QColor FNameColor;
    QColor FPreviousWheelsColor;
    QColor FCurrentWheelsColor;
    QColor FNextWheelsColor;
    QColor FMiscColor;
    bool FFirstFocus = false;
    bool FDarkMode = false;
    std::unique_ptr<TLorenzMachine> FLorenzMachine;
    // The machine the options named, kept apart from FLorenzMachine so that a start without a
    // configuration does not lose it; Receive follows the box.
    TLorenzMachineSettings FMachineSettings;
    std::optional<TPinArray> FGivenPins;
    QString FWheelFile; // absolute; empty when the pins are the configuration's
    QString FConfigFile;
    QString FPreviousMessage;
    // The length of FPreviousMessage as the status bar counts it, taken once per run.
    qsizetype FPreviousMessageLength = 0;
    // A cancel's reset waits for the worker's last character: it is made when the final
    // status is handled.
    bool FResetOnFinalStatus = false;
    bool FFinalStatusHandled = false;
    bool FBusyCursor = false;
    // How much of the run's output the memo shows, and the memo's revision when it was set:
    // while the revision holds, the memo shows exactly that much of the output.
    qsizetype FShownOutputLength = 0;
    quint64 FShownOutputRevision = 0;
    // The text file last opened or saved: its name (empty for none), and the line break and
    // byte order mark a save writes with; Text is what the memo held then, or the sample text,
    // so that a text the user has not changed since can be replaced without a question.
    QString FTextFileName;
    TTextFile FTextFile;
    TFileNameQuery FFileNameQuery;
};

extern TLorenzSZ40Form* LorenzSZ40Form;
