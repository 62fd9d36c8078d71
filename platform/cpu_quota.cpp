#include "platform/cpu_quota.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace {

// A whole decimal number, with at most a line end behind it; false for anything else.
bool read_number(std::string_view text, uint64_t& value) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

unsigned processors_for(uint64_t quota, uint64_t period) {
    if (period == 0) return 0;
    const uint64_t processors = (quota + period - 1) / period;
    return static_cast<unsigned>(std::clamp<uint64_t>(processors, 1, UINT32_MAX));
}

// A small file of the kernel's whole, or false when it cannot be read.
bool read_file(const std::string& path, std::string& text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    text.clear();
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return n == 0;
}

std::string_view field(std::string_view line, char separator, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t at = line.find(separator);
        if (at == std::string_view::npos) return {};
        line.remove_prefix(at + 1);
    }
    return line.substr(0, line.find(separator));
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A path as mountinfo shows it, in which the kernel writes a blank, a TAB, a line end and a
// backslash as \040, \011, \012 and \134, so that blanks can part its fields.
std::string unescaped(std::string_view field) {
    std::string path;
    for (size_t i = 0; i < field.size(); ++i) {
        const std::string_view code = field.substr(i + 1, 3);
        if (field[i] == '\\' && code.size() == 3 && code[0] >= '0' && code[0] <= '3' &&
            is_octal(code[1]) && is_octal(code[2])) {
            path +=
                static_cast<char>((code[0] - '0') << 6 | (code[1] - '0') << 3 | (code[2] - '0'));
            i += 3;
        } else {
            path += field[i];
        }
    }
    return path;
}

bool has_word(std::string_view list, std::string_view word) {
    while (!list.empty()) {
        const size_t comma = list.find(',');
        if (list.substr(0, comma) == word) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

// Where the CPU controller of one hierarchy is mounted and which cgroup the process is in there.
struct Hierarchy {
    std::string mount_point;
    std::string mount_root;
    std::string cgroup;
};

unsigned quota_in(const Hierarchy& h, bool v2) {
    // The cgroup's folder below the mount; a cgroup outside the mount's root (as a container
    // sees its host's path) is looked for from the mount point up.
    std::string folder = h.mount_point;
    if (h.cgroup.starts_with(h.mount_root)) {
        std::string_view below = std::string_view(h.cgroup).substr(h.mount_root.size());
        if (!below.empty() && below.front() != '/') folder += '/';
        folder += below;
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    unsigned least = 0;
    for (;;) {
        std::string a, b;
        unsigned q = 0;
        if (v2) {
            if (read_file(folder + "/cpu.max", a)) q = quota_processors({a.c_str()});
        } else if (read_file(folder + "/cpu.cfs_quota_us", a) &&
                   read_file(folder + "/cpu.cfs_period_us", b)) {
            q = quota_processors({nullptr, a.c_str(), b.c_str()});
        }
        if (q != 0) least = least == 0 ? q : std::min(least, q);
        if (folder.size() <= h.mount_point.size()) return least;
        folder.resize(std::max(folder.rfind('/'), h.mount_point.size()));
    }
}

}  // namespace

unsigned quota_processors(const CpuQuotaTexts& texts) {
    uint64_t quota = 0, period = 0;
    if (texts.cpu_max != nullptr) {
        const std::string_view text = texts.cpu_max;
        const size_t blank = text.find(' ');
        if (blank == std::string_view::npos) return 0;
        if (!read_number(text.substr(0, blank), quota)) return 0;  // "max" too
        if (!read_number(text.substr(blank + 1), period)) return 0;
        return processors_for(quota, period);
    }
    if (texts.cfs_quota_us == nullptr || texts.cfs_period_us == nullptr) return 0;
    if (!read_number(texts.cfs_quota_us, quota)) return 0;  // "-1" too
    if (!read_number(texts.cfs_period_us, period)) return 0;
    return processors_for(quota, period);
}

unsigned quota_processors_of_this_process() {
    std::string cgroups, mounts;
    if (!read_file("/proc/self/cgroup", cgroups) || !read_file("/proc/self/mountinfo", mounts)) {
        return 0;
    }
    return quota_processors_of(cgroups, mounts);
}

unsigned quota_processors_of(std::string_view cgroups, std::string_view mounts) {
    // "0::/path" for v2; "4:cpu,cpuacct:/path" for v1.
    std::string v1_path, v2_path;
    bool in_v1 = false, in_v2 = false;
    for (std::string_view rest = cgroups; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const std::string_view controllers = field(line, ':', 1);
        const size_t first = line.find(':');
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view path = line.substr(second + 1);
        if (field(line, ':', 0) == "0" && controllers.empty()) {
            v2_path = path;
            in_v2 = true;
        } else if (has_word(controllers, "cpu")) {
            v1_path = path;
            in_v1 = true;
        }
    }
    // "36 27 0:32 /root /mount/point options - cgroup cgroup rw,cpu": the root and the mount
    // point, then the file system's type and options behind the " - ".
    unsigned least = 0;
    for (std::string_view rest = mounts; !rest.empty();) {
        const std::string_view line = rest.substr(0, rest.find('\n'));
        rest.remove_prefix(std::min(rest.size(), line.size() + 1));
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::string_view tail = line.substr(dash + 3);
        const std::string_view type = field(tail, ' ', 0);
        const bool v2 = type == "cgroup2" && in_v2;
        const bool v1 = type == "cgroup" && in_v1 && has_word(field(tail, ' ', 2), "cpu");
        if (!v1 && !v2) continue;
        const Hierarchy h{unescaped(field(line, ' ', 4)), unescaped(field(line, ' ', 3)),
                          v2 ? v2_path : v1_path};
        const unsigned q = quota_in(h, v2);
        if (q != 0) least = least == 0 ? q : std::min(least, q);
    }
    return least;
}

}  // namespace platform
