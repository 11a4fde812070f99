#include "platform/populated_allocator.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace kl::platform {

namespace {

// Below this a block lies mostly in pages the heap has touched already.
constexpr std::size_t SmallestPopulated = 64 * 1024;

} // namespace

void populatePages(void* start, std::size_t bytes) {
    if (bytes < SmallestPopulated)
        return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (std::uintptr_t(start) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(start) + bytes) & ~(page - 1);
    // A system without the call (before Linux 5.14) faults the pages in as they are written.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

} // namespace kl::platform
