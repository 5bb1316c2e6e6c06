#include "LorenzConfigExport.h"

#include <QSaveFile>
#include <QXmlStreamReader>
#include <stdexcept>

namespace {

EConfigError LocateError() {
    return EConfigError(QStringLiteral("The \"pindata\" element could not be found in the text "
                                       "of the configuration; nothing was written."));
}

// The bytes between the start and end tags of one "pindata" child of the root.
struct TContentRange {
    qsizetype Begin = -1;
    qsizetype End = -1;
};

// Only files we can cut by bytes are written: UTF-8, of which ASCII is a part. Any other
// encoding would have its bytes reinterpreted, so it is refused before anything is touched.
void RequireUtf8(const QByteArray& AContent) {
    const bool Utf16Or32 = AContent.startsWith("\xFE\xFF") || AContent.startsWith("\xFF\xFE") ||
                           (AContent.size() >= 2 && (AContent[0] == '\0' || AContent[1] == '\0'));
    QString Encoding = Utf16Or32 ? QStringLiteral("UTF-16 or UTF-32") : QString();
    if (Encoding.isEmpty()) {
        QXmlStreamReader Prolog(AContent);
        if (Prolog.readNext() == QXmlStreamReader::StartDocument) {
            const QString Declared = Prolog.documentEncoding().toString();
            if (!Declared.isEmpty() && Declared.compare(u"UTF-8", Qt::CaseInsensitive) != 0 &&
                Declared.compare(u"US-ASCII", Qt::CaseInsensitive) != 0 &&
                Declared.compare(u"ASCII", Qt::CaseInsensitive) != 0)
                Encoding = Declared;
        }
    }
    if (!Encoding.isEmpty())
        throw EConfigError(
            QStringLiteral("The configuration is encoded in %1; pins are written only "
                           "into a UTF-8 configuration.")
                .arg(Encoding));
}

// A scanner over the bytes of a document already known to be well-formed, which finds the
// content of every "pindata" element that is a child of the root. It reads just enough of XML
// to tell markup from text: comments, processing instructions, CDATA sections, the document
// type declaration, and quoted attribute values, any of which may hold a '<' or '>'.
class TPindataScanner {
public:
    explicit TPindataScanner(const QByteArray& AContent) : FText(AContent) {}

    QList<TContentRange> RootPindataContents() {
        QList<TContentRange> Found;
        int Depth = 0;
        bool InPindata = false;
        while (FPos < FText.size()) {
            if (FText[FPos] != '<') {
                ++FPos;
                continue;
            }
            const qsizetype TagBegin = FPos;
            if (At("<!--")) {
                SkipPast("-->");
            } else if (At("<?")) {
                SkipPast("?>");
            } else if (At("<![CDATA[")) {
                SkipPast("]]>");
            } else if (At("<!")) {
                SkipDeclaration();
            } else if (At("</")) {
                FPos += 2;
                SkipTag();
                if (InPindata && Depth == 2) {
                    Found.last().End = TagBegin;
                    InPindata = false;
                }
                --Depth;
            } else {
                ++FPos;
                const QByteArray Name = ReadName();
                const bool Empty = SkipTag();
                if (Depth == 1 && Name == "pindata") {
                    // An empty element has no content to replace; it is kept as a range that
                    // cannot be written so that the count still matches the document's.
                    Found.append(Empty ? TContentRange{} : TContentRange{FPos, -1});
                    InPindata = !Empty;
                }
                if (!Empty)
                    ++Depth;
            }
        }
        return Found;
    }

private:
    bool At(const char* AMarkup) const {
        return QByteArrayView(FText).sliced(FPos).startsWith(AMarkup);
    }

    void SkipPast(const char* ATerminator) {
        const qsizetype End = FText.indexOf(ATerminator, FPos);
        if (End < 0)
            throw LocateError();
        FPos = End + qstrlen(ATerminator);
    }

    void SkipQuoted() {
        const char Quote = FText[FPos];
        const qsizetype End = FText.indexOf(Quote, FPos + 1);
        if (End < 0)
            throw LocateError();
        FPos = End + 1;
    }

    static bool IsNameEnd(char C) {
        return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '/' || C == '>';
    }

    QByteArray ReadName() {
        const qsizetype Begin = FPos;
        while (FPos < FText.size() && !IsNameEnd(FText[FPos]))
            ++FPos;
        return FText.mid(Begin, FPos - Begin);
    }

