#include "ErrorHandlingApplication.h"

#include <QMessageBox>

TErrorHandlingApplication::TErrorHandlingApplication(int& argc, char** argv)
    : QApplication(argc, argv) {}

bool TErrorHandlingApplication::notify(QObject* AReceiver, QEvent* AEvent) {
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (const std::exception& E) {
        ShowException(E);
    } catch (...) {
        ShowException(std::runtime_error("Unknown error"));
    }
    return false;
}

QString TErrorHandlingApplication::ErrorText(const std::exception& AError) {
    // The program's errors keep their text as UTF-8, so any character reaches the box.
    QString Text = QString::fromUtf8(AError.what());
    if (!Text.isEmpty() && Text.back() > u'.')
        Text += u'.';
    return Text;
}

void TErrorHandlingApplication::ShowException(const std::exception& AError) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Skellmar"),
                          ErrorText(AError));
}
