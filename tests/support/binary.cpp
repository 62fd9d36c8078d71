/*
 * Starts the program under test in a child process and collects what it writes, beside a temporary
 * folder for its files. The run function forks; the child sets up its folder and streams, then
 * becomes the program directly or through a shell, while the parent hands the pipe's read end to
 * wait_for. That function and exec_program also serve callers that fork for themselves.
 */
#include "support/binary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace e2e {

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so the name must be a writable string and is kept
    // only afterwards.
    std::string name = (std::filesystem::temp_directory_path() / "ruva-test-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary folder");
    path_ = name;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool TempDir::exists(const std::string& name) const {
    return std::filesystem::exists(path_ / name);
}

namespace {

std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') {
            // Closes the quote, adds an escaped one and reopens: it's becomes 'it'\''s'.
            q += "'\\''";
        } else {
            q.push_back(c);
        }
    }
    return q + "'";
}

}  // namespace

Outcome run(const std::filesystem::path& folder, const std::vector<std::string>& args,
            const std::string& shell_redirect) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(127);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        if (shell_redirect.empty()) {
            exec_program(args, 127);
        } else {
            std::string command = shell_quote(RUVA_BINARY);
            for (const std::string& a : args) command += " " + shell_quote(a);
            // Left unquoted so that the shell acts on it.
            command += " " + shell_redirect;
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        }
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, reading ends once the child's side closes.
    return wait_for(pid, out[0]);
}

void exec_program(const std::vector<std::string>& args, int failed) {
    // argv points into these copies, which must stay unchanged until execv.
    std::vector<std::string> copies(args);
    std::vector<char*> argv{const_cast<char*>(RUVA_BINARY)};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(RUVA_BINARY, argv.data());
    ::_exit(failed);
}

Outcome wait_for(pid_t pid, int output) {
    Outcome o{-1, 0, {}};
    char buffer[65536];
    // Drained before waitpid: a child blocked on a full pipe would never end.
    for (;;) {
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n <= 0) break;
        o.stdout_bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(output);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) o.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
    return o;
}

}  // namespace e2e
