#pragma once

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// Threads of a search whose failures reach the thread that waits for them. An exception
// leaving a std::thread ends the program at once (std::terminate), so that not enough memory
// in a worker would abort with no word of what failed; here it is kept and thrown again by
// Join, where the program's error report sees it. Destroyed before Join (the waiting thread
// threw itself), it waits for the workers and drops what they threw.
class TWorkerThreads {
public:
    TWorkerThreads() = default;
    TWorkerThreads(const TWorkerThreads&) = delete;
    TWorkerThreads& operator=(const TWorkerThreads&) = delete;
    ~TWorkerThreads() { Wait(); }

    template <class TWork> void Start(TWork&& AWork) {
        FThreads.emplace_back([this, Work = std::forward<TWork>(AWork)]() mutable {
            try {
                Work();
            } catch (...) {
                const std::lock_guard<std::mutex> Lock(FMutex);
                if (!FError)
                    FError = std::current_exception();
            }
        });
    }

    // Waits for every worker, then throws the first exception any of them threw.
    void Join() {
        Wait();
        if (FError)
            std::rethrow_exception(std::exchange(FError, nullptr));
    }

private:
    void Wait() {
        for (std::thread& Thread : FThreads)
            if (Thread.joinable())
                Thread.join();
        FThreads.clear();
    }

    std::vector<std::thread> FThreads;
    std::mutex FMutex;
    std::exception_ptr FError;
};
