#include "LorenzMachine.h"

#include "LorenzInput.h"
#include "LorenzKeys.h"

#include <QXmlStreamReader>
#include <array>
#include <optional>
#include <unicode/uchar.h>

namespace {

constexpr int CODE_LENGTH = 5;
constexpr int PSI_FIRST = PSI1_INDEX;
constexpr int X_FIRST = X1_INDEX;
constexpr auto SIZE = TLorenzWheel::LORENZ_WHEEL_SIZES;

// The text of a node: an element's single text or CDATA child, the empty text for an empty
// element; any other node's own value.
QString NodeText(const QDomNode& ANode) {
    if (!ANode.isElement())
        return ANode.nodeValue();
    const QDomNode First = ANode.firstChild();
    if (First.isNull())
        return {};
    if (First.isText() && First.nextSibling().isNull())
        return First.nodeValue();
    throw EConfigError(
        QStringLiteral("Element \"%1\" does not contain a single text node").arg(ANode.nodeName()));
}

QString ListIndexError(int AIndex) {
    return QStringLiteral("List index out of bounds (%1)").arg(AIndex);
}

TPinArray ReadPindata(const QDomNode& ANode) {
    const QString Text = NodeText(ANode);
    TPinArray PinData(Text.size());
    for (qsizetype k = 0; k < Text.size(); ++k)
        PinData[k] = StrToInt(QStringView(Text).mid(k, 1));
    if (PinData.size() < TLorenzWheel::PIN_COUNT)
        throw EConfigError(
            QStringLiteral("The \"pindata\" element holds %1; the twelve wheels need 501.")
                .arg(CountOf(PinData.size(), QStringLiteral("pin"), QStringLiteral("pins"))));
    return PinData;
}

std::vector<TLorenzCharacter> ReadCharacters(const QDomNode& ANode) {
    std::vector<TLorenzCharacter> Rows;
    int RowNumber = 0;
    for (QDomNode Row = ANode.firstChild(); !Row.isNull(); Row = Row.nextSibling()) {
        ++RowNumber;
        const QDomNode BaudotNode = Row.firstChild();
        if (BaudotNode.isNull())
            throw EConfigError(ListIndexError(0));
        const QDomNode ASCIINode = BaudotNode.nextSibling();
        if (ASCIINode.isNull())
            throw EConfigError(ListIndexError(1));

        const QString BaudotText = NodeText(BaudotNode);
        QList<qint32> BaudotData(CODE_LENGTH);
        for (int k = 0; k < CODE_LENGTH; ++k)
            BaudotData[k] = StrToInt(QStringView(BaudotText).mid(k, k < BaudotText.size() ? 1 : 0));

        const QString ASCIIText = NodeText(ASCIINode);
        if (ASCIIText.isEmpty())
            throw EConfigError(
                QStringLiteral("Row %1 of \"characters\" has an empty character text.")
                    .arg(RowNumber));
        const QChar Character = ASCIIText[0] == u'_' ? QChar(u' ') : ASCIIText[0];
        Rows.emplace_back(Character, BaudotData);
    }
    return Rows;
}

constexpr qint8 NO_ROW = -1;
constexpr qint8 OTHER_CODE = -2;
// Characters are enciphered in blocks of this many: long enough for the Ψ key to be worked
// out in one vectorised pass, short enough to stay in the first-level cache.
constexpr int BLOCK = 1024;

constexpr int Next(int APosition, int ASize) {
    return APosition + 1 == ASize ? 0 : APosition + 1;
}

// Unicode's simple lower-case mapping of every code unit, which never changes a text's length:
// U+0130 gives "i". QChar::toLower leaves the units whose full mapping is special unchanged, so
// ICU answers here. A surrogate half, or a unit whose lower case lies outside the BMP, stays.
// Made once, on first use: each machine's code table reads it.
const std::array<char16_t, 0x10000>& LowerCaseUnits() {
    static const auto Table = [] {
        std::array<char16_t, 0x10000> Units{};
        for (int Unit = 0; Unit < 0x10000; ++Unit) {
            const UChar32 Lower = u_tolower(Unit);
            Units[Unit] = Lower >= 0 && Lower <= 0xFFFF ? char16_t(Lower) : char16_t(Unit);
        }
        return Units;
    }();
    return Table;
}

} // namespace

