/*
 * Turns one PictureRequest into an edited picture by one of two paths. A raster source is probed
 * for its upright size, given the job's next newSize, decoded at the planned scale and edited. A
 * PDF page is sized from its page box, rendered at that pixel size and edited the same way. Both
 * paths start from the request's newSize and return it unchanged when the source or page is
 * missing. An optional stop flag is checked after the decode or render, before any editing.
 */
#include "engine/Pipeline.h"

#include "engine/Adjustments.h"
#include "engine/Crop.h"
#include "engine/ExportFormat.h"
#include "engine/OutputSize.h"
#include "engine/PdfDocument.h"
#include "engine/PictureLoader.h"
#include "engine/Watermark.h"
#include "platform/Numbers.h"

namespace Engine {

QImage editPicture(QImage picture, const PictureRequest &request)
{
    picture = rotatePicture(picture, request.row.rotation);
    picture = adjustPicture(std::move(picture), Numbers::Val(request.row.brightness),
                            Numbers::Val(request.row.contrast));
    // The crop works on the rotated, adjusted picture, and the watermark is drawn after it, so the
    // watermark is placed within the cropped frame.
    picture = cropPicture(picture, request.crop);
    // A crop beyond the pixel limit gives null, and no watermark is drawn on it.
    if (picture.isNull())
        return {};
    drawWatermark(picture, request.watermark, request.row.path);
    return picture;
}

namespace {
bool stopped(const std::atomic_bool *stop) { return stop && stop->load(std::memory_order_relaxed); }

Rendered makePicture(const PictureRequest &request, const std::atomic_bool *stop)
{
    Rendered out;
    out.newSize = request.newSize;
    const std::optional<SourcePicture> source = probePicture(request.row.path);
    if (!source)
        return out;
    const QSize original = source->upright;
    out.newSize = getSize(original.width(), original.height(), request.size, request.crop, request.newSize);
    const ScalePlan plan = scalePlan(original, out.newSize, request.size, request.crop);
    // The picture is decoded at the planned size only when the plan scales; otherwise an empty
    // size is passed.
    QImage picture = decodePicture(*source, plan.scale ? plan.size : QSize());
    // A stop seen here drops the decoded picture, but out.newSize already holds the new size.
    if (picture.isNull() || stopped(stop))
        return out;
    picture = editPicture(std::move(picture), request);
    if (picture.isNull())
        return out;
    out.info = pictureInfoLine(request.kind, original, picture.size(), plan.percent);
    out.picture = std::move(picture);
    return out;
}

} // namespace

PdfPageSize pdfPageSize(const PictureRequest &request)
{
    PdfPageSize planned;
    planned.newSize = request.newSize;
    // A missing document or page gives an empty box, so pixels stay invalid and getPdfPicture
    // makes no picture.
    const QSizeF box = request.pdf ? request.pdf->pageSize(request.pdfPage) : QSizeF();
    if (box.isEmpty())
        return planned;
    planned.newSize = getSize(Numbers::toInt32(float(box.width())), Numbers::toInt32(float(box.height())),
                              request.size, request.crop, request.newSize);
    planned.pixels = pixelSize(pdfTargetRect(box, planned.newSize, request.size.sizeMode));
    return planned;
}

namespace {

Rendered getPdfPicture(const PictureRequest &request, const PageLimits &limits)
{
    Rendered out;
    out.newSize = request.newSize;
    if (!request.pdf)
        return out;
    const PdfPageSize planned = pdfPageSize(request);
    if (!planned.pixels.isValid())
        return out;
    out.newSize = planned.newSize;
    PdfPage page = request.pdf->render(request.pdfPage, planned.pixels, limits);
    // overBound is reported even when the render gave no picture or the work was stopped.
    out.overBound = page.overBound;
    QImage picture = std::move(page.picture);
    if (picture.isNull() || stopped(limits.stop))
        return out;
    picture = editPicture(std::move(picture), request);
    if (picture.isNull())
        return out;
    out.info = pdfInfoLine(request.kind, picture.size());
    out.picture = std::move(picture);
    return out;
}

} // namespace

Rendered makePicture(const PictureRequest &request) { return makePicture(request, nullptr); }
Rendered getPdfPicture(const PictureRequest &request) { return getPdfPicture(request, PageLimits()); }

Rendered renderPicture(const PictureRequest &request)
{
    return request.pdf ? getPdfPicture(request, PageLimits()) : makePicture(request, nullptr);
}

Rendered renderUnlessStopped(const PictureRequest &request, const std::atomic_bool &stop, qint64 pageBytes)
{
    // Null picture, empty info and the request's newSize unchanged.
    if (stop) // stopped before its turn on a worker came
        return {{}, {}, request.newSize};
    return request.pdf ? getPdfPicture(request, {&stop, pageBytes}) : makePicture(request, &stop);
}

Conversion convertPicture(const PictureRequest &request)
{
    Conversion conversion;
    conversion.rendered = renderPicture(request);
    // The batch's way: encoded first, then put at its name by saveEncoded.
    if (!conversion.rendered.picture.isNull())
        conversion.saved = saveEncoded(encodeForSave(conversion.rendered.picture, request), request);
    return conversion;
}

} // namespace Engine
