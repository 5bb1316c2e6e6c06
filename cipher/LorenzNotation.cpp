#include "LorenzNotation.h"

#include "LorenzInput.h"

#include <QList>
#include <QString>
#include <QStringDecoder>
#include <cstring>

namespace {

using Ita2::CodeFromImpulses;

struct TLetter {
    char Bletchley;
    const char* Impulses;
    char Figure; // the figure shift's character, 0 for none
};

// The 32 codes: Bletchley Park's characters, the ITA2 letters and their figures.
constexpr std::array<TLetter, 32> LETTERS{{
    {'/', "00000", 0},    {'9', "00100", 0},   {'3', "00010", 0},   {'4', "01000", 0},
    {'5', "11011", 0},    {'8', "11111", 0},   {'A', "11000", '-'}, {'B', "10011", '?'},
    {'C', "01110", ':'},  {'D', "10010", 0},   {'E', "10000", '3'}, {'F', "10110", 0},
    {'G', "01011", 0},    {'H', "00101", 0},   {'I', "01100", '8'}, {'J', "11010", 0},
    {'K', "11110", '('},  {'L', "01001", ')'}, {'M', "00111", '.'}, {'N', "00110", ','},
    {'O', "00011", '9'},  {'P', "01101", '0'}, {'Q', "11101", '1'}, {'R', "01010", '4'},
    {'S', "10100", '\''}, {'T', "00001", '5'}, {'U', "11100", '7'}, {'V', "01111", '='},
    {'W', "11001", '2'},  {'X', "10111", '/'}, {'Y', "10101", '6'}, {'Z', "10001", '+'},
}};

struct TTables {
    std::array<char, 32> CharOfCode{};
    std::array<char, 32> FigureOfCode{};
    // By byte: a code, or one of the marks below.
    std::array<quint8, 256> BletchleyOfByte{};
    // By byte: the code a teleprinter sends for it, with FIGURE when it is a figure, or
    // SPECIAL and above for what needs more than one code or cannot be sent.
    std::array<quint8, 256> SendOfByte{};
};
constexpr quint8 SKIP = 0x40;
constexpr quint8 NEW_LINE = 0x41;
constexpr quint8 REFUSED = 0x80;
constexpr quint8 FIGURE = 0x20;
constexpr quint8 SPECIAL = 0x40;

constexpr TTables MakeTables() {
    TTables T{};
    T.BletchleyOfByte.fill(REFUSED);
    T.SendOfByte.fill(REFUSED);
    for (const TLetter& L : LETTERS) {
        const quint8 Code = CodeFromImpulses(L.Impulses);
        T.CharOfCode[Code] = L.Bletchley;
        T.FigureOfCode[Code] = L.Figure;
        T.BletchleyOfByte[quint8(L.Bletchley)] = Code;
        if (L.Bletchley >= 'A' && L.Bletchley <= 'Z') {
            T.BletchleyOfByte[quint8(L.Bletchley - 'A' + 'a')] = Code;
            T.SendOfByte[quint8(L.Bletchley)] = Code;
            T.SendOfByte[quint8(L.Bletchley - 'A' + 'a')] = Code;
        }
        if (L.Figure)
            T.SendOfByte[quint8(L.Figure)] = Code | FIGURE;
    }
    T.BletchleyOfByte[' '] = SKIP;
    T.BletchleyOfByte['\t'] = SKIP;
    T.BletchleyOfByte['\r'] = SKIP;
    T.BletchleyOfByte['\n'] = NEW_LINE;
    T.SendOfByte[' '] = Ita2::SPACE;
    return T;
}
constexpr TTables TABLES = MakeTables();

// The length of a UTF-8 sequence from its first byte; 1 for a byte that starts none.
size_t SequenceLength(unsigned char ALead) {
    return ALead < 0xC0 ? 1 : ALead < 0xE0 ? 2 : ALead < 0xF0 ? 3 : 4;
}

// The character that starts at AData, for a message: named when it is whole UTF-8, a byte-order
// mark and U+FFFD included.
QString CharacterAt(const char* AData, size_t ASize) {
    const unsigned char Lead = static_cast<unsigned char>(AData[0]);
    const size_t Length = std::min(SequenceLength(Lead), ASize);
    QStringDecoder Decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    const QString Decoded = Decoder.decode(QByteArrayView(AData, qsizetype(Length)));
    if (!Decoder.hasError() && !Decoded.isEmpty()) {
        const QList<uint> Codes = Decoded.toUcs4();
        if (Codes.size() == 1)
            return DescribeCharacter(Codes.front());
    }
    return QStringLiteral("the byte 0x%1, which is not UTF-8,")
        .arg(QString::number(Lead, 16).toUpper().rightJustified(2, u'0'));
}

} // namespace

