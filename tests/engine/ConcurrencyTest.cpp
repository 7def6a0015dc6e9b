/*
 * Checks that rendering and encoding pictures through the engine pipeline gives the same bytes
 * whether the requests run one after another or all at once on Qt Concurrent's thread pool. The
 * TempHome fixture's path() gives the locations the generated input files are written to.
 */
#include "engine/ExportFormat.h"
#include "engine/Pipeline.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace Engine;

class ConcurrencyTest : public TempHome {};

// Pictures made side by side on worker threads come out byte for byte as made one at a time.
TEST_F(ConcurrencyTest, ParallelPicturesMatchSerialOnes)
{
    QList<PictureRequest> requests;
    // Eight requests differ in size, tint, rotation (odd ones turned left), brightness (-20 up to
    // 15) and contrast (10 down to -11). A mix-up between threads therefore shows as a mismatch at
    // a given index.
    for (int i = 0; i < 8; ++i) {
        PictureRequest r;
        r.row.path = TestPictures::writeFile(path(QStringLiteral("in/p%1.jpg").arg(i)),
            TestPictures::encode(TestPictures::marked(900 + 37 * i, 700 - 20 * i, QColor(20 * i, 100, 200)), "jpeg"));
        r.row.rotation = i % 2 ? Rotation::Left : Rotation::None;
        r.row.brightness = QString::number(i * 5 - 20);
        r.row.contrast = QString::number(10 - i * 3);
        r.size.size = {SizeChoice::Pixels, 320};
        r.size.sizeMode = SizeMode::MaxSize;
        r.crop.popupIndex = 3;
        r.crop.kind = CropKind::ByRatio;
        r.crop.ratio1 = 4;
        r.crop.ratio2 = 3;
        // Indexes 0, 3 and 6 get a date-and-time watermark and the rest the file name. The fixed
        // now keeps the stamp the same in both runs.
        r.watermark.kind = i % 3 ? WatermarkKind::Filename : WatermarkKind::DateAndTime;
        r.watermark.size = 14;
        r.watermark.now = QDateTime(QDate(2026, 12, 12), QTime(12, 0));
        requests << r;
    }
    auto encoded = [](const PictureRequest &r) { return encodePicture(renderPicture(r).picture, r.output); };
    QList<QByteArray> serial;
    for (const PictureRequest &r : requests)
        serial << encoded(r);
    // blockingMapped returns results in input order, so parallel[i] pairs with serial[i].
    const QList<QByteArray> parallel = QtConcurrent::blockingMapped(requests, encoded);
    ASSERT_EQ(parallel.size(), serial.size());
    for (qsizetype i = 0; i < serial.size(); ++i) {
        // Checking for non-empty output keeps two failed, empty encodings from passing as equal.
        EXPECT_FALSE(serial[i].isEmpty()) << i;
        EXPECT_EQ(parallel[i], serial[i]) << i;
    }
}
