// The workers' memory, kept from one job of a run to the next. A block given back waits for the
// next request, which it serves as it is, or grown in place of the system's choosing when the
// request is larger; so the pages that one job's worker touched, and the system mapped for it,
// serve the next job's without being mapped again (the series' sums, then the conversion's
// scratch). A block's pages are mapped only when first touched, and stay until the end.
#pragma once

#include <cstddef>

#include "platform/platform.h"

namespace platform {

class KeptMemory {
public:
    KeptMemory() = default;
    KeptMemory(const KeptMemory&) = delete;
    KeptMemory& operator=(const KeptMemory&) = delete;
    // Gives every block back to the system.
    ~KeptMemory();

    // A block of at least `bytes`, aligned to a page; nullptr when the system refuses it.
    void* take(size_t bytes);
    // A block that take gave; it is kept for the next take.
    void give_back(void* memory);

private:
    struct Block {
        void* memory;
        size_t bytes;
        bool taken;
    };
    Block blocks_[MAX_THREADS] = {};  // the first count_ hold a block
    unsigned count_ = 0;
};

}  // namespace platform
