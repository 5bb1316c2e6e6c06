// The program: the command line, the application object, the main window, the message loop.
#include "CodebreakingDesk.h"
#include "ErrorHandlingApplication.h"
#include "LorenzSZ40.h"
#include "MachineOptions.h"
#include "WindowOptions.h"

#include <QLoggingCategory>
#include <QMessageBox>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// The arguments as QApplication would give them. They are read before any application object
// exists, as one cannot be made without a display: --help, --version and a refused option
// need none.
QStringList ArgumentsOf(int argc, char* argv[]) {
    QStringList Arguments;
    for (int I = 0; I < argc; ++I)
        Arguments.append(QString::fromLocal8Bit(argv[I]));
    return Arguments;
}

// Started from a menu, the program has no terminal to show standard error: a refused option
// is shown in a box as well, when a display can be reached. Where none can, Qt falls back to
// the offscreen platform rather than abort, and the box is left out, as nobody would see it.
void ShowRefusal(int& argc, char* argv[], QString AText) {
    const bool DisplayNamed = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                              !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                              !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (isatty(STDERR_FILENO) || !DisplayNamed || AText.isEmpty())
        return;
    AText[0] = AText[0].toUpper();
    QByteArray Platforms = qgetenv("QT_QPA_PLATFORM");
    if (Platforms.isEmpty())
        Platforms = qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb" : "wayland;xcb";
    qputenv("QT_QPA_PLATFORM", Platforms + ";offscreen");
    // Standard error has the refusal: the platforms that cannot start, and Qt's other
    // complaints about the session, would only bury it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.*=false\ndefault.warning=false"));
    QApplication Application(argc, argv);
    const QString Platform = QGuiApplication::platformName();
    if (Platform == u"offscreen" || Platform == u"minimal")
        return;
    QMessageBox::critical(nullptr, QStringLiteral("Skellmar"), AText);
}

} // namespace

int main(int argc, char* argv[]) {
    TWindowOptions Options;
    try {
        Options = ParseWindowOptions(ArgumentsOf(argc, argv));
    } catch (const EUsageError& E) {
        ReportUsageError(QStringLiteral("skellmar"), E.Message());
        ShowRefusal(argc, argv,
                    TErrorHandlingApplication::ErrorText(E) +
                        QStringLiteral("\n\nTry 'skellmar --help'."));
        return 2;
    } catch (const ESkellmarError& E) {
        ReportError(QStringLiteral("skellmar"), E.Message());
        ShowRefusal(argc, argv, TErrorHandlingApplication::ErrorText(E));
        return 1;
    }
    if (Options.Help)
        return PrintText(QStringLiteral("skellmar"), QString::fromUtf8(WINDOW_USAGE));
    if (Options.Version)
        return PrintText(QStringLiteral("skellmar"), Options.VersionText);
    TErrorHandlingApplication Application(argc, argv);
    // Either window can open the other: the simulator's Ctrl+B the desk, the desk's "Open in the
    // simulator" the simulator. Each is made on its first use and lives to the end.
    std::unique_ptr<TCodebreakingDesk> Desk;
    std::function<void()> ShowDesk;
    const auto Simulator = [&ShowDesk]() {
        if (!LorenzSZ40Form) {
            // The main window carries the task-bar button itself: every top-level window does
            // here.
            LorenzSZ40Form = new TLorenzSZ40Form();
            QObject::connect(LorenzSZ40Form, &TLorenzSZ40Form::DeskAsked, LorenzSZ40Form,
                             [&ShowDesk] { ShowDesk(); });
        }
        return LorenzSZ40Form;
    };
    ShowDesk = [&Desk, &Simulator] {
        if (!Desk)
            Desk = std::make_unique<TCodebreakingDesk>(Simulator);
        Desk->show();
        Desk->raise();
        Desk->activateWindow();
    };
    if (Options.Desk) {
        ShowDesk();
    } else {
        Simulator();
        if (Options.Given)
            LorenzSZ40Form->UseMachine(Options.Settings, Options.Pins, Options.WheelFile);
        LorenzSZ40Form->show();
    }
    const int Result = Application.exec();
    Desk.reset();
    delete LorenzSZ40Form;
    LorenzSZ40Form = nullptr;
    return Result;
}
