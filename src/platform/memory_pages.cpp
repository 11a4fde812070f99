#include "platform/memory_pages.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace kl::platform {

namespace {

// Below this a buffer's pages are few, and the call costs more than their first touches.
constexpr qsizetype SmallestBufferMapped = 256 * 1024;

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;
#endif

} // namespace

void mapPagesNow(void* data, qsizetype size) {
    if (size < SmallestBufferMapped)
        return;
    static const auto pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = std::uintptr_t(data) & ~(pageSize - 1);
    const auto end = std::uintptr_t(data) + std::uintptr_t(size);
    ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

} // namespace kl::platform
