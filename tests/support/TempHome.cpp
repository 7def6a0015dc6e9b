/*
 * Gives each test a temporary home. SetUp saves HOME and the XDG config, data and cache variables,
 * points them into the temporary folder, and creates .config, Pictures and Desktop there. TearDown
 * puts the four saved values back. path and writeFile resolve names against the same folder and
 * create the parent folders first, so writing to a nested name needs no setup.
 */
#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void TempHome::SetUp()
{
    ASSERT_TRUE(dir_.isValid());
    savedHome_ = qgetenv("HOME");
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    savedData_ = qgetenv("XDG_DATA_HOME");
    savedCache_ = qgetenv("XDG_CACHE_HOME");
    // Each value is saved above before it is overwritten here, so TearDown can restore what the
    // process had before the test.
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/.config").toLocal8Bit());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/.local/share").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/.cache").toLocal8Bit());
    QDir root(dir_.path());
    root.mkpath(".config");
    root.mkpath("Pictures");
    root.mkpath("Desktop");
}

void TempHome::TearDown()
{
    qputenv("HOME", savedHome_);
    qputenv("XDG_CONFIG_HOME", savedConfig_);
    qputenv("XDG_DATA_HOME", savedData_);
    qputenv("XDG_CACHE_HOME", savedCache_);
}

QString TempHome::configDir() const { return dir_.path() + "/.config"; }
QString TempHome::picturesDir() const { return dir_.path() + "/Pictures"; }
QString TempHome::desktopDir() const { return dir_.path() + "/Desktop"; }

QString TempHome::path(const QString &relative) const
{
    const QString full = QDir(dir_.path()).filePath(relative);
    // Only the parent is created, never the name itself, so "a/b.txt" makes folder a and writeFile
    // can then open b.txt there.
    QDir().mkpath(QFileInfo(full).absolutePath());
    return full;
}

QString TempHome::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString full = path(relative);
    QFile file(full);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return full;
}
