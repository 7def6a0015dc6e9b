#pragma once
// Crafted PDF pages, made in the test: what Poppler spends on them is decided inside the library,
// not by anything the program can read first. And the program's renderer processes, as the
// kernel lists them.
#include <QByteArray>
#include <QList>

#include <sys/types.h>
#include <vector>

namespace CraftedPdf {

// A page's content stream and the picture it draws, if any.
struct Page {
    QByteArray content;     // the stream as it is stored
    QByteArray filters;     // its /Filter value, e.g. "[/FlateDecode /FlateDecode]"; empty: none
    QByteArray jpeg;        // drawn over the whole page as /Im0 when not empty
    QByteArray jpx;         // a JPEG 2000 codestream drawn so, when not empty
    int formDepth = 0;      // forms nested this deep, each drawing the next `formCalls` times
    int formCalls = 0;
    QByteArray boxes = "/MediaBox [0 0 612 792]"; // the page's boxes as its dictionary states them
};

// A PDF of 612 x 792-point pages, unless a page states other boxes.
QByteArray document(const QList<Page> &pages);

// A page whose content stream is `megabytes` of junk operators ("xx ", each an error to
// Poppler), deflated twice to a few KB: Poppler works on 100 MB of it for about 20 s.
Page junkPage(int megabytes);
// A page that draws a 16 x 16 progressive JPEG whose frame claims `side` x `side` pixels: Poppler's
// JPEG decoder holds every coefficient of the claimed frame, 6 bytes a pixel (about 21 GB for
// the 60000 of a bomb), and draws what the data gives.
Page jpegPage(int side = 60000);
// The same with a JPEG 2000 codestream whose one tile claims `side` x `side` grey pixels: OpenJPEG
// allocates the tile aligned (posix_memalign), 4 bytes a pixel, 14 GB for the 60000 of a bomb.
Page jpxPage(int side = 60000);
// A page that draws a form that draws the next `calls` times, `depth` forms deep: calls^(depth-1)
// rectangles, about 0.4 s of Poppler's time for 16 calls 5 deep, and for ever 9 deep.
Page formsPage(int depth, int calls = 16);
// A plain page with a line of text.
Page plainPage();
// A plain page whose crop box lies wholly outside its media box (MediaBox [0 0 600 800],
// CropBox [600 800 1000 1000]): Poppler clips the crop box to the media box, and the page has
// no size.
Page outsideCropPage();

// A document of `pages` real pages whose page tree and cross-reference table claim `claimed`.
QByteArray claimingPages(int pages, int claimed);
// A one-page document whose media box is `width` points wide, as written (say 400 digits).
QByteArray mediaBoxWidth(const QByteArray &width);

// A one-page document whose cross-reference table claims `entries` entries: Poppler makes every
// one of them as it opens it (about 40 bytes each).
QByteArray claimingXref(int entries);

// The renderer processes alive that the renderer hosts of this process made, and those hosts.
std::vector<pid_t> renderers();
std::vector<pid_t> hosts();
// Sends `signal` to process `pid` only: false for a pid that names no one process (0 or below,
// which kill() takes for a process group or every process).
bool signalProcess(pid_t pid, int signal);
// Whether a process is alive (not ended, nor a zombie), and whether it exists at all (a zombie
// not reaped yet does).
bool alive(pid_t pid);
bool exists(pid_t pid);
// What a process holds: its proportional set size, without memory files.
qint64 proportionalBytes(pid_t pid);
// What a process has allocated itself: its anonymous memory. Unlike the proportional set size it
// does not move as other processes sharing its libraries start or end.
qint64 anonymousBytes(pid_t pid);
// What a process has written that another process maps too: memory a fork shares until either writes.
qint64 sharedDirtyBytes(pid_t pid);

} // namespace CraftedPdf
