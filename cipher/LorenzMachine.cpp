#include "LorenzMachine.h"

#include "LorenzInput.h"
#include "LorenzKeys.h"

#include <QXmlStreamReader>
#include <array>
#include <optional>
#include <unicode/uchar.h>

namespace {

constexpr int CODE_LENGTH = IMPULSES;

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
// Characters go to the code machine in blocks of this many codes, which stay in the
// first-level cache.
constexpr int BLOCK = 2048;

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
    CheckModelSettings(ASettings);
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
        return TLorenzCodeMachine::NO_CODE;
    quint8 Bits = 0;
    for (int j = 0; j < CODE_LENGTH; ++j)
        Bits |= quint8((FCodeTables->RowCodes[Row][j] == 1) << j);
    return Bits;
}

char16_t TLorenzMachine::UnitOfCode(quint8 ACode) const {
    return FCodeTables->CharOfBits[ACode & ((1 << CODE_LENGTH) - 1)];
}

TLorenzCodeMachine& TLorenzMachine::CodeMachine() {
    // Checked at every call, and the window's worker calls once a character: no copies.
    const auto& Wheels = FWheelCollection->Wheels();
    bool Fresh = FCodeMachine != nullptr;
    for (int w = 0; w < WHEEL_COUNT && Fresh; ++w)
        Fresh = Wheels[w]->WheelPosition() == FCodeMachinePositions[w] &&
                Wheels[w]->PinStamp() == FCodeMachineStamps[w];
    if (!Fresh) {
        TPinArray Pins;
        TLorenzMachineSettings Settings = FSettings;
        for (int w = 0; w < WHEEL_COUNT; ++w) {
            Pins += Wheels[w]->PinData();
            Settings.Start[w] = FCodeMachinePositions[w] = Wheels[w]->WheelPosition();
            FCodeMachineStamps[w] = Wheels[w]->PinStamp();
        }
        FCodeMachine = std::make_unique<TLorenzCodeMachine>(Pins, Settings);
    }
    return *FCodeMachine;
}

QString TLorenzMachine::EncryptDecrypt(const QString& EMessage) {
    QString Result(EMessage.size(), Qt::Uninitialized);
    EncryptDecrypt(reinterpret_cast<const char16_t*>(EMessage.constData()),
                   reinterpret_cast<char16_t*>(Result.data()), EMessage.size());
    return Result;
}

void TLorenzMachine::EncryptDecrypt(const char16_t* AInput, char16_t* AOutput, qsizetype ACount) {
    TLorenzCodeMachine& Machine = CodeMachine();
    const TCodeTables& C = *FCodeTables;
    // Under the window's model a code value other than 0 and 1 is compared with 1 exactly,
    // which no five-bit code can say; the historical models count it as 0.
    const bool ByValue = FSettings.Model == TLorenzModel::Skellmar;
    std::array<quint8, BLOCK> Codes;
    for (qsizetype Start = 0; Start < ACount; Start += BLOCK) {
        const int N = int(std::min<qsizetype>(BLOCK, ACount - Start));
        const char16_t* In = AInput + Start;
        char16_t* Out = AOutput + Start;
        bool Other = false;
        for (int i = 0; i < N; ++i) {
            const qint8 Bits = C.BitsOfUnit[In[i]];
            Other = Other || Bits == OTHER_CODE;
            Codes[i] = Bits >= 0        ? quint8(Bits)
                       : Bits == NO_ROW ? TLorenzCodeMachine::NO_CODE
                                        : CodeOfUnit(In[i]);
        }
        if (Other && ByValue) {
            EncryptByValue(Machine, In, Out, N);
            continue;
        }
        Machine.Process(Codes.data(), Codes.data(), N);
        for (int i = 0; i < N; ++i)
            Out[i] = Codes[i] == TLorenzCodeMachine::NO_CODE ? In[i] : C.CharOfBits[Codes[i]];
    }
    FCodeMachinePositions = Machine.Positions();
    const auto& Wheels = FWheelCollection->Wheels();
    for (int w = 0; w < WHEEL_COUNT; ++w)
        Wheels[w]->SetWheelPosition(FCodeMachinePositions[w]);
}

void TLorenzMachine::EncryptByValue(TLorenzCodeMachine& AMachine, const char16_t* AInput,
                                    char16_t* AOutput, int ACount) {
    // One character at a time: a character whose code holds other values is worked out from
    // the pins where the machine stands, and the machine steps past it.
    const TCodeTables& C = *FCodeTables;
    const auto& Wheels = FWheelCollection->Wheels();
    for (int i = 0; i < ACount; ++i) {
        const char16_t Unit = AInput[i];
        quint8 Code = TLorenzCodeMachine::NO_CODE;
        const qint8 Bits = C.BitsOfUnit[Unit];
        if (Bits == OTHER_CODE) {
            const std::array<int, WHEEL_COUNT> P = AMachine.Positions();
            const auto& Values = C.RowCodes[C.RowOfUnit[Unit]];
            unsigned Result = 0;
            for (int j = 0; j < CODE_LENGTH; ++j) {
                const qint32 X = Wheels[X1_INDEX + j]->PinData()[P[X1_INDEX + j] - 1];
                const qint32 Psi = Wheels[PSI1_INDEX + j]->PinData()[P[PSI1_INDEX + j] - 1];
                const qint32 Key = (X ^ Values[j]) == 1;
                Result |= unsigned((Psi ^ Key) == 1) << j;
            }
            AMachine.Process(&Code, &Code, 1);
            AOutput[i] = C.CharOfBits[Result];
            continue;
        }
        Code = Bits >= 0 ? quint8(Bits) : TLorenzCodeMachine::NO_CODE;
        AMachine.Process(&Code, &Code, 1);
        AOutput[i] = Code == TLorenzCodeMachine::NO_CODE ? Unit : C.CharOfBits[Code];
    }
}
