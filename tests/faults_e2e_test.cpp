// Faults of the real system met by the built program: files that cannot be created, a reader
// that takes the digits slowly, and one that goes away early.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/binary.h"
#include "support/console_text.h"
#include "support/oracle.h"

namespace {

const std::string kErrCreate = expected::utf8(expected::kErrCreate);

TEST(CreateFaults, AFileUnderAReadOnlyPlaceIsRefused) {
    e2e::TempDir dir;
    // /proc takes no new files, whoever asks.
    const e2e::Outcome o = e2e::run(dir.path(), {"100", "/proc/ruva-test-pi.txt"});
    EXPECT_EQ(o.exit_code, 255);
    EXPECT_TRUE(o.stdout_bytes.ends_with(kErrCreate)) << o.stdout_bytes;
}

TEST(CreateFaults, AFileInAFolderWithoutWritePermissionIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "permission bits do not stop root";
    e2e::TempDir dir;
    const auto locked = dir.path() / "locked";
    ASSERT_EQ(::mkdir(locked.c_str(), 0555), 0);
    const e2e::Outcome o = e2e::run(dir.path(), {"100", "locked/pi.txt"});
    EXPECT_EQ(o.exit_code, 255);
    EXPECT_TRUE(o.stdout_bytes.ends_with(kErrCreate)) << o.stdout_bytes;
    EXPECT_FALSE(dir.exists("locked/pi.txt"));
}

// Runs the program with its standard output on a pipe whose other end `reader` takes.
struct Ended {
    int exit_code = -1;
    int signal = 0;
};

Ended run_into_pipe(const std::vector<std::string>& args,
                    const std::function<void(int read_fd)>& reader, bool non_blocking = false) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    if (non_blocking) ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // SIGPIPE as a shell gives it, whatever this test program inherited: at its default and
        // not blocked, so that only the program's own handling keeps it alive.
        ::signal(SIGPIPE, SIG_DFL);
        sigset_t pipe_signal;
        ::sigemptyset(&pipe_signal);
        ::sigaddset(&pipe_signal, SIGPIPE);
        ::sigprocmask(SIG_UNBLOCK, &pipe_signal, nullptr);
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        e2e::exec_program(args, 127);
    }
    ::close(fds[1]);
    reader(fds[0]);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ended e;
    if (WIFEXITED(status)) e.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
    return e;
}

// Reads the whole of a pipe, a little at a time, from a small pipe: the writer meets a full pipe
// again and again.
std::string read_slowly(int fd) {
    ::fcntl(fd, F_SETPIPE_SZ, 4096);
    std::string got;
    char buffer[1000];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
        ::usleep(200);
    }
    return got;
}

// The whole text, and the duration line right behind it.
void expect_whole_text(const std::string& got, uint32_t digits) {
    const std::string text = oracle::digit_text(oracle::series_sum(digits));
    EXPECT_EQ(expected::screen_digits(got, expected::Encoding::utf8), text);
    EXPECT_NE(got.find(text + expected::utf8(expected::kDurationHeader)), std::string::npos);
}

TEST(PipeFaults, ASlowReaderGetsTheWholeTextIntact) {
    std::string got;
    const Ended e = run_into_pipe({"60000"}, [&got](int fd) { got = read_slowly(fd); });
    EXPECT_EQ(e.exit_code, 0);
    expect_whole_text(got, 60000);
}

TEST(PipeFaults, ANonBlockingOutputThatFillsUpIsWaitedFor) {
    std::string got;
    const Ended e = run_into_pipe(
        {"60000"}, [&got](int fd) { got = read_slowly(fd); }, true);
    EXPECT_EQ(e.exit_code, 0);
    expect_whole_text(got, 60000);
}

// A reader that goes away is a failed write and not a signal that ends the program, on one
// thread and on several: the digits meant for a file still reach it whole and the run ends with
// 255; a screen run ends with 255 at its first failed write of the digits. The reader goes at
// once, 100 bytes into the dialogue, or 100 bytes into the digits (`| head -c 100` on them).
TEST(PipeFaults, AReaderThatGoesAwayIsAFailedWriteAndNoDigitOfAFileIsLost) {
    const std::string done = expected::utf8(expected::kDone);
    const std::string digits = oracle::digit_text(oracle::series_sum(157822));
    enum class Gone { at_once, in_the_dialogue, in_the_digits };
    const char* const names[] = {"at once", "100 bytes into the dialogue",
                                 "100 bytes into the digits"};
    const auto reader = [&done](Gone when) {
        return [&done, when](int fd) {
            std::string got;
            char buffer[100];
            for (;;) {
                const size_t from = got.find(done);
                if (when == Gone::at_once) break;
                if (when == Gone::in_the_dialogue && got.size() >= 100) break;
                if (from != std::string::npos && got.size() >= from + done.size() + 100) break;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                got.append(buffer, static_cast<size_t>(n));
            }
        };
    };
    for (const char* threads : {"1", "4"}) {
        ASSERT_EQ(::setenv("RUVA_THREADS", threads, 1), 0);
        for (const Gone when : {Gone::at_once, Gone::in_the_dialogue, Gone::in_the_digits}) {
            SCOPED_TRACE(testing::Message() << "RUVA_THREADS=" << threads << ", the reader gone "
                                            << names[static_cast<int>(when)]);
            const Ended screen = run_into_pipe({"157822"}, reader(when));
            EXPECT_EQ(screen.signal, 0);
            EXPECT_EQ(screen.exit_code, 255);
            if (when == Gone::in_the_digits) continue;
            e2e::TempDir dir;
            const Ended file =
                run_into_pipe({"157822", (dir.path() / "pi.txt").string()}, reader(when));
            EXPECT_EQ(file.signal, 0);
            EXPECT_EQ(file.exit_code, 255);
            EXPECT_TRUE(dir.read("pi.txt") == digits) << "the file is not the whole digit text";
        }
        ::unsetenv("RUVA_THREADS");
    }
}

}  // namespace
