#include "LorenzDataFiles.h"

#include "LorenzMachine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString DATA_FOLDER = QStringLiteral("skellmar");

} // namespace

QStringList DataFilePlaces(const QString& AName) {
    QStringList Places{QDir::current().absoluteFilePath(AName)};
    for (const QString& Folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        Places.append(QDir(Folder).filePath(DATA_FOLDER + u'/' + AName));
    Places.removeDuplicates();
    return Places;
}

QString FindDataFile(const QString& AName) {
    for (const QString& Place : DataFilePlaces(AName))
        if (QFileInfo::exists(Place))
            return Place;
    return {};
}

QString TLorenzMachine::FindConfigFile() {
    const QString Found = FindDataFile(CONFIG_FILE_NAME);
    if (!Found.isEmpty())
        return Found;
    throw EConfigError(QStringLiteral("Cannot find \"%1\"; looked in: %2")
                           .arg(CONFIG_FILE_NAME, DataFilePlaces(CONFIG_FILE_NAME).join(u", ")));
}
