#pragma once

#include "LorenzErrors.h"

#include <QChar>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>
#include <string>
#include <vector>

// How five-bit codes (impulse j in bit j-1, TLorenzCodeMachine::NO_CODE for none) are written
// down.
//   text       UTF-8 through the configuration's code table (TLorenzMachine::CodeOfUnit)
//   bletchley  one character per code, as Bletchley Park wrote them: / 9 3 4 5 8 and A-Z
//   ita2       readable text as a teleprinter sends it, with letter and figure shifts
// The readers take UTF-8 in blocks of any size and throw ENotationError naming the line and
// column of a character they cannot read; the writers give UTF-8.
enum class TNotation { Text, Bletchley, Ita2 };

// "text", "bletchley", "ita2", any letter case; and back.
std::optional<TNotation> NotationFromName(QStringView AName);
QString NotationName(TNotation ANotation);
// Every notation's name, the default's first.
QStringList NotationNames();

namespace Ita2 {
constexpr quint8 NULL_CODE = 0;  // "/"
constexpr quint8 SPACE = 0x04;   // "9", 00100
constexpr quint8 CR = 0x08;      // "3", 00010
constexpr quint8 LF = 0x02;      // "4", 01000
constexpr quint8 FIGURES = 0x1B; // "5", 11011
constexpr quint8 LETTERS = 0x1F; // "8", 11111
// The code whose impulses read AImpulses, "11000" for A: impulse 1 first.
constexpr quint8 CodeFromImpulses(const char* AImpulses) {
    quint8 Code = 0;
    for (int j = 0; j < 5; ++j)
        Code |= quint8((AImpulses[j] == '1') << j);
    return Code;
}
} // namespace Ita2

// The Bletchley character of a code, upper case; and the code of a character, either case.
char BletchleyChar(quint8 ACode);
std::optional<quint8> BletchleyCode(char32_t ACharacter);
// Whole texts, for the tests and short keys: throws like the reader.
std::vector<quint8> BletchleyToCodes(const std::string& AText);
std::string CodesToBletchley(const std::vector<quint8>& ACodes);

// Counts lines and columns (in characters) over UTF-8 that arrives in blocks. In 64 bits: an
// input of one line has as many columns as bytes, which may be more than 32 bits can count.
class TTextPlace {
public:
    void NextLine() { ++FLine, FColumn = 1; }
    void NextColumn() { ++FColumn; }
    void AddColumns(qint64 ACount) { FColumn += ACount; }
    QString Text() const;

private:
    qint64 FLine = 1;
    qint64 FColumn = 1;
};

// The first character of a text without a code: the character whole (a surrogate pair joined)
// and where it stands. AHasCode tells, for one UTF-16 code unit, whether it has a code.
class TUncodedScan {
public:
    template <typename THasCode> bool Scan(const std::vector<char16_t>& AUnits, THasCode AHasCode) {
        for (size_t k = 0; k < AUnits.size() && !FFound; ++k) {
            const char16_t Unit = AUnits[k];
            if (!AHasCode(Unit)) {
                FFound = true;
                const bool Pair = QChar::isHighSurrogate(Unit) && k + 1 < AUnits.size() &&
                                  QChar::isLowSurrogate(AUnits[k + 1]);
                FCharacter = Pair ? QChar::surrogateToUcs4(Unit, AUnits[k + 1]) : Unit;
            } else if (Unit == u'\n') {
                FPlace.NextLine();
            } else if (!QChar::isLowSurrogate(Unit)) { // a pair's second half is no column
                FPlace.NextColumn();
            }
        }
        return FFound;
    }
    bool Found() const { return FFound; }
    // "line 2, column 5: "ü" has no row in the configuration's code table, so it has no code
    // to write in ANotation notation".
    QString Refusal(const QString& ANotation) const;

private:
    TTextPlace FPlace;
    bool FFound = false;
    char32_t FCharacter = 0;
};

// A byte-order mark at the very start of the input, skipped whatever blocks cut it.
class TLeadingMark {
public:
    // Takes the mark's bytes off the front of AData. False when the block ended while the mark
    // may still be coming. Bytes held back that turn out to be no mark go to AHeld, to be read
    // before the rest.
    bool Skip(const char*& AData, size_t& ASize, std::string& AHeld);
    // At the end of the input: the bytes of a mark cut off by the end, to be read as they are.
    std::string Flush();

private:
    int FMatched = 0;
    bool FDone = false;
};

// Spaces, tabs and line breaks are skipped, as is a byte-order mark at the start; any other
// character but the 32 of the notation is an error.
class TBletchleyReader {
public:
    void Feed(const char* AData, size_t ASize, std::vector<quint8>& AOut);
    void Finish();

private:
    TLeadingMark FMark;
    TTextPlace FPlace;
};

// The characters in upper case with nothing between them; Finish adds one line break.
// NO_CODE cannot be written: ENotationError naming which character it was.
class TBletchleyWriter {
public:
    void Feed(const quint8* ACodes, size_t ACount, std::string& AOut);
    void Finish(std::string& AOut);

private:
    quint64 FWritten = 0;
};

// Letters, space, line breaks (LF or CR LF, each sent as 3 4), the figures of the ITA2 figure
// shift and ä ö ü ß ẞ (sent as AE OE UE SS); a byte-order mark at the start is skipped. Starts in
// letter shift; sends 5 before a figure in letter shift and 8 before any other character in figure
// shift; adds nothing at the end.
class TIta2Reader {
public:
    void Feed(const char* AData, size_t ASize, std::vector<quint8>& AOut);
    void Finish();

private:
    void Refuse(const QString& AWhat) const;
    TLeadingMark FMark;
    TTextPlace FPlace;
    bool FFigures = false;
    bool FPendingCR = false;
    TTextPlace FCRPlace;
    std::string FTail; // a UTF-8 sequence cut off by the end of a block
};

// The teleprinter's printout: letters in upper case, figures as their characters, 9 a space,
// 3 then 4 one line break, 4 alone a line break, 3 alone and / nothing, 5 and 8 change the
// shift, a figure with no printable character nothing. Starts in letter shift.
class TIta2Writer {
public:
    void Feed(const quint8* ACodes, size_t ACount, std::string& AOut);
    void Finish(std::string& AOut);

private:
    bool FFigures = false;
    bool FPendingCR = false;
    quint64 FWritten = 0;
};