// Lookups of the code table made once per table, so that a character costs one array read.
// Every entry is what the row-by-row lookups answer, last match wins included.
struct TLorenzMachine::TCodeTables {
    std::vector<qint32> RowOfUnit; // 65536 entries: last row of the lower-cased unit, or -1
    // 65536 entries: the code bits of the unit's row, or NO_ROW, or OTHER_CODE for a code
    // holding values other than 0 and 1.
    std::vector<qint8> BitsOfUnit;
    std::vector<quint8> RowBits;   // each row's code as bits 0-4, when RowBinary
    std::vector<quint8> RowBinary; // the row's code holds only 0 and 1
    std::vector<std::array<qint32, CODE_LENGTH>> RowCodes;
    std::array<char16_t, 1 << CODE_LENGTH> CharOfBits{};
};

// The pins of the wheels as the inner loop reads them; rebuilt whenever a wheel gets new pins.
struct TLorenzMachine::TPinTables {
    std::array<quint64, 12> Stamps{};
    bool Binary = true; // every pin of every wheel is 0 or 1
    std::array<int, 12> Sizes{};
    std::array<std::vector<qint32>, 12> Pins;
    std::array<std::vector<quint8>, 12> Bits; // (pin == 1) << bit of its code element
    // Ψ wheels' bits repeated past the wheel's end, so that a block reads them without wrapping.
    std::array<std::vector<quint8>, 5> PsiRun;
    std::vector<quint8> M61PreviousSet; // M61's previous pin is 1, by M61's position
    std::vector<quint8> M37PreviousSet;
};

TLorenzMachine::TLorenzMachine() : TLorenzMachine(LoadConfigDocument(FindConfigFile())) {}

TLorenzMachine::TLorenzMachine(const QDomDocument& Doc) : TLorenzMachine(ReadConfiguration(Doc)) {}

TLorenzMachine::TLorenzMachine(TLorenzConfiguration AConfiguration)
    : FWheelCollection(std::make_unique<TLorenzWheelCollection>(AConfiguration.PinData)),
      FConvertionTools(std::make_unique<TLorenzTools>(std::move(AConfiguration.Characters))) {
    for (const TLorenzCharacter& Row : FConvertionTools->Characters())
        if (Row.Baudot().size() != CODE_LENGTH)
            throw std::invalid_argument("every row of the code table needs a code of five values");
    BuildCodeTables();
}

TLorenzMachine::~TLorenzMachine() {
    if (FWheelCollection)
        Reset();
    FWheelCollection.reset();
    FConvertionTools.reset();
}

void TLorenzMachine::Reset() {
    FWheelCollection->Reset();
    for (int w = 0; w < WHEEL_COUNT; ++w)
        if (FSettings.Start[w] != TLorenzWheel::DEFAULT_INITIAL_POSITION)
            FWheelCollection->Wheel(w + 1)->SetWheelPosition(FSettings.Start[w]);
    FCodeMachine.reset();
}

void TLorenzMachine::SetMachineSettings(const TLorenzMachineSettings& ASettings) {
    // Refused here, before anything changes, rather than at the first character.
    TLorenzCodeMachine(TPinArray(TLorenzWheel::PIN_COUNT, 0), ASettings);
    FSettings = ASettings;
    Reset();
}

QDomDocument TLorenzMachine::LoadConfigDocument(const QString& AFileName) {
    return ParseConfigDocument(ReadConfigFile(AFileName));
}

QByteArray TLorenzMachine::ReadConfigFile(const QString& AFileName) {
    // The XML tree takes about fifty times the file's size: a file far beyond any machine's
    // few kilobytes would exhaust the memory before it could be refused for its content, and a
    // device or a pipe may never end.
    const TSmallFile File = ReadSmallFile(AFileName, MAX_CONFIG_FILE_SIZE);
    const QString Name = QuotedText(AFileName);
    switch (File.Fault) {
    case TSmallFile::None:
        break;
    case TSmallFile::CannotOpen:
        throw EConfigError(QStringLiteral("Cannot open %1: %2").arg(Name, File.Reason));
    case TSmallFile::CannotRead:
        throw EConfigError(QStringLiteral("Cannot read %1: %2").arg(Name, File.Reason));
    case TSmallFile::TooLarge:
        if (File.Size >= 0)
            throw EConfigError(
                QStringLiteral("%1 holds %2 bytes; a machine configuration may hold at most %3.")
                    .arg(Name)
                    .arg(File.Size)
                    .arg(MAX_CONFIG_FILE_SIZE));
        throw EConfigError(QStringLiteral("%1 holds more than %2 bytes; a machine configuration "
                                          "may hold at most %2.")
                               .arg(Name)
                               .arg(MAX_CONFIG_FILE_SIZE));
    }
    return File.Content;
}

