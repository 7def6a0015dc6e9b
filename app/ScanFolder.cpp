/*
 * Scans one folder for pictures as a coroutine. Run starts Event_Run with a shared_ptr to the
 * object, and Event_Run waits for a turn from Jobs. doscan then lists the folder, adds each
 * picture file to App and updates the main window's progress text, yielding a turn after each
 * item. finished_ becomes true when the scan ends, whether or not it failed.
 */
#include "app/ScanFolder.h"

#include "app/App.h"
#include "app/Jobs.h"
#include "engine/core/FileKind.h"
#include "ui/controls/StaticText.h"
#include "ui/main/WindowMain.h"

#include <QDir>
#include <QFileInfo>

ScanFolder::ScanFolder(QString folder)
    : folder_(std::move(folder))
    , app_(App::instance())
{
}

void ScanFolder::Run()
{
    Event_Run(shared_from_this()); // the task's frame owns `self` until the scan ends
}

QCoro::Task<> ScanFolder::Event_Run(std::shared_ptr<ScanFolder> self)
{
    try {
        co_await Jobs::turn();
        co_await self->doscan();
    } catch (...) {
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
    const QString count = QString::number(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!app_)
            co_return;
        StaticText &counter = *app_->mainWindow().StaticTextItems;
        // For a folder "shots" holding 12 items, the first pass shows "scanning shots : 1 of 12".
        counter.setText(QStringLiteral("scanning %1 : %2 of %3").arg(name, QString::number(i + 1), count));
        if (Engine::isPictureFile(items[i].absoluteFilePath()))
            app_->addFile(items[i].absoluteFilePath());
        counter.repaint();
        co_await Jobs::turn();
    }
    if (!app_)
        co_return;
    app_->CheckItems();
    app_->CountItems();
}
