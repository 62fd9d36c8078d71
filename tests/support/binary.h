// Runs the built program for end-to-end tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e {

struct Outcome {
    int exit_code;  // -1 when the program did not exit normally
    int signal;     // the signal that ended it, or 0
    std::string stdout_bytes;
};

// A fresh, empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string read(const std::string& name) const;  // a file's bytes
    bool exists(const std::string& name) const;

private:
    std::filesystem::path path_;
};

// Runs the program with these arguments in the folder, standard input from /dev/null, and
// captures standard output. `shell_redirect`, when not empty, runs it through /bin/sh with that
// text after the command (for instance ">&-" or "> /dev/full").
Outcome run(const std::filesystem::path& folder, const std::vector<std::string>& args,
            const std::string& shell_redirect = "");

// In a child that fork made: becomes the program with these arguments, or ends with `failed`
// when it cannot.
[[noreturn]] void exec_program(const std::vector<std::string>& args, int failed);

// Reads a started program's standard output from `output` to its end, closes it, and waits for
// the program to end.
Outcome wait_for(pid_t pid, int output);

}  // namespace e2e
