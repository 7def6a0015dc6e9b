#pragma once
// What the running program shares between the windows and the jobs: the preview gate, the
// batch flag, the action word of the next job, and the latest job and folder scan. App owns the
// one instance; everything reaches it on the GUI thread.
#include <QString>

#include <memory>

class ExportFile;
class ScanFolder;

class RunState {
public:
    // The preview gate: while closed, selection changes request no preview.
    bool showsPreview() const { return showsPreview_; }
    void setShowsPreview(bool open) { showsPreview_ = open; }

    // A batch is running; the progress window's Cancel clears it.
    bool batchRunning() const { return batchRunning_; }
    void setBatchRunning(bool running) { batchRunning_ = running; }

    // The action word the next job is made with: "ConvertFiles", "MailFiles" or "ShowPreview".
    const QString &action() const { return action_; }
    void setAction(const QString &action) { action_ = action; }

    // The latest job; earlier ones run on by themselves.
    const std::shared_ptr<ExportFile> &latestJob() const { return latestJob_; }
    void setLatestJob(std::shared_ptr<ExportFile> job) { latestJob_ = std::move(job); }

    // The latest preview job: only its picture reaches the canvas.
    std::shared_ptr<ExportFile> latestPreview() const { return latestPreview_.lock(); }
    void setLatestPreview(std::weak_ptr<ExportFile> job) { latestPreview_ = std::move(job); }

    // The latest folder scan and the folder it was handed; earlier scans run on.
    const std::shared_ptr<ScanFolder> &latestScan() const { return latestScan_; }
    const QString &scannedFolder() const { return scannedFolder_; }
    void setLatestScan(QString folder, std::shared_ptr<ScanFolder> scan)
    {
        scannedFolder_ = std::move(folder);
        latestScan_ = std::move(scan);
    }

private:
    bool showsPreview_ = false;
    bool batchRunning_ = false;
    QString action_;
    std::shared_ptr<ExportFile> latestJob_;
    std::weak_ptr<ExportFile> latestPreview_;
    std::shared_ptr<ScanFolder> latestScan_;
    QString scannedFolder_;
};
