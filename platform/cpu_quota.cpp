#include "platform/cpu_quota.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

// The part of a text before the first separator, or all of it.
std::string_view before(std::string_view text, char separator) {
    return {text.data(), std::min(text.size(), text.find(separator))};
}

// The text behind the first `count` bytes, empty when it is shorter.
std::string_view behind(std::string_view text, size_t count) {
    text.remove_prefix(std::min(count, text.size()));
    return text;
}

// A whole decimal number, with at most a line end behind it; false for anything else.
bool read_number(std::string_view text, uint64_t& value) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    // Eighteen digits stay below 10^18, so neither the sum built here nor quota + period - 1 later
    // can overflow 64 bits.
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
    // Rounds up: 150000 over 100000 gives 249999 / 100000, which is 2.
    const uint64_t processors = (quota + period - 1) / period;
    // A quota of 0 would come out as 0, which callers take for no quota, so the floor is 1.
    return static_cast<unsigned>(std::clamp<uint64_t>(processors, 1, UINT32_MAX));
}

// A small file of the kernel's, read whole into memory of its own and ended by a zero byte.
class FileText {
public:
    FileText() = default;
    FileText(const FileText&) = delete;
    FileText& operator=(const FileText&) = delete;
    ~FileText() { std::free(bytes_); }

    // False when the file cannot be read whole.
    bool read(const char* path) {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        size_ = 0;
        ssize_t n = 0;
        do {
            if (size_ + 1 >= room_ && !grow()) {
                n = -1;
                break;
            }
            n = ::read(fd, bytes_ + size_, room_ - 1 - size_);
            if (n > 0) size_ += static_cast<size_t>(n);
        } while (n > 0);
        ::close(fd);
        if (n != 0) return false;
        bytes_[size_] = '\0';
        return true;
    }
    std::string_view text() const { return {bytes_, size_}; }
    const char* c_str() const { return bytes_; }

private:
    bool grow() {
        const size_t room = room_ == 0 ? 4096 : 2 * room_;
        void* grown = std::realloc(bytes_, room);
        if (grown == nullptr) return false;
        bytes_ = static_cast<char*>(grown);
        room_ = room;
        return true;
    }

    char* bytes_ = nullptr;
    size_t size_ = 0;
    size_t room_ = 0;
};

// A path as it is put together; one that would not fit a path of the system is no path.
struct Path {
    char bytes[PATH_MAX];
    size_t size = 0;
    bool fits = true;
    void append(std::string_view part) {
        if (part.size() >= sizeof bytes - size) fits = false;
        if (!fits) return;
        std::memcpy(bytes + size, part.data(), part.size());
        size += part.size();
        bytes[size] = '\0';
    }
    std::string_view text() const { return {bytes, size}; }
};

// The folder's file, read whole.
bool read_in(const Path& folder, const char* name, FileText& file) {
    Path path = folder;
    path.append(name);
    return path.fits && file.read(path.bytes);
}

bool has_word(std::string_view list, std::string_view word) {
    for (;;) {
        const std::string_view item = before(list, ',');
        if (item == word) return true;
        if (item.size() == list.size()) return false;
        list.remove_prefix(item.size() + 1);
    }
}

// The field `index` of a line split at every separator, empty when there are fewer.
std::string_view field(std::string_view line, char separator, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t at = line.find(separator);
        if (at == std::string_view::npos) return {};
        line.remove_prefix(at + 1);
    }
    return before(line, separator);
}

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// A path as mountinfo shows it, in which the kernel writes a blank, a TAB, a line end and a
// backslash as \040, \011, \012 and \134, so that blanks can part its fields.
void append_unescaped(Path& path, std::string_view field) {
    for (size_t i = 0; i < field.size(); ++i) {
        const std::string_view code = behind(field, i + 1);
        char c = field[i];
        if (c == '\\' && code.size() >= 3 && code[0] >= '0' && code[0] <= '3' &&
            is_octal(code[1]) && is_octal(code[2])) {
            c = static_cast<char>((code[0] - '0') << 6 | (code[1] - '0') << 3 | (code[2] - '0'));
            i += 3;
        }
        path.append({&c, 1});
    }
}

