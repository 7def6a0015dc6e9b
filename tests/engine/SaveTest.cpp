#include "engine/Pipeline.h"
#include "engine/SaveFile.h"
#include "EngineTestSupport.h"
#include "platform/ReplaceFile.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Engine;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SaveTest : public TempHome {
protected:
    PictureRequest request(const QString &source)
    {
        PictureRequest r;
        r.row.path = source;
        r.row.name = QFileInfo(source).fileName();
        r.kind = QStringLiteral("JPEG image");
        r.size.size = {SizeChoice::Pixels, 320};
        r.size.sizeMode = SizeMode::MaxSize;
        return r;
    }
    QString photo(const QString &relative, QSize size = {800, 600})
    {
        return TestPictures::writeFile(path(relative), TestPictures::encode(TestPictures::marked(size.width(), size.height()), "jpeg"));
    }
};

TEST_F(SaveTest, ConvertsIntoTheDefaultFolder)
{
    const Conversion c = convertPicture(request(photo("in/beach.jpeg")));
    EXPECT_EQ(c.saved.status, SaveStatus::Saved);
    EXPECT_EQ(c.saved.folder, picturesDir() + "/LumenCrafter Pictures");
    EXPECT_EQ(c.saved.file, picturesDir() + "/LumenCrafter Pictures/beach.jpeg.jpg");
    bool available = false;
    const std::optional<QSize> size = TestPictures::identifySize(c.saved.file, &available);
    if (available) {
        EXPECT_EQ(size, QSize(320, 240));
    } else {
        EXPECT_EQ(QImage(c.saved.file).size(), QSize(320, 240));
    }
}

// A custom destination that is the source's own folder, with the same name and extension:
// the save is skipped and the source stays as it was.
TEST_F(SaveTest, NeverOverwritesTheSource)
{
    const QString source = photo("album/photo.jpg");
    const QByteArray before = contents(source);
    PictureRequest r = request(source);
    r.destination.where = Where::Custom;
    r.destination.wherePath = path("album");
    const Conversion c = convertPicture(r);
    EXPECT_EQ(c.saved.status, SaveStatus::WouldOverwriteSource);
    EXPECT_EQ(contents(source), before);

    // The same through a link to the folder.
    QFile::link(path("album"), path("linked"));
    r.destination.wherePath = path("linked");
    EXPECT_EQ(convertPicture(r).saved.status, SaveStatus::WouldOverwriteSource);
    EXPECT_EQ(contents(source), before);

    // Another format's name is no conflict.
    r.output.format = QStringLiteral("PNG");
    EXPECT_EQ(convertPicture(r).saved.status, SaveStatus::Saved);
    EXPECT_EQ(contents(source), before);
}

TEST_F(SaveTest, PrefixOrSuffixThatWouldLeaveTheFolderIsSkipped)
{
    const struct {
        const char *rename;
        const char *prefix;
        const char *suffix;
    } cases[] = {
        {"Prefix", "../", ""}, {"Suffix", "", "/x"}, {"Prefix", "sub/", ""},
    };
    for (const auto &c : cases) {
        PictureRequest r = request(photo("in/a.jpg"));
        r.naming.rename = renameOf(QString::fromLatin1(c.rename));
        r.naming.prefix = QString::fromLatin1(c.prefix);
        r.naming.suffix = QString::fromLatin1(c.suffix);
        EXPECT_EQ(convertPicture(r).saved.status, SaveStatus::UnsafeName) << c.prefix << c.suffix;
    }
    EXPECT_EQ(QDir(picturesDir()).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(home()).entryList(QDir::Files).size(), 0);
}

TEST_F(SaveTest, FailedSaveKeepsTheEarlierFile)
{
    const QString folder = picturesDir() + "/LumenCrafter Pictures";
    const QString earlier = TestPictures::writeFile(folder + "/wide.psd", "earlier file");
    // 31000 pixels wide is beyond what a Photoshop file holds: encoding fails, nothing is written.
    const QString source = TestPictures::writeFile(path("in/wide.png"), TestPictures::encode(QImage(31000, 2, QImage::Format_RGB32), "png"));
    PictureRequest r = request(source);
    r.size.sizeMode = SizeMode::Other;
    r.output.format = QStringLiteral("PSD");
    EXPECT_EQ(convertPicture(r).saved.status, SaveStatus::EncodeFailed);
    EXPECT_EQ(contents(earlier), "earlier file");

    // A target that cannot be written (a folder of that name) fails without harm.
    QDir().mkpath(folder + "/b.jpg");
    EXPECT_EQ(convertPicture(request(photo("in/b.jpg"))).saved.status, SaveStatus::WriteFailed);
    EXPECT_EQ(ReplaceFile::write(home() + "/missing-folder/x.jpg", "x"), ReplaceFile::Result::NotOpened);
}