struct TNotationName {
    TNotation Notation;
    const char16_t* Name;
};
constexpr TNotationName NOTATION_NAMES[] = {
    {TNotation::Text, u"text"}, {TNotation::Bletchley, u"bletchley"}, {TNotation::Ita2, u"ita2"}};

std::optional<TNotation> NotationFromName(QStringView AName) {
    for (const TNotationName& Entry : NOTATION_NAMES)
        if (AName.compare(QStringView(Entry.Name), Qt::CaseInsensitive) == 0)
            return Entry.Notation;
    return std::nullopt;
}

QString NotationName(TNotation ANotation) {
    for (const TNotationName& Entry : NOTATION_NAMES)
        if (Entry.Notation == ANotation)
            return QString::fromUtf16(Entry.Name);
    return {};
}

QStringList NotationNames() {
    QStringList Names;
    for (const TNotationName& Entry : NOTATION_NAMES)
        Names.append(QString::fromUtf16(Entry.Name));
    return Names;
}

char BletchleyChar(quint8 ACode) {
    return TABLES.CharOfCode[ACode & 0x1F];
}

std::optional<quint8> BletchleyCode(char32_t ACharacter) {
    if (ACharacter >= 0x80)
        return std::nullopt;
    const quint8 Code = TABLES.BletchleyOfByte[ACharacter];
    if (Code >= 32)
        return std::nullopt;
    return Code;
}

std::vector<quint8> BletchleyToCodes(const std::string& AText) {
    TBletchleyReader Reader;
    std::vector<quint8> Codes;
    Reader.Feed(AText.data(), AText.size(), Codes);
    Reader.Finish();
    return Codes;
}

std::string CodesToBletchley(const std::vector<quint8>& ACodes) {
    std::string Text;
    TBletchleyWriter Writer;
    Writer.Feed(ACodes.data(), ACodes.size(), Text);
    return Text;
}

QString TTextPlace::Text() const {
    return QStringLiteral("line %1, column %2").arg(FLine).arg(FColumn);
}

QString TUncodedScan::Refusal(const QString& ANotation) const {
    return QStringLiteral("%1: %2 has no row in the configuration's code table, so it has no "
                          "code to write in %3 notation")
        .arg(FPlace.Text(), DescribeCharacter(FCharacter), ANotation);
}

bool TLeadingMark::Skip(const char*& AData, size_t& ASize, std::string& AHeld) {
    static constexpr char MARK[] = "\xEF\xBB\xBF";
    while (!FDone && ASize > 0) {
        if (AData[0] != MARK[FMatched]) {
            AHeld.assign(MARK, size_t(FMatched));
            FDone = true;
            break;
        }
        ++AData, --ASize;
        FDone = ++FMatched == 3;
    }
    return FDone;
}

std::string TLeadingMark::Flush() {
    std::string Held;
    if (!FDone)
        Held.assign("\xEF\xBB\xBF", size_t(FMatched));
    FDone = true;
    return Held;
}

// ---- Bletchley ----

