#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "platform/memory_pages.h"

namespace {

// Pages of [data, data + size) the process has in memory.
qsizetype residentPages(char* data, qsizetype size) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(size_t((size + page - 1) / page));
    EXPECT_EQ(::mincore(data, size_t(size), resident.data()), 0);
    qsizetype count = 0;
    for (const unsigned char flags : resident)
        count += flags & 1;
    return count;
}

// A large buffer is in memory before it is written; one too small to be worth the call and
// the pages outside the buffer are left alone.
TEST(MapPagesNow, MapsALargeBufferBeforeItIsWritten) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const qsizetype size = 256 * page;
    auto* region = static_cast<char*>(
        ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    ASSERT_EQ(residentPages(region, size), 0);

    kl::platform::mapPagesNow(region + 10, page);
    EXPECT_EQ(residentPages(region, size), 0);

    // Bytes from the second page on, into a 202nd page.
    kl::platform::mapPagesNow(region + page + 10, 200 * page);
    EXPECT_EQ(residentPages(region, size), 201);
    EXPECT_EQ(residentPages(region, page), 0);
    ::munmap(region, size_t(size));
}

} // namespace
