#include "ErrorHandlingApplication.h"

#include "LorenzErrors.h"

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
    const auto* Own = dynamic_cast<const ESkellmarError*>(&AError);
    QString Text = Own ? Own->Message() : QString::fromLocal8Bit(AError.what());
    if (!Text.isEmpty() && Text.back() > u'.')
        Text += u'.';
    return Text;
}

void TErrorHandlingApplication::ShowException(const std::exception& AError) {
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Skellmar"),
                          ErrorText(AError));
}
