#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/populated_pages.h"

namespace {

using kl::platform::PopulatedPages;

std::size_t pageSize() {
    return std::size_t(::sysconf(_SC_PAGESIZE));
}

bool systemPopulates() {
    void* page =
        ::mmap(nullptr, pageSize(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    const bool populates = ::madvise(page, pageSize(), MADV_POPULATE_WRITE) == 0;
    ::munmap(page, pageSize());
    return populates;
}

// How many of the whole pages inside [start, start + bytes) are not mapped.
std::size_t unmappedPages(const char* start, std::size_t bytes) {
    const std::uintptr_t first = (std::uintptr_t(start) + pageSize() - 1) & ~(pageSize() - 1);
    const std::uintptr_t end = (std::uintptr_t(start) + bytes) & ~(pageSize() - 1);
    std::vector<unsigned char> resident((end - first) / pageSize());
    if (::mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0)
        return resident.size();
    std::size_t unmapped = 0;
    for (const unsigned char page : resident)
        unmapped += (page & 1) == 0;
    return unmapped;
}

// A large table's pages are all mapped as it takes them, before any is written, so that filling
// it faults none of them in one at a time; a growth keeps what it held and adds zeros.
TEST(PopulatedPages, ALargeBlockIsMappedBeforeItIsWrittenAndKeptAsItGrows) {
    if (!systemPopulates())
        GTEST_SKIP() << "this system maps no pages ahead of their first write";
    constexpr std::size_t Bytes = 8 << 20;
    PopulatedPages<char> block;
    block.growTo(Bytes);
    EXPECT_EQ(unmappedPages(&block[0], Bytes), 0u);
    for (std::size_t at = 0; at < Bytes; at += 4093)
        block[at] = char(at % 127 + 1);
    block.growTo(4 * Bytes);
    EXPECT_EQ(unmappedPages(&block[0], 4 * Bytes), 0u);
    for (std::size_t at = 0; at < 4 * Bytes; at += 4093)
        ASSERT_EQ(block[at], at < Bytes ? char(at % 127 + 1) : char(0)) << at;
}

} // namespace
