#include "engine/TiffMessages.h"

#include <QFile>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace Engine {

namespace {

struct ThreadCount {
    QByteArray file;   // the path of the file being decoded; empty outside one
    int lines = 0;
};

thread_local ThreadCount count;

void write(const char *kind, const char *module, const char *format, va_list arguments)
{
    if (count.lines >= kMaxTiffMessageLines)
        return;
    const bool last = ++count.lines == kMaxTiffMessageLines;
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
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

} // namespace Engine
