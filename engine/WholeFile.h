#pragma once
// Whether a picture file holds every pixel its header promises, walked just before the decode for
// the formats whose reader gives a picture cut short as a success: JPEG (padded with grey), GIF
// and BMP (black where data are missing), XBM (white). PNG datastreams are walked with their
// chunks (PngChunks.h); the other formats' readers refuse a file cut short themselves.
#include <QByteArray>
#include <QFile>
#include <QSize>

namespace Engine {

// `format` as the picture reader names it, `size` the picture's as stored. The file is left at
// its start.
bool pictureIsWhole(QFile &file, const QByteArray &format, QSize size);

} // namespace Engine
