#pragma once
// Shared by the fuzz targets: an offscreen application (fonts, image plug-ins), a private HOME
// and configuration folder, and the input written to a file where the code under test reads files.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

// Starts the offscreen application once and points HOME and XDG_CONFIG_HOME at a temporary folder.
void start();

// The input written to `name` in the temporary folder; returns its path.
QString writeInput(const char *name, const std::uint8_t *data, std::size_t size);

// The bytes of a file, empty when it cannot be read.
QByteArray readFile(const QString &path);

// A broken invariant: abort, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char *what);

} // namespace FuzzSupport
