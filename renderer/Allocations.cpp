// The renderer program's allocations. The allocator stays glibc's; these watch what it returns
// and make one allocation a page's memory file.
//
// Under the address-space limit of a page, an allocation that fails means the page needs more
// than its bound. Poppler and the decoders it calls do not always say so: libjpeg's failure
// inside an image is caught, and the page is drawn without the image. So the first allocation the
// limit refuses answers the page as over its bound and ends the renderer (kOverBoundStatus), and
// the program treats the page as one it cannot open. Every way glibc allocates is watched:
// OpenJPEG, for one, allocates a picture's tiles aligned, and C++'s aligned new goes through
// aligned_alloc.
#include "renderer/Allocations.h"

#include "renderer/PageTransfer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);
void __libc_free(void *pointer);
// glibc 2.36 has no __libc_posix_memalign or __libc_aligned_alloc: both are built on memalign.
void *__libc_memalign(std::size_t alignment, std::size_t size);
void *__libc_valloc(std::size_t size);
void *__libc_pvalloc(std::size_t size);
}

namespace {

// One of the renderer's page files: a memory file mapped for a page's bitmap. Once the page is
// freed the file stays mapped, spare, for a later page of the same size: a new memory file costs
// the system a fault and a cleared page for every 4 KiB of it, as much again as the renderer's own
// clearing of the bitmap, and more to drop it. A file handed to the program takes no page again
// until the program says it has returned the page in it.
struct KeptFile {
    void *address = nullptr;
    std::size_t length = 0;
    int fd = -1;
    bool inUse = false;      // Poppler holds the page's memory
    bool handedOver = false; // the program may read its last page
    unsigned long long handedAt = 0;
};

// One page renders at a time, on the renderer's one thread; the allocator's hook is process-wide,
// so this is too.
struct PageFiles {
    std::size_t expected = 0;
    unsigned returned = 0; // the files whose page the program no longer reads, one bit each
    unsigned long long handOvers = 0;
    std::array<KeptFile, Renderer::kPageFiles> files;

    // Whether a page may be made in `file` now.
    bool usable(int index) const
    {
        const KeptFile &file = files[std::size_t(index)];
        return file.address && !file.inUse && (!file.handedOver || (returned >> index & 1u));
    }
};

PageFiles &pages()
{
    static PageFiles memory;
    return memory;
}

void release(KeptFile &file)
{
    if (file.address) {
        munmap(file.address, file.length);
        close(file.fd);
    }
    file = {};
}

// The page file a page's memory is made in: a spare one of its size that is free, else an empty
// one, else the one handed over longest ago, let go of (the program keeps its own mapping of it).
KeptFile *fileFor(std::size_t bytes)
{
    PageFiles &memory = pages();
    KeptFile *chosen = nullptr;
    for (int index = 0; index < Renderer::kPageFiles; ++index) {
        KeptFile &file = memory.files[std::size_t(index)];
        if (memory.usable(index) && file.length == bytes)
            return &file;
        const auto rank = [](const KeptFile &f) { return f.address ? f.handedAt + 1 : 0; };
        if (!file.inUse && (!chosen || rank(file) < rank(*chosen)))
            chosen = &file;
    }
    if (chosen)
        release(*chosen);
    return chosen;
}

void *mapPage(std::size_t bytes)
{
    KeptFile *chosen = fileFor(bytes);
    if (!chosen)
        return nullptr;
    KeptFile &file = *chosen;
    if (!file.address) {
        const int fd = memfd_create("lumencrafter2-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
        if (fd < 0)
            return nullptr;
        void *address = ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
        if (address == MAP_FAILED) {
            close(fd);
            return nullptr;
        }
        file = {address, bytes, fd};
    }
    file.inUse = true;
    file.handedOver = false;
    return file.address;
}

KeptFile *pageOf(const void *pointer)
{
    for (KeptFile &file : pages().files) {
        if (pointer && pointer == file.address && file.inUse)
            return &file;
    }
    return nullptr;
}

void *refusedUnless(void *pointer, bool asked)
{
    if (!pointer && asked) {
        Renderer::sayOverBound(3); // the renderer's socket
        _exit(Renderer::kOverBoundStatus);
    }
    return pointer;
}

} // namespace

namespace Allocations {

void expectPage(std::size_t bytes)
{
    // Every file is in use only while a page's picture still holds an earlier page: none is made.
    PageFiles &memory = pages();
    const bool room = std::any_of(memory.files.begin(), memory.files.end(), [](const auto &file) { return !file.inUse; });
    memory.expected = room ? bytes : 0;
}

PageFile handOver(const void *data, std::size_t bytes)
{
    KeptFile *file = pageOf(data);
    if (!file || file->length != bytes)
        return {};
    PageFiles &memory = pages();
    file->handedOver = true;
    file->handedAt = ++memory.handOvers;
    const int index = int(file - memory.files.data());
    memory.returned &= ~(1u << index);
    return {file->fd, index};
}

std::size_t keepSparePages(std::size_t bytes, unsigned returned)
{
    PageFiles &memory = pages();
    memory.returned = returned;
    std::size_t spare = 0;
    for (int index = 0; index < Renderer::kPageFiles; ++index) {
        KeptFile &file = memory.files[std::size_t(index)];
        if (!file.inUse && file.length != bytes)
            release(file);
        spare += memory.usable(index) ? file.length : 0;
    }
    return spare;
}

} // namespace Allocations

extern "C" {

void *malloc(std::size_t size)
{
    PageFiles &memory = pages();
    if (size != 0 && size == memory.expected) {
        memory.expected = 0;
        if (void *mapped = mapPage(size))
            return mapped;
    }
    return refusedUnless(__libc_malloc(size), size != 0);
}

void *calloc(std::size_t count, std::size_t size) { return refusedUnless(__libc_calloc(count, size), count != 0 && size != 0); }

void *realloc(void *pointer, std::size_t size)
{
    KeptFile *page = pageOf(pointer);
    if (!page)
        return refusedUnless(__libc_realloc(pointer, size), size != 0);
    // The page's memory moves to the heap.
    void *moved = refusedUnless(__libc_malloc(size), size != 0);
    if (moved)
        std::memcpy(moved, pointer, std::min(size, page->length));
    release(*page);
    return moved;
}

void free(void *pointer)
{
    if (KeptFile *page = pageOf(pointer))
        page->inUse = false; // spare from now on
    else
        __libc_free(pointer);
}

void *memalign(std::size_t alignment, std::size_t size)
{
    return refusedUnless(__libc_memalign(alignment, size), size != 0);
}

void *aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void **pointer, std::size_t alignment, std::size_t size)
{
    // A power of two that is a multiple of the size of a pointer, as posix_memalign asks.
    if (alignment % sizeof(void *) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void *made = memalign(alignment, size);
    if (!made && size != 0)
        return ENOMEM;
    *pointer = made;
    return 0;
}

void *valloc(std::size_t size) { return refusedUnless(__libc_valloc(size), size != 0); }

void *pvalloc(std::size_t size) { return refusedUnless(__libc_pvalloc(size), true); }
}
