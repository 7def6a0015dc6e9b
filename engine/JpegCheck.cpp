#include "engine/JpegCheck.h"

#include <bitset>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

namespace Engine {

namespace {

constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;

// Frame markers (SOF0..SOF15 without DHT, JPG and DAC) and whether they code progressively.
bool isFrame(unsigned char marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }
bool isProgressive(unsigned char marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }

// The decoder's error manager: a fatal error jumps back; any warning counts as missing or damaged
// data (such as a scan that ends before its last block), except running out of data where only
// the end marker is missing.
struct Errors {
    jpeg_error_mgr manager {};
    std::jmp_buf exit {};
    bool dataMissing = false;
};

void onFatal(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors *>(info->err)->exit, 1); }

void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code != JWRN_JPEG_EOF)
        reinterpret_cast<Errors *>(info->err)->dataMissing = true;
}

bool everyCoefficientComplete(const jpeg_decompress_struct &info)
{
    for (int c = 0; c < info.num_components; ++c) {
        for (int k = 0; k < DCTSIZE2; ++k) {
            if (info.coef_bits[c][k] != 0)
                return false;
        }
    }
    return true;
}

// Decodes data that end without an end-of-image marker (at an eighth of the size: the whole
// entropy-coded data are still read) and tells whether every block arrived. Holds no object
// with a destructor, as the decoder's errors leave by longjmp.
bool decodesWithoutMissingData(const QByteArray &bytes)
{
    jpeg_decompress_struct info {};
    Errors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onFatal;
    errors.manager.emit_message = onMessage;
    bool complete = false;
    if (setjmp(errors.exit) == 0) {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&info, TRUE);
        info.scale_num = 1;
        info.scale_denom = 8;
        jpeg_start_decompress(&info);
        const size_t rowSize = size_t(info.output_width) * size_t(info.output_components);
        JSAMPLE *row = static_cast<JSAMPLE *>((*info.mem->alloc_large)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE, rowSize));
        while (info.output_scanline < info.output_height && !errors.dataMissing)
            jpeg_read_scanlines(&info, &row, 1);
        complete = !errors.dataMissing && (!info.progressive_mode || everyCoefficientComplete(info));
    }
    jpeg_destroy_decompress(&info);
    return complete;
}

bool isRestart(unsigned char marker) { return marker >= 0xD0 && marker <= 0xD7; }

// Position of the next marker's 0xFF after entropy-coded data starting at `from`, or -1.
qsizetype nextMarkerInScan(const unsigned char *data, qsizetype size, qsizetype from)
{
    qsizetype i = from;
    while (i < size) {
        const void *found = std::memchr(data + i, 0xFF, size_t(size - i));
        if (!found)
            return -1;
        i = static_cast<const unsigned char *>(found) - data;
        if (i + 1 >= size)
            return -1;
        const unsigned char next = data[i + 1];
        if (next == 0x00 || isRestart(next)) {   // stuffed byte or restart marker: still scan data
            i += 2;
            continue;
        }
        if (next == 0xFF) {                      // fill byte before a marker
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

} // namespace

bool jpegIsComplete(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    int components = 0;                 // of the frame
    bool progressive = false;
    std::bitset<256> scanned;           // component ids that some scan carried
    int scans = 0;
    qsizetype i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xFF) {   // stray bytes between segments: look for the next marker
            ++i;
            continue;
        }
        const unsigned char marker = data[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == kEndOfImage)
            return true;
        if (isRestart(marker) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (i + 3 >= size)
            return false;
        const int length = (data[i + 2] << 8) | data[i + 3];
        if (length < 2 || i + 2 + length > size)
            return false;
        if (isFrame(marker) && length >= 8) {
            components = data[i + 9];
            progressive = isProgressive(marker);
        }
        if (marker == kStartOfScan && ++scans > kMaxJpegScans)
            return false;
        if (marker == kStartOfScan && length >= 3) {
            for (int k = 0; k < data[i + 4] && 5 + 2 * k < 2 + length; ++k)
                scanned.set(data[i + 5 + 2 * k]);
        }
        i += 2 + length;
        if (marker == kStartOfScan) {
            i = nextMarkerInScan(data, size, i);
            if (i < 0) {
                // The data end in or right after a scan: only the end marker may be missing.
                const bool everyComponent = progressive || (components > 0 && int(scanned.count()) >= components);
                return everyComponent && decodesWithoutMissingData(bytes);
            }
        }
    }
    return false;
}

} // namespace Engine
