#include "engine/WholeFile.h"

#include "engine/BmpHeader.h"
#include "engine/ByteSource.h"
#include "engine/GifFrame.h"
#include "engine/JpegCheck.h"

#include <algorithm>
#include <utility>

namespace Engine {

namespace {

// jpegIsComplete on the file, read a block at a time: no more of it is held beside the decoder's
// memory, whatever follows the picture. (No mapping: a file cut short meanwhile would end the
// program with a bus error.)
bool jpegIsWhole(QFile &file, QSize) { return jpegIsComplete(file); }

bool gifWhole(QFile &file, QSize) { return gifIsWhole(file); }

bool bmpWhole(QFile &file, QSize)
{
    const std::optional<BmpHeader> header = readBmpHeader(file);
    return header && bmpIsWhole(file, *header);
}

// An X bitmap gives its rows as hexadecimal bytes ("0x..") after the array's opening brace, each
// row's bits filling whole bytes.
bool xbmIsWhole(QFile &file, QSize size)
{
    const qint64 wanted = qint64(size.width() + 7) / 8 * size.height();
    ByteSource data(file, 0);
    int c = data.next();
    while (c >= 0 && c != '{')
        c = data.next();
    qint64 given = 0;
    for (int previous = c; given < wanted && (c = data.next()) >= 0 && c != '}'; previous = c) {
        if (previous == '0' && (c == 'x' || c == 'X'))
            ++given;
    }
    return given >= wanted;
}

using Check = bool (*)(QFile &file, QSize size);

constexpr std::pair<const char *, Check> kChecks[] = {
    {"jpeg", jpegIsWhole},
    {"gif", gifWhole},
    {"bmp", bmpWhole},
    {"xbm", xbmIsWhole},
};

} // namespace

bool pictureIsWhole(QFile &file, const QByteArray &format, QSize size)
{
    const auto check = std::find_if(std::begin(kChecks), std::end(kChecks),
                                    [&format](const auto &entry) { return format == entry.first; });
    const bool whole = check == std::end(kChecks) || (file.seek(0) && check->second(file, size));
    return file.seek(0) && whole;
}

} // namespace Engine
