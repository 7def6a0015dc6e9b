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

// The page's memory: a memory file mapped for the page's bitmap. One page renders at a time, on
// the renderer's one thread; the allocator's hook is process-wide, so this is too. Once the page
// is freed the file stays mapped, spare, for the next page of the same size: a new memory file
// costs the system a fault and a cleared page for every 4 KiB of it, as much again as the
// renderer's own clearing of the bitmap.
struct PageMemory {
    std::size_t expected = 0;
    void *address = nullptr;
    std::size_t length = 0;
    int fd = -1;
    bool inUse = false;
};

PageMemory &page()
{
    static PageMemory memory;
    return memory;
}

void releasePage()
{
    PageMemory &memory = page();
    if (memory.address) {
        munmap(memory.address, memory.length);
        close(memory.fd);
    }
    memory = {};
}

void *mapPage(std::size_t bytes)
{
    PageMemory &memory = page();
    if (memory.address && !memory.inUse && memory.length == bytes) {
        memory.expected = 0;
        memory.inUse = true;
        return memory.address;
    }
    releasePage();
    const int fd = memfd_create("lumencrafter2-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return nullptr;
    void *address = ftruncate(fd, off_t(bytes)) == 0 ? mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (address == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    memory = {0, address, bytes, fd, true};
    return address;
}

bool isPage(const void *pointer) { return pointer && pointer == page().address && page().inUse; }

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

void expectPage(std::size_t bytes) { page().expected = page().inUse ? 0 : bytes; }

int pageFile(const void *data, std::size_t bytes)
{
    return isPage(data) && page().length == bytes ? page().fd : -1;
}

std::size_t keepSparePage(std::size_t bytes)
{
    const PageMemory &memory = page();
    if (memory.inUse)
        return 0;
    if (memory.length != bytes)
        releasePage();
    return page().length;
}

} // namespace Allocations

extern "C" {

void *malloc(std::size_t size)
{
    PageMemory &memory = page();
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
    if (!isPage(pointer))
        return refusedUnless(__libc_realloc(pointer, size), size != 0);
    // The page's memory moves to the heap.
    void *moved = refusedUnless(__libc_malloc(size), size != 0);
    if (moved)
        std::memcpy(moved, pointer, std::min(size, page().length));
    releasePage();
    return moved;
}

void free(void *pointer)
{
    if (isPage(pointer))
        page().inUse = false; // spare from now on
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
