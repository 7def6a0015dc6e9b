#pragma once
// Pixel work of a batch made ahead of its turn. While picture k is being made, the batch may
// start later pictures on worker threads with the options as they stand then. When a picture's
// turn comes its options are read again; the work made ahead is used only when it was made
// from the very same request and the same file, so the output is byte for byte what making it
// at its turn would give. Anything else is dropped and made anew.
#include "engine/Pipeline.h"
#include "engine/PictureRequest.h"
#include "engine/SaveFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Lookahead {

// A rendered and encoded picture, not yet at its name. Only the encoded file is kept of the
// picture (in a temporary file in its folder, or in memory), so that pictures made ahead hold no
// pixels while they wait for their turn.
struct Prepared {
    Engine::Rendered rendered;   // its picture dropped once encoded
    bool made = false;           // whether the pipeline gave a picture
    Engine::Encoded encoded;     // encodeForSave of the picture; nothing without a picture
};

// Renders and encodes one request (a worker's part of a batch picture); a PNG's bands are deflated
// on `bands` (Budget::bands) when given.
Prepared prepare(const Engine::PictureRequest &request, QThreadPool *bands = nullptr);

// prepare for work made ahead: once `stop` is set it ends after the step it is in (decode, edit
// or encode), with nothing made. A PDF page renders under `pageBytes` beyond its renderer's own
// memory (0: its full bound).
Prepared prepareUnlessStopped(const Engine::PictureRequest &request, const std::atomic_bool &stop,
                              QThreadPool *bands = nullptr, qint64 pageBytes = 0);

// The memory a request's work holds at most, estimated from the file's header: what its decode
// holds (Engine::decodeBytes: the decoder's buffers, such as a progressive JPEG's coefficients,
// and the picture it gives, reduced where a JPEG only gets smaller), the finished picture and its
// encoded bytes. The file itself is streamed to the decoder, not held. For a PDF page: the
// rendered page, its edited copy and the encoded bytes, and the renderer's own memory. With
// either, the decode of the watermark picture while the budget does not keep it yet
// (Engine::watermarkBytes). Zero when the header or the page cannot be read, the decode gate
// refuses the picture, or the page has no size or one over the pixel limit: no work.
qint64 workingSet(const Engine::PictureRequest &request);

// What a PDF page's renderer may take for a page the budget admitted at `admitted` bytes: that,
// and a margin for what the estimate does not see (fonts, the images a page draws).
inline constexpr qint64 kPageMargin = qint64(64) << 20;
qint64 pageBytes(qint64 admitted);
// The memory of a PDF page that needs more than the budget admitted for it, made again alone:
// its renderer's full bound (Engine::PdfDocument::pageBound) and the renderer's own memory.
qint64 pageAlone(const Engine::PictureRequest &request);

// Whether two requests make the same picture and bytes. The name and destination are not
// compared: they are applied when the file is written, at the picture's turn.
bool sameWork(const Engine::PictureRequest &ahead, const Engine::PictureRequest &now);

class Budget;
class Piece;
using Handle = std::shared_ptr<Piece>;

// The pictures one batch makes ahead of their turn, within the program's budget and on its
// threads, so that they never hold up the picture whose turn it is.
class Queue {
public:
    // At most `pictures` pictures wait ahead at once.
    Queue(Budget &budget, int pictures);
    // Calls off the work still in the queue; never reaches the budget, which may be gone by then.
    ~Queue();
    Queue(const Queue &) = delete;
    Queue &operator=(const Queue &) = delete;

    // No more work may start: the queue holds its most pictures, or every one of the budget's
    // threads has work (more would only wait in line, holding its share of the budget that a
    // large picture earlier in the order needs).
    bool full() const;
    bool holds(const QString &path) const;
    // Starts the work for a request; the caller checked the budget's fits().
    void start(const Engine::PictureRequest &request, qint64 cost);
    // Calls off the work for files no longer among `paths` (rows removed or moved away meanwhile).
    void keepOnly(const QStringList &paths);
    // The work made ahead for this request, claimed for its turn, when it is still good; none
    // otherwise. It leaves the queue either way (stale work is called off).
    Handle take(const Engine::PictureRequest &request);
    // Calls off the work still in the queue (Cancel): each piece ends after the step it is in,
    // and leaves the queue. Work already taken for its turn goes on.
    void stop();

private:
    struct Entry {
        Engine::PictureRequest request;
        qint64 size = 0;
        QDateTime modified;
        Handle piece;
    };

    Budget &budget_;
    int pictures_ = 0;
    std::vector<Entry> entries_;
};

} // namespace Lookahead
