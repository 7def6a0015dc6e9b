#pragma once
// The message a later start sends to the running program: the length of its body (4 bytes, most
// significant first), then each absolute path in the file system's encoding followed by a zero
// byte. The running program answers one byte once it has taken the paths.
#include <QByteArray>
#include <QStringList>

#include <optional>

class QIODevice;

namespace HandOverFrame {

// Far more than a command line can pass; a longer message is refused unread.
constexpr qint64 MaxBody = 16 * 1024 * 1024;
constexpr qint64 HeaderSize = 4;
constexpr char Taken = '1';

// The whole message, or nothing when the body would pass MaxBody.
std::optional<QByteArray> encode(const QStringList &paths);

// Reads one message as it arrives, taking from the device only what the message still lacks.
class Reader {
public:
    enum class Status { Incomplete, Whole, TooLarge, Malformed };

    Status readFrom(QIODevice &device);
    // The paths of a whole message.
    const QStringList &paths() const { return paths_; }

private:
    Status finish();

    QByteArray header_;
    QByteArray body_;
    qint64 length_ = -1;
    QStringList paths_;
};

} // namespace HandOverFrame
