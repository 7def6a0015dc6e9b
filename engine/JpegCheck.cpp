#include "engine/JpegCheck.h"

#include "engine/ByteSource.h"

#include <QBuffer>

#include <bitset>
#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace Engine {

namespace {

constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

// Frame markers (SOF0..SOF15 without DHT, JPG and DAC) and whether they code progressively.
bool isFrame(int marker) { return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC; }
bool isProgressive(int marker) { return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE; }
bool isRestart(int marker) { return marker >= 0xD0 && marker <= 0xD7; }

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

// The decoder's input from a device, a block at a time, as the decoder's memory source gives it:
// the end of the data is reported with a warning and read as an end-of-image marker. A plain
// struct, as the decoder's errors leave by longjmp.
struct DeviceSource {
    static constexpr size_t kBlockBytes = 64 * 1024;

    jpeg_source_mgr manager {};   // first: the decoder's source is this object's address
    QIODevice *device = nullptr;
    JOCTET *block = nullptr;      // in the decoder's memory pool
};

void startSource(j_decompress_ptr) {}

boolean fillSource(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<DeviceSource *>(info->src);
    qint64 read = source->device->read(reinterpret_cast<char *>(source->block), qint64(DeviceSource::kBlockBytes));
    if (read <= 0) {
        WARNMS(info, JWRN_JPEG_EOF);
        source->block[0] = 0xFF;
        source->block[1] = JPEG_EOI;
        read = 2;
    }
    source->manager.next_input_byte = source->block;
    source->manager.bytes_in_buffer = size_t(read);
    return TRUE;
}

void skipSource(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &manager = *info->src;
    if (count <= 0)
        return;
    while (count > long(manager.bytes_in_buffer)) {
        count -= long(manager.bytes_in_buffer);
        fillSource(info);
    }
    manager.next_input_byte += count;
    manager.bytes_in_buffer -= size_t(count);
}

void endSource(j_decompress_ptr) {}

void readFrom(jpeg_decompress_struct &info, DeviceSource &source, QIODevice &device)
{
    source.device = &device;
    source.block = static_cast<JOCTET *>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, DeviceSource::kBlockBytes));
    source.manager.init_source = startSource;
    source.manager.fill_input_buffer = fillSource;
    source.manager.skip_input_data = skipSource;
    source.manager.resync_to_restart = jpeg_resync_to_restart;
    source.manager.term_source = endSource;
    info.src = &source.manager;
}

// Decodes data that end without an end-of-image marker, from the device's start (at an eighth of
// the size: the whole entropy-coded data are still read), and tells whether every block arrived.
// Holds no object with a destructor, as the decoder's errors leave by longjmp.
bool decodesWithoutMissingData(QIODevice &device)
{
    if (!device.seek(0))
        return false;
    jpeg_decompress_struct info {};
    Errors errors;
    DeviceSource source;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = onFatal;
    errors.manager.emit_message = onMessage;
    bool complete = false;
    if (setjmp(errors.exit) == 0) {
        jpeg_create_decompress(&info);
        readFrom(info, source, device);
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

// The code of the next marker, after stray bytes between segments, or after a scan's
// entropy-coded data, where a stuffed zero byte or a restart marker is data; a run of 0xFF is fill
// before the code. -1 when the data end first.
int nextMarker(ByteSource &data, bool inScan)
{
    for (;;) {
        if (!data.skipUntil(char(0xFF)))
            return -1;
        int code = data.next();
        while (code == 0xFF)
            code = data.next();
        if (!inScan || (code != 0x00 && !isRestart(code)))
            return code;
    }
}

// The `bytes` bytes of a segment's data that follow; fewer when the data end first.
QByteArray segmentData(ByteSource &data, int bytes)
{
    QByteArray segment;
    segment.reserve(bytes);
    for (int c = 0; segment.size() < bytes && (c = data.next()) >= 0;)
        segment += char(c);
    return segment;
}

} // namespace

bool jpegIsComplete(QIODevice &device)
{
    ByteSource data(device, 0);
    if (data.next() != 0xFF || data.next() != 0xD8)
        return false;
    int components = 0;                 // of the frame
    bool progressive = false;
    std::bitset<256> scanned;           // component ids that some scan carried
    int scans = 0;
    int marker = nextMarker(data, false);
    while (marker >= 0) {
        if (marker == kEndOfImage)
            return true;
        if (isRestart(marker) || marker == 0x01) {
            marker = nextMarker(data, false);
            continue;
        }
        const int high = data.next();
        const int low = data.next();   // -1 when the data end, as is every byte after it
        if (low < 0)
            return false;
        const int length = (high << 8) | low;
        if (length < 2)
            return false;
        // The frame's and the scans' headers are read; other segments passed over.
        const bool kept = isFrame(marker) || marker == kStartOfScan;
        const QByteArray segment = kept ? segmentData(data, length - 2) : QByteArray();
        if (kept ? segment.size() < length - 2 : !data.skip(length - 2))
            return false;
        const auto *bytes = reinterpret_cast<const unsigned char *>(segment.constData());
        if (isFrame(marker) && length >= 8) {
            components = bytes[5];
            progressive = isProgressive(marker);
        }
        if (marker == kStartOfScan && ++scans > kMaxJpegScans)
            return false;
        if (marker == kStartOfScan && length >= 3) {
            for (int k = 0; k < bytes[0] && 1 + 2 * k < length - 2; ++k)
                scanned.set(bytes[1 + 2 * k]);
        }
        const bool scan = marker == kStartOfScan;
        marker = nextMarker(data, scan);
        if (scan && marker < 0) {
            // The data end in or right after a scan: only the end marker may be missing.
            const bool everyComponent = progressive || (components > 0 && int(scanned.count()) >= components);
            return everyComponent && decodesWithoutMissingData(device);
        }
    }
    return false;
}

bool jpegIsComplete(const QByteArray &data)
{
    QByteArray bytes = data;   // shared, only read
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::ReadOnly) && jpegIsComplete(buffer);
}

} // namespace Engine
