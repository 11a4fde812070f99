#include "platform/populated_pages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace kl::platform {

namespace {

// Below this a block's pages are faulted in few enough as they are written.
constexpr std::size_t SmallestPopulated = 64 * 1024;

std::size_t pageSize() {
    static const auto size = std::size_t(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void populatePages(void* start, std::size_t bytes) {
    if (bytes < SmallestPopulated)
        return;
    const std::uintptr_t page = pageSize();
    const std::uintptr_t first = (std::uintptr_t(start) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(start) + bytes) & ~(page - 1);
    // A system without the call (before Linux 5.14) faults the pages in as they are written.
    ::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

void* growMappedPages(void* start, std::size_t held, std::size_t bytes) {
    void* const grown = held == 0 ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                  : ::mremap(start, held, held + bytes, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        throw std::bad_alloc();
    populatePages(static_cast<char*>(grown) + held, bytes);
    return grown;
}

void unmapPages(void* start, std::size_t bytes) {
    ::munmap(start, bytes);
}

std::size_t wholePages(std::size_t bytes) {
    return (bytes + pageSize() - 1) & ~(pageSize() - 1);
}

} // namespace kl::platform