QDomDocument TLorenzMachine::ParseConfigDocument(const QByteArray& AContent) {
    // A configuration needs no entities. Declared ones could make a small file expand into
    // gigabytes while it is parsed, so they are refused before the parse.
    QXmlStreamReader Prolog(AContent);
    while (!Prolog.atEnd()) {
        const QXmlStreamReader::TokenType Token = Prolog.readNext();
        if (Token == QXmlStreamReader::DTD && !Prolog.entityDeclarations().isEmpty())
            throw EConfigError(
                QStringLiteral("The configuration declares the entity \"%1\"; entities are not "
                               "accepted in a machine configuration.\nLine: %2")
                    .arg(Prolog.entityDeclarations().first().name())
                    .arg(Prolog.lineNumber()));
        if (Token == QXmlStreamReader::StartElement || Token == QXmlStreamReader::Invalid)
            break;
    }

    QDomDocument Doc;
    QString Reason;
    int Line = 0;
    int Column = 0;
    if (!Doc.setContent(AContent, false, &Reason, &Line, &Column)) {
        if (Reason.isEmpty())
            Reason = QStringLiteral("The configuration is not well-formed XML");
        QString Source;
        qsizetype Start = 0;
        bool Found = Line >= 1;
        for (int l = 1; l < Line && Found; ++l) {
            const qsizetype Break = AContent.indexOf('\n', Start);
            Found = Break >= 0;
            Start = Break + 1;
        }
        if (Found) {
            const qsizetype End = AContent.indexOf('\n', Start);
            Source =
                PrintableText(QString::fromUtf8(AContent.mid(Start, End < 0 ? -1 : End - Start))
                                  .remove(u'\r')
                                  .left(40));
        }
        throw EConfigError(QStringLiteral("%1\nLine: %2\n%3").arg(Reason).arg(Line).arg(Source));
    }
    return Doc;
}

TLorenzConfiguration TLorenzMachine::ReadConfiguration(const QDomDocument& Doc) {
    const QDomElement Data = Doc.documentElement();
    if (Data.isNull())
        throw EConfigError(QStringLiteral("The configuration has no root element."));
    std::optional<TPinArray> PinData;
    std::optional<std::vector<TLorenzCharacter>> Characters;
    // A later element of either name takes the place of an earlier one.
    for (QDomNode XMLNode = Data.firstChild(); !XMLNode.isNull(); XMLNode = XMLNode.nextSibling()) {
        const QString Name = XMLNode.nodeName();
        if (Name == u"pindata")
            PinData = ReadPindata(XMLNode);
        else if (Name == u"characters")
            Characters = ReadCharacters(XMLNode);
    }
    if (!PinData)
        throw EConfigError(QStringLiteral("The configuration holds no \"pindata\" element."));
    if (!Characters)
        throw EConfigError(QStringLiteral("The configuration holds no \"characters\" element."));
    return {std::move(*PinData), std::move(*Characters)};
}

void TLorenzMachine::BuildCodeTables() {
    auto Tables = std::make_unique<TCodeTables>();
    const auto& Rows = FConvertionTools->Characters();
    for (const TLorenzCharacter& Row : Rows) {
        std::array<qint32, CODE_LENGTH> Code{};
        quint8 Bits = 0;
        bool Binary = true;
        for (int j = 0; j < CODE_LENGTH; ++j) {
            Code[j] = Row.Baudot()[j];
            Binary = Binary && (Code[j] == 0 || Code[j] == 1);
            Bits |= quint8((Code[j] == 1) << j);
        }
        Tables->RowCodes.push_back(Code);
        Tables->RowBits.push_back(Bits);
        Tables->RowBinary.push_back(Binary);
    }

    std::vector<qint32> LastRow(0x10000, -1);
    for (int i = 0; i < int(Rows.size()); ++i)
        LastRow[Rows[i].ASCII().unicode()] = i;
    Tables->RowOfUnit.resize(0x10000);
    const auto& Lower = LowerCaseUnits();
    for (int Unit = 0; Unit < 0x10000; ++Unit)
        Tables->RowOfUnit[Unit] = LastRow[Lower[Unit]];
    Tables->BitsOfUnit.resize(0x10000);
    for (int Unit = 0; Unit < 0x10000; ++Unit) {
        const int Row = Tables->RowOfUnit[Unit];
        Tables->BitsOfUnit[Unit] = Row < 0                  ? NO_ROW
                                   : Tables->RowBinary[Row] ? qint8(Tables->RowBits[Row])
                                                            : OTHER_CODE;
    }

    // Enciphered bits are always 0 or 1, so 32 answers cover every lookup the machine makes.
    for (unsigned Bits = 0; Bits < Tables->CharOfBits.size(); ++Bits) {
        QList<qint32> Code(CODE_LENGTH);
        for (int j = 0; j < CODE_LENGTH; ++j)
            Code[j] = (Bits >> j) & 1;
        Tables->CharOfBits[Bits] = FConvertionTools->ConvertBaudotToASCII(Code).unicode();
    }
    FCodeTables = std::move(Tables);
}

