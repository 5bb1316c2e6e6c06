#include "ThreadHandOver.h"

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* AAddress);
extern "C" void __tsan_release(void* AAddress);

namespace {
// Every hand-over synchronises on this one address.
char HandOver;
} // namespace

bool HandOverMarked() {
    return true;
}
void ReleaseHandOver() {
    __tsan_release(&HandOver);
}
void AcquireHandOver() {
    __tsan_acquire(&HandOver);
}
#else
bool HandOverMarked() {
    return false;
}
void ReleaseHandOver() {}
void AcquireHandOver() {}
#endif
