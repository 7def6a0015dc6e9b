#include "engine/TiffMessages.h"

#include <QFile>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

namespace Engine {

namespace {

struct ThreadCount {
    QByteArray file;   // the path of the file being decoded; empty outside one
    int lines = 0;
    bool dataLost = false;
};

thread_local ThreadCount count;

// What the fax decoders (modules "Fax3Decode1D", "Fax4Decode", …) say when a line lost data: it
// ended before its last pixel, the data ended within it, or it held a code no table knows or one
// the decoder does not read. The decoder fills the rest of the line with one colour and goes on,
// and the strip is read as a success. A line coded longer than the picture ("Line length
// mismatch"), which the decoder cuts to the picture's width, is not taken for lost data.
bool losesData(const char *module, const char *message)
{
    static constexpr const char *kLosses[] = {"Premature EOL", "Premature EOF", "Bad code word", "Uncompressed data"};
    return module && std::strncmp(module, "Fax", 3) == 0
        && std::any_of(std::begin(kLosses), std::end(kLosses),
                       [message](const char *loss) { return std::strncmp(message, loss, std::strlen(loss)) == 0; });
}

void write(const char *kind, const char *module, const char *format, va_list arguments)
{
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    count.dataLost = count.dataLost || losesData(module, message);
    if (count.lines >= kMaxTiffMessageLines)
        return;
    const bool last = ++count.lines == kMaxTiffMessageLines;
    std::fprintf(stderr, "lumencrafter2: %s%s%s%s: %s%s\n", count.file.constData(), count.file.isEmpty() ? "" : ": ",
                 kind, module ? module : "libtiff", message, last ? " (further messages of this file dropped)" : "");
}

void warning(const char *module, const char *format, va_list arguments) { write("warning: ", module, format, arguments); }

void error(const char *module, const char *format, va_list arguments) { write("", module, format, arguments); }

} // namespace

TiffMessages::TiffMessages(const QString &path)
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        TIFFSetWarningHandler(warning);
        TIFFSetErrorHandler(error);
    });
    count = {QFile::encodeName(path), 0};
}

TiffMessages::~TiffMessages() { count = {}; }

bool TiffMessages::dataLost() const { return count.dataLost; }

} // namespace Engine
