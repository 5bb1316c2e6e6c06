// The program: the application object, the main window, the message loop. Nothing more.
#include "ErrorHandlingApplication.h"
#include "LorenzSZ40.h"

int main(int argc, char* argv[]) {
    TErrorHandlingApplication Application(argc, argv);
    // The main window carries the task-bar button itself: every top-level window does here.
    LorenzSZ40Form = new TLorenzSZ40Form();
    LorenzSZ40Form->show();
    const int Result = Application.exec();
    delete LorenzSZ40Form;
    LorenzSZ40Form = nullptr;
    return Result;
}
