#include "engine/working_memory.h"

namespace fast {

// Zero from the start, as static memory is: no code runs before main to clear it, and pages the
// run does not use are never touched.
constinit WorkingMemory working_memory{};

}  // namespace fast
