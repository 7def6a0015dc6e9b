#pragma once
// The first directory of a TIFF or BigTIFF file, or of a TIFF structure inside another file (the
// EXIF data of a WebP file): the tags a decoder's needs are read from.
#include <QIODevice>
#include <QList>
#include <QtGlobal>

#include <map>
#include <optional>

namespace Engine {

class TiffDirectory {
public:
    // `base`: where the TIFF header lies in the file; its offsets count from there.
    TiffDirectory(QIODevice &file, std::initializer_list<quint16> tags, qint64 base = 0);

    // Reads the header and the directory's entries; false when either is cut off or damaged.
    bool read();

    // The first value of a tag with a number type; none when the directory does not hold it.
    std::optional<quint64> value(quint16 tag) const;
    // How many values the tag holds (0 when the directory does not hold it).
    quint64 count(quint16 tag) const;

private:
    struct Field {
        quint64 count = 0;
        quint64 first = 0;
    };

    int countBytes() const { return wide_ ? 8 : 2; }
    int entryBytes() const { return wide_ ? 20 : 12; }
    int inlineBytes() const { return wide_ ? 8 : 4; }

    quint64 number(const QByteArray &bytes) const;
    std::optional<quint64> numberAt(quint64 offset, int bytes);
    bool readEntry(qint64 at);

    QIODevice &file_;
    const QList<quint16> wanted_;
    const qint64 base_;
    bool little_ = true;
    bool wide_ = false;
    std::map<quint16, Field> fields_;
};

} // namespace Engine
