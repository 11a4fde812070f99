#pragma once

namespace kl::platform {

// Tunes the C library's heap for the program's long pieces of work, once at its start, before
// anything is allocated: buffers of a download's batch (its lines, the export text, the
// pending record's lines) come from the heap and go back to it, so the next batch reuses pages
// already touched instead of having fresh ones mapped and faulted in one at a time.
void tuneHeap();

// Gives the pages the heap holds free back to the system, as after a cloud list's hundreds of
// thousands of lines are freed at once: they would otherwise stay with the program beside
// what it allocates next, which takes fresh pages.
void giveBackFreedHeap();

} // namespace kl::platform
