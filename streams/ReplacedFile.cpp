#include "ReplacedFile.h"

#include "PendingFiles.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TReplacedFile::~TReplacedFile() {
    if (FFd >= 0)
        ::close(FFd);
    if (!FTemporary.empty()) {
        ::unlink(FTemporary.c_str());
        RemovePendingFile(FTemporary.c_str());
    }
}

bool TReplacedFile::Fail(int AError) {
    FError = std::strerror(AError);
    return false;
}

bool TReplacedFile::Open(const std::string& APath) {
    struct stat Info;
    const bool Exists = ::stat(APath.c_str(), &Info) == 0;
    if (Exists && S_ISDIR(Info.st_mode))
        return Fail(EISDIR);
    if (Exists && !S_ISREG(Info.st_mode)) {
        FFd = ::open(APath.c_str(), O_WRONLY | O_CLOEXEC);
        return FFd >= 0 || Fail(errno);
    }
    // Through a link the file it points to is replaced, not the link.
    FPath = APath;
    if (Exists) {
        char Target[PATH_MAX];
        if (::realpath(APath.c_str(), Target))
            FPath = Target;
    } else if (errno != ENOENT) {
        return Fail(errno);
    }
    const size_t Slash = FPath.rfind('/');
    const std::string Folder =
        Slash == std::string::npos ? std::string() : FPath.substr(0, Slash + 1);
    const std::string Name = Slash == std::string::npos ? FPath : FPath.substr(Slash + 1);
    std::string Temporary = Folder + "." + Name + ".XXXXXX";
    FFd = ::mkostemp(Temporary.data(), O_CLOEXEC);
    if (FFd < 0)
        return Fail(errno);
    if (!AddPendingFile(Temporary.c_str())) {
        ::unlink(Temporary.c_str());
        return Fail(EMFILE);
    }
    FTemporary = Temporary;
    // The permissions an ordinary new file gets, or those of the file it replaces.
    mode_t Mode = Info.st_mode & 07777;
    if (!Exists) {
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        Mode = 0666 & ~Mask;
    }
    if (::fchmod(FFd, Mode) != 0)
        return Fail(errno);
    return true;
}

bool TReplacedFile::Commit(const char* AData, size_t ASize) {
    return Write(AData, ASize) && Publish();
}

bool TReplacedFile::Write(const char* AData, size_t ASize) {
    if (FFd < 0)
        return Fail(EBADF);
    for (size_t Done = 0; Done < ASize;) {
        const ssize_t n = ::write(FFd, AData + Done, ASize - Done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail(n < 0 ? errno : ENOSPC);
        Done += size_t(n);
    }
    if (FTemporary.empty()) {
        const int Closed = ::close(FFd);
        FFd = -1;
        return Closed == 0 || Fail(errno);
    }
    if (::fsync(FFd) != 0)
        return Fail(errno);
    const int Closed = ::close(FFd);
    FFd = -1;
    return Closed == 0 || Fail(errno);
}

bool TReplacedFile::Publish() {
    if (FTemporary.empty())
        return true;
    if (FFd >= 0)
        return Fail(EBADF);
    if (::rename(FTemporary.c_str(), FPath.c_str()) != 0)
        return Fail(errno);
    RemovePendingFile(FTemporary.c_str());
    FTemporary.clear();
    return true;
}
