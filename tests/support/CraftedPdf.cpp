/*
 * Builds PDF documents byte by byte for the renderer tests, and finds the program's renderer
 * processes and their memory through /proc. withObjects numbers the objects it is given from 1,
 * records each object's offset for the cross-reference table, and can make that table and the
 * trailer claim more entries than exist. document, claimingPages, claimingXref and mediaBoxWidth
 * all go through it. The Page makers fill fields that document turns into a page object, its
 * content stream and, for pictures or forms, the objects the page draws.
 */
#include "CraftedPdf.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <csignal>
#include <optional>
#include <unistd.h>
#include <zlib.h>

namespace CraftedPdf {

namespace {

QByteArray stream(const QByteArray &dictionary, const QByteArray &data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// zlib data of `unit` repeated to `total` bytes, made without holding them: the deflate blocks of
// one stretch, ended by a full flush (nothing refers back across it), are repeated as they stand.
QByteArray deflateRepeated(const QByteArray &unit, qint64 total)
{
    // A stretch is the most whole units that fit in 1 MiB: for the 3-byte "xx ", 349525 units,
    // 1048575 bytes.
    const QByteArray stretch = unit.repeated(int((1 << 20) / unit.size()));
    z_stream z{};
    // Window bits of -15 give raw deflate blocks with no header or checksum; this function writes
    // both itself around the repeated blocks.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray blocks(int(deflateBound(&z, uLong(stretch.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stretch.constData()));
    z.avail_in = uInt(stretch.size());
    z.next_out = reinterpret_cast<Bytef *>(blocks.data());
    z.avail_out = uInt(blocks.size());
    // The full flush ends the blocks on a byte boundary and resets the history, so copies placed
    // one after another decode to the stretch repeated.
    deflate(&z, Z_FULL_FLUSH);
    blocks.truncate(blocks.size() - int(z.avail_out));
    deflateEnd(&z);

    // Rounds down: 100 MiB of "xx " is 104857600 bytes, 100 whole stretches of 1048575, and the
    // 100 bytes left over are not written; a total below one stretch gives no blocks.
    const qint64 count = total / stretch.size();
    // The checksum of the whole output is combined from that of one stretch once per copy, so the
    // data it stands for is never held.
    const uLong stretchSum = adler32(1, reinterpret_cast<const Bytef *>(stretch.constData()), uInt(stretch.size()));
    uLong sum = 1;
    QByteArray data("\x78\xda");
    for (qint64 i = 0; i < count; ++i) {
        data += blocks;
        sum = adler32_combine(sum, stretchSum, stretch.size());
    }
    data += QByteArray("\x03\x00", 2); // the last block: fixed codes, nothing but its end
    for (int shift = 24; shift >= 0; shift -= 8)
        data += char((sum >> shift) & 0xff);
    return data;
}

QByteArray deflated(const QByteArray &data)
{
    // compress2 writes a complete zlib stream; size comes back as the bytes written, and the
    // buffer is cut to it.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), Z_BEST_COMPRESSION);
    out.truncate(int(size));
    return out;
}

// A progressive JPEG whose frame header says `side` x `side`.
QByteArray claimingJpeg(int side)
{
    // Qt writes a real 16 x 16 progressive JPEG; only its frame header is changed afterwards, so
    // the scan data still holds 16 x 16 pixels.
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(small);
    const qsizetype frame = bytes.indexOf("\xff\xc2");
    const char claimed[] = {char(side >> 8), char(side & 0xff), char(side >> 8), char(side & 0xff)};
    // The 5 bytes skipped are the marker, the segment length and the sample precision; each
    // claimed dimension is written high byte first. When the writer emitted no such marker, the
    // picture stays as written.
    if (frame >= 0)
        bytes.replace(frame + 5, 4, claimed, 4); // height, then width
    return bytes;
}

// A PDF of these objects, numbered from 1 (the catalog first), whose cross-reference table claims
// `entries` entries, in a last section of one free entry (0: as many as it holds).
QByteArray withObjects(const QList<QByteArray> &objects, int entries = 0)
{
    // Each offset is taken from pdf.size() before its object is appended; the first object starts
    // at 9, the length of the header line.
    QByteArray pdf("%PDF-1.4\n");
    QByteArray table = "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int i = 0; i < objects.size(); ++i) {
        table += QByteArray::number(pdf.size()).rightJustified(10, '0') + " 00000 n \n";
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // Example: three objects and entries 1000 give the sections "0 4" and "999 1" and /Size 1000;
    // entries at or below the real count add nothing.
    if (entries > objects.size() + 1)
        table += QByteArray::number(entries - 1) + " 1\n0000000000 65535 f \n";
    const QByteArray start = QByteArray::number(pdf.size());
    const QByteArray size = QByteArray::number(std::max<qsizetype>(entries, objects.size() + 1));
    return pdf + table + "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + start + "\n%%EOF\n";
}
} // namespace

QByteArray document(const QList<Page> &pages)
{
    // Object 2, the page tree, stays a placeholder until every page's number is known.
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (const Page &page : pages) {
        // Per page the numbers run: the page, its content stream, then the picture or first form
        // it draws; the first page gets 3, 4 and 5.
        const int first = int(objects.size()) + 1; // the page, its content, what it draws
        const QByteArray drawn = QByteArray::number(first + 2) + " 0 R";
        kids += QByteArray::number(first) + " 0 R ";
        // Forms come before pictures; a page with neither gets a Helvetica font for its text; with
        // both a JPEG and a JPEG 2000, only the JPEG, at first + 2, is named /Im0.
        const QByteArray resources = page.formDepth > 0 ? "<< /XObject << /F " + drawn + " >> >>"
            : page.jpeg.isEmpty() && page.jpx.isEmpty()
            ? QByteArray("<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>")
            : "<< /XObject << /Im0 " + drawn + " >> >>";
        objects += "<< /Type /Page /Parent 2 0 R " + page.boxes + " /Resources " + resources + " /Contents "
            + QByteArray::number(first + 1) + " 0 R >>";
        objects += stream(page.filters.isEmpty() ? QByteArray() : "/Filter " + page.filters, page.content);
        if (!page.jpeg.isEmpty())
            objects += stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceRGB "
                              "/BitsPerComponent 8 /Filter /DCTDecode",
                              page.jpeg);
        if (!page.jpx.isEmpty())
            objects += stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                              "/BitsPerComponent 8 /Filter /JPXDecode",
                              page.jpx);
        // Each form but the last names the form after it as /F and calls it formCalls times; the
        // last fills one rectangle. Depth 3 with 16 calls gives 16 × 16 = 256 rectangles.
        for (int depth = 1; depth <= page.formDepth; ++depth) {
            const bool last = depth == page.formDepth;
            const QByteArray next = QByteArray::number(int(objects.size()) + 2) + " 0 R";
            objects += stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792]"
                                  + (last ? QByteArray() : " /Resources << /XObject << /F " + next + " >> >>"),
                              last ? QByteArray("0 0 1 1 re f") : QByteArray("/F Do ").repeated(page.formCalls));
        }
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    return withObjects(objects);
}

