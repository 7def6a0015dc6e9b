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
};

// A PDF of 612 x 792-point pages.
QByteArray document(const QList<Page> &pages);

// A page whose content stream is `megabytes` of junk operators ("xx ", each an error to
// Poppler), deflated twice to a few KB: Poppler works on 100 MB of it for about 20 s.
Page junkPage(int megabytes);
// A page that draws a 16 x 16 progressive JPEG whose frame claims `side` x `side` pixels: Poppler's
// JPEG decoder holds every coefficient of the claimed frame, 6 bytes a pixel (about 21 GB for
// the 60000 of a bomb), and draws what the data gives.
Page jpegPage(int side = 60000);
// A plain page with a line of text.
Page plainPage();

// The renderer processes alive that the renderer hosts of this process made.
std::vector<pid_t> renderers();
// Whether a process is alive (not ended, nor a zombie).
bool alive(pid_t pid);

} // namespace CraftedPdf