    // Past the '>' of a start or end tag; answers whether it closed an empty element.
    bool SkipTag() {
        while (FPos < FText.size()) {
            const char C = FText[FPos];
            if (C == '"' || C == '\'') {
                SkipQuoted();
            } else if (C == '>') {
                ++FPos;
                return FText[FPos - 2] == '/';
            } else {
                ++FPos;
            }
        }
        throw LocateError();
    }

    // A document type declaration, with its internal subset if it has one.
    void SkipDeclaration() {
        FPos += 2;
        bool InSubset = false;
        while (FPos < FText.size()) {
            const char C = FText[FPos];
            if (C == '"' || C == '\'') {
                SkipQuoted();
            } else if (InSubset && At("<!--")) {
                SkipPast("-->");
            } else if (InSubset && At("<?")) {
                SkipPast("?>");
            } else if (C == '[') {
                InSubset = true;
                ++FPos;
            } else if (C == ']') {
                InSubset = false;
                ++FPos;
            } else if (C == '>' && !InSubset) {
                ++FPos;
                return;
            } else {
                ++FPos;
            }
        }
        throw LocateError();
    }

    const QByteArray& FText;
    qsizetype FPos = 0;
};

int RootPindataCount(const QDomDocument& ADoc) {
    int Count = 0;
    for (QDomNode Node = ADoc.documentElement().firstChild(); !Node.isNull();
         Node = Node.nextSibling())
        Count += Node.nodeName() == u"pindata";
    return Count;
}

} // namespace

TPinArray ImportPindata(const QString& AFileName) {
    return TLorenzMachine::ReadConfiguration(TLorenzMachine::LoadConfigDocument(AFileName)).PinData;
}

QByteArray ReplacePindataText(const QByteArray& AContent, const QString& APinText) {
    for (const QChar C : APinText)
        if (C < u'0' || C > u'9')
            throw std::invalid_argument("a pin text holds decimal digits only");

    const QDomDocument Doc = TLorenzMachine::ParseConfigDocument(AContent);
    TLorenzMachine::ReadConfiguration(Doc);
    RequireUtf8(AContent);

    // The scanner and the XML reader must agree on how many elements there are before the last
    // one is trusted to be the one that takes effect at load.
    const QList<TContentRange> Ranges = TPindataScanner(AContent).RootPindataContents();
    if (Ranges.size() != RootPindataCount(Doc) || Ranges.isEmpty() || Ranges.last().End < 0)
        throw LocateError();
    const TContentRange Last = Ranges.last();
    const QByteArray Result =
        AContent.left(Last.Begin) + APinText.toLatin1() + AContent.sliced(Last.End);

    // What is written must load, with exactly these pins.
    const TPinArray Written =
        TLorenzMachine::ReadConfiguration(TLorenzMachine::ParseConfigDocument(Result)).PinData;
    bool Same = Written.size() == APinText.size();
    for (qsizetype i = 0; Same && i < Written.size(); ++i)
        Same = Written[i] == APinText[i].unicode() - u'0';
    if (!Same)
        throw LocateError();
    return Result;
}

void ExportPindata(const TPinArray& APinData, const QString& AFileName) {
    QString PinText;
    PinText.reserve(APinData.size());
    for (qsizetype i = 0; i < APinData.size(); ++i) {
        if (APinData[i] < 0 || APinData[i] > 9)
            throw EConfigError(QStringLiteral("Entry %1 of the pin array is %2; the configuration "
                                              "holds one digit, 0 to 9, per pin.")
                                   .arg(i)
                                   .arg(APinData[i]));
        PinText.append(QChar(char16_t(u'0' + APinData[i])));
    }

    const QByteArray Content = TLorenzMachine::ReadConfigFile(AFileName);

    const QByteArray NewContent = ReplacePindataText(Content, PinText);

    // The new text goes to a temporary file beside the old one and takes its place in one
    // rename, so a failure at any point leaves the old file whole.
    QSaveFile Out(AFileName);
    const auto WriteError = [&] {
        return EConfigError(
            QStringLiteral("Cannot write \"%1\": %2").arg(AFileName, Out.errorString()));
    };
    if (!Out.open(QIODevice::WriteOnly))
        throw WriteError();
    if (Out.write(NewContent) != NewContent.size()) {
        const EConfigError Error = WriteError();
        Out.cancelWriting();
        throw Error;
    }
    if (!Out.commit())
        throw WriteError();
}
