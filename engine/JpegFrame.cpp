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

bool isFrame(unsigned char marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Progressive frames: baseline and extended sequential (0xC0, 0xC1, 0xC9) and lossless differ.
bool isProgressive(unsigned char marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

} // namespace

std::optional<JpegFrame> readJpegFrame(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto byte = [&file]() -> int {
        char c = 0;
        return file.getChar(&c) ? int(static_cast<unsigned char>(c)) : -1;
    };
    if (byte() != 0xFF || byte() != 0xD8)
        return std::nullopt;
    std::optional<JpegFrame> frame;
    int frameComponents = 0;
    for (;;) {
        int marker = byte();
        if (marker != 0xFF)
            return std::nullopt;
        while (marker == 0xFF)
            marker = byte();
        if (marker < 0)
            return std::nullopt;
        const int high = byte();
        const int low = byte();
        if (high < 0 || low < 0 || (high << 8 | low) < 2)
            return std::nullopt;
        const QByteArray segment = file.read((high << 8 | low) - 2);
        if (segment.size() != (high << 8 | low) - 2)
            return std::nullopt;
        const auto *s = reinterpret_cast<const unsigned char *>(segment.constData());
        if (isFrame(static_cast<unsigned char>(marker))) {
            if (segment.size() < 6)
                return std::nullopt;
            const int height = s[1] << 8 | s[2];
            const int width = s[3] << 8 | s[4];
            frameComponents = s[5];
            if (frameComponents == 0 || segment.size() < 6 + 3 * frameComponents)
                return std::nullopt;
            std::vector<Component> components;
            for (int i = 0; i < frameComponents; ++i) {
                const int sampling = s[6 + 3 * i + 1];
                components.push_back({std::max(sampling >> 4, 1), std::max(sampling & 0x0F, 1)});
            }
            frame = JpegFrame{isProgressive(static_cast<unsigned char>(marker)),
                              coefficientBytes(width, height, components)};
        } else if (marker == 0xDA) {
            // A first scan that leaves out components means the picture comes in several scans.
            if (!frame || segment.isEmpty())
                return std::nullopt;
            if (s[0] < frameComponents)
                frame->wholeBuffer = true;
            return frame;
        }
    }
}

} // namespace Engine
