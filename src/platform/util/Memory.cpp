#include "platform/util/Memory.h"

#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace memory {

void keepFreedMemory() {
    // Up to this much freed at the top of the heap stays there.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Blocks below the largest threshold the C library takes come from the
    // heap too, so that what they free is kept with the rest (a list's row
    // storage of a few megabytes would otherwise be mapped and unmapped).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

void restartWithLargePages(char **argv) {
    static constexpr const char *kTunable = "glibc.malloc.hugetlb=1";
    const char *given = std::getenv("GLIBC_TUNABLES");
    // Set already (by the first start, or by whoever started the program,
    // who may have chosen otherwise): run as it is.
    if (given && std::strstr(given, "glibc.malloc.hugetlb"))
        return;
    const std::string tunables = given && *given ? std::string(given) + ":" + kTunable : std::string(kTunable);
    if (setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0)
        return;
    execv("/proc/self/exe", argv);
    // Not started again: the heap stays in small pages, and the variable is
    // left set so that no program this one starts tries in its turn.
}

}  // namespace memory
