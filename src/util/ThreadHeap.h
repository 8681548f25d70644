#pragma once

#include <cstddef>

namespace brenik {

// Makes room for about `bytes` in the calling thread's malloc heap at once. glibc grows the
// heap of a thread other than the first by the page, a system call for each, so a thread
// that builds a large structure pays thousands of them; room made beforehand is kept for it
// when given back. Does nothing for 0.
void reserveThreadHeap(std::size_t bytes);

}  // namespace brenik
