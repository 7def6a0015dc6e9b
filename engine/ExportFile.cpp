#include "engine/ExportFile.h"

#include "app/App.h"
#include "app/Jobs.h"
#include "engine/JobOptions.h"
#include "engine/WindowProgress.h"
#include "engine/core/Destinations.h"
#include "engine/core/FileKind.h"
#include "engine/core/PdfDocument.h"
#include "engine/core/RowCells.h"
#include "engine/core/Words.h"
#include "prefs/PreferenceKeys.h"
#include "prefs/plist.h"
#include "ui/controls/Desktop.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QProgressBar>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace Keys = PreferenceKeys;
using Engine::PictureRequest;
using Engine::sameWord;

namespace {
QString word(const char *text) { return QString::fromLatin1(text); }

QStringList rowCells(const ListBox &list, int row)
{
    QStringList cells;
    for (int column = 0; column < 10; ++column)
        cells.append(list.Cell(row, column));
    return cells;
}

// A row's file counts as a picture when it exists and a picture reader or the PDF test takes it.
bool isPictureRow(const QString &path) { return !path.isEmpty() && Engine::isPictureFile(path); }
} // namespace

ExportFile::ExportFile(QString whatAction)
    : WhatAction(std::move(whatAction))
    , app_(App::instance())
    , writing_(QtFuture::makeReadyFuture())
{
}

// Enough pictures ahead to keep every core busy while a large picture holds up the rows behind
// it; the memory bound keeps full-size pictures from piling up.
int ExportFile::lookaheadDepth()
{
    const int cores = QThread::idealThreadCount();
    return cores > 1 ? 8 * cores : 0;
}

// The estimates run somewhat high. This budget lets two or three large progressive JPEGs
// be made at once beside the small pictures; with less, they queue behind one another and the
// batch takes longer.
Lookahead::Limits ExportFile::lookaheadLimits() { return {lookaheadDepth(), qint64(256) << 20}; }

void ExportFile::Run()
{
    if (app_ && sameWord(WhatAction, word("ShowPreview")))
        app_->latestPreview = weak_from_this();
    start(shared_from_this()); // the task's frame owns `self` until the job ends
}

QCoro::Task<> ExportFile::start(std::shared_ptr<ExportFile> self)
{
    try {
        co_await Jobs::turn();
        if (self->alive())
            co_await self->Event_Run();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
    self->finished_ = true;
}

// The application may end while the job waits for a worker; it then goes no further.
bool ExportFile::alive() const { return !app_.isNull(); }

QCoro::Task<> ExportFile::Event_Run()
{
    if (sameWord(WhatAction, word("ConvertFiles")) || sameWord(WhatAction, word("MailFiles")))
        co_await ConvertPicture();
    else if (sameWord(WhatAction, word("ShowPreview")))
        co_await ShowPreview();
}

QCoro::Task<> ExportFile::GetSettings()
{
    WhatSettings.clear();
    settingsCells_.clear();
    for (int column = 0; column < 10; ++column) {
        const QString cell = app_->mainWindow().ListBoxFiles->Cell(WhatLine, column);
        settingsCells_.append(cell);
        WhatSettings += cell + QLatin1Char('*');
        co_await Jobs::turn();
        if (!alive())
            co_return;
    }
    WhatSettings += QLatin1Char('*');
    co_await Jobs::turn();
}

// The pipeline takes the row's cells as GetSettings copied them, not the fields of the joined
// string, so a "*" in a file name cannot shift the rotation or the adjustments.
PictureRequest ExportFile::request(const QString &kind) const
{
    return JobOptions::read(*app_, settingsCells_, kind, {WhatAction, sf, newSize});
}

// ---- The batch -----------------------------------------------------------------------------------

QCoro::Task<> ExportFile::ConvertPicture()
{
    WindowMain &main = app_->mainWindow();
    app_->ShowThumb = false;
    app_->ConvertProgress = true;
    WindowProgress::instance(main).show();
    WhatLine = 0;
    refilling_ = true;
    ahead_.whenFinished(app_, [job = weak_from_this()] {
        if (const std::shared_ptr<ExportFile> self = job.lock(); self && self->refilling_ && self->alive())
            self->startLookahead();
    });
    for (;;) {
        ListBox &list = *main.ListBoxFiles;
        if (WhatLine > list.ListCount() - 1)
            break;
        if (!app_->ConvertProgress) {
            leaveBatch(); // Cancel: the end steps follow
            break;
        }
        theFile = list.Cell(WhatLine, 1);
        if (WindowProgress *progress = WindowProgress::existing(main))
            progress->StaticText1->setText(QFileInfo(theFile).fileName());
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
            list.RemoveRow(WhatLine); // the next row moves up into this place
        }
        if (WindowProgress *progress = WindowProgress::existing(main))
            progress->update();
        co_await Jobs::turn();
        if (!alive())
            co_return;
        if (picture)
            ++WhatLine;
    }
    refilling_ = false;
    co_await writing_; // every file is written before the end steps hand them on
    if (!alive())
        co_return;
    endSteps();
}

