/*
 * Builds and reads the hand-over message: `encode` writes a zero header, appends each encoded path
 * with a zero byte, then fills in the body length. `Reader` keeps the partial header and body
 * between calls to `readFrom`, so it can be fed as bytes arrive, until `finish` splits the body.
 */
#include "app/HandOverFrame.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

namespace HandOverFrame {

std::optional<QByteArray> encode(const QStringList &paths)
{
    QByteArray message(HeaderSize, '\0');
    for (const QString &path : paths) {
        message += QFile::encodeName(path);
        message += '\0';
        // Checked after each path, so a list is refused as soon as its body passes MaxBody.
        if (message.size() - HeaderSize > MaxBody)
            return std::nullopt;
    }
    // For example, paths "/a" and "/b" make a 6-byte body, stored as 00 00 00 06.
    qToBigEndian(quint32(message.size() - HeaderSize), message.data());
    return message;
}

Reader::Status Reader::readFrom(QIODevice &device)
{
    // A negative length means the header is not yet whole.
    if (length_ < 0) {
        header_ += device.read(HeaderSize - header_.size());
        if (header_.size() < HeaderSize)
            return Status::Incomplete;
        length_ = qFromBigEndian<quint32>(header_.constData());
        if (length_ > MaxBody)
            return Status::TooLarge;
    }
    body_ += device.read(length_ - body_.size());
    return body_.size() < length_ ? Status::Incomplete : finish();
}

// The body, whole at last, is split once into its paths.
Reader::Status Reader::finish()
{
    // An empty body is whole and yields no paths.
    if (!body_.isEmpty() && !body_.endsWith('\0'))
        return Status::Malformed;
    paths_.clear();
    qsizetype start = 0;
    while (start < body_.size()) {
        const qsizetype end = body_.indexOf('\0', start);
        paths_.append(QFile::decodeName(body_.mid(start, end - start)));
        start = end + 1;
    }
    return Status::Whole;
}

} // namespace HandOverFrame
