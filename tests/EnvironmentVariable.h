#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Sets an environment variable for as long as it lives, and puts back what was there (or its
// absence) when it goes, also when a failed check returns early from the test.
class TEnvironmentVariable {
public:
    TEnvironmentVariable(const char* AName, const QString& AValue)
        : FName(AName), FWasSet(qEnvironmentVariableIsSet(AName)), FPrevious(qgetenv(AName)) {
        qputenv(AName, AValue.toLocal8Bit());
    }
    ~TEnvironmentVariable() {
        if (FWasSet)
            qputenv(FName, FPrevious);
        else
            qunsetenv(FName);
    }
    TEnvironmentVariable(const TEnvironmentVariable&) = delete;
    TEnvironmentVariable& operator=(const TEnvironmentVariable&) = delete;

private:
    const char* FName;
    bool FWasSet;
    QByteArray FPrevious;
};
