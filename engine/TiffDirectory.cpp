#include "engine/TiffDirectory.h"

#include <QtEndian>

#include <array>
#include <cstring>

namespace Engine {

TiffDirectory::TiffDirectory(QIODevice &file, std::initializer_list<quint16> tags, qint64 base)
    : file_(file)
    , wanted_(tags)
    , base_(base)
{
}

bool TiffDirectory::read()
{
    if (!file_.seek(base_))
        return false;
    const QByteArray head = file_.read(16);
    if (head.size() < 8 || (!head.startsWith("II") && !head.startsWith("MM")))
        return false;
    little_ = head.startsWith("II");
    const quint64 version = number(head.mid(2, 2));
    if (version == 43) {   // BigTIFF: eight-byte offsets and counts
        if (head.size() < 16 || number(head.mid(4, 2)) != 8)
            return false;
        wide_ = true;
    } else if (version != 42) {
        return false;
    }
    const std::optional<quint64> entries = numberAt(number(wide_ ? head.mid(8, 8) : head.mid(4, 4)), countBytes());
    // More entries than the TIFF reader accepts: no directory.
    if (!entries || *entries > 4096)
        return false;
    const qint64 first = file_.pos();
    for (quint64 i = 0; i < *entries; ++i) {
        if (!readEntry(first + qint64(i) * entryBytes()))
            return false;
    }
    return true;
}

std::optional<quint64> TiffDirectory::value(quint16 tag) const
{
    const auto found = fields_.find(tag);
    return found == fields_.end() ? std::nullopt : std::optional<quint64>(found->second.first);
}

quint64 TiffDirectory::count(quint16 tag) const
{
    const auto found = fields_.find(tag);
    return found == fields_.end() ? 0 : found->second.count;
}

quint64 TiffDirectory::number(const QByteArray &bytes) const
{
    std::array<uchar, 8> buffer {};
    std::memcpy(buffer.data() + (little_ ? 0 : 8 - bytes.size()), bytes.constData(), size_t(bytes.size()));
    return little_ ? qFromLittleEndian<quint64>(buffer.data()) : qFromBigEndian<quint64>(buffer.data());
}

std::optional<quint64> TiffDirectory::numberAt(quint64 offset, int bytes)
{
    if (offset > quint64(file_.size() - base_) || !file_.seek(base_ + qint64(offset)))
        return std::nullopt;
    const QByteArray read = file_.read(bytes);
    if (read.size() != bytes)
        return std::nullopt;
    return number(read);
}

// Keeps the first value of the tags asked for, of number types (BYTE, SHORT, LONG, LONG8); a
// value too large to stand in the entry is read where the entry points. Other tags are not
// read: the TIFF reader passes over damage in tags it does not need.
bool TiffDirectory::readEntry(qint64 at)
{
    if (!file_.seek(at))
        return false;
    const QByteArray bytes = file_.read(entryBytes());
    if (bytes.size() != entryBytes())
        return false;
    const auto tag = quint16(number(bytes.left(2)));
    const int type = int(number(bytes.mid(2, 2)));
    const int size = type == 1 ? 1 : type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 0;
    const quint64 count = number(bytes.mid(4, countBytes() == 2 ? 4 : 8));
    if (!wanted_.contains(tag) || size == 0 || count == 0)
        return true;
    const QByteArray field = bytes.mid(entryBytes() - inlineBytes());
    const std::optional<quint64> value =
        count > quint64(inlineBytes() / size) ? numberAt(number(field), size) : number(field.left(size));
    if (!value)
        return false;
    fields_[tag] = {count, *value};
    return true;
}

} // namespace Engine
