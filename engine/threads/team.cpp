#include "engine/threads/team.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

#include "core/run_options.h"
#include "engine/tuning.h"
#include "platform/platform.h"
#include "platform/word_wait.h"

namespace team {

namespace {

DelayHook delay_hook = nullptr;

inline void delay(Point point) {
    if (delay_hook != nullptr) [[unlikely]]
        delay_hook(point);
}

struct Shared {
    Job job;
    std::atomic<uint32_t> next_task{0};
};

struct Member {
    Shared* shared;
    void* memory;
};

void take_tasks(Shared& shared, void* memory) {
    const Job& job = shared.job;
    if (job.begin != nullptr) job.begin(job.context, memory);
    for (;;) {
        const uint32_t task = shared.next_task.fetch_add(1, std::memory_order_relaxed);
        if (task >= job.tasks) return;
        job.run(job.context, task, memory);
    }
}

void worker(void* member) {
    const Member& m = *static_cast<Member*>(member);
    take_tasks(*m.shared, m.memory);
}

}  // namespace

void reset(Progress& p) { p.word.store(NOTHING_READY, std::memory_order_relaxed); }

void publish(Progress& p, uint32_t ready) {
    delay(Point::publish);
    const uint32_t was = p.word.exchange(ready, std::memory_order_release);
    if ((was & ASLEEP) != 0) {
        delay(Point::wake);
        platform::wake_all(p.word);
    }
}

uint32_t current(const Progress& p) {
    delay(Point::look);
    return p.word.load(std::memory_order_acquire) & ~ASLEEP;
}

uint32_t wait_until(Progress& p, uint32_t needed) {
    delay(Point::wait);
    uint32_t ready = 0;
    if (spin_until([&] {
            ready = p.word.load(std::memory_order_acquire) & ~ASLEEP;
            return ready <= needed;
        })) {
        return ready;
    }
    delay(Point::look);
    uint32_t word = p.word.load(std::memory_order_acquire);
    for (;;) {
        if ((word & ~ASLEEP) <= needed) return word & ~ASLEEP;
        if ((word & ASLEEP) == 0) {
            delay(Point::mark);
            // On failure, word becomes the value that came in between: look at it again.
            if (!p.word.compare_exchange_strong(word, word | ASLEEP, std::memory_order_acquire)) {
                continue;
            }
            word |= ASLEEP;
        }
        sleep_on(p.word, word);
        word = p.word.load(std::memory_order_acquire);
    }
}

void sleep_on(std::atomic<uint32_t>& word, uint32_t expected) {
    delay(Point::sleep);
    platform::wait_while(word, expected);
    delay(Point::woken);
}

void signal(Events& events) {
    events.count.fetch_add(1, std::memory_order_seq_cst);
    delay(Point::wake);
    platform::wake_all(events.count);
}

void set_delay_hook(DelayHook hook) { delay_hook = hook; }

void delay_at(Point point) { delay(point); }

namespace {

// The job open between start and finish or abandon, and its workers.
Shared shared;
std::array<Member, platform::MAX_THREADS> members;
unsigned workers = 0;
bool is_open = false;

// The workers' end: they are joined, each one's memory given to end (when `ended`) and back.
void end_workers(bool ended) {
    platform::Platform& dos = platform::current();
    if (workers > 0) dos.join_workers();
    const Job& job = shared.job;
    for (unsigned i = 0; i < workers; ++i) {
        if (ended && job.end != nullptr) job.end(job.context, members[i].memory);
        if (members[i].memory != nullptr) dos.free_worker_memory(members[i].memory);
    }
    workers = 0;
    is_open = false;
}

}  // namespace

unsigned start(const Job& job) {
    assert(!is_open);
    platform::Platform& dos = platform::current();
    shared.job = job;
    shared.next_task.store(0, std::memory_order_relaxed);
    is_open = true;
    // A thread with no task would only be started and joined. The run's bound (RUVA_THREADS) and
    // the platform keep to what the job can use; a test's platform may give more, to run the
    // tasks on many threads at any size.
    const unsigned tasks = std::max<uint32_t>(job.tasks, 1);
    const unsigned useful = std::min(tasks, std::max<uint32_t>(job.threads, 1));
    const RunOptions& options = run_options;
    const unsigned given = options.threads_outright ? std::max(options.threads, 1u)
                           : options.threads != 0   ? std::min(options.threads, useful)
                                                    : dos.thread_count(useful);
    const unsigned wanted = std::min(given, tasks);
    // A worker that the system refuses, or its memory, is one worker fewer, and the rest are
    // still tried: a refusal now and then (EAGAIN, a thread limit just reached) costs no more.
    workers = 0;
    for (unsigned tries = 1; tries < wanted; ++tries) {
        void* memory = nullptr;
        if (job.memory_bytes != 0) {
            memory = dos.worker_memory(job.memory_bytes);
            if (memory == nullptr) continue;
        }
        members[workers] = {&shared, memory};
        if (!dos.start_worker(worker, &members[workers])) {
            if (memory != nullptr) dos.free_worker_memory(memory);
            continue;
        }
        ++workers;
    }
    return workers;
}

void finish() {
    assert(is_open);
    const Job& job = shared.job;
    take_tasks(shared, job.own_memory);
    end_workers(true);
    if (job.end_own && job.end != nullptr) job.end(job.context, job.own_memory);
}

void abandon() {
    assert(is_open);
    // A task already taken waits only on earlier ones, all taken by workers that are running.
    shared.next_task.store(shared.job.tasks, std::memory_order_relaxed);
    end_workers(false);
}

bool open() { return is_open; }

void run(const Job& job) {
    start(job);
    finish();
}

}  // namespace team
