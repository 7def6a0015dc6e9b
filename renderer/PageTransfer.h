#pragma once
// The messages between the program and a renderer process over a Unix socket of packets
// (SOCK_SEQPACKET: each message arrives whole or not at all). The program asks for one thing at a
// time: a document's page count and page sizes, or a page; the renderer answers with the sizes,
// or the page's pixels, in a sealed memory file (memfd) passed with the answer, which the program
// maps without copying it.
#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "platform/FileIdentity.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

namespace Renderer {

struct PageRequest {
    enum class Kind {
        Page,     // the page `page` at `pixels`
        Document, // the page count and every page's size
    };
    Kind kind = Kind::Page;
    QString path;
    FileIdentity file;     // the document as the program knows it
    int page = 0;          // counted from 1
    QSize pixels;
    // The address space the work may take beyond what the renderer holds when it begins it.
    qint64 allowance = 0;
    // The processor time the work may take besides its pixels (timeBound()).
    std::chrono::milliseconds time{0};
    // How many lines of Poppler's messages the work may still pass to standard error.
    int messages = 0;
    // The renderer's page files (kPageFiles) whose last page the program no longer reads, one bit
    // each: the renderer may make the next page in such a file again.
    quint32 pagesReturned = 0;
    // Later pages of the document are still to come: the renderer keeps the document open while
    // it waits for them (what Poppler has learnt of its page tree), rather than letting it go once
    // no work has come for a moment.
    bool pagesFollow = false;

    // The processor time the work may take: `time`, and for a page kTimePerMegapixel more for
    // each million pixels asked, which drawing its pictures and fills at that size takes.
    std::chrono::milliseconds timeBound() const;

    // The same work on the same file (the bounds aside).
    bool sameWork(const PageRequest &other) const
    {
        return kind == other.kind && file == other.file && page == other.page && pixels == other.pixels
            && path == other.path;
    }
};

// What each million pixels of a page add to its time bound (PageRequest::timeBound).
inline constexpr std::chrono::milliseconds kTimePerMegapixel{300};

// The most pages a document may have. Books and catalogues of 100,000 pages are real; ten times
// that keeps the sizes the program holds of one document at 16 MB. The count is what the renderer
// could open, not what the document claims; an answer of more pages is refused before anything of
// it is mapped, and the document is one the system cannot open.
inline constexpr int kMaxPages = 1'000'000;

// How many memory files a renderer keeps for its pages: the page it draws goes into one whose
// last page the program has returned, while the program still encodes the page in the other.
// A file used again costs the system nothing; a new one a fault and a cleared page for every
// 4 KiB of it, and as much again to drop it. Two serve a renderer's pages in a batch: the page of
// the one is returned before the next page is asked for.
inline constexpr int kPageFiles = 2;

// The exit status of a renderer whose work needed more memory than its bound allowed, and of one
// whose work took more processor time than its bound.
inline constexpr int kOverBoundStatus = 75;
inline constexpr int kOverTimeStatus = 76;

// The program's side. With a `cloneSocket`, the renderer first makes a copy of itself that answers
// on that socket (RendererProcess::cloned), then does the work.
bool sendRequest(int socket, const PageRequest &request, int cloneSocket = -1);
enum class Answer {
    Page,      // the page, exactly the size asked for
    Document,  // the page count and sizes
    NoPage,    // a page or document it does not have, or one Poppler could not render or open
    OverBound, // the work needed more memory than its bound allowed: the renderer ends
    OverTime,  // the work took more processor time than its bound: the renderer ends
    Broken,    // the connection ended, or an answer that is not one
    Short,     // an answer whose memory file this process had no descriptor, or no address space, left for
};
struct Received {
    Answer answer = Answer::Broken;
    QImage page;
    QList<QSizeF> sizes;   // a document's pages, in points; invalid: a page without a size
    FileIdentity opened;   // the file as the renderer opened it (Page, Document, NoPage)
    int messages = 0;      // the lines of Poppler's messages it passed on
    int shortOf = 0;       // Short: the errno of the resource this process wanted
    // Page: set once the last copy of `page` is gone and its memory file is no longer mapped.
    std::shared_ptr<const std::atomic_bool> returned;
    int pageFile = -1;     // Page: which of the renderer's page files holds it; -1: a copy of it
};
Received receiveAnswer(int socket, QSize pixels);

// The renderer's side. receiveRequest gives none at the end of the connection or for a message
// that is not a request. sendPage hands the page over in `file` when that memory file holds it
// already, else in a copy; a null page is answered as NoPage. sayOverBound and sayOverTime answer
// so; they allocate nothing and may be called where an allocation has just failed, or from a
// signal handler. `pageFile` names which of its page files `file` is (-1: none).
struct Opened {
    FileIdentity file;
    int messages = 0;
};
// `cloneSocket`, when given, takes the socket a copy of the renderer is to answer on (-1: none;
// the caller's to close).
std::optional<PageRequest> receiveRequest(int socket, int *cloneSocket = nullptr);
bool sendPage(int socket, const QImage &page, const Opened &opened, int file = -1, int pageFile = -1);
bool sendDocument(int socket, const QList<QSizeF> &sizes, const Opened &opened);
bool sendNothing(int socket, const Opened &opened);
void sayOverBound(int socket);
void sayOverTime(int socket);

// The renderers come from a host process (RendererHost.h): the program hands it the socket of
// a new renderer, and the host answers with the renderer's process id and a pidfd for it, or with
// why it could not make one. A copy of a renderer (sendRequest's cloneSocket) says the same of
// itself, first, on its own socket.
bool askForRenderer(int host, int socket);
struct Forked {
    int pid = -1;
    int pidfd = -1;  // the caller's to close
    int error = 0;   // when no renderer was made: the host's errno (EAGAIN, ENOMEM), 0 if it gave none
};
Forked receiveRenderer(int host);
// The host's side: the socket of the renderer to make (-1 at the end of the connection), and the
// answer: a renderer, or the errno of the failure.
int receiveRendererSocket(int host);
bool sendRenderer(int host, int pid, int pidfd);
bool sendRefusal(int host, int error);

} // namespace Renderer
