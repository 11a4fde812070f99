#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace kl::platform {

// Has the system map the pages of `bytes` at `start` in one call rather than one fault at a
// time as each is first written; only for a large block, and nothing when the system cannot.
void populatePages(void* start, std::size_t bytes);

// Maps `bytes` more after the `held` bytes of pages at `start` (none: a first mapping), moving
// the pages held when the room after them is taken but copying none of them, and returns
// where they now start; the new bytes are zero and mapped already. Throws std::bad_alloc when
// the system has no room.
void* growMappedPages(void* start, std::size_t held, std::size_t bytes);
void unmapPages(void* start, std::size_t bytes);
// The bytes of the whole pages that hold `bytes`.
std::size_t wholePages(std::size_t bytes);

// The storage of a table that grows to megabytes and is written all over at once (a download's
// keys): pages of its own, each mapped as the table takes it, since a page's first write would
// otherwise fault on its own, a fault costing several microseconds, many times the writes into
// the page, and more still on a virtual machine. A growth keeps the elements in the pages they
// are in, so that the table is never held twice; the elements it adds are all zero bytes.
template <typename T> class PopulatedPages {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PopulatedPages() = default;
    PopulatedPages(const PopulatedPages&) = delete;
    PopulatedPages& operator=(const PopulatedPages&) = delete;
    PopulatedPages(PopulatedPages&& moved) noexcept
        : m_elements(std::exchange(moved.m_elements, nullptr)),
          m_size(std::exchange(moved.m_size, 0)) {}
    PopulatedPages& operator=(PopulatedPages&& moved) noexcept {
        std::swap(m_elements, moved.m_elements);
        std::swap(m_size, moved.m_size);
        return *this;
    }
    ~PopulatedPages() {
        if (m_elements)
            unmapPages(m_elements, wholePages(m_size * sizeof(T)));
    }

    // Room for `size` elements, more than it holds: those it holds as they were, the new zero.
    void growTo(std::size_t size) {
        const std::size_t held = m_elements ? wholePages(m_size * sizeof(T)) : 0;
        const std::size_t bytes = wholePages(size * sizeof(T));
        if (bytes > held)
            m_elements = static_cast<T*>(growMappedPages(m_elements, held, bytes - held));
        m_size = size;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    T& operator[](std::size_t at) { return m_elements[at]; }
    const T& operator[](std::size_t at) const { return m_elements[at]; }

private:
    T* m_elements = nullptr;
    std::size_t m_size = 0;
};

} // namespace kl::platform
