// Limits that the system sets on the built program: a file-size limit that the digits outgrow,
// and an address space too small for its memory. Each ends the run as a fatal error ends it,
// exit code 255 and no signal, with the program's own message wherever one can be shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/binary.h"
#include "support/console_text.h"
#include "support/oracle.h"

namespace {

const std::string kWriteError = expected::utf8(expected::kWriteError);
const std::string kNoMemory = expected::utf8(expected::kNoMemory);
const std::string kDone = "Effectu\xc3\xa9.\r\n\n";

// Runs the program in `folder` with one resource limited to `limit`, standard input from
// /dev/null and standard output on a pipe, or into the file `stdout_file` of the folder.
e2e::Outcome run_limited(const e2e::TempDir& folder, int resource, rlim_t limit,
                         const std::vector<std::string>& args,
                         const std::string& stdout_file = "") {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder.path().c_str()) != 0) ::_exit(126);
        ::dup2(::open("/dev/null", O_RDONLY), 0);
        ::dup2(::open("/dev/null", O_WRONLY), 2);  // the dynamic loader's complaints
        ::dup2(stdout_file.empty() ? out[1] : ::open(stdout_file.c_str(), O_WRONLY | O_CREAT, 0644),
               1);
        ::close(out[0]);
        ::close(out[1]);
        // The program's own answer to the limit is what is tested, not one it inherits.
        ::signal(SIGXFSZ, SIG_DFL);
        const rlimit limited{limit, limit};
        if (::setrlimit(resource, &limited) != 0) ::_exit(126);
        e2e::exec_program(args, 126);
    }
    ::close(out[1]);
    return e2e::wait_for(pid, out[0]);
}

// The digits of 10000 decimals: 12407 bytes.
const std::string& text_of_10000() {
    static const std::string text = oracle::digit_text(oracle::series_sum(10000));
    return text;
}

TEST(FileSizeLimit, TheFileThatOutgrowsItIsTheWriteErrorWithTheBytesBeforeTheLimitIntact) {
    const std::string& text = text_of_10000();
    for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{4096}, rlim_t{text.size() - 1}}) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " bytes");
        e2e::TempDir dir;
        const e2e::Outcome o = run_limited(dir, RLIMIT_FSIZE, limit, {"10000", "pi.txt"});
        EXPECT_EQ(o.signal, 0);
        EXPECT_EQ(o.exit_code, 255);
        EXPECT_TRUE(o.stdout_bytes.ends_with(kDone + kWriteError)) << o.stdout_bytes;
        EXPECT_EQ(dir.read("pi.txt"), text.substr(0, limit));
    }
}

TEST(FileSizeLimit, AFileThatJustFitsIsWrittenWhole) {
    e2e::TempDir dir;
    const e2e::Outcome o =
        run_limited(dir, RLIMIT_FSIZE, text_of_10000().size(), {"10000", "pi.txt"});
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_EQ(dir.read("pi.txt"), text_of_10000());
}

// `ruva 10000 > pi.txt`: the console and the digits share the file, and there is nowhere left to
// show the message.
TEST(FileSizeLimit, StandardOutputOnAFileThatOutgrowsItEndsWith255) {
    e2e::TempDir dir;
    const e2e::Outcome o = run_limited(dir, RLIMIT_FSIZE, 4096, {"10000"}, "pi.txt");
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_code, 255);
    const std::string got = dir.read("pi.txt");
    EXPECT_EQ(got.size(), 4096u);
    const size_t from = got.find(kDone);
    ASSERT_NE(from, std::string::npos) << got;
    const std::string digits = got.substr(from + kDone.size());
    EXPECT_EQ(digits, text_of_10000().substr(0, digits.size()));
}