// A small converted picture on a full disk: reported as failed, the earlier file of that name
// stays whole (it used to be left empty while the save said it had succeeded).
TEST_F(SaveTest, FullDiskKeepsTheEarlierFile)
{
    const QString earlier = TestPictures::writeFile(picturesDir() + "/LumenCrafter Pictures/small.jpg", "earlier picture");
    const QString source = photo("in/small.jpg", {64, 48});
    SaveStatus status = SaveStatus::Saved;
    {
        FileSizeLimit full(8);
        status = convertPicture(request(source)).saved.status;
    }
    EXPECT_EQ(status, SaveStatus::WriteFailed);
    EXPECT_EQ(contents(earlier), "earlier picture");
}

// Someone who can write into a shared destination plants links at the output names; the batch
// replaces the links with its pictures and never writes the files they point to.
TEST_F(SaveTest, LinkAtAnOutputNameIsReplaced)
{
    const QString precious = TestPictures::writeFile(path("private/key.txt"), "secret");
    const QString shared = QFileInfo(path("shared/a.jpg")).absolutePath();
    ASSERT_TRUE(QFile::link(precious, shared + "/a.jpg"));
    PictureRequest r = request(photo("in/a.jpg"));
    r.destination.where = Where::Custom;
    r.destination.wherePath = shared;
    const Conversion c = convertPicture(r);
    EXPECT_EQ(c.saved.status, SaveStatus::Saved);
    EXPECT_EQ(contents(precious), "secret");
    EXPECT_FALSE(QFileInfo(c.saved.file).isSymLink());
    EXPECT_EQ(QImage(c.saved.file).size(), QSize(320, 240));
}

// Names beginning with ":" are file names like any other, never resource paths.
TEST_F(SaveTest, NamesBeginningWithAColonAreSaved)
{
    const QString folder = picturesDir() + "/LumenCrafter Pictures/";
    const struct {
        const char *source;
        const char *prefix;
        const char *expected;
    } cases[] = {{"in/:x.jpg", "", ":x.jpg"}, {"in/b.jpg", ":", ":b.jpg"}, {"in/c.jpg", "::", "::c.jpg"}};
    for (const auto &c : cases) {
        PictureRequest r = request(photo(QString::fromLatin1(c.source)));
        r.naming.rename = Rename::Prefix;
        r.naming.prefix = QString::fromLatin1(c.prefix);
        const Conversion saved = convertPicture(r);
        EXPECT_EQ(saved.saved.status, SaveStatus::Saved) << c.expected;
        EXPECT_EQ(saved.saved.file, folder + c.expected);
        EXPECT_EQ(QImage(folder + c.expected).size(), QSize(320, 240)) << c.expected;
    }
}

TEST_F(SaveTest, MailGoesToTheStagingFolderUnlessItIsMissing)
{
    PictureRequest r = request(photo("in/a.jpg"));
    r.destination.action = Action::MailFiles;
    EXPECT_EQ(convertPicture(r).saved.status, SaveStatus::WriteFailed);   // not created by the save
    QDir().mkpath(configDir() + "/LumenCrafterMail");
    const Conversion c = convertPicture(r);
    EXPECT_EQ(c.saved.status, SaveStatus::Saved);
    EXPECT_EQ(c.saved.file, configDir() + "/LumenCrafterMail/a.jpg");
}

// A "*" in the file name does not disturb the row's settings: the turn still applies.
TEST_F(SaveTest, StarInTheFileNameKeepsTheRowsSettings)
{
    PictureRequest r = request(photo("in/a*b.jpg", {800, 600}));
    r.row.rotation = Rotation::Left;
    const Conversion c = convertPicture(r);
    EXPECT_EQ(c.rendered.picture.size(), QSize(240, 320));
    EXPECT_EQ(c.saved.file, picturesDir() + "/LumenCrafter Pictures/a*b.jpg");
    EXPECT_EQ(c.saved.status, SaveStatus::Saved);
}
