#pragma once
// The folder-scan job: adds the pictures directly inside one folder to the picture list, one
// item per turn of the event loop, showing its progress in the main window's item counter.
// A new job is made for every folder; it keeps itself alive until it has finished.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class JobHost;

class ScanFolder : public std::enable_shared_from_this<ScanFolder> {
public:
    // The folder is taken when the job is made and kept for its whole run.
    ScanFolder(QString folder, JobHost &host);

    void Run();                 // starts the scan on the next turn and returns at once
    bool finished() const { return finished_; }
    const QString &folder() const { return folder_; }

private:
    static QCoro::Task<> Event_Run(std::shared_ptr<ScanFolder> self);
    QCoro::Task<> doscan();

    QString folder_;
    JobHost &host_;
    QPointer<QObject> context_;  // null once the host has gone
    bool finished_ = false;
};
