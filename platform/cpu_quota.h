// The processors a cgroup's CPU quota lets the process use: a quota of Q processors' time in
// every period (cgroup v2 `cpu.max`, v1 `cpu.cfs_quota_us` over `cpu.cfs_period_us`) keeps more
// than ceil(Q) threads waiting for their turn, so that more of them only makes a run slower.
#pragma once

#include <string_view>

namespace platform {

// The files of one cgroup as read, nullptr where a file is not there.
struct CpuQuotaTexts {
    const char* cpu_max = nullptr;        // v2: "max 100000" or "150000 100000"
    const char* cfs_quota_us = nullptr;   // v1: "-1" or "150000"
    const char* cfs_period_us = nullptr;  // v1: "100000"
};

// ceil(quota / period), at least 1; 0 when the files set no quota or cannot be read as one.
unsigned quota_processors(const CpuQuotaTexts& texts);

// The smallest quota of the process's cgroup and of every cgroup above it, in processors; 0
// when none has one. Reads /proc/self/cgroup, /proc/self/mountinfo and the controllers' files.
unsigned quota_processors_of_this_process();

// The same for the texts of those two files as given: the controllers' files are read below
// the mount points they name, escapes and all (a blank is "\040" there).
unsigned quota_processors_of(std::string_view cgroups, std::string_view mounts);

}  // namespace platform
