// Resident memory on Linux: the second field of /proc/self/statm, in pages.
#include "host/process_memory.h"

#include <cstdio>
#include <unistd.h>

namespace fx::host {

int64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    long long size = 0, resident = 0;
    const bool read = std::fscanf(f, "%lld %lld", &size, &resident) == 2;
    std::fclose(f);
    const long page = ::sysconf(_SC_PAGESIZE);
    return read && page > 0 ? static_cast<int64_t>(resident) * page : -1;
}

} // namespace fx::host
