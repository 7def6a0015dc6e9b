// A document whose file changes while its pages are converted. A chmod or a touch, or a copy moved
// over it, leaves it the same pages, which are all given; a document of other pages put in its
// place, or its removal, gives no further page, and standard error says so once, naming the file.
#include "engine/PdfDocument.h"
#include "platform/FileIdentity.h"
#include "renderer/PageRenders.h"
#include "EngineTestSupport.h"
#include "support/CapturedErrors.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Engine;

namespace {

// Puts `made` in the place of `path`, as a copy moved over it is.
void moveOver(const QString &made, const QString &path) { ASSERT_EQ(::rename(QFile::encodeName(made), QFile::encodeName(path)), 0); }

} // namespace

class PdfVersionsTest : public TempHome {
protected:
    std::shared_ptr<Renderer::PageRenders> renders = std::make_shared<Renderer::PageRenders>();
};

TEST_F(PdfVersionsTest, AFileChangedDuringItsPagesKeepsThemWhenItsPagesAreTheSame)
{
    const struct {
        const char *change;
        std::function<void(const QString &path, const QString &other)> make;
        bool kept;
    } cases[] = {
        {"chmod", [](const QString &path, const QString &) { ::chmod(QFile::encodeName(path), 0640); }, true},
        {"touch", [](const QString &path, const QString &) { ::utimensat(AT_FDCWD, QFile::encodeName(path), nullptr, 0); }, true},
        {"a copy moved over it",
         [](const QString &path, const QString &other) {
             QFile::copy(path, other);
             moveOver(other, path);
         },
         true},
        {"a document of fewer pages moved over it",
         [](const QString &path, const QString &other) {
             TestPictures::makePdf(other, 3);
             moveOver(other, path);
         },
         false},
        {"a document of other page sizes moved over it",
         [](const QString &path, const QString &other) {
             TestPictures::makePdf(other, 4, QSizeF(792, 612));
             moveOver(other, path);
         },
         false},
        {"removed", [](const QString &path, const QString &) { QFile::remove(path); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        const QString file = TestPictures::makePdf(path(QStringLiteral("docs/%1.pdf").arg(QString::fromLatin1(c.change))), 4);
        const auto pdf = PdfDocument::open(file, renders);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), 4);
        EXPECT_FALSE(pdf->render(1, {306, 396}).picture.isNull());
        // A change now gives the file another change time than the one counted.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pdf->file().settledBefore(FileIdentity::coarseNow()); }, 30'000));

        CapturedErrors errors;
        c.make(file, path(QStringLiteral("docs/other.pdf")));
        for (int page = 2; page <= 4; ++page)
            EXPECT_EQ(!pdf->render(page, {306, 396}).picture.isNull(), c.kept) << "page " << page;
        EXPECT_EQ(errors.linesNaming(file).size(), c.kept ? 0 : 1);
    }
}
