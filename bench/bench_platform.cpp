#include "bench_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ticks.h"

namespace bench {

namespace {

constexpr uint32_t POOL_PARAGRAPHS = 640 * 1024 / platform::PARAGRAPH;
constexpr platform::Segment FIRST_SEGMENT = 0x0100;
// What the program keeps of its own block once it has given the rest back.
constexpr uint16_t PROGRAM_PARAGRAPHS = 64;

long long monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

BenchPlatform::BenchPlatform() : pool_(POOL_PARAGRAPHS, FIRST_SEGMENT), start_ns_(monotonic_ns()) {
    pool_.resize(pool_.first_segment(), PROGRAM_PARAGRAPHS);
}

BenchPlatform::~BenchPlatform() { close_file(); }

void BenchPlatform::close_file() {
    if (fd_ < 0) return;
    write_pending();
    ::close(fd_);
    fd_ = -1;
}

void BenchPlatform::print_string(const uint8_t* message) {
    last_message_at_ = std::chrono::steady_clock::now();
    messages_.clear();
    for (const uint8_t* p = message; *p != '$'; ++p) messages_.push_back(static_cast<char>(*p));
}

bool BenchPlatform::create_file(const char* path, platform::Handle& handle) {
    close_file();
    fd_ = ::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd_ < 0) return false;
    failed_ = false;
    handle = static_cast<platform::Handle>(fd_);
    return true;
}

bool BenchPlatform::write_pending() {
    const uint8_t* bytes = pending_.data();
    size_t count = pending_size_;
    pending_size_ = 0;
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            failed_ = true;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

uint16_t BenchPlatform::write_handle(platform::Handle handle, const uint8_t* bytes,
                                     uint16_t count) {
    if (count == 0) return 0;
    if (fd_ < 0 || handle != fd_) return 0;
    if (pending_size_ + count > pending_.size() && !write_pending()) return 0;
    std::memcpy(pending_.data() + pending_size_, bytes, count);
    pending_size_ += count;
    return count;
}

bool BenchPlatform::flush() { return (fd_ < 0 || write_pending()) && !failed_; }

bool BenchPlatform::allocate_memory(uint16_t paragraphs, platform::Segment& segment) {
    if (!pool_.allocate(paragraphs, segment)) return false;
    last_allocated_ = segment;
    return true;
}

void BenchPlatform::terminate(uint8_t exit_code) {
    close_file();
    std::fprintf(stderr, "the program's stage ended the run with exit code %u: %s\n", exit_code,
                 messages_.c_str());
    std::exit(exit_code);
}

uint32_t BenchPlatform::read_tick_counter() {
    // 91 ticks every 5 seconds, as the real program counts them.
    return static_cast<uint32_t>(
        platform::ticks_in(static_cast<uint64_t>(monotonic_ns() - start_ns_)));
}

}  // namespace bench
