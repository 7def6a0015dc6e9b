#pragma once
// The conversion and preview job. App makes a new one for every request, with the action word
// that App.WhatAction held at that moment; the job keeps that copy for its whole run, so a later
// request never changes what an earlier job does. Run() returns at once; the work starts on the
// next turn of the event loop and the job keeps itself alive until it has finished.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <memory>

class App;

class ExportFile : public std::enable_shared_from_this<ExportFile> {
public:
    explicit ExportFile(QString whatAction);

    void Run();
    bool finished() const { return finished_; }

    const QString WhatAction;   // the job's own action word

protected:
    // Chooses the work by the action word (letter case ignored): "ConvertFiles" and "MailFiles"
    // run the batch, "ShowPreview" the preview, any other word nothing.
    QCoro::Task<> Event_Run();
    QCoro::Task<> ConvertPicture();
    QCoro::Task<> ShowPreview();

    QPointer<App> app_;

private:
    static QCoro::Task<> start(std::shared_ptr<ExportFile> self);
    bool finished_ = false;
};
