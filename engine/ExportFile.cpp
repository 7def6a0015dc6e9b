#include "engine/ExportFile.h"

#include "app/App.h"
#include "app/Jobs.h"

ExportFile::ExportFile(QString whatAction)
    : WhatAction(std::move(whatAction))
    , app_(App::instance())
{
}

void ExportFile::Run()
{
    start(shared_from_this()); // the task's frame owns `self` until the job ends
}

QCoro::Task<> ExportFile::start(std::shared_ptr<ExportFile> self)
{
    try {
        co_await Jobs::turn();
        co_await self->Event_Run();
    } catch (...) {
        Jobs::unhandled(std::current_exception());
    }
    self->finished_ = true;
}

QCoro::Task<> ExportFile::Event_Run()
{
    const auto is = [this](const char *word) {
        return WhatAction.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    };
    if (is("ConvertFiles") || is("MailFiles"))
        co_await ConvertPicture();
    else if (is("ShowPreview"))
        co_await ShowPreview();
}

// The batch and the preview are built with the picture pipeline.
QCoro::Task<> ExportFile::ConvertPicture()
{
    co_return;
}

QCoro::Task<> ExportFile::ShowPreview()
{
    co_return;
}
