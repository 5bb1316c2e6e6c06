#pragma once

#include <QChar>
#include <QList>
#include <vector>

// One row of the code table: a character and its five-bit teleprinter code.
class TLorenzCharacter {
public:
    TLorenzCharacter(QChar AAscii, const QList<qint32>& ABaudot)
        : FAscii(AAscii), FBaudot(ABaudot) {}

    QChar ASCII() const { return FAscii; }
    void SetASCII(QChar AValue) { FAscii = AValue; }
    const QList<qint32>& Baudot() const { return FBaudot; }
    void SetBaudot(const QList<qint32>& AValue) { FBaudot = AValue; }

private:
    QChar FAscii;
    QList<qint32> FBaudot;
};

// The code table, rows in file order. Both lookups scan every row and the last match wins, so
// a later row overrides an earlier one with the same character or code.
class TLorenzTools {
public:
    explicit TLorenzTools(std::vector<TLorenzCharacter> ACharacters)
        : FCharacters(std::move(ACharacters)) {}

    // On a match ABaudot becomes the code of the last row holding AAsciiValue; with no match
    // it stays exactly as the caller passed it.
    void ConvertASCIIToBaudot(QChar AAsciiValue, QList<qint32>& ABaudot) const;
    // The character of the last row whose code equals ABaudotValue, or 'n'.
    QChar ConvertBaudotToASCII(const QList<qint32>& ABaudotValue) const;

    // The index of the last row holding AAsciiValue, or -1.
    int LastRowOf(QChar AAsciiValue) const;

    const std::vector<TLorenzCharacter>& Characters() const { return FCharacters; }
    void SetCharacters(std::vector<TLorenzCharacter> AValue) { FCharacters = std::move(AValue); }

private:
    std::vector<TLorenzCharacter> FCharacters;
};
