/*
 * Hands the request to madvise and drops its result, so a refusal stays silent.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

namespace platform {

void prefer_huge_pages(void* block, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    ::madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace platform
