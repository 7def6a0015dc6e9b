/*
 * Decides whether a picture is written with one grey channel, and which ICC profile may go with
 * the output. The colour model is read from bytes 16 to 19 of the profile header. writtenGrey
 * trusts the pixel format or a colour table first. Only for other pictures does it need a "GRAY"
 * profile and a scan of every pixel. fittingProfile drops a profile whose model does not match the
 * chosen output.
 */
#include "engine/ProfileModel.h"

#include <QColorSpace>

#include <algorithm>

namespace Engine {

namespace {

// The data colour space of an ICC profile: bytes 16 to 19 of its header.
QByteArray profileModel(const QByteArray &profile) { return profile.size() >= 20 ? profile.mid(16, 4) : QByteArray(); }

// An invalid colour space gives an empty profile, whose model is empty and so matches neither
// "GRAY" nor "RGB ".
QByteArray iccProfile(const QImage &image)
{
    const QColorSpace space = image.colorSpace();
    return space.isValid() ? space.iccProfile() : QByteArray();
}

// An empty colour table counts as grey, since std::all_of holds on an empty range.
bool greyTable(const QImage &image)
{
    const QList<QRgb> table = image.colorTable();
    return std::all_of(table.cbegin(), table.cend(), [](QRgb colour) { return qIsGray(colour); });
}

// The picture is converted to 32 bits first so that each pixel reads as one QRgb; alpha plays no
// part in the test, and the scan stops at the first row with a non-grey pixel.
bool everyPixelGrey(const QImage &image)
{
    const QImage rgb = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        if (!std::all_of(pixels, pixels + rgb.width(), [](QRgb p) { return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p); }))
            return false;
    }
    return true;
}

} // namespace

bool writtenGrey(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8:
        if (greyTable(image))
            return true;
        break;
    default:
        break;
    }
    // The pixel scan runs only when the profile is grey, since && stops at the first false.
    return profileModel(iccProfile(image)) == "GRAY" && everyPixelGrey(image);
}

QByteArray fittingProfile(const QImage &image, bool grey)
{
    QByteArray profile = iccProfile(image);
    return profileModel(profile) == (grey ? "GRAY" : "RGB ") ? profile : QByteArray();
}

} // namespace Engine
