#pragma once

#include <QDir>
#include <QString>

// Makes APath the working directory for as long as it lives, and puts the previous one back
// when it goes, also when a failed check returns early from the test: the suites that follow
// must not run in a folder that a test has removed.
class TWorkingDirectory {
public:
    explicit TWorkingDirectory(const QString& APath)
        : FPrevious(QDir::currentPath()), FEntered(QDir::setCurrent(APath)) {}
    ~TWorkingDirectory() {
        if (!QDir::setCurrent(FPrevious))
            qFatal("cannot go back to the working directory %s", qPrintable(FPrevious));
    }
    TWorkingDirectory(const TWorkingDirectory&) = delete;
    TWorkingDirectory& operator=(const TWorkingDirectory&) = delete;

    // False when APath could not be made the working directory.
    bool Entered() const { return FEntered; }

private:
    QString FPrevious;
    bool FEntered;
};
