/*
 * Lists a folder once and adds its picture files to the host one item per turn, showing a counter.
 * After the last item it asks the host to check and count the items. Run hands a shared pointer to
 * a coroutine, so the job lives until the scan ends. context_ is tested after every await, so a
 * host that has gone stops the scan before host_ is touched.
 */
#include "jobs/ScanFolder.h"

#include "engine/FileKind.h"
#include "jobs/JobHost.h"
#include "jobs/Jobs.h"

#include <QDir>
#include <QFileInfo>

ScanFolder::ScanFolder(QString folder, JobHost &host)
    : folder_(std::move(folder))
    , host_(host)
    , context_(&host.jobs().context())
{
}

void ScanFolder::Run()
{
    Event_Run(shared_from_this()); // the task's frame owns `self` until the scan ends
}

QCoro::Task<> ScanFolder::Event_Run(std::shared_ptr<ScanFolder> self)
{
    const Jobs::Tracker::Ticket running = self->host_.jobs().enter();
    try {
        co_await Jobs::turn(self->context_);
        // The turn may resume after the host has gone.
        if (self->context_)
            co_await self->doscan();
    } catch (...) {
        // Errors are reported, not passed on; finished_ is set either way.
        Jobs::unhandled(std::current_exception());
    }
    self->finished_ = true;
}

QCoro::Task<> ScanFolder::doscan()
{
    // The folder is listed once, in name order; sub-folders are items the picture test rejects.
    const QDir dir(folder_);
    const QFileInfoList items = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                  QDir::Name);
    const QString name = QFileInfo(folder_).fileName();
    // Fixed at listing, giving for example "scanning Photos : 3 of 12".
    const QString count = QString::number(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!context_)
            co_return;
        host_.showItemCounter(QStringLiteral("scanning %1 : %2 of %3").arg(name, QString::number(i + 1), count));
        if (Engine::isPictureFile(items[i].absoluteFilePath()))
            host_.addFile(items[i].absoluteFilePath());
        co_await Jobs::turn(context_);
    }
    // The last turn may have outlived the host.
    if (!context_)
        co_return;
    host_.CheckItems();
    host_.CountItems();
}