// The address space that the program needs cannot be known here (it depends on the build and
// the libraries), so the test finds the smallest limit at which a short run completes, and then
// runs the largest count from a little above it down a page at a time, until the program can no
// longer be loaded. Every run that starts either completes, its digits whole, or ends by exit
// code 255 with its title, the lines before the computation and then the message of refused
// memory as its last line, the file empty: never silently (the program's first words and its
// messages need no memory of the system's), never by a signal, as an exception that nothing
// catches would end it.
TEST(AddressSpaceLimit, EveryRunThatStartsCompletesOrEndsWithTheMessageOfRefusedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit here";
#endif
    constexpr rlim_t KIB = 1024;
    constexpr rlim_t PAGE = 4 * KIB;
    e2e::TempDir dir;
    struct Run {
        std::vector<std::string> args;
        std::string digits;
        std::string opening;  // the console up to the output channel's line
        std::string prompt;   // the computation's, which a refusal of its memory follows
    };
    const std::string channel = expected::utf8(expected::kFile);
    // Or the run-time estimate's prompt, when its trials are refused: a loaded machine may
    // make one.
    const std::string estimate = expected::utf8(expected::kEstimatePrompt);
    auto reference = [&](const char* count) {
        Run r{{count, "pi.txt"}, "", "", expected::utf8(expected::prompt(count))};
        const e2e::Outcome whole = e2e::run(dir.path(), r.args);
        EXPECT_EQ(whole.exit_code, 0);
        r.digits = dir.read("pi.txt");
        const size_t at_channel = whole.stdout_bytes.find(channel);
        EXPECT_NE(at_channel, std::string::npos) << whole.stdout_bytes;
        r.opening = whole.stdout_bytes.substr(0, at_channel + channel.size());
        return r;
    };
    const Run short_run = reference("100");
    const Run largest = reference("157822");
    ASSERT_FALSE(HasFailure());
    auto completes = [&](const Run& r, const e2e::Outcome& o) {
        return o.exit_code == 0 && o.stdout_bytes.starts_with(r.opening) &&
               dir.read("pi.txt") == r.digits;
    };
    auto run = [&](const Run& r, rlim_t limit) {
        return run_limited(dir, RLIMIT_AS, limit, r.args);
    };

    rlim_t low = 2 * PAGE;  // too little for any program, 32-bit ones too
    rlim_t high = 1024 * 1024 * KIB;
    ASSERT_FALSE(completes(short_run, run(short_run, low)));
    ASSERT_TRUE(completes(short_run, run(short_run, high)));
    while (high - low > PAGE) {
        const rlim_t middle = (low + high) / 2;
        (completes(short_run, run(short_run, middle)) ? high : low) = middle;
    }

    int completed = 0;
    int refused = 0;
    for (rlim_t limit = high + 4 * PAGE; limit > PAGE; limit -= PAGE) {
        SCOPED_TRACE(testing::Message() << "address space limit " << limit / KIB << " KiB");
        const e2e::Outcome o = run(largest, limit);
        ASSERT_EQ(o.signal, 0) << o.stdout_bytes;
        // The program never started, which is seen from its words: nothing printed, not even
        // the title, and a status that is none of its own (it ends by 0 or 255). The system
        // could not load it (126, from run_limited), the dynamic loader could not map the
        // libraries (127), or a library preloaded into it (LD_PRELOAD, as faketime and
        // eatmydata are) gave up before it with a status of its own.
        if (o.stdout_bytes.empty() && o.exit_code != 0 && o.exit_code != 255) break;
        if (completes(largest, o)) {
            ++completed;
            continue;
        }
        ASSERT_EQ(o.exit_code, 255) << o.stdout_bytes;
        const std::string& shown = o.stdout_bytes;
        EXPECT_TRUE(shown == largest.opening + largest.prompt + kNoMemory ||
                    shown == largest.opening + estimate + kNoMemory)
            << shown;
        EXPECT_EQ(dir.read("pi.txt"), "");
        ++refused;
    }
    EXPECT_GT(completed, 0) << "no limit near the short run's let the largest complete";
    EXPECT_GT(refused, 0) << "no limit gave the message of refused memory";
}

}  // namespace
