#pragma once

namespace platform {

// Sets up the heap of the windowed program, once, before its first window
// (a batch run keeps its own settings). Start-up touches about 10 MB of
// fresh memory: the windows' backing stores, the song and its views. The
// heap grows once by a reserve that is backed by large pages where the
// system offers them, blocks up to the reserve's size come from the heap
// instead of mappings of their own, and freed memory stays in the heap for
// the next window. Where a page fault is dear (virtual machines), that is
// 10 to 20 % of the start-up's CPU time; the cost is about 2 MB more
// resident memory, the untouched rest of the large pages. Does nothing
// outside Linux with the GNU C library, nor when another allocator has
// replaced malloc (the sanitizer builds), nor a second time.
void PrepareWindowedHeap();

} // namespace platform
