#pragma once

#include <QApplication>
#include <exception>

// The application object with the default handler for errors that nobody caught: an error that
// leaves an event handler is shown in a modal error box and the message loop goes on.
class TErrorHandlingApplication : public QApplication {
    Q_OBJECT
public:
    TErrorHandlingApplication(int& argc, char** argv);

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

    // The text the user sees: the error's own text, with a full stop added when its last
    // character has a code above that of the full stop.
    static QString ErrorText(const std::exception& AError);
    // Shows the error box for AError; for callers that catch an error outside an event, such
    // as the window's creation.
    static void ShowException(const std::exception& AError);
    // Runs a handler and shows its error, if any, before it can unwind through Qt's own code,
    // which does not free all it holds when an exception passes through it.
    template <class F> static void Guard(F&& AHandler) {
        try {
            AHandler();
        } catch (const std::exception& E) {
            ShowException(E);
        }
    }
};
