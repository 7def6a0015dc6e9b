// libtiff's messages reach standard error at most kMaxTiffMessageLines lines a file, with the
// file's path: a damaged TIFF once wrote 1,177 lines a conversion, a crafted one with 4,000 unknown
// tags 1.9 MB.
#include "engine/PictureLoader.h"
#include "engine/TiffMessages.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Engine;

namespace {

// The TIFF Qt writes with `count` tags libtiff does not know added to its directory, each of which
// libtiff warns about.
QByteArray withUnknownTags(const QByteArray &tiff, int count)
{
    const quint32 directory = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const int entries = qFromLittleEndian<quint16>(tiff.constData() + directory);
    QByteArray bytes = tiff + QByteArray(tiff.size() % 2, '\0');
    const quint32 moved = quint32(bytes.size());
    QByteArray head(2, '\0');
    qToLittleEndian<quint16>(quint16(entries + count), head.data());
    bytes += head + tiff.mid(directory + 2, 12 * entries);
    for (int i = 0; i < count; ++i) {
        QByteArray entry(12, '\0');
        qToLittleEndian<quint16>(quint16(50000 + i), entry.data());
        qToLittleEndian<quint16>(3, entry.data() + 2);   // one SHORT
        qToLittleEndian<quint32>(1, entry.data() + 4);
        bytes += entry;
    }
    bytes += QByteArray(4, '\0');   // no next directory
    qToLittleEndian<quint32>(moved, bytes.data() + 4);
    return bytes;
}

// The lines written to standard error while `run` runs.
QList<QByteArray> standardErrorOf(const std::function<void()> &run)
{
    QTemporaryFile captured;
    if (!captured.open())
        return {};
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(captured.handle(), STDERR_FILENO);
    run();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    captured.seek(0);
    QList<QByteArray> lines = captured.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

} // namespace

class TiffMessagesTest : public TempHome {};

TEST_F(TiffMessagesTest, AtMostFiveLinesAFileWithItsPath)
{
    const QByteArray noisy = withUnknownTags(TestPictures::encode(TestPictures::marked(16, 16), "tiff"), 200);
    const QString first = writeFile("first.tif", noisy);
    const QString second = writeFile("second.tif", noisy);
    QImage pictures[2];
    const QList<QByteArray> lines = standardErrorOf([&] {
        pictures[0] = loadPicture(first);
        pictures[1] = loadPicture(second);
    });
    EXPECT_EQ(pictures[0].size(), QSize(16, 16));   // unknown tags are no damage
    EXPECT_EQ(pictures[1].size(), QSize(16, 16));
    for (const QString &file : {first, second}) {
        const QByteArray named = "lumencrafter2: " + QFile::encodeName(file) + ": ";
        const auto own = std::count_if(lines.begin(), lines.end(), [&](const QByteArray &line) { return line.startsWith(named); });
        EXPECT_EQ(own, kMaxTiffMessageLines) << file.toStdString();
    }
    EXPECT_EQ(lines.size(), 2 * kMaxTiffMessageLines);
    EXPECT_TRUE(lines.at(kMaxTiffMessageLines - 1).endsWith("(further messages of this file dropped)"));
}
