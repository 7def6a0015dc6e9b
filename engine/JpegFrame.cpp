#include "engine/JpegFrame.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

struct Component {
    int h = 1;
    int v = 1;
};

int divideUp(qint64 a, qint64 b) { return int((a + b - 1) / b); }

// The decoder's coefficient buffer: every component's blocks, padded to whole MCUs, 64
// coefficients of two bytes each.
qint64 coefficientBytes(int width, int height, const std::vector<Component> &components)
{
    int hMax = 1;
    int vMax = 1;
    for (const Component &c : components) {
        hMax = std::max(hMax, c.h);
        vMax = std::max(vMax, c.v);
    }
    qint64 blocks = 0;
    for (const Component &c : components) {
        const int across = divideUp(divideUp(qint64(width) * c.h, hMax), 8);
        const int down = divideUp(divideUp(qint64(height) * c.v, vMax), 8);
        blocks += qint64(divideUp(across, c.h) * c.h) * (divideUp(down, c.v) * c.v);
    }
    return blocks * 64 * 2;
}

bool isFrame(int marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Progressive frames: baseline and extended sequential (0xC0, 0xC1, 0xC9) and lossless differ.
bool isProgressive(int marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

// Markers without a length: restarts and TEM. The decoder steps over them in the header.
bool standsAlone(int marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

// The markers of the header as the decoder finds them: bytes that are no marker are skipped,
// fill bytes before a marker too.
class MarkerReader {
public:
    explicit MarkerReader(QIODevice &file)
        : file_(file)
    {
    }

    int byte()
    {
        char c = 0;
        return file_.getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    }

    // The next marker's code; -1 at the end of the file.
    int next()
    {
        for (;;) {
            int c = byte();
            while (c >= 0 && c != 0xFF)
                c = byte();
            while (c == 0xFF)
                c = byte();
            if (c != 0)
                return c;
        }
    }

    // The segment after a marker with a length; none when the file ends inside it.
    std::optional<QByteArray> segment()
    {
        const int high = byte();
        const int low = byte();
        const int length = high << 8 | low;
        if (high < 0 || low < 0 || length < 2)
            return std::nullopt;
        QByteArray bytes = file_.read(length - 2);
        if (bytes.size() != length - 2)
            return std::nullopt;
        return bytes;
    }

private:
    QIODevice &file_;
};

std::optional<JpegFrame> frameOf(int marker, const QByteArray &segment)
{
    const auto *s = reinterpret_cast<const unsigned char *>(segment.constData());
    if (segment.size() < 6)
        return std::nullopt;
    JpegFrame frame;
    frame.size = QSize(s[3] << 8 | s[4], s[1] << 8 | s[2]);
    frame.components = s[5];
    if (frame.components == 0 || segment.size() < 6 + 3 * frame.components)
        return std::nullopt;
    std::vector<Component> components;
    for (int i = 0; i < frame.components; ++i) {
        const int sampling = s[6 + 3 * i + 1];
        components.push_back({std::max(sampling >> 4, 1), std::max(sampling & 0x0F, 1)});
    }
    frame.wholeBuffer = isProgressive(marker);
    frame.coefficientBytes = coefficientBytes(frame.size.width(), frame.size.height(), components);
    return frame;
}

} // namespace

std::optional<JpegFrame> readJpegFrame(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readJpegFrame(file);
}

std::optional<JpegFrame> readJpegFrame(QIODevice &file)
{
    if (!file.seek(0))
        return std::nullopt;
    MarkerReader reader(file);
    if (reader.byte() != 0xFF || reader.byte() != kStartOfImage)
        return std::nullopt;
    std::optional<JpegFrame> frame;
    for (;;) {
        const int marker = reader.next();
        if (marker < 0 || marker == kStartOfImage || marker == kEndOfImage)
            return std::nullopt;
        if (standsAlone(marker))
            continue;
        const std::optional<QByteArray> segment = reader.segment();
        if (!segment)
            return std::nullopt;
        if (isFrame(marker)) {
            if (frame)
                return std::nullopt;   // a second frame header: the decoder refuses the file
            frame = frameOf(marker, *segment);
            if (!frame)
                return std::nullopt;
        } else if (marker == kStartOfScan) {
            // A first scan that leaves out components means the picture comes in several scans.
            if (!frame || segment->isEmpty())
                return std::nullopt;
            if (static_cast<unsigned char>(segment->at(0)) < frame->components)
                frame->wholeBuffer = true;
            return frame;
        }
    }
}

} // namespace Engine
