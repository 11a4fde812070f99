#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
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

// What the heap gained since the last call is in memory, a step ahead of what was allocated.
TEST(MapHeapGrowth, MapsWhatTheHeapGainedSinceTheLastCall) {
    kl::platform::mapHeapGrowth();
    auto* const before = static_cast<char*>(::sbrk(0));
    std::vector<std::unique_ptr<char[]>> kept;
    while (static_cast<char*>(::sbrk(0)) == before && kept.size() < 100'000)
        kept.push_back(std::make_unique<char[]>(1000));
    kl::platform::mapHeapGrowth();
    auto* const after = static_cast<char*>(::sbrk(0));
    ASSERT_GT(after, before);
    EXPECT_GE(after - before, 1024 * 1024);
    const long page = ::sysconf(_SC_PAGESIZE);
    char* const firstWholePage = before + (page - std::uintptr_t(before) % page) % page;
    const qsizetype gained = after - firstWholePage;
    EXPECT_EQ(residentPages(firstWholePage, gained), (gained + page - 1) / page);
}

} // namespace