// The two FlateDecode filters undo the two compressions: the large stream from deflateRepeated,
// then deflated around it.
Page junkPage(int megabytes) { return {deflated(deflateRepeated("xx ", qint64(megabytes) << 20)), "[/FlateDecode /FlateDecode]", {}}; }

// The matrix stretches the image's unit square over the 612 x 792 page.
Page jpegPage(int side) { return {"q 612 0 0 792 0 0 cm /Im0 Do Q", {}, claimingJpeg(side)}; }

Page jpxPage(int side)
{
    // A codestream of one tile and one grey 8-bit component: SOC, SIZ, COD (no wavelet levels,
    // 64 x 64 code blocks, reversible), QCD, one tile part of an empty packet, EOC.
    QByteArray codestream;
    // QDataStream writes big-endian by default, the byte order the codestream's markers and fields
    // use.
    QDataStream out(&codestream, QIODevice::WriteOnly);
    out << quint16(0xff4f) << quint16(0xff51) << quint16(41) << quint16(0) << quint32(side) << quint32(side) << quint32(0)
        << quint32(0) << quint32(side) << quint32(side) << quint32(0) << quint32(0) << quint16(1) << quint8(7) << quint8(1)
        << quint8(1);
    out << quint16(0xff52) << quint16(12) << quint8(0) << quint8(0) << quint16(1) << quint8(0) << quint8(0) << quint8(4)
        << quint8(4) << quint8(0) << quint8(1);
    out << quint16(0xff5c) << quint16(4) << quint8(0x40) << quint8(0x40);
    out << quint16(0xff90) << quint16(10) << quint16(0) << quint32(15) << quint8(0) << quint8(1) << quint16(0xff93)
        << quint8(0) << quint16(0xffd9);
    Page page{"q 612 0 0 792 0 0 cm /Im0 Do Q", {}, {}, codestream};
    return page;
}

Page formsPage(int depth, int calls) { return {"/F Do", {}, {}, {}, depth, calls}; }

