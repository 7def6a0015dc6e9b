// PDF opening and page rendering on any file. Pages are rendered with their longest side at most
// 256 pixels: what is fuzzed is the parsing and drawing, not the size of the picture.
#include "FuzzSupport.h"
#include "engine/PdfDocument.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPagesRendered = 3;
constexpr double kLongestSide = 256;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput("document.pdf", data, size);
    const std::shared_ptr<Engine::PdfDocument> document = Engine::PdfDocument::open(path);
    if (!document)
        return 0;
    const int pages = std::min(document->pageCount(), kPagesRendered);
    for (int page = 1; page <= pages; ++page) {
        const QSizeF points = document->pageSize(page);
        if (!points.isValid() || points.isEmpty())
            continue;
        const double scale = kLongestSide / std::max(points.width(), points.height());
        const QSize pixels(std::clamp(int(std::lround(points.width() * scale)), 1, int(kLongestSide)),
                           std::clamp(int(std::lround(points.height() * scale)), 1, int(kLongestSide)));
        document->render(page, pixels);
    }
    return 0;
}
