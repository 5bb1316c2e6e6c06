#include "LorenzConfigExport.h"

TPinArray ImportPindata(const QString& AFileName) {
    return TLorenzMachine::ReadConfiguration(TLorenzMachine::LoadConfigDocument(AFileName)).PinData;
}

QByteArray ReplacePindataText(const QByteArray&, const QString&) {
    throw EConfigError(QStringLiteral("Not written yet"));
}

void ExportPindata(const TPinArray&, const QString&) {
    throw EConfigError(QStringLiteral("Not written yet"));
}
