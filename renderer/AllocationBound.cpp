// The renderer's allocations. Under the address-space limit of a page, an allocation that fails
// means the page needs more than its bound. Poppler and the decoders it calls do not always say
// so: libjpeg's failure inside an image is caught, and the page is drawn without the image. So
// the first allocation the limit refuses answers the page as over its bound and ends the
// renderer (kOverBoundStatus), and the program treats the page as one it cannot open. The
// allocator stays glibc's; these only watch what it returns.
#include "renderer/PageTransfer.h"

#include <cstddef>
#include <unistd.h>

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *pointer, std::size_t size);

namespace {
void *refusedUnless(void *pointer, bool asked)
{
    if (!pointer && asked) {
        Renderer::sayOverBound(3); // the renderer's socket
        _exit(Renderer::kOverBoundStatus);
    }
    return pointer;
}
} // namespace

void *malloc(std::size_t size) { return refusedUnless(__libc_malloc(size), size != 0); }
void *calloc(std::size_t count, std::size_t size) { return refusedUnless(__libc_calloc(count, size), count != 0 && size != 0); }
void *realloc(void *pointer, std::size_t size) { return refusedUnless(__libc_realloc(pointer, size), size != 0); }
}
