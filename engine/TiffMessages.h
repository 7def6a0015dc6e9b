#pragma once
// libtiff's warnings and errors, at most kMaxTiffMessageLines lines a file on standard error. By
// default libtiff writes every message: a 3.7 KB damaged TIFF wrote 1,177 lines a conversion, a
// crafted 48 KB one with 4,000 unknown tags 1.9 MB. Qt's TIFF reader sets no handler of its own
// and opens every file under one name, so the handlers here count per thread, and the decode of
// each file on a thread begins a new count under the file's path. The messages also tell when a
// fax-coded file lost data.
#include <QString>

namespace Engine {

inline constexpr int kMaxTiffMessageLines = 5;

// While it lives, libtiff's messages on this thread are the file's: the first
// kMaxTiffMessageLines are written, with the path, and the rest left out. Between files a thread's
// messages are counted as those of one more file, without a path.
class TiffMessages {
public:
    explicit TiffMessages(const QString &path);
    ~TiffMessages();
    TiffMessages(const TiffMessages &) = delete;
    TiffMessages &operator=(const TiffMessages &) = delete;

    // Whether a fax decoder said, since this began, that a line of the file lost data (ended
    // early, or held a code it cannot read), which it reports as a warning or an error while the
    // strip is still read as a success: the picture is damaged.
    bool dataLost() const;
};

} // namespace Engine
