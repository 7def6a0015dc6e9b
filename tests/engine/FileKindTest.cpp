// The picture-file test: a file a picture reader recognises is a picture; any other file is a PDF
// document when "%PDF-" lies within its first 1,024 bytes, as PDF readers accept (real documents
// begin with a blank, or other bytes before the header), and its kind text says so.
#include "engine/FileKind.h"
#include "engine/PdfDocument.h"
#include "renderer/PageRenders.h"
#include "EngineTestSupport.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace Engine;

class FileKindTest : public TempHome {};

TEST_F(FileKindTest, PdfHeadersWithinTheFirstKilobyteAndPicturesFirst)
{
    const QString made = TestPictures::makePdf(path("made.pdf"), 3);
    QFile file(made);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const QByteArray png = TestPictures::encode(TestPictures::marked(16, 16), "png");
    const struct {
        const char *name;
        QByteArray bytes;
        PictureFile expected;
    } cases[] = {
        {"at the start", pdf, PictureFile::Pdf},
        {"after a blank", ' ' + pdf, PictureFile::Pdf},
        {"after junk", QByteArray(1019, 'j') + pdf, PictureFile::Pdf},
        {"past the first kilobyte", QByteArray(1020, 'j') + pdf, PictureFile::None},
        {"text", "not a picture, %PDF- only later" + QByteArray(2000, 'x'), PictureFile::Pdf},
        {"a picture whose text says %PDF-", TestPictures::withPngChunk(png, TestPictures::pngChunk("tEXt", QByteArray("Comment\0%PDF-1.4", 16))),
         PictureFile::Picture},
        {"plain text", "plain text", PictureFile::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("file"), c.bytes);
        EXPECT_EQ(pictureFileOf(file), c.expected);
        EXPECT_EQ(isPdfKind(fileKindText(file)), c.expected == PictureFile::Pdf);
    }
    // Poppler, like other PDF readers, reads a document whose header follows other bytes.
    const QString late = writeFile(QStringLiteral("late.pdf"), QByteArray(500, 'j') + pdf);
    const std::shared_ptr<PdfDocument> document = PdfDocument::open(late, std::make_shared<Renderer::PageRenders>());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->pageCount(), 3);
}