Page plainPage() { return {"BT /F1 24 Tf 72 700 Td (A plain page) Tj ET", {}, {}}; }

Page outsideCropPage()
{
    Page page = plainPage();
    page.boxes = "/MediaBox [0 0 600 800] /CropBox [600 800 1000 1000]";
    return page;
}

QByteArray claimingPages(int pages, int claimed)
{
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", {}};
    QByteArray kids;
    for (int page = 0; page < pages; ++page) {
        // Page objects are numbered from 3, after the catalog and the page tree.
        kids += QByteArray::number(page + 3) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    // Both /Count and the table's /Size state claimed; the table gets its extra free entry only
    // when claimed exceeds pages + 3.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(claimed) + " >>";
    return withObjects(objects, claimed);
}

QByteArray claimingXref(int entries)
{
    return withObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
                       entries);
}

QByteArray mediaBoxWidth(const QByteArray &width)
{
    return withObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " 792] >>"});
}

bool signalProcess(pid_t pid, int signal) { return pid > 0 && kill(pid, signal) == 0; }

namespace {
// A process's state and parent, from /proc/<pid>/stat: "pid (comm) state ppid ...". The name may
// hold blanks, so fields count from its end.
struct Stat {
    QByteArray name;
    QByteArray state;
    pid_t parent = 0;
};
std::optional<Stat> statOf(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = file.readAll();
    // The name lies between the first '(' and the last ')', and fields are split after the ") "
    // that follows it: "1234 (my prog) S 1 ..." gives name "my prog", state "S", parent 1.
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (open < 0 || fields.size() < 2)
        return std::nullopt;
    return Stat{line.mid(open + 1, close - open - 1), fields[0], pid_t(fields[1].toInt())};
}
} // namespace

bool alive(pid_t pid)
{
    const std::optional<Stat> stat = statOf(QString::number(pid));
    // State Z is a zombie: ended but not reaped, so it exists yet is not alive.
    return stat && stat->state != "Z";
}

bool exists(pid_t pid) { return statOf(QString::number(pid)).has_value(); }

namespace {
// The sum of the smaps_rollup fields named, less those of `minus`, in bytes.
qint64 rollupBytes(pid_t pid, const QByteArray &plus, const QByteArray &minus = {})
{
    // An unreadable file, as for an ended process, counts as 0 bytes.
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    qint64 kilobytes = 0;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // simplified collapses the padding, so "Pss:   5000 kB" splits into name, kilobytes and
        // unit.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 2 && fields[0] == plus)
            kilobytes += fields[1].toLongLong();
        else if (fields.size() >= 2 && !minus.isEmpty() && fields[0] == minus)
            kilobytes -= fields[1].toLongLong();
    }
    // Example: Pss 5000 and Pss_Shmem 1000 give 4000 kB, 4096000 bytes.
    return kilobytes * 1024;
}
} // namespace

qint64 proportionalBytes(pid_t pid) { return rollupBytes(pid, "Pss:", "Pss_Shmem:"); }

qint64 anonymousBytes(pid_t pid) { return rollupBytes(pid, "Anonymous:"); }

qint64 sharedDirtyBytes(pid_t pid) { return rollupBytes(pid, "Shared_Dirty:"); }

namespace {
struct Process {
    pid_t pid;
    pid_t parent;
    bool renderer; // alive, and the renderer program
};

std::vector<Process> processes()
{
    std::vector<Process> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (const std::optional<Stat> stat = statOf(entry)) {
            // The kernel shortens command names, so a process counts as the renderer when its name
            // is a prefix of the full program name; zombies never count.
            found.push_back({pid_t(entry.toInt()), stat->parent,
                             stat->state != "Z" && QByteArray("lumencrafter2-renderer").startsWith(stat->name)});
        }
    }
    return found;
}
} // namespace

std::vector<pid_t> hosts()
{
    std::vector<pid_t> found;
    for (const Process &process : processes()) {
        if (process.renderer && process.parent == getpid())
            found.push_back(process.pid);
    }
    return found;
}

std::vector<pid_t> renderers()
{
    // The hosts are this process's children; the renderers, theirs.
    const std::vector<pid_t> hostsNow = hosts();
    std::vector<pid_t> found;
    for (const Process &process : processes()) {
        // Hosts are looked up first, so a renderer whose host ended in between is not listed.
        if (process.renderer && std::find(hostsNow.begin(), hostsNow.end(), process.parent) != hostsNow.end())
            found.push_back(process.pid);
    }
    return found;
}

} // namespace CraftedPdf
