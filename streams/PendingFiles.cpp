#include "PendingFiles.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

// More outputs than a command line of this program names in practice: one each for
// --break-wheels, --plot and --depth-out, and one for each --also file.
constexpr int SLOTS = 1024;

struct TSlot {
    std::atomic<bool> Used{false};
    char Path[PATH_MAX];
};

// Static storage: the pages of slots never used are never touched.
TSlot Slots[SLOTS];

const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void RemoveAndDie(int ASignal) {
    const int SavedErrno = errno;
    for (TSlot& Slot : Slots)
        if (Slot.Used.load(std::memory_order_acquire))
            ::unlink(Slot.Path);
    // Die of the signal, as the program would have without this handler, so that the shell
    // that started it sees why.
    struct sigaction Default {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    ::sigaction(ASignal, &Default, nullptr);
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, ASignal);
    ::pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
    ::raise(ASignal);
    errno = SavedErrno;
}

} // namespace

void RemovePendingFilesOnSignals() {
    for (const int Signal : SIGNALS) {
        struct sigaction Old {};
        ::sigaction(Signal, nullptr, &Old);
        // A signal the program was started ignoring (nohup, a shell's trap '') stays ignored.
        if (Old.sa_handler == SIG_IGN)
            continue;
        struct sigaction Action {};
        Action.sa_handler = RemoveAndDie;
        sigemptyset(&Action.sa_mask);
        for (const int Other : SIGNALS)
            sigaddset(&Action.sa_mask, Other);
        ::sigaction(Signal, &Action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

bool AddPendingFile(const char* APath) {
    const size_t Length = std::strlen(APath);
    if (Length >= PATH_MAX)
        return false;
    for (TSlot& Slot : Slots)
        if (!Slot.Used.load(std::memory_order_relaxed)) {
            std::memcpy(Slot.Path, APath, Length + 1);
            Slot.Used.store(true, std::memory_order_release);
            return true;
        }
    return false;
}

void RemovePendingFile(const char* APath) {
    for (TSlot& Slot : Slots)
        if (Slot.Used.load(std::memory_order_relaxed) && std::strcmp(Slot.Path, APath) == 0) {
            Slot.Used.store(false, std::memory_order_release);
            return;
        }
}
