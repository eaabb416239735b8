// The calling process's resident memory, for soak runs that look for growth.
// One header, one implementation per platform (platform/process_memory_*.cpp).
#pragma once

#include <cstdint>

namespace fx::host {

// Bytes of this process held in RAM now; -1 when the system does not say.
int64_t residentBytes();

} // namespace fx::host
