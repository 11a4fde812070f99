#include "platform/memory_pages.h"

#include <cstdint>
#include <mutex>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kl::platform {

namespace {

// Below this a buffer's pages are few, and the call costs more than their first touches.
constexpr qsizetype SmallestBufferMapped = 256 * 1024;

// How far ahead of its allocations the heap grows once its growth is mapped.
constexpr int HeapGrowthStep = 4 * 1024 * 1024;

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

void mapHeapGrowth() {
    static std::mutex lock;
    static char* mappedEnd = nullptr;
    const std::lock_guard guard(lock);
    if (!mappedEnd)
        ::mallopt(M_TOP_PAD, HeapGrowthStep);
    // The end of the heap moves only with the main heap's growth.
    auto* const heapEnd = static_cast<char*>(::sbrk(0));
    if (heapEnd == reinterpret_cast<char*>(-1))
        return;
    if (mappedEnd && heapEnd > mappedEnd)
        mapPagesNow(mappedEnd, heapEnd - mappedEnd);
    mappedEnd = heapEnd;
}

} // namespace kl::platform
