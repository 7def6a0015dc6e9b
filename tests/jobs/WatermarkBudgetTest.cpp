// The watermark picture the work draws is kept by the one memory budget: it counts among what the
// budget holds once decoded, and a picture's estimate counts its decode only while it is not kept.
#include "jobs/Budget.h"
#include "jobs/Lookahead.h"

#include "engine/KeptWatermark.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

namespace {

QByteArray png(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(picture);
    return bytes;
}

} // namespace

class WatermarkBudgetTest : public TempHome {};

TEST_F(WatermarkBudgetTest, TheKeptWatermarkCountsInTheBudgetAndItsDecodeInOnePicture)
{
    Lookahead::Budget budget(qint64(1) << 20, 1);
    Engine::PictureRequest request;
    request.row.path = writeFile("photo.png", png({200, 100}));
    request.watermark.kind = Engine::WatermarkKind::Image;
    request.watermark.imagePath = writeFile("mark.png", png({300, 200}));
    request.watermark.kept = budget.keptWatermark();
    const qint64 mark = 300 * 200 * 4;

    const qint64 first = Lookahead::workingSet(request);
    EXPECT_EQ(budget.held(), 0);
    Lookahead::prepare(request);   // draws the watermark: decoded and kept
    EXPECT_EQ(budget.held(), mark);
    EXPECT_EQ(Lookahead::workingSet(request), first - mark);
    EXPECT_TRUE(budget.fits(budget.bytes() - mark));
    EXPECT_FALSE(budget.fits(budget.bytes() - mark + 1));

    request.watermark.kind = Engine::WatermarkKind::Text;
    Lookahead::prepare(request);   // another kind lets it go
    EXPECT_EQ(budget.held(), 0);
}
