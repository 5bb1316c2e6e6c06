#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Threads started once for a whole search and handed one round of work at a time: a Viterbi
// pass shares each character's work out, and starting threads for every character cost about a
// quarter of the processor time of a depth's reading (bench_depth_break). Run gives each worker its
// share and the calling thread share 0, and returns once every share is done; what a share throws
// is thrown again there, by the thread that waits (an exception leaving a std::thread would end the
// program with no word of what failed). The destructor stops the workers and joins them, also while
// an exception from the caller unwinds the search.
class TWorkerPool {
public:
    // AThreads counts the calling thread: 1 starts none and runs every round on the caller.
    explicit TWorkerPool(unsigned AThreads) {
        const unsigned Extra = AThreads > 1 ? AThreads - 1 : 0;
        FThreads.reserve(Extra);
        try {
            for (unsigned w = 1; w <= Extra; ++w)
                FThreads.emplace_back([this, w] { Serve(w); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;
    ~TWorkerPool() { Stop(); }

    // The shares of a round: the calling thread and the workers.
    unsigned Size() const { return unsigned(FThreads.size()) + 1; }

    // AWork(w) for every w below Size() at once, share 0 on the calling thread. AWork is only
    // read, by all the threads, until Run returns.
    template <class TWork> void Run(const TWork& AWork) {
        if (FThreads.empty()) {
            AWork(0u);
            return;
        }
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FWork = &AWork;
            FCall = [](const void* AThat, unsigned AShare) {
                (*static_cast<const TWork*>(AThat))(AShare);
            };
            FPending = unsigned(FThreads.size());
            ++FRound;
        }
        FStart.notify_all();
        std::exception_ptr Own;
        try {
            AWork(0u);
        } catch (...) {
            Own = std::current_exception();
        }
        std::unique_lock<std::mutex> Lock(FMutex);
        // The workers read AWork, which lives on this thread's stack: wait for them all even
        // when share 0 threw.
        FDone.wait(Lock, [this] { return FPending == 0; });
        FWork = nullptr;
        std::exception_ptr Error = Own ? Own : std::exchange(FError, nullptr);
        FError = nullptr;
        Lock.unlock();
        if (Error)
            std::rethrow_exception(Error);
    }

private:
    void Serve(unsigned AShare) {
        std::uint64_t Seen = 0;
        for (;;) {
            const void* Work;
            void (*Call)(const void*, unsigned);
            {
                std::unique_lock<std::mutex> Lock(FMutex);
                FStart.wait(Lock, [&] { return FStopping || FRound != Seen; });
                if (FStopping)
                    return;
                Seen = FRound;
                Work = FWork;
                Call = FCall;
            }
            std::exception_ptr Error;
            try {
                Call(Work, AShare);
            } catch (...) {
                Error = std::current_exception();
            }
            {
                const std::lock_guard<std::mutex> Lock(FMutex);
                if (Error && !FError)
                    FError = std::move(Error);
                if (--FPending == 0)
                    FDone.notify_one();
            }
        }
    }

    void Stop() {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FStopping = true;
        }
        FStart.notify_all();
        for (std::thread& Thread : FThreads)
            if (Thread.joinable())
                Thread.join();
        FThreads.clear();
    }

    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::condition_variable FStart, FDone;
    const void* FWork = nullptr;
    void (*FCall)(const void*, unsigned) = nullptr;
    std::uint64_t FRound = 0;
    unsigned FPending = 0;
    bool FStopping = false;
    std::exception_ptr FError;
};
