#include "TextFile.h"

#include "ReplacedFile.h"
#include "Utf8.h"

#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray BYTE_ORDER_MARK = QByteArrayLiteral("\xEF\xBB\xBF");
// A UTF-8 sequence of three bytes is one character, the fewest per byte: a file of more than
// three bytes per character allowed cannot hold a text short enough, and is not read further.
constexpr qsizetype MOST_BYTES_PER_CHARACTER = 3;

QString TooLarge(const QString& AFileName, qsizetype AMaxLength) {
    return QStringLiteral("\"%1\" is too large for the text box, which takes at most %2 "
                          "characters (a line break counts two). Nothing was opened.")
        .arg(AFileName)
        .arg(AMaxLength);
}

QString LineBreakText(TLineBreak ALineBreak) {
    switch (ALineBreak) {
    case TLineBreak::Lf:
        return QStringLiteral("\n");
    case TLineBreak::Cr:
        return QStringLiteral("\r");
    case TLineBreak::CrLf:
        break;
    }
    return QStringLiteral("\r\n");
}

// Every CR LF, lone CR and lone LF becomes one LF, the memo's own line break; the first one
// met gives the form the file is written back with.
void TakeLineBreaks(QString& AText, TLineBreak& ALineBreak) {
    qsizetype First = 0;
    while (First < AText.size() && AText[First] != u'\r' && AText[First] != u'\n')
        ++First;
    if (First == AText.size())
        return;
    ALineBreak = AText[First] == u'\n'                                   ? TLineBreak::Lf
                 : First + 1 < AText.size() && AText[First + 1] == u'\n' ? TLineBreak::CrLf
                                                                         : TLineBreak::Cr;
    AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AText.replace(u'\r', u'\n');
}

} // namespace

TTextFileRead ReadTextFile(const QString& AFileName, qsizetype AMaxLength) {
    TTextFileRead Result;
    QFile File(AFileName);
    if (QFileInfo(AFileName).isDir()) {
        Result.Error = QStringLiteral("\"%1\" is a folder, not a text file.").arg(AFileName);
        return Result;
    }
    if (!File.open(QIODevice::ReadOnly)) {
        Result.Error = QStringLiteral("Cannot open \"%1\": %2.").arg(AFileName, File.errorString());
        return Result;
    }
    const qsizetype MaxBytes = BYTE_ORDER_MARK.size() + MOST_BYTES_PER_CHARACTER * AMaxLength;
    // Read to one byte past the bound, so that a device with no end is refused as well.
    const QByteArray Bytes = File.read(MaxBytes + 1);
    if (File.error() != QFileDevice::NoError) {
        Result.Error = QStringLiteral("Cannot read \"%1\": %2.").arg(AFileName, File.errorString());
        return Result;
    }
    if (Bytes.size() > MaxBytes) {
        Result.Error = TooLarge(AFileName, AMaxLength);
        return Result;
    }
    // The mark is decoded with the rest, so that an offset counts every byte of the file.
    TUtf8Decoder Decoder;
    std::vector<char16_t> Units;
    if (!Decoder.Feed(Bytes.constData(), size_t(Bytes.size()), Units)) {
        Result.Error = QStringLiteral("\"%1\" is not UTF-8 text: the byte at offset %2 is not "
                                      "valid there. Nothing was opened.")
                           .arg(AFileName)
                           .arg(Decoder.ErrorOffset());
        return Result;
    }
    if (!Decoder.Finish()) {
        Result.Error = QStringLiteral("\"%1\" is not UTF-8 text: it ends at byte offset %2 "
                                      "inside a character. Nothing was opened.")
                           .arg(AFileName)
                           .arg(Decoder.ErrorOffset());
        return Result;
    }
    TTextFile Text;
    Text.ByteOrderMark = Bytes.startsWith(BYTE_ORDER_MARK);
    const size_t Skip = Text.ByteOrderMark ? 1 : 0;
    Text.Text = QString(reinterpret_cast<const QChar*>(Units.data() + Skip),
                        qsizetype(Units.size() - Skip));
    TakeLineBreaks(Text.Text, Text.LineBreak);
    if (Text.Text.size() + Text.Text.count(u'\n') > AMaxLength) {
        Result.Error = TooLarge(AFileName, AMaxLength);
        return Result;
    }
    Result.File = std::move(Text);
    return Result;
}

QString WriteTextFile(const QString& AFileName, const TTextFile& AFile) {
    const auto Refused = [&](const QString& AReason) {
        return QStringLiteral("Cannot save \"%1\": %2. The file was not changed.")
            .arg(AFileName, AReason);
    };
    // Encoded as the memo shows the text, so that a fault's place counts as the memo does.
    TUtf8Encoder Encoder;
    std::string Bytes;
    if (AFile.ByteOrderMark)
        Bytes.assign(BYTE_ORDER_MARK.constData(), size_t(BYTE_ORDER_MARK.size()));
    const auto* Units = reinterpret_cast<const char16_t*>(AFile.Text.utf16());
    if (!Encoder.Feed(Units, size_t(AFile.Text.size()), Bytes) || !Encoder.Finish()) {
        const qsizetype At = qsizetype(Encoder.ErrorUnit());
        return Refused(QStringLiteral("character %1 of the text is half of a pair (U+%2), "
                                      "which UTF-8 cannot hold")
                           .arg(At + 1 + QStringView(AFile.Text).first(At).count(u'\n'))
                           .arg(QString::number(Encoder.ErrorValue(), 16).toUpper()));
    }
    if (AFile.LineBreak != TLineBreak::Lf) {
        const QByteArray Break = LineBreakText(AFile.LineBreak).toLatin1();
        std::string WithBreaks;
        WithBreaks.reserve(Bytes.size());
        for (char C : Bytes)
            if (C == '\n')
                WithBreaks.append(Break.constData(), size_t(Break.size()));
            else
                WithBreaks.push_back(C);
        Bytes = std::move(WithBreaks);
    }
    TReplacedFile File;
    if (!File.Open(QFile::encodeName(AFileName).toStdString()) ||
        !File.Commit(Bytes.data(), Bytes.size()))
        return Refused(QString::fromLocal8Bit(File.Error().c_str()).toLower());
    return QString();
}
