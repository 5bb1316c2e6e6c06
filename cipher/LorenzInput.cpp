#include "LorenzInput.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString CodeNumber(char32_t ACode) {
    return QStringLiteral("U+%1").arg(
        QString::number(quint32(ACode), 16).toUpper().rightJustified(4, u'0'));
}

bool IsControl(char32_t ACode) {
    return ACode < 0x20 || (ACode >= 0x7F && ACode < 0xA0);
}

// AText with each control character written as <U+001B>, line feeds too unless AKeepLineFeeds.
QString Escaped(QStringView AText, bool AKeepLineFeeds) {
    QString Result;
    Result.reserve(AText.size());
    for (QChar C : AText) {
        const char32_t Code = C.unicode();
        if (IsControl(Code) && !(AKeepLineFeeds && Code == u'\n'))
            Result += u'<' + CodeNumber(Code) + u'>';
        else
            Result += C;
    }
    return Result;
}

QString SystemError(int AError) {
    return QString::fromLocal8Bit(std::strerror(AError));
}

} // namespace

QString DescribeCharacter(char32_t ACode) {
    if (IsControl(ACode))
        return QStringLiteral("the control character %1").arg(CodeNumber(ACode));
    const bool Shows = ACode <= 0x10FFFF && !QChar::isSurrogate(ACode) && QChar::isPrint(ACode) &&
                       !QChar::isSpace(ACode) && QChar::category(ACode) != QChar::Other_Format &&
                       ACode != QChar::ReplacementCharacter;
    if (!Shows)
        return QStringLiteral("the character %1").arg(CodeNumber(ACode));
    return QStringLiteral("\"%1\"").arg(QString::fromUcs4(&ACode, 1));
}

QString PrintableText(QStringView AText) {
    return Escaped(AText, false);
}

QString QuotedText(QStringView AText) {
    return u'"' + Escaped(AText, false) + u'"';
}

QString PrintableMessage(QStringView AMessage) {
    return Escaped(AMessage, true);
}

TSmallFile ReadSmallFile(const QString& AFileName, qint64 ALimit) {
    TSmallFile File;
    auto Failed = [&](TSmallFile::TFault AFault, int AError) {
        File.Fault = AFault;
        File.Reason = SystemError(AError);
        File.Content.clear();
        return File;
    };
    const int Fd = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return Failed(TSmallFile::CannotOpen, errno);
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } Closer{Fd};
    struct stat Info;
    if (::fstat(Fd, &Info) != 0)
        return Failed(TSmallFile::CannotOpen, errno);
    if (S_ISDIR(Info.st_mode))
        return Failed(TSmallFile::CannotOpen, EISDIR);
    if (S_ISREG(Info.st_mode)) {
        File.Size = Info.st_size;
        if (File.Size > ALimit) {
            File.Fault = TSmallFile::TooLarge;
            return File;
        }
    }
    // Read in pieces up to one byte past the bound, which shows that the file goes on: a pipe
    // or a device may never end, and its size says nothing.
    constexpr qint64 PIECE = 1 << 16;
    for (;;) {
        const qint64 Old = File.Content.size();
        const qint64 Want = std::min(PIECE, ALimit + 1 - Old);
        if (Want <= 0)
            break;
        File.Content.resize(Old + Want);
        const ssize_t Got = ::read(Fd, File.Content.data() + Old, size_t(Want));
        if (Got < 0 && errno == EINTR) {
            File.Content.resize(Old);
            continue;
        }
        if (Got < 0)
            return Failed(TSmallFile::CannotRead, errno);
        File.Content.resize(Old + Got);
        if (Got == 0)
            break;
    }
    if (File.Content.size() > ALimit) {
        File.Content.clear();
        File.Fault = TSmallFile::TooLarge;
    }
    return File;
}