void TBletchleyReader::Feed(const char* AData, size_t ASize, std::vector<quint8>& AOut) {
    std::string Held;
    if (!FMark.Skip(AData, ASize, Held))
        return;
    if (!Held.empty())
        Feed(Held.data(), Held.size(), AOut);
    const size_t Old = AOut.size();
    AOut.resize(Old + ASize);
    quint8* Out = AOut.data() + Old;
    const auto* Data = reinterpret_cast<const unsigned char*>(AData);
    size_t LineStart = 0; // columns before it are counted in FPlace
    for (size_t i = 0; i < ASize; ++i) {
        // Eight characters of the notation in a row, the usual case, go in one piece.
        while (i + 8 <= ASize) {
            quint8 Codes[8];
            quint8 Marks = 0;
            for (int k = 0; k < 8; ++k) {
                Codes[k] = TABLES.BletchleyOfByte[Data[i + k]];
                Marks |= Codes[k];
            }
            if (Marks >= 32)
                break;
            std::memcpy(Out, Codes, 8);
            Out += 8;
            i += 8;
        }
        if (i == ASize)
            break;
        const quint8 Code = TABLES.BletchleyOfByte[Data[i]];
        *Out = Code;
        Out += Code < 32;
        if (Code < 32 || Code == SKIP)
            continue;
        if (Code == NEW_LINE) {
            FPlace.NextLine();
            LineStart = i + 1;
            continue;
        }
        // Everything before it on this line is one byte a character.
        FPlace.AddColumns(qint64(i - LineStart));
        AOut.resize(size_t(Out - AOut.data()));
        throw ENotationError(QStringLiteral("%1: %2 is not a character of Bletchley notation "
                                            "(/ 9 3 4 5 8 and the letters A to Z)")
                                 .arg(FPlace.Text(), CharacterAt(AData + i, ASize - i)));
    }
    FPlace.AddColumns(qint64(ASize - LineStart));
    AOut.resize(size_t(Out - AOut.data()));
}

void TBletchleyReader::Finish() {
    const std::string Held = FMark.Flush();
    std::vector<quint8> None;
    Feed(Held.data(), Held.size(), None);
}

void TBletchleyWriter::Feed(const quint8* ACodes, size_t ACount, std::string& AOut) {
    const size_t Old = AOut.size();
    AOut.resize(Old + ACount);
    char* Out = AOut.data() + Old;
    quint8 Marks = 0;
    for (size_t i = 0; i < ACount; ++i) {
        Marks |= ACodes[i];
        Out[i] = TABLES.CharOfCode[ACodes[i] & 0x1F];
    }
    if (Marks >= 32) {
        size_t i = 0;
        while (ACodes[i] < 32)
            ++i;
        AOut.resize(Old + i);
        throw ENotationError(
            QStringLiteral("character %1 has no five-bit code to write").arg(FWritten + i + 1));
    }
    FWritten += ACount;
}

void TBletchleyWriter::Finish(std::string& AOut) {
    AOut.push_back('\n');
}

// ---- ITA2 ----

void TIta2Reader::Refuse(const QString& AWhat) const {
    throw ENotationError(QStringLiteral("%1: %2").arg(FPlace.Text(), AWhat));
}

