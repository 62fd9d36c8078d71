// The platform the benchmarks run the program's stages on: the Linux platform of the real
// program for its memory pool, its tick counter and its digits file, with the messages kept
// back, so that they do not mix with the benchmark's report; a fatal end shows the last one.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/linux_platform.h"
#include "platform/platform.h"

namespace bench {

class BenchPlatform final : public platform::Platform {
public:
    BenchPlatform() = default;
    ~BenchPlatform();

    // The most recent block handed out; lets a benchmark give back the chunk buffer of CONVERTPI,
    // which the program itself keeps until its end.
    platform::Segment last_allocated() const { return last_allocated_; }
    // When the last message was printed. After DUMPPI that is DONEMSG, which closes the
    // conversion: what follows it is the digit text alone.
    std::chrono::steady_clock::time_point last_message_at() const { return last_message_at_; }
    // Writes out and closes the digits file, if one is open. The real program leaves that to
    // its end; the benchmark creates a new file for every pass.
    void close_file();

    void print_string(const uint8_t* message) override;
    void print_char(uint8_t c) override { messages_.push_back(static_cast<char>(c)); }
    uint8_t dos_major_version() override { return linux_.dos_major_version(); }
    bool create_file(const char* path, platform::Handle& handle) override;
    uint16_t write_handle(platform::Handle handle, const uint8_t* bytes, uint16_t count) override {
        return linux_.write_handle(handle, bytes, count);
    }
    bool flush() override { return linux_.flush(); }
    bool allocate_memory(uint16_t paragraphs, platform::Segment& segment) override;
    void free_memory(platform::Segment segment) override { linux_.free_memory(segment); }
    void resize_memory(platform::Segment segment, uint16_t paragraphs) override {
        linux_.resize_memory(segment, paragraphs);
    }
    void* segment_address(platform::Segment segment) override {
        return linux_.segment_address(segment);
    }
    [[noreturn]] void terminate(uint8_t exit_code) override;
    uint32_t read_tick_counter() override { return linux_.read_tick_counter(); }
    platform::Segment psp_segment() override { return linux_.psp_segment(); }
    uint8_t* command_tail() override { return nullptr; }
    uint16_t push_sp(uint16_t sp) override { return linux_.push_sp(sp); }
    uint16_t load_flags(uint16_t flags) override { return linux_.load_flags(flags); }
    // The threads of the computation: the Linux platform's count unless a benchmark sets one.
    void set_threads(unsigned threads) { threads_ = threads; }
    unsigned thread_count(unsigned useful) override {
        return threads_ != 0 ? threads_ : linux_.thread_count(useful);
    }
    bool start_worker(platform::WorkerJob job, void* context) override {
        return linux_.start_worker(job, context);
    }
    void join_workers() override { linux_.join_workers(); }
    void* worker_memory(size_t bytes) override { return linux_.worker_memory(bytes); }
    void free_worker_memory(void* memory) override { linux_.free_worker_memory(memory); }

private:
    platform::LinuxPlatform linux_{{}};
    platform::Segment last_allocated_ = 0;
    unsigned threads_ = 0;
    int file_ = -1;
    std::chrono::steady_clock::time_point last_message_at_;
    std::string messages_;  // the last message and the characters printed after it
};

}  // namespace bench
