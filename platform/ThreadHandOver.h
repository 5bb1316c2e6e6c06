#pragma once

// Marks for ThreadSanitizer where data passes between two threads through a blocking queued
// call: the call's semaphore lives inside Qt, which ThreadSanitizer cannot see in an
// uninstrumented Qt. Empty in every other build.
//
// The sender calls ReleaseHandOver once Qt holds the call's arguments and before it posts the
// call (from a direct connection made before the queued one), and AcquireHandOver when the call
// has returned. A receiver holds a TReceivedHandOver while Qt delivers the call to it (in its
// event() for QEvent::MetaCall): Qt reads the arguments from the sender's stack before the slot
// runs.

// True in a ThreadSanitizer build, where the marks do something.
bool HandOverMarked();
void ReleaseHandOver();
void AcquireHandOver();

class TReceivedHandOver {
public:
    TReceivedHandOver() { AcquireHandOver(); }
    ~TReceivedHandOver() { ReleaseHandOver(); }
    TReceivedHandOver(const TReceivedHandOver&) = delete;
    TReceivedHandOver& operator=(const TReceivedHandOver&) = delete;
};
