#pragma once
// The conversion and preview job. App makes a new one for every request, with the action word
// that the run state held at that moment; the job keeps that copy for its whole run, so a later
// request never changes what an earlier job does. Run() returns at once; the work starts on the
// next turn of the event loop and the job keeps itself alive until it has finished.
//
// The job runs on the GUI thread: it walks the picture list, reads each picture's options when
// that picture's turn comes, and awaits the pixel work on a worker thread, so the windows and
// Cancel stay live during a large picture.
#include "engine/Words.h"
#include "jobs/Lookahead.h"
#include "jobs/WriteQueue.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <unordered_map>
#include <optional>

class JobHost;
class QObject;
namespace Engine {
class PdfDocument;
struct PictureRequest;
}

class ExportFile : public std::enable_shared_from_this<ExportFile> {
public:
    ExportFile(QString whatAction, JobHost &host);

    void Run();
    bool finished() const { return finished_; }
    // Ready once the job has finished; for those who wait for it.
    QFuture<void> whenFinished() const { return done_.future(); }

    const QString WhatAction;   // the job's own action word
    const Engine::Action action; // the same, read once

    // ---- Fields of the job ------------------------------------------------------------------
    int WhatLine = 0;           // the row being made: the batch's current row, or the preview's
    QString WhatSettings;       // the row settings string of row WhatLine
    QString lastSaveFolder;     // folder of the job's latest save; empty until it saved
    std::shared_ptr<Engine::PdfDocument> pdf;
    int newSize = 0;
    int PDFPages = 0;
    int PDFstart = 0;
    int PDFfinish = 0;
    int PDFpage = 0;
    QString theFile;            // the source file of the current row

    // Renders a row of the list as the preview does (a PDF document's first page), whatever the
    // preview gate says; none when the application ended meanwhile. For the single-picture save.
    QCoro::Task<std::optional<Engine::Rendered>> renderRow(int row);

    // How many later pictures a batch may make ahead of their turn (0: one at a time); the
    // program's budget bounds the memory they hold.
    static int lookaheadDepth();

protected:
    // Chooses the work by the action word (letter case ignored): "ConvertFiles" and "MailFiles"
    // run the batch, "ShowPreview" the preview, any other word nothing.
    QCoro::Task<> Event_Run();
    QCoro::Task<> ConvertPicture();
    QCoro::Task<> ShowPreview();
    // WhatSettings from row WhatLine, giving the others a turn after each field.
    QCoro::Task<> GetSettings();

    JobHost &host_;
    QPointer<QObject> context_;  // null once the host has gone

private:
    static QCoro::Task<> start(std::shared_ptr<ExportFile> self);
    bool alive() const;

    Engine::PictureRequest request(const QString &kind) const;
    Engine::PictureRequest pageRequest(const QString &kind, int page) const;
    QCoro::Task<> convertRaster(const QString &kind);
    QCoro::Task<> convertPdf(const QString &kind);
    QCoro::Task<std::shared_ptr<Engine::PdfDocument>> openPdf() const;
    // The work of a picture or page whose turn has come, within the program's budget; the job
    // waits for it and writes what it made.
    QCoro::Task<> makeAtTurn(Lookahead::Handle work, Engine::PictureRequest request);
    QCoro::Task<> saveMade(Lookahead::Prepared made, Engine::PictureRequest request);
    void startLookahead();
    qint64 current() const;
    QStringList rowCells(int row) const;
    qint64 estimate(int row);
    void showInfo(const QString &info) const;
    void updateProgress() const;
    void leaveBatch() const;    // closes the progress window, reopens the gate, clears the selection
    void endSteps();
    bool isLatestPreview() const;

    QStringList settingsCells_;  // the cells behind WhatSettings
    Lookahead::Queue ahead_;     // the batch's pictures made ahead
    std::unordered_map<QString, qint64> costs_;  // estimated working set per file; -1: not made ahead
    int taken_ = -1;             // the row whose picture is being made at its turn
    Lookahead::Handle turn_;     // the work of the picture or page at its turn
    bool refilling_ = false;     // while the batch walks the list: finished work lets more start
    WriteQueue writes_;          // the files, written one after another in row order
    QSet<QString> swept_;        // the folders written into, each swept once for files a crash left
    bool finished_ = false;
    QPromise<void> done_;
    // Set once a later preview takes this one's place; shared with the rendering on its worker.
    std::shared_ptr<std::atomic_bool> superseded_ = std::make_shared<std::atomic_bool>(false);
};
