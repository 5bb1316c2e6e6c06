#pragma once

#include <QString>
#include <optional>

// A text file as the window opens and saves it: UTF-8, its line breaks written back the way the
// file had them. The text memo shows each line break as one LF; the run takes it as CR LF
// whatever the file holds, so only the file on disk keeps the file's own form.

enum class TLineBreak { CrLf, Lf, Cr };

struct TTextFile {
    QString Text; // every line break one LF, as the memo shows it
    // The form of the file's first line break; a file with none, or a text never read from a
    // file, is written as the memo stores its text, with CR LF, so that skellmar-cipher gives
    // the window's result for it.
    TLineBreak LineBreak = TLineBreak::CrLf;
    // A byte order mark at the start is no part of the text, but goes back where it was.
    bool ByteOrderMark = false;
};

struct TTextFileRead {
    std::optional<TTextFile> File;
    QString Error; // the refusal in the user's words when File is empty
};

// Reads AFileName whole. Refused: a file that cannot be read, invalid UTF-8 (the message names
// the byte offset), and a text longer than AMaxLength as the memo counts it, each line break
// two. A file far too large is refused before it is read.
TTextFileRead ReadTextFile(const QString& AFileName, qsizetype AMaxLength);

// Writes AFile to AFileName whole or not at all: an older file of that name stays as it was
// when any step fails. Returns the refusal in the user's words, or an empty text.
QString WriteTextFile(const QString& AFileName, const TTextFile& AFile);