quint8 TLorenzMachine::CodeOfUnit(char16_t AUnit) const {
    const qint8 Known = FCodeTables->BitsOfUnit[AUnit];
    if (Known >= 0)
        return quint8(Known);
    const int Row = FCodeTables->RowOfUnit[AUnit];
    if (Row < 0)
        return NO_UNIT_CODE;
    quint8 Bits = 0;
    for (int j = 0; j < CODE_LENGTH; ++j)
        Bits |= quint8((FCodeTables->RowCodes[Row][j] == 1) << j);
    return Bits;
}

char16_t TLorenzMachine::UnitOfCode(quint8 ACode) const {
    return FCodeTables->CharOfBits[ACode & ((1 << CODE_LENGTH) - 1)];
}

const TLorenzMachine::TPinTables& TLorenzMachine::CurrentPinTables() {
    const auto& Wheels = FWheelCollection->Wheels();
    bool Fresh = FPinTables != nullptr;
    for (int w = 0; w < WHEEL_COUNT && Fresh; ++w)
        Fresh = FPinTables->Stamps[w] == Wheels[w]->PinStamp();
    if (Fresh)
        return *FPinTables;

    auto Tables = std::make_unique<TPinTables>();
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        const TLorenzWheel& Wheel = *Wheels[w];
        Tables->Stamps[w] = Wheel.PinStamp();
        Tables->Sizes[w] = Wheel.MaxSize();
        Tables->Pins[w].assign(Wheel.PinData().begin(), Wheel.PinData().end());
        const int Bit = w < M37_INDEX ? w - PSI_FIRST : w - X_FIRST;
        for (qint32 Pin : Tables->Pins[w]) {
            Tables->Binary = Tables->Binary && (Pin == 0 || Pin == 1);
            Tables->Bits[w].push_back(w == M37_INDEX || w == M61_INDEX ? 0
                                                                       : quint8((Pin == 1) << Bit));
        }
    }
    auto PreviousSet = [&](int AIndex) {
        const std::vector<qint32>& Pins = Tables->Pins[AIndex];
        std::vector<quint8> Result(Pins.size());
        for (size_t p = 0; p < Pins.size(); ++p)
            Result[p] = Pins[p == 0 ? Pins.size() - 1 : p - 1] == 1;
        return Result;
    };
    for (int w = 0; w < 5; ++w) {
        auto& Run = Tables->PsiRun[w];
        Run.resize(size_t(Tables->Sizes[w] + BLOCK));
        for (size_t k = 0; k < Run.size(); ++k)
            Run[k] = Tables->Bits[w][k % Tables->Sizes[w]];
    }
    Tables->M61PreviousSet = PreviousSet(M61_INDEX);
    Tables->M37PreviousSet = PreviousSet(M37_INDEX);
    FPinTables = std::move(Tables);
    return *FPinTables;
}

QString TLorenzMachine::EncryptDecrypt(const QString& EMessage) {
    QString Result(EMessage.size(), Qt::Uninitialized);
    EncryptDecrypt(reinterpret_cast<const char16_t*>(EMessage.constData()),
                   reinterpret_cast<char16_t*>(Result.data()), EMessage.size());
    return Result;
}

