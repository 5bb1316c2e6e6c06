#include "RereadableInput.h"

#include "StandardStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string TemporaryFolder() {
    const char* Folder = std::getenv("TMPDIR");
    return Folder && *Folder ? Folder : "/tmp";
}

TRereadableInput::TRereadableInput(size_t AMemoryBound) : FMemoryBound(AMemoryBound) {
    struct stat Info;
    FOrigin = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    FSeekable = FOrigin >= 0 && ::fstat(STDIN_FILENO, &Info) == 0 && S_ISREG(Info.st_mode);
}

TRereadableInput::~TRereadableInput() {
    if (FSpool >= 0)
        ::close(FSpool);
}

bool TRereadableInput::Fail(const std::string& AWhat, int AError) {
    FError = AWhat + ": " + std::strerror(AError);
    return false;
}

bool TRereadableInput::Keep(const char* AData, size_t ASize) {
    if (FSpool < 0 && FKept.size() + ASize <= FMemoryBound) {
        FKept.append(AData, ASize);
        return true;
    }
    if (FSpool < 0) {
        std::string Name = TemporaryFolder() + "/skellmar-XXXXXX";
        FSpool = ::mkostemp(Name.data(), O_CLOEXEC);
        if (FSpool < 0)
            return Fail("cannot make a temporary file in " + TemporaryFolder(), errno);
        ::unlink(Name.c_str());
        std::string Kept;
        Kept.swap(FKept);
        if (!Keep(Kept.data(), Kept.size()))
            return false;
    }
    for (size_t Done = 0; Done < ASize;) {
        const ssize_t n = ::write(FSpool, AData + Done, ASize - Done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Fail("cannot keep the input in a temporary file in " + TemporaryFolder(),
                        n < 0 ? errno : ENOSPC);
        Done += size_t(n);
    }
    return true;
}

ssize_t TRereadableInput::Read(char* AData, size_t ASize) {
    if (!FSecond || FSeekable) {
        const ssize_t n = ReadInput(AData, ASize);
        if (n < 0) {
            Fail("cannot read the input", errno);
            return -1;
        }
        if (!FSecond && !FSeekable && !Keep(AData, size_t(n)))
            return -1;
        return n;
    }
    if (FSpool < 0) {
        const size_t n = std::min(ASize, FKept.size() - FKeptRead);
        std::memcpy(AData, FKept.data() + FKeptRead, n);
        FKeptRead += n;
        return ssize_t(n);
    }
    for (;;) {
        const ssize_t n = ::read(FSpool, AData, ASize);
        if (n >= 0)
            return n;
        if (errno != EINTR) {
            Fail("cannot read back the temporary file", errno);
            return -1;
        }
    }
}

bool TRereadableInput::Rewind() {
    FSecond = true;
    FKeptRead = 0;
    if (FSeekable && ::lseek(STDIN_FILENO, FOrigin, SEEK_SET) < 0)
        return Fail("cannot read the input again", errno);
    if (FSpool >= 0 && ::lseek(FSpool, 0, SEEK_SET) < 0)
        return Fail("cannot read back the temporary file", errno);
    return true;
}
