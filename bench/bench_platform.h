// The platform the benchmarks run the program's stages on: the pool of conventional memory as
// the real program has it, a tick counter on the monotonic clock, and a digits file written the
// way the Linux platform writes it (gathered in 64 KiB, then write(2)). Messages are not shown,
// so that they do not mix with the benchmark's report; a fatal end shows the last one.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/pool.h"

namespace bench {

class BenchPlatform final : public platform::Platform {
public:
    BenchPlatform();
    ~BenchPlatform() override;

    // The most recent block handed out; lets a benchmark give back the chunk buffer of CONVERTPI,
    // which the program itself keeps until its end.
    platform::Segment last_allocated() const { return last_allocated_; }
    // When the last message was printed. After DUMPPI that is DONEMSG, which closes the
    // conversion: what follows it is the digit text alone.
    std::chrono::steady_clock::time_point last_message_at() const { return last_message_at_; }
    // Closes the digits file, if one is open.
    void close_file();

    void print_string(const uint8_t* message) override;
    void print_char(uint8_t c) override { messages_.push_back(static_cast<char>(c)); }
    uint8_t dos_major_version() override { return 5; }
    bool create_file(const char* path, platform::Handle& handle) override;
    uint16_t write_handle(platform::Handle handle, const uint8_t* bytes, uint16_t count) override;
    bool flush() override;
    bool allocate_memory(uint16_t paragraphs, platform::Segment& segment) override;
    void free_memory(platform::Segment segment) override { pool_.release(segment); }
    void resize_memory(platform::Segment segment, uint16_t paragraphs) override {
        pool_.resize(segment, paragraphs);
    }
    void* segment_address(platform::Segment segment) override { return pool_.address(segment); }
    [[noreturn]] void terminate(uint8_t exit_code) override;
    uint32_t read_tick_counter() override;
    platform::Segment psp_segment() override { return pool_.first_segment(); }
    uint8_t* command_tail() override { return nullptr; }
    uint16_t push_sp(uint16_t sp) override { return sp; }
    uint16_t load_flags(uint16_t flags) override { return flags; }

private:
    bool write_pending();

    platform::ParagraphPool pool_;
    platform::Segment last_allocated_ = 0;
    long long start_ns_;
    std::chrono::steady_clock::time_point last_message_at_;
    std::string messages_;  // the last message and the characters printed after it
    int fd_ = -1;
    bool failed_ = false;
    size_t pending_size_ = 0;
    std::array<uint8_t, 1 << 16> pending_;
};

}  // namespace bench