void TLorenzMachine::EncryptDecrypt(const char16_t* AInput, char16_t* AOutput, qsizetype ACount) {
    if (FSettings.Model != TLorenzModel::Skellmar)
        return EncryptHistorical(AInput, AOutput, ACount);
    const TPinTables& T = CurrentPinTables();
    const TCodeTables& C = *FCodeTables;
    const auto& Wheels = FWheelCollection->Wheels();

    // Positions from 0 here; the wheels count from 1.
    std::array<int, 12> P{};
    for (int w = 0; w < WHEEL_COUNT; ++w)
        P[w] = Wheels[w]->WheelPosition() - 1;

    if (T.Binary)
        EncryptBinaryPins(T, C, P, AInput, AOutput, ACount);
    else
        EncryptAnyPins(T, C, P, AInput, AOutput, ACount);

    for (int w = 0; w < WHEEL_COUNT; ++w)
        Wheels[w]->SetWheelPosition(P[w] + 1);
}

void TLorenzMachine::EncryptHistorical(const char16_t* AInput, char16_t* AOutput,
                                       qsizetype ACount) {
    const auto& Wheels = FWheelCollection->Wheels();
    std::array<int, WHEEL_COUNT> Positions;
    std::array<quint64, WHEEL_COUNT> Stamps;
    for (int w = 0; w < WHEEL_COUNT; ++w) {
        Positions[w] = Wheels[w]->WheelPosition();
        Stamps[w] = Wheels[w]->PinStamp();
    }
    if (!FCodeMachine || Stamps != FCodeMachineStamps || FCodeMachine->Positions() != Positions) {
        TPinArray Pins;
        for (const auto& Wheel : Wheels)
            Pins += Wheel->PinData();
        TLorenzMachineSettings Settings = FSettings;
        Settings.Start = Positions;
        FCodeMachine = std::make_unique<TLorenzCodeMachine>(Pins, Settings);
        FCodeMachineStamps = Stamps;
    }
    std::array<quint8, BLOCK> Codes;
    for (qsizetype Start = 0; Start < ACount; Start += BLOCK) {
        const int N = int(std::min<qsizetype>(BLOCK, ACount - Start));
        for (int i = 0; i < N; ++i)
            Codes[i] = CodeOfUnit(AInput[Start + i]);
        FCodeMachine->Process(Codes.data(), Codes.data(), N);
        for (int i = 0; i < N; ++i)
            AOutput[Start + i] =
                Codes[i] == TLorenzCodeMachine::NO_CODE ? AInput[Start + i] : UnitOfCode(Codes[i]);
    }
    const std::array<int, WHEEL_COUNT> After = FCodeMachine->Positions();
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Wheels[w]->SetWheelPosition(After[w]);
}

namespace {

// One step of the motor and X wheels; the Ψ wheels are moved by the caller.
inline bool StepMotors(const std::vector<quint8>& AM61PreviousSet,
                       const std::vector<quint8>& AM37PreviousSet, std::array<int, 12>& P) {
    if (AM61PreviousSet[P[M61_INDEX]])
        P[M37_INDEX] = Next(P[M37_INDEX], SIZE[M37_INDEX]);
    P[M61_INDEX] = Next(P[M61_INDEX], SIZE[M61_INDEX]);
    if (!AM37PreviousSet[P[M37_INDEX]])
        return false;
    for (int w = X_FIRST; w < X_FIRST + CODE_LENGTH; ++w)
        P[w] = Next(P[w], SIZE[w]);
    return true;
}

} // namespace

