#include "StandardStreams.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(const char* AData, size_t ASize) {
    size_t Done = 0;
    while (Done < ASize) {
        const ssize_t n = ::write(STDOUT_FILENO, AData + Done, ASize - Done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        Done += size_t(n);
    }
    return true;
}

ssize_t ReadInput(char* AData, size_t ASize) {
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, AData, ASize);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}
