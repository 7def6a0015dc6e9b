#pragma once
// The messages between the program and a renderer process over a Unix socket of packets
// (SOCK_SEQPACKET: each message arrives whole or not at all). The program asks for one page at a
// time; the renderer answers with the page's pixels in a sealed memory file (memfd) passed with
// the answer, which the program maps as the page's picture without copying it.
#include <QImage>
#include <QSize>
#include <QString>

#include "platform/FileIdentity.h"

#include <optional>

namespace Renderer {

struct PageRequest {
    QString path;
    FileIdentity file;
    int page = 0;          // counted from 1
    QSize pixels;
    // The address space the page may take beyond what the renderer holds when it begins the page.
    qint64 allowance = 0;

    // The same page of the same file at the same size (the allowance aside).
    bool samePage(const PageRequest &other) const
    {
        return file == other.file && page == other.page && pixels == other.pixels && path == other.path;
    }
};

// The exit status of a renderer whose page needed more memory than its bound allowed.
inline constexpr int kOverBoundStatus = 75;

// The program's side.
bool sendRequest(int socket, const PageRequest &request);
enum class Answer {
    Page,      // the page, exactly the size asked for
    NoPage,    // a page the document does not have, or one Poppler could not render
    OverBound, // the page needed more memory than its bound allowed: the renderer ends
    Broken,    // the connection ended, or an answer that is not one
};
struct Received {
    Answer answer = Answer::Broken;
    QImage page;
};
Received receivePage(int socket, QSize pixels);

// The renderer's side. receiveRequest gives none at the end of the connection or for a message
// that is not a request. sendPage hands the page over in `file` when that memory file holds it
// already, else in a copy; a null page is answered as NoPage. sayOverBound answers OverBound; it
// allocates nothing and may be called where an allocation has just failed.
std::optional<PageRequest> receiveRequest(int socket);
bool sendPage(int socket, const QImage &page, int file = -1);
void sayOverBound(int socket);

// The renderers come from a host process (RendererHost.h): the program hands it the socket of
// a new renderer, and the host answers with the renderer's process id and a pidfd for it.
bool askForRenderer(int host, int socket);
struct Forked {
    int pid = -1;
    int pidfd = -1;  // the caller's to close
};
Forked receiveRenderer(int host);
// The host's side: the socket of the renderer to make (-1 at the end of the connection), and the
// answer.
int receiveRendererSocket(int host);
bool sendRenderer(int host, int pid, int pidfd);

} // namespace Renderer
