#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Input from outside the program, taken with care: files read with a bound whatever their kind,
// and their characters shown in messages so that none can act on the terminal that shows them.

// A character for a message: itself in quotes when it shows ("x"), else by its number: "the
// control character U+001B" for a control character, "the character U+FEFF" for one that
// shows nothing or could be mistaken for a decoding fault (U+FFFD).
QString DescribeCharacter(char32_t ACode);

// A text from outside (a file name, an option's value, a word of a file) with each control
// character in it written as <U+001B>: an escape cannot clear the screen and a NUL cannot cut
// the message short. QuotedText puts it in quotes.
QString PrintableText(QStringView AText);
QString QuotedText(QStringView AText);

// AMessage with every control character but the line feed written as <U+001B>: the last
// guard before a message reaches a terminal.
QString PrintableMessage(QStringView AMessage);

// A file read whole, but never more than a bound, whatever it is: a regular file, a pipe, a
// device such as /dev/zero.
struct TSmallFile {
    enum TFault { None, CannotOpen, CannotRead, TooLarge };
    QByteArray Content;
    TFault Fault = None;
    QString Reason;   // the system's words, for CannotOpen and CannotRead
    qint64 Size = -1; // a regular file's size; -1 for one whose size is not known beforehand
};
TSmallFile ReadSmallFile(const QString& AFileName, qint64 ALimit);
