// The threads of one computation: the calling thread and the workers that the platform gives,
// taking the tasks of a list in order, one task at a time, and the progress that a task
// publishes for the task that follows it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace team {

// How far the output of a task is final, published as it goes: a task that reads that output
// waits until the value has come down far enough. One task reads it, at most.
struct alignas(64) Progress {
    std::atomic<uint32_t> ready;
    std::atomic<uint32_t> waiting;
};

inline constexpr uint32_t NOTHING_READY = UINT32_MAX;

void reset(Progress& p);
void publish(Progress& p, uint32_t ready);
// Waits until p.ready is at most `needed` and gives it: a short spin, then asleep, so that a
// thread that the system has set aside holds up the one behind it only as long as it must.
uint32_t wait_until(Progress& p, uint32_t needed);

// A list of tasks. Each thread first calls begin with its own working memory, then run for
// every task it takes; a task waits only on earlier tasks, which are all taken by threads that
// are running, so the list is always completed, whatever the number of threads. Once every task
// is done, end is called on the calling thread with each worker's memory.
struct Job {
    uint32_t tasks;
    void* context;
    void (*begin)(void* context, void* memory);
    void (*run)(void* context, uint32_t task, void* memory);
    void (*end)(void* context, void* memory);
    size_t memory_bytes;  // of each worker's memory; 0 for none
    void* own_memory;     // the calling thread's
};

// Runs the job on as many threads as the platform allows, the calling one included. A worker
// that cannot be started, or whose memory is refused, is not there: the others do its share.
void run(const Job& job);

}  // namespace team