QCoro::Task<> ExportFile::convertRaster(const QString &kind)
{
    const PictureRequest made = request(kind);
    const std::optional<QFuture<Lookahead::Prepared>> ready = ahead_.take(made);
    if (!ready)
        ahead_.holdCurrent(Lookahead::workingSet(made));
    const QFuture<Lookahead::Prepared> work = ready ? *ready : QtConcurrent::run(Lookahead::prepare, made);
    startLookahead();
    Lookahead::Prepared result = co_await work;
    if (!alive())
        co_return;
    co_await saveMade(std::move(result), made);
    ahead_.holdCurrent(0);
}

QCoro::Task<> ExportFile::convertPdf(const QString &kind)
{
    startLookahead();
    pdf = co_await QtConcurrent::run(&Engine::PdfDocument::open, theFile);
    if (!alive())
        co_return;
    PDFPages = pdf ? pdf->pageCount() : 0;
    // The page range (GetPDFpages).
    plistDict &root = app_->root();
    const QString pages = root.GetString(word(Keys::SPDF), QStringLiteral("All Pages"));
    int from = 1;
    int to = 1;
    if (sameWord(pages, QStringLiteral("Custom"))) {
        to = root.GetInteger(word(Keys::CPDFto), 1);
        from = root.GetInteger(word(Keys::CPDFfrom), 1);
    }
    const Engine::PdfRange range = Engine::getPdfPages(PDFPages, pages, from, to, {PDFstart, PDFfinish});
    PDFstart = range.start;
    PDFfinish = range.finish;
    // Every chosen page is made, also after Cancel: the flag is tested between rows only.
    for (int page = PDFstart; page <= PDFfinish; ++page) {
        PDFpage = page;
        PictureRequest made = request(kind);
        made.pdf = pdf;
        made.pdfPage = page;
        made.pdfPages = PDFPages;
        Lookahead::Prepared result = co_await QtConcurrent::run(Lookahead::prepare, made);
        if (!alive())
            co_return;
        co_await saveMade(std::move(result), made);
        if (!alive())
            co_return;
        co_await Jobs::turn();
        if (!alive())
            co_return;
    }
}

QCoro::Task<> ExportFile::saveMade(Lookahead::Prepared made, PictureRequest request)
{
    newSize = made.rendered.newSize;
    if (!made.made)
        co_return; // nothing to save
    showInfo(made.rendered.info);
    // The folder is chosen now; the file is written behind the batch's back, after the files of
    // the rows before it, while the next rows are read and made.
    const QString folder = Engine::destinationFolder(request.destination, request.row.path);
    if (!folder.isEmpty())
        sf = folder;
    writing_ = writing_.then(QThreadPool::globalInstance(),
                             [bytes = std::move(made.bytes), request] { Engine::saveEncoded(bytes, request); });
    co_return;
}

// The estimated working set of a row's picture, kept per file for the rest of the batch; -1 for
// rows that are not made ahead (PDF pages are made at their turn, and rows that are no picture
// are removed then).
qint64 ExportFile::estimate(const ListBox &list, int row)
{
    const QString path = list.Cell(row, 1);
    if (const auto known = costs_.find(path); known != costs_.end())
        return known->second;
    qint64 cost = -1;
    if (isPictureRow(path)) {
        const QString kind = Engine::fileKindText(path);
        if (!Engine::isPdfKind(kind))
            cost = Lookahead::workingSet(JobOptions::read(*app_, rowCells(list, row), kind, {WhatAction, sf, newSize}));
    }
    costs_.emplace(path, cost);
    return cost;
}

