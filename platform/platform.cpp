/*
 * Keeps the pointer to the installed platform; install must come before current.
 */
#include "platform/platform.h"

#include <cassert>

namespace platform {

namespace {
Platform* installed = nullptr;
}

Platform& current() {
    assert(installed != nullptr);
    return *installed;
}

void install(Platform& p) { installed = &p; }

}  // namespace platform
