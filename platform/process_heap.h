#pragma once

namespace platform {

// Sets up the heap of the windowed program, once, before its first window
// (a batch run keeps its own settings). Start-up touches about 10 MB of
// fresh memory: the windows' backing stores, the song and its views. The
// heap grows once by a reserve that is backed by large pages where the
// system offers them, blocks up to the reserve's size come from the heap
// instead of mappings of their own, and freed memory stays in the heap for
// the next window. Where a page fault is dear (virtual machines), that is
// a seventh of the start-up's time; the cost is up to a large page of
// memory that would not otherwise be resident. Does nothing outside Linux
// with the GNU C library, or when another allocator has replaced malloc.
void PrepareWindowedHeap();

} // namespace platform
