#pragma once
// The renderer program's allocations (Allocations.cpp): glibc's allocator, watched.
#include <cstddef>

namespace Allocations {

// The next allocation of exactly `bytes` is made in a memory file of its own (0: none is). Poppler
// allocates the page's bitmap, of exactly its pixels' bytes, before anything else of that size,
// and the page's picture keeps that memory: the page is then rendered straight into the memory
// file that is handed to the program.
void expectPage(std::size_t bytes);
// A page's memory file handed to the program: the file, and which of the renderer's page files it
// is; a file of -1 when `data` is no page memory made so, with `bytes` in it.
struct PageFile {
    int fd = -1;
    int index = -1;
};
// The memory file that holds `data`, handed over from now on: the renderer makes no page in it
// again until the program has returned the page (keepSparePages). The file stays the renderer's:
// once the memory is freed it is kept, spare, for a later page of the same size.
PageFile handOver(const void *data, std::size_t bytes);
// Before a page of `bytes` (0: none; the renderer waits idle): keeps only the page files of that
// size, and lets go of the others that no page uses; `returned` names the files whose page the
// program no longer reads, one bit each. The bytes of the files the page may be made in.
std::size_t keepSparePages(std::size_t bytes, unsigned returned);

} // namespace Allocations