void TLorenzMachine::EncryptBinaryPins(const TPinTables& T, const TCodeTables& C,
                                       std::array<int, 12>& P, const char16_t* AInput,
                                       char16_t* AOutput, qsizetype ACount) {
    // Every pin is 0 or 1, so the key of a step is five bits and a character with a 0/1 code
    // is enciphered by one exclusive-or. The Ψ key depends on the step count alone.
    std::array<quint8, BLOCK> PsiKey;
    std::array<quint8, BLOCK> XKey;

    for (qsizetype Start = 0; Start < ACount; Start += BLOCK) {
        const int N = int(std::min<qsizetype>(BLOCK, ACount - Start));
        const quint8* Psi0 = T.PsiRun[0].data() + P[0];
        const quint8* Psi1 = T.PsiRun[1].data() + P[1];
        const quint8* Psi2 = T.PsiRun[2].data() + P[2];
        const quint8* Psi3 = T.PsiRun[3].data() + P[3];
        const quint8* Psi4 = T.PsiRun[4].data() + P[4];
        for (int t = 0; t < N; ++t)
            PsiKey[t] = Psi0[t] | Psi1[t] | Psi2[t] | Psi3[t] | Psi4[t];
        for (int w = 0; w < 5; ++w)
            P[w] = (P[w] + N) % SIZE[w];

        // The motor decides at random-looking steps whether the X wheels move; without branches
        // the processor never guesses wrong.
        int M37 = P[M37_INDEX], M61 = P[M61_INDEX];
        int X1 = P[X_FIRST], X2 = P[X_FIRST + 1], X3 = P[X_FIRST + 2], X4 = P[X_FIRST + 3],
            X5 = P[X_FIRST + 4];
        const quint8* M61Set = T.M61PreviousSet.data();
        const quint8* M37Set = T.M37PreviousSet.data();
        const quint8 *B1 = T.Bits[X_FIRST].data(), *B2 = T.Bits[X_FIRST + 1].data(),
                     *B3 = T.Bits[X_FIRST + 2].data(), *B4 = T.Bits[X_FIRST + 3].data(),
                     *B5 = T.Bits[X_FIRST + 4].data();
        for (int t = 0; t < N; ++t) {
            XKey[t] = B1[X1] | B2[X2] | B3[X3] | B4[X4] | B5[X5];
            M37 += M61Set[M61];
            M37 = M37 == SIZE[M37_INDEX] ? 0 : M37;
            M61 = M61 + 1 == SIZE[M61_INDEX] ? 0 : M61 + 1;
            const int Move = M37Set[M37];
            X1 += Move;
            X1 = X1 == SIZE[X_FIRST] ? 0 : X1;
            X2 += Move;
            X2 = X2 == SIZE[X_FIRST + 1] ? 0 : X2;
            X3 += Move;
            X3 = X3 == SIZE[X_FIRST + 2] ? 0 : X3;
            X4 += Move;
            X4 = X4 == SIZE[X_FIRST + 3] ? 0 : X4;
            X5 += Move;
            X5 = X5 == SIZE[X_FIRST + 4] ? 0 : X5;
        }
        P[M37_INDEX] = M37, P[M61_INDEX] = M61;
        P[X_FIRST] = X1, P[X_FIRST + 1] = X2, P[X_FIRST + 2] = X3, P[X_FIRST + 3] = X4,
        P[X_FIRST + 4] = X5;

        const char16_t* In = AInput + Start;
        char16_t* Out = AOutput + Start;
        for (int t = 0; t < N; ++t) {
            const char16_t Unit = In[t];
            const qint8 Bits = C.BitsOfUnit[Unit];
            if (Bits >= 0) {
                Out[t] = C.CharOfBits[quint8(Bits) ^ XKey[t] ^ PsiKey[t]];
            } else if (Bits == NO_ROW) {
                Out[t] = Unit;
            } else {
                // A code value other than 0 and 1 is compared with 1 exactly.
                const auto& Code = C.RowCodes[C.RowOfUnit[Unit]];
                unsigned E = 0;
                for (int j = 0; j < CODE_LENGTH; ++j) {
                    const qint32 Key = (qint32((XKey[t] >> j) & 1) ^ Code[j]) == 1;
                    E |= unsigned(((PsiKey[t] >> j) & 1) ^ Key) << j;
                }
                Out[t] = C.CharOfBits[E];
            }
        }
    }
}

void TLorenzMachine::EncryptAnyPins(const TPinTables& T, const TCodeTables& C,
                                    std::array<int, 12>& P, const char16_t* AInput,
                                    char16_t* AOutput, qsizetype ACount) {
    // Pins other than 0 and 1 (typed digits 2 to 9): every pin and code value is compared with
    // 1 exactly, one element at a time.
    for (qsizetype i = 0; i < ACount; ++i) {
        const char16_t Unit = AInput[i];
        const int Row = C.RowOfUnit[Unit];
        if (Row < 0) {
            AOutput[i] = Unit;
        } else {
            unsigned Bits = 0;
            for (int j = 0; j < CODE_LENGTH; ++j) {
                const qint32 Key = (T.Pins[X_FIRST + j][P[X_FIRST + j]] ^ C.RowCodes[Row][j]) == 1;
                Bits |= unsigned((T.Pins[PSI_FIRST + j][P[PSI_FIRST + j]] ^ Key) == 1) << j;
            }
            AOutput[i] = C.CharOfBits[Bits];
        }
        for (int w = PSI_FIRST; w < PSI_FIRST + CODE_LENGTH; ++w)
            P[w] = Next(P[w], SIZE[w]);
        StepMotors(T.M61PreviousSet, T.M37PreviousSet, P);
    }
}
