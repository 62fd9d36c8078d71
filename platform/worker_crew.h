// The worker threads of the Linux platform. A thread is started the first time a computation
// asks for it and then kept: between jobs it sleeps, and the next job that asks for a worker
// wakes it, which takes a few microseconds where a new thread takes some tens. So the radix
// conversion runs on the threads that the series started. Threads still waiting when the
// program ends end with the process.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace platform {

class WorkerCrew {
public:
    WorkerCrew() = default;
    WorkerCrew(const WorkerCrew&) = delete;
    WorkerCrew& operator=(const WorkerCrew&) = delete;
    // Ends every thread and waits for it; no job may be running.
    ~WorkerCrew();

    // Runs job(context) on a waiting thread, or on a new one; false when no thread could be had.
    bool start(WorkerJob job, void* context);
    // Waits until every job started since the last join has ended.
    void join();

private:
    enum State : uint32_t { WAITING, GIVEN, DONE, ENDING };

    // One thread's mailbox: the job is written before the state becomes GIVEN, and the job's
    // work is complete before the state becomes DONE (release and acquire on the state).
    struct alignas(64) Slot {
        std::atomic<uint32_t> state{WAITING};
        WorkerJob job = nullptr;
        void* context = nullptr;
        pthread_t thread{};
    };

    static void* serve(void* slot);

    std::array<Slot, MAX_THREADS> slots_{};
    unsigned threads_ = 0;  // started, in slots_[0, threads_)
    unsigned given_ = 0;    // jobs given since the last join, in slots_[0, given_)
};

}  // namespace platform
