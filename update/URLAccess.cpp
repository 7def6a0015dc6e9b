#include "update/URLAccess.h"

#include "platform/ReplaceFile.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

URLAccess::URLAccess(QObject *owner)
    : QObject(owner)
    , manager_(new QNetworkAccessManager(this))
{
}

URLAccess::~URLAccess()
{
    // A transfer still running when its window goes is dropped: no file, no signal.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void URLAccess::Open()
{
    if (reply_ || !URL.isValid())
        return;
    QNetworkRequest request(URL);
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::readyRead, this, &URLAccess::DataAvailable);
    connect(reply_, &QNetworkReply::finished, this, &URLAccess::Completed);
}

void URLAccess::DataAvailable()
{
    if (tooLarge_)
        return;
    body_ += reply_->readAll();
    if (body_.size() > MaximumSize) {
        tooLarge_ = true;
        body_.clear();
        reply_->abort(); // finishes the reply with an error
    }
}

void URLAccess::Completed()
{
    QNetworkReply *reply = reply_.data();
    if (!reply)
        return;
    if (!tooLarge_ && reply->isOpen())
        body_ += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An error page is no version file: only a complete, successful answer is written.
    const bool ok = reply->error() == QNetworkReply::NoError && !tooLarge_ && body_.size() <= MaximumSize
        && (status == 0 || (status >= 200 && status < 300));
    const bool written = ok && store();
    body_.clear();
    reply->deleteLater();
    ended_ = true;
    emit finished(written);
}

bool URLAccess::store() const
{
    if (File.isEmpty() || (!ReplaceExisting && QFile::exists(File)))
        return false;
    return ReplaceFile::write(File, body_) == ReplaceFile::Result::Written;
}
