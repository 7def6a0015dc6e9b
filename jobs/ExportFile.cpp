#include "jobs/ExportFile.h"

#include "jobs/AheadPlan.h"
#include "jobs/Budget.h"
#include "jobs/JobHost.h"
#include "jobs/JobOptions.h"
#include "jobs/PagesAhead.h"
#include "jobs/Jobs.h"
#include "jobs/Pools.h"
#include "jobs/RunState.h"
#include "engine/Destinations.h"
#include "engine/FileKind.h"
#include "engine/OptionWords.h"
#include "engine/PdfDocument.h"
#include "engine/RowCells.h"
#include "engine/SaveFile.h"
#include "engine/Words.h"
#include "platform/TemporaryFile.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Keys = PreferenceKeys;
using Engine::PictureRequest;

namespace {
// A row's file counts as a picture when it exists and a picture reader or the PDF test takes it.
bool isPictureRow(const QString &path) { return !path.isEmpty() && Engine::isPictureFile(path); }

// Why the file at `path` cannot be opened now for want of a resource (descriptors, memory); empty
// when it opens, or fails for another reason (gone, no picture).
QByteArray shortToOpen(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    const int error = errno;
    return error == EMFILE || error == ENFILE || error == ENOMEM ? QByteArray(std::strerror(error)) : QByteArray();
}

// The work of a request whose turn has come: it starts now, when the budget has room for it.
Lookahead::Handle startAtTurn(Lookahead::Budget &budget, const PictureRequest &request)
{
    const qint64 cost = Lookahead::workingSet(request);
    return budget.atTurn(budget.preparing(request, Lookahead::pageBytes(cost)), cost);
}

// A row's picture that nothing is written for is never passed over in silence.
void sayNotMade(const QString &path, const QByteArray &why)
{
    const QByteArray name = QFile::encodeName(path);
    if (why.isEmpty())
        std::fprintf(stderr, "lumencrafter2: %s: could not be made; nothing is written for it\n", name.constData());
    else
        std::fprintf(stderr, "lumencrafter2: %s: could not be made (%s); nothing is written for it\n", name.constData(),
                     why.constData());
}

// A file the batch could not write is named, with why when a resource was short; on the writing
// thread, right after the write.
void sayNotWritten(const PictureRequest &request, const Engine::SaveResult &saved)
{
    if (saved.status != Engine::SaveStatus::WriteFailed && saved.status != Engine::SaveStatus::EncodeFailed)
        return;
    const int error = errno;
    const bool short_ = error == EMFILE || error == ENFILE || error == ENOMEM || error == ENOSPC || error == EDQUOT;
    const QByteArray source = QFile::encodeName(request.row.path);
    const QByteArray target = QFile::encodeName(saved.file.isEmpty() ? saved.folder : saved.file);
    std::fprintf(stderr, "lumencrafter2: %s: %s could not be written%s%s%s; nothing is written for it\n", source.constData(),
                 target.constData(), short_ ? " (" : "", short_ ? std::strerror(error) : "", short_ ? ")" : "");
}
} // namespace

ExportFile::ExportFile(QString whatAction, JobHost &host)
    : WhatAction(std::move(whatAction))
    , action(Engine::actionOf(WhatAction))
    , host_(host)
    , context_(&host.jobs().context())
    , ahead_(host.budget(), lookaheadDepth())
    , writes_(host.pools().writes())
{
    done_.start();
}

// Enough pictures ahead to keep every core busy while a large picture holds up the rows behind
// it; the memory bound keeps full-size pictures from piling up.
int ExportFile::lookaheadDepth()
{
    const int cores = QThread::idealThreadCount();
    return cores > 1 ? 8 * cores : 0;
}

void ExportFile::Run()
{
    if (alive() && action == Engine::Action::ShowPreview) {
        // The preview before this one will not be shown: its rendering stops.
        if (const std::shared_ptr<ExportFile> before = host_.state().latestPreview())
            *before->superseded_ = true;
        host_.state().setLatestPreview(weak_from_this());
    }
    start(shared_from_this()); // the task's frame owns `self` until the job ends
}

