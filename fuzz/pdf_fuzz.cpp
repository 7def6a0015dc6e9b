// PDF opening and page rendering on any file, in this process as the renderer program renders
// them. Pages are rendered with their longest side at most 256 pixels: what is fuzzed is the
// parsing and drawing, not the size of the picture.
#include "FuzzSupport.h"
#include "renderer/PopplerDocument.h"
#include "renderer/PopplerMessages.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kPagesRendered = 3;
constexpr double kLongestSide = 256;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::start();
    Renderer::dropPopplerMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = FuzzSupport::writeInput("document.pdf", data, size);
    const std::unique_ptr<Renderer::PopplerDocument> document = Renderer::PopplerDocument::open(path);
    if (!document)
        return 0;
    const QList<QSizeF> sizes = document->pageSizes(kPagesRendered);
    for (int page = 1; page <= sizes.size(); ++page) {
        const QSizeF points = sizes[page - 1];
        if (!points.isValid())
            continue;
        const double scale = kLongestSide / std::max(points.width(), points.height());
        const QSize pixels(std::clamp(int(std::lround(points.width() * scale)), 1, int(kLongestSide)),
                           std::clamp(int(std::lround(points.height() * scale)), 1, int(kLongestSide)));
        document->render(page, pixels);
    }
    return 0;
}
