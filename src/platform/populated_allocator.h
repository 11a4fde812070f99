#pragma once

#include <cstddef>
#include <memory>

namespace kl::platform {

// Has the system map the pages of `bytes` at `start` in one call rather than one fault at a
// time as each is first written; only for a large block, and nothing when the system cannot.
void populatePages(void* start, std::size_t bytes);

// Storage for a table that grows to megabytes and is written all over at once (a download's
// keys, moved to twice the room): each page's first write would otherwise fault on its own, a
// fault costing several microseconds, many times the writes into the page, and more still on
// a virtual machine.
template <typename T> struct PopulatedAllocator {
    using value_type = T;

    PopulatedAllocator() = default;
    template <typename U> PopulatedAllocator(const PopulatedAllocator<U>&) {}

    T* allocate(std::size_t count) {
        T* storage = std::allocator<T>().allocate(count);
        populatePages(storage, count * sizeof(T));
        return storage;
    }
    void deallocate(T* storage, std::size_t count) {
        std::allocator<T>().deallocate(storage, count);
    }
    bool operator==(const PopulatedAllocator&) const = default;
};

} // namespace kl::platform