void ExportFile::startLookahead()
{
    if (lookaheadDepth() == 0)
        return;
    const ListBox &list = *app_->mainWindow().ListBoxFiles;
    const int last = std::min(list.ListCount(), WhatLine + 1 + 2 * lookaheadDepth());
    QStringList upcoming;
    for (int row = WhatLine + 1; row < last; ++row)
        upcoming.append(list.Cell(row, 1));
    ahead_.keepOnly(upcoming);
    struct Candidate {
        int row;
        qint64 cost;
        qint64 order;
    };
    std::vector<Candidate> candidates;
    for (int row = WhatLine + 1; row < last; ++row) {
        if (ahead_.holds(list.Cell(row, 1)))
            continue;
        // A picture starts two rows earlier for every MiB it takes: large pictures take long, and
        // started first they are made beside the many small ones instead of after them.
        if (const qint64 cost = estimate(list, row); cost >= 0)
            candidates.push_back({row, cost, row - 2 * (cost >> 20)});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate &a, const Candidate &b) { return a.order < b.order; });
    for (const Candidate &candidate : candidates) {
        if (ahead_.full())
            break;
        if (!ahead_.fits(candidate.cost))
            continue; // a smaller picture may still fit beside the others
        const QString path = list.Cell(candidate.row, 1);
        ahead_.start(JobOptions::read(*app_, rowCells(list, candidate.row), Engine::fileKindText(path),
                                      {WhatAction, sf, newSize}),
                     candidate.cost);
    }
}

void ExportFile::showInfo(const QString &info) const
{
    if (!info.isEmpty())
        app_->mainWindow().StaticTextInfo->setText(info);
}

void ExportFile::updateProgress() const
{
    WindowProgress *progress = WindowProgress::existing(app_->mainWindow());
    if (!progress)
        return;
    // Rows added during the batch are converted too; the bar grows with them instead of
    // running past its end.
    QProgressBar &bar = *progress->ProgressBar1;
    const int value = WhatLine + 1;
    bar.setMaximum(std::max({bar.maximum(), app_->mainWindow().ListBoxFiles->ListCount(), value}));
    bar.setValue(value);
}

void ExportFile::leaveBatch() const
{
    WindowMain &main = app_->mainWindow();
    if (WindowProgress *progress = WindowProgress::existing(main))
        progress->close();
    app_->ShowThumb = true;
    main.ListBoxFiles->setListIndex(-1);
    app_->CheckItems();
}

void ExportFile::endSteps()
{
    plistDict &root = app_->root();
    const bool showWhenDone = root.GetBoolean(word(Keys::ShowWhenDone), true);
    if (showWhenDone && sameWord(WhatAction, word("ConvertFiles")) && !sf.isEmpty())
        app_->desktop().openUrl(QUrl::fromLocalFile(sf));
    if (sameWord(WhatAction, word("MailFiles")))
        app_->OpenWithMail();
    leaveBatch();
    if (root.GetBoolean(word(Keys::QuitWhenDone), false))
        app_->mainWindow().close();
}

// ---- The preview ---------------------------------------------------------------------------------

bool ExportFile::isLatestPreview() const { return app_->latestPreview.lock().get() == this; }

QCoro::Task<> ExportFile::ShowPreview()
{
    WindowMain &main = app_->mainWindow();
    ListBox &list = *main.ListBoxFiles;
    const int row = list.ListIndex();
    if (row < 0) {
        if (isLatestPreview())
            main.ShowCanvas(QImage());
    } else if (theFile = list.Cell(row, 1); !isPictureRow(theFile)) {
        list.RemoveRow(row);
    } else if (app_->ShowThumb) {
        const std::optional<Engine::Rendered> rendered = co_await renderRow(row);
        if (!rendered)
            co_return;
        // Previews may finish in any order; only the latest request reaches the canvas.
        if (isLatestPreview()) {
            showInfo(rendered->info);
            app_->mainWindow().ShowCanvas(rendered->picture);
        }
    }
    app_->CheckItems();
}

QCoro::Task<std::optional<Engine::Rendered>> ExportFile::renderRow(int row)
{
    WhatLine = row;
    theFile = app_->mainWindow().ListBoxFiles->Cell(row, 1);
    co_await GetSettings();
    if (!alive())
        co_return std::nullopt;
    const QString kind = Engine::fileKindText(theFile);
    PictureRequest made = request(kind);
    if (Engine::isPdfKind(kind)) {
        // The first page, whatever the page option says.
        pdf = co_await QtConcurrent::run(&Engine::PdfDocument::open, theFile);
        if (!alive())
            co_return std::nullopt;
        PDFpage = 1;
        made.pdf = pdf;
        made.pdfPage = 1;
        made.pdfPages = PDFPages;
    }
    Engine::Rendered rendered = co_await QtConcurrent::run(&Engine::renderPicture, made);
    if (!alive())
        co_return std::nullopt;
    newSize = rendered.newSize;
    co_return rendered;
}
