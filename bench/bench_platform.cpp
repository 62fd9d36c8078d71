/*
 * Forwards the real work to linux_ and keeps what a pass leaves behind: the open file, the last
 * segment and the last message. close_file() ends one file before create_file() opens the next,
 * and the destructor ends the final one.
 */
#include "bench_platform.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace bench {

BenchPlatform::~BenchPlatform() { close_file(); }

void BenchPlatform::close_file() {
    if (file_ < 0) return;
    linux_.flush();
    ::close(file_);
    // Makes a second call a no-op, as when the destructor follows an explicit close.
    file_ = -1;
}

void BenchPlatform::print_string(const uint8_t* message) {
    last_message_at_ = std::chrono::steady_clock::now();
    messages_.clear();
    // The '$' ends the message and is not stored.
    for (const uint8_t* p = message; *p != '$'; ++p) messages_.push_back(static_cast<char>(*p));
}

bool BenchPlatform::create_file(const char* path, platform::Handle& handle) {
    close_file();
    if (!linux_.create_file(path, handle)) return false;
    file_ = handle;
    return true;
}

bool BenchPlatform::allocate_memory(uint16_t paragraphs, platform::Segment& segment) {
    if (!linux_.allocate_memory(paragraphs, segment)) return false;
    last_allocated_ = segment;
    return true;
}

void BenchPlatform::terminate(uint8_t exit_code) {
    std::fprintf(stderr, "the program's stage ended the run with exit code %u: %s\n", exit_code,
                 messages_.c_str());
    std::fflush(nullptr);  // the report so far; the platform's own end does not flush stdio
    linux_.terminate(exit_code);
}

}  // namespace bench
