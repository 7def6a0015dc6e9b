/*
 * Sets up the shared environment for the fuzz targets around one temporary folder per process.
 * start points HOME and the configuration folder into that folder before it creates the offscreen
 * QGuiApplication, and does nothing once an application exists. writeInput puts each input file in
 * the same folder.
 */
#include "FuzzSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace FuzzSupport {

namespace {
QTemporaryDir &folder()
{
    // Created on the first call and, as QTemporaryDir does by default, removed with its contents
    // when the process exits.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/lc-fuzz-XXXXXX"));
    return dir;
}
} // namespace

void start()
{
    // These are static because QGuiApplication keeps argc and argv and needs them valid for its
    // whole life.
    static int argc = 1;
    static char name[] = "lc-fuzz";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    // The environment is set before the application is built, because the platform plugin and the
    // configuration paths are read at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(folder().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().path() + QStringLiteral("/config")));
    QDir().mkpath(folder().path() + QStringLiteral("/config"));
    static std::unique_ptr<QGuiApplication> application = std::make_unique<QGuiApplication>(argc, argv);
}

QString writeInput(const char *name, const std::uint8_t *data, std::size_t size)
{
    const QString path = folder().filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file");
    return path;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void fail(const char *what)
{
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