// Where the CPU controller of one hierarchy is mounted and which cgroup the process is in there.
struct Hierarchy {
    Path mount_point;
    Path mount_root;
    std::string_view cgroup;
};

unsigned quota_in(const Hierarchy& h, bool v2) {
    // The cgroup's folder below the mount; a cgroup outside the mount's root (as a container
    // sees its host's path) is looked for from the mount point up.
    const std::string_view root = h.mount_root.text();
    Path folder = h.mount_point;
    if (h.cgroup.size() >= root.size() && std::string_view(h.cgroup.data(), root.size()) == root) {
        const std::string_view below = behind(h.cgroup, root.size());
        if (!below.empty() && below.front() != '/') folder.append("/");
        folder.append(below);
    }
    if (!folder.fits) return 0;
    while (folder.size > 1 && folder.bytes[folder.size - 1] == '/') folder.bytes[--folder.size] = 0;
    unsigned least = 0;
    for (;;) {
        FileText a, b;
        unsigned q = 0;
        if (v2) {
            if (read_in(folder, "/cpu.max", a)) q = quota_processors({a.c_str()});
        } else if (read_in(folder, "/cpu.cfs_quota_us", a) &&
                   read_in(folder, "/cpu.cfs_period_us", b)) {
            q = quota_processors({nullptr, a.c_str(), b.c_str()});
        }
        if (q != 0) least = least == 0 ? q : std::min(least, q);
        const size_t up = folder.text().rfind('/');
        if (folder.size <= h.mount_point.size || up == std::string_view::npos) return least;
        folder.size = std::max(up, h.mount_point.size);
        folder.bytes[folder.size] = '\0';
    }
}

}  // namespace

unsigned quota_processors(const CpuQuotaTexts& texts) {
    uint64_t quota = 0, period = 0;
    if (texts.cpu_max != nullptr) {
        const std::string_view text = texts.cpu_max;
        const std::string_view first = before(text, ' ');
        if (first.size() == text.size()) return 0;
        if (!read_number(first, quota)) return 0;  // "max" too
        if (!read_number(behind(text, first.size() + 1), period)) return 0;
        return processors_for(quota, period);
    }
    if (texts.cfs_quota_us == nullptr || texts.cfs_period_us == nullptr) return 0;
    if (!read_number(texts.cfs_quota_us, quota)) return 0;  // "-1" too
    if (!read_number(texts.cfs_period_us, period)) return 0;
    return processors_for(quota, period);
}

unsigned quota_processors_of_this_process() {
    FileText cgroups, mounts;
    if (!cgroups.read("/proc/self/cgroup") || !mounts.read("/proc/self/mountinfo")) return 0;
    return quota_processors_of(cgroups.text(), mounts.text());
}

unsigned quota_processors_of(std::string_view cgroups, std::string_view mounts) {
    // "0::/path" for v2; "4:cpu,cpuacct:/path" for v1.
    std::string_view v1_path, v2_path;
    bool in_v1 = false, in_v2 = false;
    for (std::string_view rest = cgroups; !rest.empty();) {
        const std::string_view line = before(rest, '\n');
        rest = behind(rest, line.size() + 1);
        const std::string_view controllers = field(line, ':', 1);
        const size_t first = line.find(':');
        const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const std::string_view path = behind(line, second + 1);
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
        const std::string_view line = before(rest, '\n');
        rest = behind(rest, line.size() + 1);
        const size_t dash = line.find(" - ");
        if (dash == std::string_view::npos) continue;
        const std::string_view tail = behind(line, dash + 3);
        const std::string_view type = field(tail, ' ', 0);
        const bool v2 = type == "cgroup2" && in_v2;
        const bool v1 = type == "cgroup" && in_v1 && has_word(field(tail, ' ', 2), "cpu");
        if (!v1 && !v2) continue;
        Hierarchy h{{}, {}, v2 ? v2_path : v1_path};
        append_unescaped(h.mount_point, field(line, ' ', 4));
        append_unescaped(h.mount_root, field(line, ' ', 3));
        if (!h.mount_point.fits || !h.mount_root.fits) continue;
        const unsigned q = quota_in(h, v2);
        if (q != 0) least = least == 0 ? q : std::min(least, q);
    }
    return least;
}

}  // namespace platform
