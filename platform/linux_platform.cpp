#include "platform/linux_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/command_tail.h"
#include "platform/cp437.h"
#include "platform/cpu_quota.h"
#include "platform/stage_times.h"

namespace platform {

namespace {

// 640 KiB of conventional memory, from the first segment a DOS program could have. A system
// that cannot give that much is a DOS with no memory free beyond the program's PSP, which the
// pool always holds: the program starts, and its first request for memory is refused.
constexpr uint32_t POOL_PARAGRAPHS = 640 * 1024 / PARAGRAPH;
constexpr Segment FIRST_SEGMENT = 0x0100;

// A created file must never take the place of standard input, output or error.
void open_missing_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd && opened >= 0) close(opened);
        }
    }
}

unsigned processors_of_this_process() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

}  // namespace

unsigned processor_threads(unsigned processors, unsigned quota) {
    if (quota != 0) processors = std::min(processors, quota);
    return std::clamp(processors, 1u, MAX_THREADS);
}

unsigned LinuxPlatform::thread_count(unsigned useful) {
    // One thread is asked of nobody: the system is read only when a computation could use more.
    if (useful <= 1) return 1;
    if (threads_ == 0) {
        // A quota can only take processors away: with one there is none to read (some 80 us
        // of the cgroup's files).
        const unsigned processors = processors_of_this_process();
        threads_ =
            processor_threads(processors, processors > 1 ? quota_processors_of_this_process() : 0);
    }
    return std::min(threads_, useful);
}

LinuxPlatform::LinuxPlatform(std::span<char* const> words)
    : pool_(POOL_PARAGRAPHS, FIRST_SEGMENT), threads_(0) {
    open_missing_standard_descriptors();
    // A file that outgrows the file-size limit is a write that fails (EFBIG), as a full disk
    // is, rather than a signal that ends the program before it can say so; and so is a console
    // whose reader has gone (EPIPE), so that the digits for a file still reach it whole.
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
    // The PSP lies at the start of the program's block; its tail area at offset 80h.
    std::array<uint8_t, COMMAND_TAIL_SIZE> area{};
    tail_carried_ = build_command_tail(words, area);
    std::memcpy(command_tail_area(), area.data(), area.size());
}

uint8_t* LinuxPlatform::command_tail_area() {
    return static_cast<uint8_t*>(pool_.address(pool_.first_segment())) + 0x80;
}

uint8_t* LinuxPlatform::command_tail() { return tail_carried_ ? command_tail_area() : nullptr; }

bool LinuxPlatform::write_all(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            // A descriptor shared in non-blocking mode is not broken when it is full: wait
            // until it takes more.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready{fd, POLLOUT, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return false;
        }
        if (written == 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool LinuxPlatform::flush_pending() {
    if (pending_size_ == 0) return true;
    const bool ok = write_all(pending_handle_, pending_.data(), pending_size_);
    pending_size_ = 0;
    if (!ok) handle_failed_ = true;
    return ok;
}

void LinuxPlatform::write_console(const char* text, size_t size) {
    flush_pending();
    if (!write_all(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(text), size)) {
        console_failed_ = true;
    }
}

// Shown from a buffer in place, a longer message in parts of it: the message of refused memory
// must need none.
void LinuxPlatform::print_string(const uint8_t* message) {
    std::array<char, 240> text;
    size_t size = 0;
    for (const uint8_t* p = message; *p != '$'; ++p) {
        const Utf8 shown = utf8_of(*p);
        if (size + shown.size > text.size()) {
            write_console(text.data(), size);
            size = 0;
        }
        for (const char c : shown.view()) text[size++] = c;
    }
    write_console(text.data(), size);
}

void LinuxPlatform::print_char(uint8_t c) {
    const Utf8 shown = utf8_of(c);
    write_console(shown.bytes.data(), shown.size);
}

bool LinuxPlatform::create_file(const char* path, Handle& handle) {
    flush_pending();
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    if (fd > 0xFFFF) {
        ::close(fd);
        return false;
    }
    handle = static_cast<Handle>(fd);
    return true;
}

uint16_t LinuxPlatform::write_handle(Handle handle, const uint8_t* bytes, uint16_t count) {
    if (count == 0) return 0;
    // Only the digit channel's own failure stops its writes: digits meant for a file are still
    // written when the console has gone.
    if (handle_failed_) return 0;
    if (handle != pending_handle_) {
        if (!flush_pending()) return 0;
        pending_handle_ = handle;
    }
    // The buffer holds the largest count, so after a flush any write fits.
    if (pending_size_ + count > pending_.size() && !flush_pending()) return 0;
    std::memcpy(pending_.data() + pending_size_, bytes, count);
    pending_size_ += count;
    return count;
}

bool LinuxPlatform::flush() { return flush_pending() && !handle_failed_ && !console_failed_; }

bool LinuxPlatform::allocate_memory(uint16_t paragraphs, Segment& segment) {
    return pool_.allocate(paragraphs, segment);
}

void LinuxPlatform::terminate(uint8_t exit_code) {
    flush_pending();
    stage_done("end");
    print_stage_times();
    ::_exit(exit_code);
}

// Like the BIOS counter it is 32 bits wide; it never returns to 0 at midnight.
uint32_t LinuxPlatform::read_tick_counter() { return timer_.read(); }

bool LinuxPlatform::start_worker(WorkerJob job, void* context) { return crew_.start(job, context); }

void LinuxPlatform::join_workers() { crew_.join(); }

void* LinuxPlatform::worker_memory(size_t bytes) { return worker_memory_.take(bytes); }

void LinuxPlatform::free_worker_memory(void* memory) { worker_memory_.give_back(memory); }

}  // namespace platform
