#include "engine/working_memory.h"

namespace fast {

WorkingMemory working_memory;

}  // namespace fast
