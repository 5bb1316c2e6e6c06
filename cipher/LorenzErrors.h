#pragma once

#include <QString>
#include <stdexcept>

// Errors that reach the user as text. The text is kept as a QString so that characters
// outside Latin-1 (a psi in a pin text, say) survive to the error box.
class ESkellmarError : public std::runtime_error {
public:
    explicit ESkellmarError(const QString& AMessage)
        : std::runtime_error(AMessage.toStdString()), FMessage(AMessage) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A one-character text that is not a decimal digit.
class EConvertError : public ESkellmarError {
public:
    using ESkellmarError::ESkellmarError;
};

// The configuration file is missing, unreadable, not well-formed XML, or not a machine.
class EConfigError : public ESkellmarError {
public:
    using ESkellmarError::ESkellmarError;
};

// A command line that cannot be followed: a wrong option value, a start list that does not fit
// the wheels. The command-line programs exit with status 2.
class EUsageError : public ESkellmarError {
public:
    using ESkellmarError::ESkellmarError;
};

// A key that cannot be used: a wheel file with a missing, repeated, short or long wheel or a
// character that is not a pin. Exit status 1.
class EKeyError : public ESkellmarError {
public:
    using ESkellmarError::ESkellmarError;
};

// Input that the chosen notation cannot read, or a code it cannot write; the text names the
// line and column where there is one. Exit status 1.
class ENotationError : public ESkellmarError {
public:
    using ESkellmarError::ESkellmarError;
};

// One decimal digit, '0' to '9'; anything else (a sign, a space, the empty text) is refused
// with the text the user sees.
inline int StrToInt(QStringView AText) {
    if (AText.size() == 1 && AText[0] >= u'0' && AText[0] <= u'9')
        return AText[0].unicode() - u'0';
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
}
