#pragma once
// The picture an icon file's reader decodes, found as the reader finds it and before the reader is
// given the file. The readers report the size their directory gives, or none, but decode an
// embedded PNG at the PNG's own size and through the PNG reader (ICO: the first entry of the
// directory; ICNS: the first icon in the file's order, a PNG or a raw bitmap). An ICO file's
// bitmap entry is decoded here instead, at the size of its bitmap header.
#include "engine/PngChunks.h"

#include <QIODevice>
#include <QSize>
#include <QtGlobal>
#include <optional>

namespace Engine {

struct IconPicture {
    QSize size;                       // the picture the reader decodes
    int pictureBits = 32;             // of the picture the reader gives
    qint64 held = 0;                  // bytes it reads into memory beside the picture
    std::optional<PngStream> png;     // where the embedded PNG lies, when the picture is one
    bool pngDecodedHere = false;      // an embedded PNG Qt's reader decodes wrong (PngReader.h)
    std::optional<qint64> bitmap;     // where a bitmap entry's header lies: decoded here (BmpReader.h)
};

// The most blocks and entries the walk of an ICNS file reads: real files hold a few dozen.
inline constexpr int kMaxIcnsEntries = 4096;

// None when the directory is damaged, the picture lies outside the file (the reader would take a
// buffer of the length it claims), an embedded PNG is refused by its chunk walk, a bitmap entry's
// header describes no picture read here (BmpHeader.h), the picture is one the reader cannot decode
// (JPEG 2000), or an ICNS file holds more than kMaxIcnsEntries blocks.
std::optional<IconPicture> readIcoPicture(QIODevice &file);
std::optional<IconPicture> readIcnsPicture(QIODevice &file);

} // namespace Engine
