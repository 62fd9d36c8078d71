// The platform of the real program, on Linux.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/kept_memory.h"
#include "platform/platform.h"
#include "platform/pool.h"
#include "platform/tick_timer.h"
#include "platform/worker_crew.h"

namespace platform {

class LinuxPlatform final : public Platform {
public:
    // words: the command line after the program name. Nothing here, nor in showing a
    // message, asks the system for memory: the program's first words reach the screen however
    // little it has.
    explicit LinuxPlatform(std::span<char* const> words);

    void print_string(const uint8_t* message) override;
    void print_char(uint8_t c) override;
    uint8_t dos_major_version() override { return 5; }
    bool create_file(const char* path, Handle& handle) override;
    uint16_t write_handle(Handle handle, const uint8_t* bytes, uint16_t count) override;
    bool flush() override;
    bool allocate_memory(uint16_t paragraphs, Segment& segment) override;
    void free_memory(Segment segment) override { pool_.release(segment); }
    void resize_memory(Segment segment, uint16_t paragraphs) override {
        pool_.resize(segment, paragraphs);
    }
    void* segment_address(Segment segment) override { return pool_.address(segment); }
    [[noreturn]] void terminate(uint8_t exit_code) override;
    uint32_t read_tick_counter() override;
    Segment psp_segment() override { return pool_.first_segment(); }
    uint8_t* command_tail() override;
    uint16_t push_sp(uint16_t sp) override { return sp; }
    uint16_t load_flags(uint16_t flags) override { return flags; }
    unsigned thread_count(unsigned useful) override;
    bool start_worker(WorkerJob job, void* context) override;
    void join_workers() override;
    void* worker_memory(size_t bytes) override;
    void free_worker_memory(void* memory) override;

private:
    // Writes the whole of a byte run to a descriptor, through short writes and EINTR.
    static bool write_all(int fd, const uint8_t* bytes, size_t count);
    bool flush_pending();
    void write_console(const char* text, size_t size);
    uint8_t* command_tail_area();

    ParagraphPool pool_;
    TickTimer timer_;
    bool tail_carried_;
    bool handle_failed_ = false;   // a write of gathered digits failed
    bool console_failed_ = false;  // a message could not be written to standard output
    // Digits are many small writes: they are gathered here, for one handle at a time.
    Handle pending_handle_ = STDOUT_HANDLE;
    size_t pending_size_ = 0;
    std::array<uint8_t, 1 << 16> pending_;
    unsigned threads_;  // 0 until asked for
    WorkerCrew crew_;
    KeptMemory worker_memory_;
};

// The threads of the processors: those the process may run on, no more than a CPU quota allows
// (quota: in processors, 0 for none), 1 to MAX_THREADS.
unsigned processor_threads(unsigned processors, unsigned quota);

}  // namespace platform
