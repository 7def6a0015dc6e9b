#pragma once
// The renderer program's allocations (Allocations.cpp): glibc's allocator, watched.
#include <cstddef>

namespace Allocations {

// The next allocation of exactly `bytes` is made in a memory file of its own (0: none is). Poppler
// allocates the page's bitmap, of exactly its pixels' bytes, before anything else of that size,
// and the page's picture keeps that memory: the page is then rendered straight into the memory
// file that is handed to the program.
void expectPage(std::size_t bytes);
// The memory file that holds `data` when it is the page's memory made so, with `bytes` in it;
// -1 otherwise. The file stays the renderer's and goes when the memory is freed.
int pageFile(const void *data, std::size_t bytes);

} // namespace Allocations