void TIta2Reader::Feed(const char* AData, size_t ASize, std::vector<quint8>& AOut) {
    std::string Held;
    if (!FMark.Skip(AData, ASize, Held))
        return;
    if (!Held.empty())
        Feed(Held.data(), Held.size(), AOut);
    // A sequence cut by the previous block is completed first, then read on its own.
    std::string Joined;
    if (!FTail.empty()) {
        Joined = FTail;
        const size_t Need = SequenceLength(static_cast<unsigned char>(FTail[0])) - FTail.size();
        const size_t Take = std::min(Need, ASize);
        Joined.append(AData, Take);
        FTail.clear();
        AData += Take;
        ASize -= Take;
        if (Take < Need) {
            FTail = Joined;
            return;
        }
        Feed(Joined.data(), Joined.size(), AOut);
        if (!FTail.empty()) // cannot happen: the joined sequence is whole
            return;
    }
    // At most three codes a byte (8 3 4 for a line break in figure shift), written through a
    // pointer; the vector is cut back to what was written however the call ends.
    const size_t Old = AOut.size();
    AOut.resize(Old + 3 * ASize);
    quint8* Out = AOut.data() + Old;
    struct TCut {
        std::vector<quint8>& Codes;
        quint8*& End;
        ~TCut() { Codes.resize(size_t(End - Codes.data())); }
    } Cut{AOut, Out};
    // The shift in a local: the codes written through Out could otherwise be its own bytes.
    bool Figures = FFigures;
    auto Send = [&](quint8 ACode, bool AFigure) {
        if (AFigure != Figures) {
            *Out++ = AFigure ? Ita2::FIGURES : Ita2::LETTERS;
            Figures = AFigure;
        }
        *Out++ = ACode;
    };

    const auto* Data = reinterpret_cast<const unsigned char*>(AData);
    for (size_t i = 0; i < ASize;) {
        // Letters, figures and spaces, nearly all of a text, go without further tests.
        if (!FPendingCR) {
            const size_t First = i;
            quint8 Entry;
            // Without branches on the shift, which a text with figures changes at random.
            while (i < ASize && (Entry = TABLES.SendOfByte[Data[i]]) < SPECIAL) {
                const bool Figure = Entry & FIGURE;
                *Out = Figure ? Ita2::FIGURES : Ita2::LETTERS;
                Out += Figure != Figures;
                *Out++ = Entry & 0x1F;
                Figures = Figure;
                ++i;
            }
            FPlace.AddColumns(qint64(i - First));
            if (i == ASize)
                break;
        }
        const unsigned char Byte = Data[i];
        if (FPendingCR && Byte != '\n') {
            FPlace = FCRPlace;
            Refuse(QStringLiteral("a carriage return must be followed by a line feed"));
        }
        if (Byte < 0x80) {
            if (Byte == '\n') {
                FPendingCR = false;
                Send(Ita2::CR, false);
                *Out++ = Ita2::LF;
                FPlace.NextLine();
            } else if (Byte == '\r') {
                FPendingCR = true;
                FCRPlace = FPlace;
                FPlace.NextColumn();
            } else {
                Refuse(QStringLiteral("%1 cannot be sent on a teleprinter")
                           .arg(CharacterAt(AData + i, ASize - i)));
            }
            ++i;
            continue;
        }
        const size_t Length = SequenceLength(Byte);
        if (i + Length > ASize && Length > 1) {
            FTail.assign(AData + i, ASize - i);
            break;
        }
        const QString Character = QString::fromUtf8(AData + i, qsizetype(Length));
        static const std::array<std::pair<char16_t, const char*>, 8> SPELLED{{{u'ä', "AE"},
                                                                              {u'ö', "OE"},
                                                                              {u'ü', "UE"},
                                                                              {u'ß', "SS"},
                                                                              {u'Ä', "AE"},
                                                                              {u'Ö', "OE"},
                                                                              {u'Ü', "UE"},
                                                                              {u'ẞ', "SS"}}};
        const char* Spelling = nullptr;
        if (Character.size() == 1)
            for (const auto& [Unit, Letters] : SPELLED)
                if (Character[0] == Unit)
                    Spelling = Letters;
        if (!Spelling)
            Refuse(QStringLiteral("%1 cannot be sent on a teleprinter")
                       .arg(CharacterAt(AData + i, ASize - i)));
        for (const char* L = Spelling; *L; ++L)
            Send(TABLES.SendOfByte[quint8(*L)], false);
        FPlace.NextColumn();
        i += Length;
    }
    FFigures = Figures;
}

void TIta2Reader::Finish() {
    const std::string Held = FMark.Flush();
    std::vector<quint8> None;
    Feed(Held.data(), Held.size(), None);
    if (FPendingCR) {
        FPlace = FCRPlace;
        Refuse(QStringLiteral("a carriage return must be followed by a line feed"));
    }
    if (!FTail.empty())
        Refuse(QStringLiteral("the text ends inside a UTF-8 sequence"));
}

void TIta2Writer::Feed(const quint8* ACodes, size_t ACount, std::string& AOut) {
    for (size_t i = 0; i < ACount; ++i) {
        const quint8 Code = ACodes[i];
        if (Code >= 32)
            throw ENotationError(
                QStringLiteral("character %1 has no five-bit code to write").arg(FWritten + i + 1));
        if (FPendingCR) {
            FPendingCR = false;
            if (Code == Ita2::LF) {
                AOut.push_back('\n');
                continue;
            }
        }
        switch (Code) {
        case Ita2::CR:
            FPendingCR = true;
            break;
        case Ita2::LF:
            AOut.push_back('\n');
            break;
        case Ita2::SPACE:
            AOut.push_back(' ');
            break;
        case Ita2::FIGURES:
            FFigures = true;
            break;
        case Ita2::LETTERS:
            FFigures = false;
            break;
        case Ita2::NULL_CODE:
            break;
        default:
            if (!FFigures)
                AOut.push_back(TABLES.CharOfCode[Code]);
            else if (TABLES.FigureOfCode[Code])
                AOut.push_back(TABLES.FigureOfCode[Code]);
        }
    }
    FWritten += ACount;
}

void TIta2Writer::Finish(std::string&) {}