QCoro::Task<> ExportFile::start(std::shared_ptr<ExportFile> self)
{
    const Jobs::Tracker::Ticket running = self->host_.jobs().enter();
    try {
        co_await Jobs::turn(self->context_);
        if (self->alive())
            co_await self->Event_Run();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
    self->finished_ = true;
    self->done_.finish();
}

// The application may end while the job waits for a worker; it then goes no further.
bool ExportFile::alive() const { return !context_.isNull(); }

QCoro::Task<> ExportFile::Event_Run()
{
    switch (action) {
    case Engine::Action::ConvertFiles:
    case Engine::Action::MailFiles:
        co_await ConvertPicture();
        break;
    case Engine::Action::ShowPreview:
        co_await ShowPreview();
        break;
    case Engine::Action::Other:
        break;
    }
}

QCoro::Task<> ExportFile::GetSettings()
{
    WhatSettings.clear();
    settingsCells_.clear();
    for (int column = 0; column < 10; ++column) {
        const QString cell = host_.cell(WhatLine, column);
        settingsCells_.append(cell);
        WhatSettings += cell + QLatin1Char('*');
        co_await Jobs::turn(context_);
        if (!alive())
            co_return;
    }
    WhatSettings += QLatin1Char('*');
    co_await Jobs::turn(context_);
}

// The pipeline takes the row's cells as GetSettings copied them, not the fields of the joined
// string, so a "*" in a file name cannot shift the rotation or the adjustments.
PictureRequest ExportFile::request(const QString &kind) const
{
    return JobOptions::read(host_, settingsCells_, kind, {WhatAction, lastSaveFolder, newSize});
}

// ---- The batch -----------------------------------------------------------------------------------

QCoro::Task<> ExportFile::ConvertPicture()
{
    RunState &state = host_.state();
    state.setShowsPreview(false);
    state.setBatchRunning(true);
    // Cancel calls off the work made ahead at once; the batch itself stops before its next row.
    host_.openProgress([job = weak_from_this()] {
        if (const std::shared_ptr<ExportFile> self = job.lock())
            self->ahead_.stop();
    });
    WhatLine = 0;
    refilling_ = true;
    host_.budget().whenFinished(weak_from_this(), [this] {
        if (refilling_ && alive())
            startLookahead();
    });
    for (;;) {
        if (WhatLine > host_.rowCount() - 1)
            break;
        if (!state.batchRunning()) {
            ahead_.stop();
            leaveBatch(); // Cancel: the end steps follow
            break;
        }
        theFile = host_.cell(WhatLine, 1);
        host_.showProgressFile(QFileInfo(theFile).fileName());
        const bool picture = isPictureRow(theFile);
        if (picture) {
            co_await GetSettings();
            if (!alive())
                co_return;
            const QString kind = Engine::fileKindText(theFile);
            if (Engine::isPdfKind(kind))
                co_await convertPdf(kind);
            else
                co_await convertRaster(kind);
            if (!alive())
                co_return;
            updateProgress();
        } else {
            // A file that could not be tested for want of a resource is no row to drop in silence.
            if (const QByteArray why = shortToOpen(theFile); !why.isEmpty())
                sayNotMade(theFile, why);
            host_.removeRow(WhatLine); // the next row moves up into this place
        }
        co_await Jobs::turn(context_);
        if (!alive())
            co_return;
        if (picture)
            ++WhatLine;
    }
    refilling_ = false;
    co_await writes_.done(); // every file is written before the end steps hand them on
    if (!alive())
        co_return;
    endSteps();
}

QCoro::Task<> ExportFile::convertRaster(const QString &kind)
{
    const PictureRequest made = request(kind);
    Lookahead::Handle work = ahead_.take(made);
    taken_ = WhatLine;
    co_await makeAtTurn(std::move(work), made);
}

// Work made ahead for the request is used as it stands; without it the work starts now.
QCoro::Task<> ExportFile::makeAtTurn(Lookahead::Handle work, PictureRequest request)
{
    if (!work)
        work = startAtTurn(host_.budget(), request);
    turn_ = work;
    startLookahead();
    co_await work->finished();
    if (!alive())
        co_return;
    Lookahead::Prepared made = work->take();
    if (made.rendered.overBound) {
        // A PDF page that needs more than the budget admitted for it: made again under its full
        // bound, alone.
        turn_ = work = host_.budget().atTurn(host_.budget().preparing(request), Lookahead::pageAlone(request));
        co_await work->finished();
        if (!alive())
            co_return;
        made = work->take();
    }
    co_await saveMade(std::move(made), std::move(request));
    turn_.reset();
}

// The estimate of the work at its turn while it runs: it comes free when the next picture's turn
// comes.
qint64 ExportFile::current() const { return turn_ && !turn_->isFinished() ? turn_->cost() : 0; }

QCoro::Task<> ExportFile::convertPdf(const QString &kind)
{
    startLookahead();
    pdf = co_await openPdf();
    if (!alive())
        co_return;
    PDFPages = pdf ? pdf->pageCount() : 0;
    // The page range (GetPDFpages).
    plistDict &root = host_.root();
    const QString pages = Keys::readString(root, Keys::SPDF);
    int from = 1;
    int to = 1;
    if (Engine::pdfPagesOf(pages) == Engine::PdfPages::Custom) {
        to = Keys::readInteger(root, Keys::CPDFto);
        from = Keys::readInteger(root, Keys::CPDFfrom);
    }
    const Engine::PdfRange range = Engine::getPdfPages(PDFPages, pages, from, to, {PDFstart, PDFfinish});
    PDFstart = range.start;
    PDFfinish = range.finish;
    if (pdf)
        pdf->convertThrough(PDFfinish);
    // Every chosen page is made, also after Cancel: the flag is tested between rows only. Later
    // pages are made ahead on several workers; the files are still written in page order.
    // The look-ahead looks at a bounded number of pages each page, however many the document has.
    // More pages than processors are made at once where no more than processors render at once.
    using Kind = Lookahead::Budget::Kind;
    const Kind pageWork = pdf && pdf->rendersInSlots() ? Kind::Page : Kind::Picture;
    const int workers = lookaheadDepth() > 0 ? host_.budget().threads(pageWork) : 1;
    Lookahead::PagesAhead ahead(host_.budget(), workers, std::max(lookaheadDepth(), workers));
    int next = PDFstart;
    // Later pages start as workers come free: when a page is taken for its turn, and whenever a
    // piece of work finishes meanwhile, so that a slow page at its turn does not leave the
    // workers idle.
    const auto startLater = [&] {
        next = ahead.startFrom(std::max(next, PDFpage + 1), PDFfinish, [&](int later) { return pageRequest(kind, later); });
    };
    const auto pagesRunning = std::make_shared<bool>(true);
    host_.budget().whenFinished(pagesRunning, startLater);
    for (int page = PDFstart; page <= PDFfinish; ++page) {
        PDFpage = page;
        const PictureRequest made = pageRequest(kind, page);
        // A page not made ahead starts before the later pages, which would take its room.
        Lookahead::Handle work = ahead.take(made);
        if (!work)
            work = startAtTurn(host_.budget(), made);
        startLater();
        co_await makeAtTurn(std::move(work), made);
        if (!alive())
            co_return;
        co_await Jobs::turn(context_);
        if (!alive())
            co_return;
    }
}

// The row's document, read by one of the budget's renderers while a worker waits for it; its
// pages render there too. A preview that a later one supersedes stops waiting.
QCoro::Task<std::shared_ptr<Engine::PdfDocument>> ExportFile::openPdf() const
{
    // The future is made before it is awaited: a lambda's captures inside a co_await expression
    // are destroyed twice by this compiler.
    const QFuture<std::shared_ptr<Engine::PdfDocument>> opening =
        QtConcurrent::run(&host_.pools().work(), [file = theFile, renders = host_.budget().renderers(),
                                                  pageSlots = host_.budget().renderSlots(), stop = superseded_] {
            return Engine::PdfDocument::open(file, renders, stop.get(), pageSlots);
        });
    co_return co_await opening;
}

// A page of the row's document, with every option read now.
PictureRequest ExportFile::pageRequest(const QString &kind, int page) const
{
    PictureRequest made = request(kind);
    made.pdf = pdf;
    made.pdfPage = page;
    made.pdfPages = PDFPages;
    return made;
}

QCoro::Task<> ExportFile::saveMade(Lookahead::Prepared made, PictureRequest request)
{
    newSize = made.rendered.newSize;
    if (!made.made) {
        // A picture or page to convert that gave nothing is never passed over in silence.
        if (request.pdf)
            request.pdf->sayNoPicture(request.pdfPage);
        else
            sayNotMade(request.row.path, shortToOpen(request.row.path));
        co_return; // nothing to save
    }
    showInfo(made.rendered.info);
    // The folder is chosen now; the file is written behind the batch's back, after the files of
    // the rows before it, while the next rows are read and made.
    const QString folder = Engine::destinationFolder(request.destination, request.row.path);
    if (!folder.isEmpty())
        lastSaveFolder = folder;
    // What a crash left in a folder goes before the batch's first file there; the sweep reads
    // the whole folder, so once per folder and batch, never once per file.
    if (!folder.isEmpty() && !swept_.contains(folder)) {
        swept_.insert(folder);
        writes_.add([folder] { ReplaceFile::removeDeadTemporaries(folder); });
    }
    writes_.add([encoded = std::move(made.encoded), request] { sayNotWritten(request, Engine::saveEncoded(encoded, request)); });
    co_return;
}

QStringList ExportFile::rowCells(int row) const
{
    QStringList cells;
    for (int column = 0; column < 10; ++column)
        cells.append(host_.cell(row, column));
    return cells;
}

// The estimated working set of a row's picture, kept per file for the rest of the batch; -1 for
// rows that are not made ahead as pictures (a PDF document, whose pages are made ahead page by
// page while its turn lasts, and rows that are no picture, which are removed at their turn).
qint64 ExportFile::estimate(int row)
{
    const QString path = host_.cell(row, 1);
    if (const auto known = costs_.find(path); known != costs_.end())
        return known->second;
    qint64 cost = -1;
    if (isPictureRow(path)) {
        const QString kind = Engine::fileKindText(path);
        if (!Engine::isPdfKind(kind))
            cost = Lookahead::workingSet(JobOptions::read(host_, rowCells(row), kind, {WhatAction, lastSaveFolder, newSize}));
    }
    costs_.emplace(path, cost);
    return cost;
}

void ExportFile::startLookahead()
{
    if (lookaheadDepth() == 0)
        return;
    const int first = Lookahead::firstKept(WhatLine, taken_ == WhatLine);
    const int last = std::min(host_.rowCount(), WhatLine + 1 + 2 * lookaheadDepth());
    QStringList upcoming;
    for (int row = first; row < last; ++row)
        upcoming.append(host_.cell(row, 1));
    ahead_.keepOnly(upcoming);
    std::vector<Lookahead::Candidate> candidates;
    for (int row = first; row < last; ++row) {
        if (ahead_.holds(upcoming[row - first]))
            continue;
        if (const qint64 cost = estimate(row); cost >= 0)
            candidates.push_back({row, cost});
    }
    Lookahead::Budget &budget = host_.budget();
    const Lookahead::Room room{
        [this] { return ahead_.full(); },
        [&budget](qint64 cost) { return budget.fits(cost); },
        [this](const Lookahead::Candidate &candidate) {
            const QString path = host_.cell(candidate.row, 1);
            ahead_.start(JobOptions::read(host_, rowCells(candidate.row), Engine::fileKindText(path),
                                          {WhatAction, lastSaveFolder, newSize}),
                         candidate.cost);
        },
    };
    Lookahead::plan(std::move(candidates), WhatLine, current(), room);
}

void ExportFile::showInfo(const QString &info) const
{
    if (!info.isEmpty())
        host_.showInfo(info);
}

void ExportFile::updateProgress() const { host_.showProgressRow(WhatLine + 1); }

void ExportFile::leaveBatch() const
{
    host_.closeProgress();
    host_.state().setShowsPreview(true);
    host_.clearSelection();
    host_.CheckItems();
}

void ExportFile::endSteps()
{
    plistDict &root = host_.root();
    const bool showWhenDone = Keys::readBoolean(root, Keys::ShowWhenDone);
    if (showWhenDone && action == Engine::Action::ConvertFiles && !lastSaveFolder.isEmpty())
        host_.openFolder(lastSaveFolder);
    if (action == Engine::Action::MailFiles)
        host_.OpenWithMail();
    leaveBatch();
    if (Keys::readBoolean(root, Keys::QuitWhenDone))
        host_.closeMainWindow();
}

// ---- The preview ---------------------------------------------------------------------------------

bool ExportFile::isLatestPreview() const { return host_.state().latestPreview().get() == this; }

QCoro::Task<> ExportFile::ShowPreview()
{
    const int row = host_.selectedRow();
    if (row < 0) {
        if (isLatestPreview())
            host_.showPicture(QImage(), QString());
    } else if (theFile = host_.cell(row, 1); !isPictureRow(theFile)) {
        host_.removeRow(row);
    } else if (host_.state().showsPreview()) {
        const std::optional<Engine::Rendered> rendered = co_await renderRow(row);
        if (!rendered)
            co_return;
        // Previews may finish in any order; only the latest request reaches the canvas.
        if (isLatestPreview()) {
            showInfo(rendered->info);
            host_.showPicture(rendered->picture, WhatSettings);
        }
    }
    host_.CheckItems();
}

QCoro::Task<std::optional<Engine::Rendered>> ExportFile::renderRow(int row)
{
    WhatLine = row;
    theFile = host_.cell(row, 1);
    co_await GetSettings();
    if (!alive())
        co_return std::nullopt;
    const QString kind = Engine::fileKindText(theFile);
    PictureRequest made = request(kind);
    if (Engine::isPdfKind(kind)) {
        // The first page, whatever the page option says.
        pdf = co_await openPdf();
        if (!alive())
            co_return std::nullopt;
        PDFpage = 1;
        made.pdf = pdf;
        made.pdfPage = 1;
        made.pdfPages = PDFPages;
    }
    // A preview that a later one supersedes stops: it would not be shown.
    const QFuture<Engine::Rendered> rendering = QtConcurrent::run(
        &host_.pools().work(), [made, stop = superseded_] { return Engine::renderUnlessStopped(made, *stop); });
    Engine::Rendered rendered = co_await rendering;
    if (!alive())
        co_return std::nullopt;
    newSize = rendered.newSize;
    co_return rendered;
}
