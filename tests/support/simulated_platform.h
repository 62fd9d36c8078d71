// A platform for in-process tests: everything the real one takes from the world is chosen by
// the test, and everything the program prints or writes is captured.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/run_options.h"
#include "platform/platform.h"
#include "platform/pool.h"

namespace sim {

enum class Processor { i8086, i80286, i80386 };

// Thrown by terminate: it ends the run under test, not the test.
struct RunEnded {
    uint8_t exit_code;
};

// A fault of one service: its request of index `at` (0 for the first) fails, and so does every
// later one once from_then_on is set; hits counts the requests that met it, so that a test can
// see that its fault was reached.
struct Fault {
    std::optional<uint32_t> at;
    bool from_then_on = false;
    uint32_t hits = 0;

    // Whether request `index` fails; counts it if so.
    bool strikes(uint32_t index);
};

class SimulatedPlatform final : public platform::Platform {
public:
    explicit SimulatedPlatform(uint32_t pool_paragraphs = 640 * 1024 / 16);

    // --- what the test chooses -----------------------------------------------------------
    uint8_t dos_version = 5;
    Processor processor = Processor::i80386;
    // The tick counter; by default it advances once every million readings, which makes the
    // speed count a million and so no run-time estimate for any accepted count.
    std::function<uint32_t()> ticks;
    // The faults, one for each service that may fail: an allocation refused, a file that cannot
    // be created, a write to a handle (of one byte or more) that writes nothing or only half its
    // bytes, a flush that reports a failure, a worker that cannot be started and worker memory
    // refused.
    Fault allocation_fault, create_fault, write_fault, short_write_fault, flush_fault,
        worker_start_fault, worker_memory_fault;
    // A disk that holds only this many bytes in all the created files.
    std::optional<uint64_t> disk_capacity;
    // Keep `events`: off by default, since a run reads the tick counter a million times.
    bool keep_events = false;
    // The threads a computation may use; workers run on real threads.
    unsigned threads = 1;

    // The command tail from the words after the program name, as the Linux platform builds it.
    void set_command_line(const std::vector<std::string_view>& words);
    // The 128-byte area set byte for byte; `area` may hold fewer bytes, the rest being zero.
    void set_command_tail(const std::vector<uint8_t>& area);

    // --- what the run left -------------------------------------------------------------------
    std::string console;  // standard output: messages and digits in order, code page 437
    std::map<std::string, std::string> files;  // created files by name
    std::vector<std::string> created;          // names in the order created
    std::vector<uint16_t> write_counts;        // the count of every write to a handle
    uint32_t allocation_requests = 0;
    uint32_t tick_readings = 0;
    uint32_t flushes = 0;
    uint32_t worker_start_requests = 0;
    uint32_t worker_memory_requests = 0;
    uint32_t workers_run = 0;  // workers that were started and ran their job
    size_t workers_out() const { return workers_.size(); }  // started and not yet joined
    int32_t worker_memory_held = 0;  // blocks of worker memory not given back
    std::optional<uint8_t> exit_code;
    // What the run asked of its system, in order, while keep_events is set:
    //   "print <bytes>"      console output; consecutive prints make one event
    //   "create <name>"      or "create <name> refused"
    //   "write <count>"      to any handle, or "write <count> gave <n>" when fewer went out
    //   "flush"              or "flush failed"
    //   "allocate <paragraphs> at <segment>", or "allocate <paragraphs> refused"
    //   "free <segment>"     "resize <segment> to <paragraphs>"
    //   "tick"               "exit <code>"
    // Segments are four hexadecimal digits. The workers and their memory are counted above, not
    // kept here.
    std::vector<std::string> events;
    platform::ParagraphPool& pool() { return pool_; }
    // What was written to the named file.
    const std::string& file(const std::string& name) { return files.at(name); }

    // --- the interface ----------------------------------------------------------------------
    void print_string(const uint8_t* message) override;
    void print_char(uint8_t c) override;
    uint8_t dos_major_version() override { return dos_version; }
    bool create_file(const char* path, platform::Handle& handle) override;
    uint16_t write_handle(platform::Handle handle, const uint8_t* bytes, uint16_t count) override;
    // False at the chosen index, and after any write that did not write all its bytes.
    bool flush() override;
    bool allocate_memory(uint16_t paragraphs, platform::Segment& segment) override;
    void free_memory(platform::Segment segment) override;
    void resize_memory(platform::Segment segment, uint16_t paragraphs) override;
    void* segment_address(platform::Segment segment) override { return pool_.address(segment); }
    [[noreturn]] void terminate(uint8_t code) override;
    uint32_t read_tick_counter() override;
    platform::Segment psp_segment() override { return pool_.first_segment(); }
    uint8_t* command_tail() override { return tail_carried_ ? tail_.get() : nullptr; }
    uint16_t push_sp(uint16_t sp) override;
    uint16_t load_flags(uint16_t flags) override;
    unsigned thread_count(unsigned) override { return threads; }
    bool start_worker(platform::WorkerJob job, void* context) override;
    void join_workers() override;
    void* worker_memory(size_t bytes) override;
    void free_worker_memory(void* memory) override;

private:
    void note(std::string event);
    void note_print(std::string_view bytes);
    uint16_t write_bytes(platform::Handle handle, const uint8_t* bytes, uint16_t count);

    platform::ParagraphPool pool_;
    // The area sits alone in its own allocation, so that a step outside it is a sanitizer report.
    std::unique_ptr<uint8_t[]> tail_;
    bool tail_carried_ = true;
    std::map<platform::Handle, std::string> handle_names_;
    platform::Handle next_handle_ = 5;
    uint32_t writes_ = 0;
    uint32_t creates_ = 0;
    uint64_t file_bytes_ = 0;
    bool write_failed_ = false;
    std::vector<std::thread> workers_;
    std::atomic<uint32_t> workers_running_{0};
};

// A simulated platform installed for the life of the object, for tests that call the engine's
// stages directly, with the number of threads the computation may use.
struct Installed {
    explicit Installed(unsigned threads = 1) {
        platform.threads = threads;
        platform::install(platform);
    }
    SimulatedPlatform platform;
};

// The run's options as main would hand them on, for the life of the object; then the defaults.
struct WithOptions {
    explicit WithOptions(const RunOptions& options) { run_options = options; }
    ~WithOptions() { run_options = {}; }
    WithOptions(const WithOptions&) = delete;
    WithOptions& operator=(const WithOptions&) = delete;
};

// Installs the platform, runs START to its end and gives the exit code.
uint8_t run(SimulatedPlatform& p);

// A whole run of the program with these words on its command line.
struct Run {
    std::unique_ptr<SimulatedPlatform> platform;
    uint8_t exit_code;
};
Run run_words(const std::vector<std::string_view>& words);

}  // namespace sim
