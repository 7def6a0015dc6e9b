// Converts files through the picture pipeline alone, without windows or the preferences store,
// as the conversion job would: each file's pictures (a PDF document's pages) in row order.
//
//   lc_bench_pipeline [--threads N] <scenario 1-4 or 6> <output folder> <file>...
//
// With --threads N, N pictures are made at once (the pipeline is reentrant; every scenario sets
// the size and the folder itself, so nothing passes from one picture to the next). Prints how many
// files were saved and the time spent rendering and saving (encoding and writing).
#include "ScenarioOptions.h"

#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "engine/PictureLoader.h"
#include "engine/Pipeline.h"
#include "engine/RowCells.h"
#include "renderer/PageRenders.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <cstdio>

namespace {

struct Totals {
    std::atomic<qint64> renderNs{0};
    std::atomic<qint64> saveNs{0};
    std::atomic<int> saved{0};
    std::atomic<int> failed{0};
};

// What a picture leaves to the next one of the job: newSize and the folder of the last save.
struct Carry {
    int newSize = 0;
    QString folder;
};

// One picture or page: rendered, then saved; the two stages are timed apart.
Carry convert(const Engine::PictureRequest &request, Totals &totals, QThreadPool &bands)
{
    QElapsedTimer clock;
    clock.start();
    const Engine::Rendered rendered = Engine::renderPicture(request);
    totals.renderNs += clock.nsecsElapsed();
    Carry carry{rendered.newSize, request.destination.previousFolder};
    if (rendered.picture.isNull()) {
        ++totals.failed;
        return carry;
    }
    clock.restart();
    const Engine::SaveResult result = Engine::saveFile(rendered.picture, request, &bands);
    totals.saveNs += clock.nsecsElapsed();
    ++(result.status == Engine::SaveStatus::Saved ? totals.saved : totals.failed);
    if (!result.folder.isEmpty())
        carry.folder = result.folder;
    return carry;
}

// The requests of every file, in row order: one per picture, one per chosen PDF page.
QList<Engine::PictureRequest> requestsFor(const QStringList &files, const Engine::PictureRequest &base,
                                         const std::shared_ptr<Renderer::PageRenders> &renders)
{
    QList<Engine::PictureRequest> requests;
    for (const QString &file : files) {
        const QString path = QFileInfo(file).absoluteFilePath();
        if (!Engine::isPictureFile(path))
            continue;
        Engine::PictureRequest request = base;
        request.row.name = QFileInfo(path).fileName();
        request.row.path = path;
        request.kind = Engine::fileKindText(path);
        if (!Engine::isPdfKind(request.kind)) {
            requests << request;
            continue;
        }
        request.pdf = Engine::PdfDocument::open(path, renders);
        request.pdfPages = request.pdf ? request.pdf->pageCount() : 0;
        const Engine::PdfRange range = Engine::getPdfPages(request.pdfPages, QStringLiteral("All Pages"), 1, 1);
        for (int page = range.start; page >= 1 && page <= range.finish; ++page) {
            request.pdfPage = page;
            requests << request;
        }
    }
    return requests;
}

int usage()
{
    std::fprintf(stderr, "usage: lc_bench_pipeline [--threads N] <scenario 1-4 or 6> <output folder> <file>...\n");
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv); // fonts for the text watermark
    Engine::allowLargePictures();
    QStringList args = app.arguments().mid(1);
    int threads = 1;
    if (args.size() >= 2 && args[0] == "--threads") {
        threads = args[1].toInt();
        args = args.mid(2);
    }
    Engine::PictureRequest base;
    if (args.size() < 3 || threads < 1 || !scenarioRequest(args[0].toInt(), args[1], base))
        return usage();

    // PDF pages render in renderer processes, as the program renders them.
    const auto renders = std::make_shared<Renderer::PageRenders>(Renderer::PageRenders::besideProgram(), threads);
    const QList<Engine::PictureRequest> requests = requestsFor(args.mid(2), base, renders);
    Totals totals;
    QThreadPool bands; // a PNG's bands, one thread per core, as the program deflates them
    QElapsedTimer wall;
    wall.start();
    if (threads == 1) {
        Carry carry;
        for (Engine::PictureRequest request : requests) {
            request.newSize = carry.newSize;
            request.destination.previousFolder = carry.folder;
            carry = convert(request, totals, bands);
        }
    } else {
        QThreadPool pool;
        pool.setMaxThreadCount(threads);
        QtConcurrent::blockingMap(&pool, requests, [&](const Engine::PictureRequest &r) { convert(r, totals, bands); });
    }
    std::printf("%d saved, %d failed in %.2f s (render %.2f s, save %.2f s)\n", totals.saved.load(),
                totals.failed.load(), wall.nsecsElapsed() / 1e9, totals.renderNs.load() / 1e9,
                totals.saveNs.load() / 1e9);
    return totals.failed == 0 ? 0 : 1;
}
