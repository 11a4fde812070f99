#pragma once

#include <QtGlobal>

namespace kl::platform {

// Maps the pages of a freshly allocated buffer that is about to be filled in one call, rather
// than a page at a time as they are first written. On a virtual machine every first touch of
// a page can cost a trap to the host (ten microseconds and more on those we measured on): a
// save of a hundred thousand clockings fills tens of megabytes. Does nothing where the system
// cannot.
void mapPagesNow(void* data, qsizetype size);

// Reserves room for `count` elements in `container` and maps it now (see mapPagesNow), for a
// buffer whose final size is known before it is filled.
template <typename Container> void reserveMapped(Container& container, qsizetype count) {
    container.reserve(count);
    mapPagesNow(container.data(),
                qsizetype(container.capacity()) * qsizetype(sizeof(*container.data())));
}

// The same for the main thread's heap, which small allocations come from: maps what it gained
// since the last call, and from the first call on lets it grow a few megabytes ahead at a
// time, so that what is mapped is what the next allocations take. For work on the main thread
// that keeps many small allocations, such as a download's lines, called now and then as it
// runs.
void mapHeapGrowth();

} // namespace kl::platform
