/*
 * Acts out the platform's services in memory: output goes to strings, paragraphs come from a pool,
 * and workers are real threads. A service that can fail numbers its requests with a counter and
 * asks its Fault whether the current one fails. Most services also leave an event through note,
 * which drops it unless keep_events is set. run installs the platform and calls START, and the
 * exception thrown by terminate carries the exit code back out.
 */
#include "support/simulated_platform.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "platform/command_tail.h"
#include "shell/start.h"

namespace sim {

namespace {

std::string hex4(platform::Segment s) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", s);
    return text;
}

}  // namespace

bool Fault::strikes(uint32_t index) {
    // With `at` unset no request fails, whatever from_then_on says, and hits stays 0.
    const bool fails = at && (index == *at || (from_then_on && index > *at));
    if (fails) ++hits;
    return fails;
}

SimulatedPlatform::SimulatedPlatform(uint32_t pool_paragraphs)
    : pool_(pool_paragraphs, 0x0100), tail_(new uint8_t[platform::COMMAND_TAIL_SIZE]) {
    // Integer division: readings 0 to 999999 give 0, the next million give 1. The lambda reads
    // this object's counter, so it must not outlive the object.
    ticks = [this] { return tick_readings / 1000000; };
    set_command_line({});
}

void SimulatedPlatform::set_command_line(const std::vector<std::string_view>& words) {
    std::array<uint8_t, platform::COMMAND_TAIL_SIZE> area{};
    // The result decides whether command_tail gives the area or null.
    tail_carried_ = platform::build_command_tail(words, area);
    std::memcpy(tail_.get(), area.data(), area.size());
}

void SimulatedPlatform::set_command_tail(const std::vector<uint8_t>& area) {
    std::memset(tail_.get(), 0, platform::COMMAND_TAIL_SIZE);
    // An empty vector may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!area.empty()) {
        std::memcpy(tail_.get(), area.data(),
                    std::min<size_t>(area.size(), platform::COMMAND_TAIL_SIZE));
    }
    tail_carried_ = true;
}

void SimulatedPlatform::note(std::string event) {
    if (keep_events) events.push_back(std::move(event));
}

void SimulatedPlatform::note_print(std::string_view bytes) {
    if (!keep_events) return;
    // Only a print directly before this one is extended; any other event in between starts a new
    // entry.
    if (events.empty() || !events.back().starts_with("print ")) events.emplace_back("print ");
    events.back().append(bytes);
}

void SimulatedPlatform::print_string(const uint8_t* message) {
    // The message must hold a '$', since nothing else stops the scan. The '$' itself is not
    // printed.
    const uint8_t* end = message;
    while (*end != '$') ++end;
    const std::string_view bytes(reinterpret_cast<const char*>(message),
                                 static_cast<size_t>(end - message));
    console.append(bytes);
    note_print(bytes);
}

void SimulatedPlatform::print_char(uint8_t c) {
    const char byte = static_cast<char>(c);
    console.push_back(byte);
    note_print(std::string_view(&byte, 1));
}

bool SimulatedPlatform::create_file(const char* path, platform::Handle& handle) {
    const std::string name(path);
    // The index advances on refused requests too, so a fault's `at` counts attempts, not files
    // made.
    if (create_fault.strikes(creates_++)) {
        note("create " + name + " refused");
        return false;
    }
    note("create " + name);
    // Makes the entry, or empties the one an earlier create of the same name left.
    files[name].clear();
    created.push_back(name);
    handle = next_handle_++;
    handle_names_[handle] = name;
    return true;
}

uint16_t SimulatedPlatform::write_handle(platform::Handle handle, const uint8_t* bytes,
                                         uint16_t count) {
    const uint16_t n = write_bytes(handle, bytes, count);
    write_counts.push_back(count);
    // Never cleared, so one short write makes every later flush fail.
    if (n < count) write_failed_ = true;
    note("write " + std::to_string(count) + (n < count ? " gave " + std::to_string(n) : ""));
    return n;
}

