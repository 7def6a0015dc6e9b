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
// -1 otherwise. The file stays the renderer's: once the memory is freed it is kept, spare, and
// the next page of the same size is made in it again.
int pageFile(const void *data, std::size_t bytes);
// Keeps the spare memory file only for a page of exactly `bytes` (0: for none; the program may
// still read the page handed over in it, or the renderer waits idle); the bytes it keeps.
std::size_t keepSparePage(std::size_t bytes);

} // namespace Allocations
