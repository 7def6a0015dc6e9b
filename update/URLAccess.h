#pragma once
// One HTTP download of a small file. The body is collected in memory and written under the
// destination name only when the transfer has succeeded (a temporary file renamed into place),
// so a finished file is the only sign of success: a failed, refused or oversized transfer leaves
// no file and tells no one. Transfers run on the event loop by themselves.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class URLAccess : public QObject {
    Q_OBJECT
public:
    // A body larger than this is no version file: the transfer is dropped.
    static constexpr qint64 MaximumSize = 64 * 1024;

    explicit URLAccess(QObject *owner);
    ~URLAccess() override;

    QString File;                  // the destination file
    QUrl URL;                      // the address to fetch
    bool ReplaceExisting = false;  // a file already at the destination is replaced

    // Starts the download and returns at once; at most one per object.
    void Open();
    // Whether the transfer has ended, written or not.
    bool Ended() const { return ended_; }

signals:
    // The transfer has ended; `written` tells whether the file was written. Nothing in the
    // program waits for it: the consumers look for the file.
    void finished(bool written);

private:
    void DataAvailable();
    void Completed();
    bool store() const;

    QNetworkAccessManager *manager_ = nullptr;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    bool tooLarge_ = false;
    bool ended_ = false;
};
