// The program: the application object, the main window, the message loop. Nothing more.
#include "ErrorHandlingApplication.h"
#include "LorenzSZ40.h"
#include "WindowOptions.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    TErrorHandlingApplication Application(argc, argv);
    TWindowOptions Options;
    try {
        Options = ParseWindowOptions(Application.arguments());
    } catch (const EUsageError& E) {
        std::fprintf(stderr, "skellmar: %s\nTry 'skellmar --help'.\n",
                     E.Message().toLocal8Bit().constData());
        return 2;
    } catch (const ESkellmarError& E) {
        std::fprintf(stderr, "skellmar: %s\n", E.Message().toLocal8Bit().constData());
        return 1;
    }
    if (Options.Help) {
        std::fputs(WINDOW_USAGE, stdout);
        return 0;
    }
    if (Options.Version) {
        std::fputs(Options.VersionText.toLocal8Bit().constData(), stdout);
        return 0;
    }
    // The main window carries the task-bar button itself: every top-level window does here.
    LorenzSZ40Form = new TLorenzSZ40Form();
    if (Options.Given)
        LorenzSZ40Form->UseMachine(Options.Settings, Options.Pins);
    LorenzSZ40Form->show();
    const int Result = Application.exec();
    delete LorenzSZ40Form;
    LorenzSZ40Form = nullptr;
    return Result;
}