uint16_t SimulatedPlatform::write_bytes(platform::Handle handle, const uint8_t* bytes,
                                        uint16_t count) {
    // Leaves before an index is taken, so empty writes do not shift the request at which a fault
    // strikes.
    if (count == 0) return 0;
    const uint32_t index = writes_++;
    if (write_fault.strikes(index)) return 0;
    uint16_t n = count;
    // Rounds down: 5 bytes become 2, and a single byte becomes none.
    if (short_write_fault.strikes(index)) n = count / 2;
    std::string* out = &console;
    if (handle != platform::STDOUT_HANDLE) {
        out = &files.at(handle_names_.at(handle));
        if (disk_capacity) {
            // The comparison keeps the unsigned subtraction from wrapping. With a capacity of 100
            // and 90 bytes written, a request for 20 writes 10. Console output takes no room.
            const uint64_t room = *disk_capacity > file_bytes_ ? *disk_capacity - file_bytes_ : 0;
            n = static_cast<uint16_t>(std::min<uint64_t>(n, room));
        }
        file_bytes_ += n;
    }
    out->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

bool SimulatedPlatform::flush() {
    const uint32_t index = flushes++;
    // After a failed write the flush fault is not consulted, so its hits do not rise, though the
    // index still advances.
    const bool done = !write_failed_ && !flush_fault.strikes(index);
    note(done ? "flush" : "flush failed");
    return done;
}

bool SimulatedPlatform::allocate_memory(uint16_t paragraphs, platform::Segment& segment) {
    const uint32_t index = allocation_requests++;
    // A request struck by the fault does not reach the pool, which stays as it was.
    const bool done = !allocation_fault.strikes(index) && pool_.allocate(paragraphs, segment);
    note("allocate " + std::to_string(paragraphs) + (done ? " at " + hex4(segment) : " refused"));
    return done;
}

void SimulatedPlatform::free_memory(platform::Segment segment) {
    note("free " + hex4(segment));
    pool_.release(segment);
}

void SimulatedPlatform::resize_memory(platform::Segment segment, uint16_t paragraphs) {
    note("resize " + hex4(segment) + " to " + std::to_string(paragraphs));
    pool_.resize(segment, paragraphs);
}

void SimulatedPlatform::terminate(uint8_t code) {
    exit_code = code;
    note("exit " + std::to_string(code));
    // Throwing keeps the promise not to return; the code and the event are recorded first, so a
    // test can read them afterwards.
    throw RunEnded{code};
}

uint32_t SimulatedPlatform::read_tick_counter() {
    // The counter is read before tick_readings goes up, so the callback sees the index of this
    // reading, from 0. TickScript relies on that to find its phase.
    const uint32_t t = ticks();
    ++tick_readings;
    note("tick");
    return t;
}

uint16_t SimulatedPlatform::push_sp(uint16_t sp) {
    // The 8086 stores SP as already lowered by the push, the later processors as it was before:
    // 0x0100 gives 0x00FE or 0x0100.
    return processor == Processor::i8086 ? static_cast<uint16_t>(sp - 2) : sp;
}

uint16_t SimulatedPlatform::load_flags(uint16_t flags) {
    switch (processor) {
        case Processor::i8086:
            return flags | 0xF000;  // bits 12 to 15 always read as set
        case Processor::i80286:
            return flags & 0x0FFF;  // in real mode bits 12 to 15 always read as clear
        case Processor::i80386:
            break;
    }
    return flags;
}

bool SimulatedPlatform::start_worker(platform::WorkerJob job, void* context) {
    if (worker_start_fault.strikes(worker_start_requests++)) {
        return false;
    }
    workers_.emplace_back([this, job, context] {
        job(context);
        // Counted once the job has returned, on the worker's own thread, hence the atomic.
        ++workers_running_;
    });
    return true;
}

void SimulatedPlatform::join_workers() {
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    // Read after the joins, so every joined job is included. The count is not reset, so it adds up
    // over several rounds of workers.
    workers_run = workers_running_.load();
}

void* SimulatedPlatform::worker_memory(size_t bytes) {
    if (worker_memory_fault.strikes(worker_memory_requests++)) {
        return nullptr;
    }
    // Raised only past the fault check, so a refused request leaves no block to give back.
    ++worker_memory_held;
    // Filled with a pattern, so that memory the engine forgets to clear shows in its result.
    void* memory = ::operator new (bytes, std::align_val_t{64});
    std::memset(memory, 0xA5, bytes);
    return memory;
}

void SimulatedPlatform::free_worker_memory(void* memory) {
    // Each block must come from worker_memory: the delete below has to name the same alignment as
    // the new there.
    --worker_memory_held;
    ::operator delete (memory, std::align_val_t{64});
}

uint8_t run(SimulatedPlatform& p) {
    platform::install(p);
    try {
        // Only RunEnded is caught; any other exception passes on to the test.
        START();
    } catch (const RunEnded& ended) {
        return ended.exit_code;
    }
}

Run run_words(const std::vector<std::string_view>& words) {
    // Held by pointer so that the platform's address stays the same when the Run is handed on: the
    // installed platform and the default ticks both refer to it.
    Run r{std::make_unique<SimulatedPlatform>(), 0};
    r.platform->set_command_line(words);
    r.exit_code = run(*r.platform);
    return r;
}

}  // namespace sim
