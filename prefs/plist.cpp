// The preferences document: finding, reading and saving the property-list file.
#include "prefs/plist.h"

#include "platform/OwnFileWrite.h"
#include "platform/RegularFileRead.h"
#include "platform/ReplaceFile.h"
#include "platform/SpecialFolders.h"
#include "platform/UserSpace.h"
#include "prefs/BinaryPlist.h"
#include "prefs/PlistEncoding.h"
#include "prefs/PlistLayout.h"
#include "prefs/PlistLines.h"
#include "prefs/PlistTail.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kFileName = QStringLiteral("lumencrafter2.plist");

bool sameFile(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// The bytes of a text document made of these lines.
QByteArray textOf(const QStringList &lines) { return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(); }

// Whether more than end tags, white space and comments follow the top dictionary's end where the
// line reader left it: the entries after a stray end tag half-way through the file, which the
// reader has not read and a save would drop.
bool entriesFollow(PlistLines &lines)
{
    QStringList rest;
    while (!lines.atEnd())
        rest.append(lines.ReadLine());
    return PlistTail::holdsMore(rest.join(QLatin1Char('\n')));
}

QString systemWords(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Why the preferences file that is there could not be read, as words that follow "the file is left
// as it is:"; `error` is what the system said, 0 when nothing.
QString whyUnread(RegularFileRead::Status status, int error)
{
    switch (status) {
    case RegularFileRead::Status::TooLarge:
        return QStringLiteral("it is larger than the %1 MB the program reads, and the settings start from their defaults")
            .arg(plist::MaxFileSize / (1024 * 1024));
    case RegularFileRead::Status::Unreadable:
        return QStringLiteral("it cannot be read (%1), and the settings start from their defaults")
            .arg(error != 0 ? systemWords(error) : QStringLiteral("the system did not say why"));
    case RegularFileRead::Status::Missing:
    case RegularFileRead::Status::NotAFile:
    case RegularFileRead::Status::Read:
        break;
    }
    // Something else than a file at the name (a link to /dev/null) is a choice of the user's.
    return {};
}

// Why a save of `path` failed, from what the system said (`error`, 0 when nothing).
QString whyNotSaved(const QString &path, int error)
{
    if (OwnFileWrite::target(path).isEmpty())
        return QStringLiteral("it is no file of this user's that a save may replace");
    return error != 0 ? systemWords(error) : QStringLiteral("the file system refused it");
}

// What a file must start with to be read as a binary property list, in any letter case.
bool startsAsBinary(const QByteArray &bytes) { return bytes.left(6).compare("bplist", Qt::CaseInsensitive) == 0; }

} // namespace

plist::plist(const QString &savePath, const QString &fallback) { Load(savePath, fallback); }

plist::plist(const QString &file) : plist(file, file) {}

plist::~plist() = default;

QString plist::PreferencesFile() { return QDir(SpecialFolders::Preferences()).filePath(kFileName); }

QString plist::FallbackFile() { return QDir(SpecialFolders::Application()).filePath(kFileName); }

std::unique_ptr<plist> plist::OpenPreferences() { return std::make_unique<plist>(PreferencesFile(), FallbackFile()); }

QByteArray plist::EmptyDocument() { return textOf(DefaultHeaders() + QStringList{QStringLiteral("</dict>"), QStringLiteral("</plist>")}); }

bool plist::DeleteFile(const QString &file) { return OwnFileWrite::remove(file, EmptyDocument()); }

QStringList plist::DefaultHeaders()
{
    return {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"),
        QStringLiteral("<plist version=\"1.0\">"),
        QStringLiteral("<dict>"),
    };
}

void plist::SetError(bool failed, const QString &message)
{
    error_ = failed;
    errorMessage_ = message;
    if (failed && debug)
        qWarning().noquote() << "Preferences:" << message;
}

void plist::startEmpty(bool defaultHeaders)
{
    if (defaultHeaders)
        headers_ += DefaultHeaders();
    root_ = std::make_unique<plistDict>();
    root_->Load(nullptr, QStringLiteral("root"), false, nullptr, this, false);
}

bool plist::readText(const QString &text)
{
    PlistLines lines = PlistLines::fromText(text);
    QStringList header;
    while (!lines.atEnd()) {
        // A carriage return left at a header line's end ("\r\r\n") is no character of the line:
        // written back, it would make the next reading take the file's line ends for CRLF.
        QString kept = lines.ReadLine();
        while (kept.endsWith(QLatin1Char('\r')))
            kept.chop(1);
        header.append(kept);
        const QString line = header.last().trimmed();
        if (line.compare(QLatin1String("<dict>"), Qt::CaseInsensitive) == 0) {
            lines.dropMarkup();
            root_->Load(&lines, QStringLiteral("root"), false, nullptr, this, true);
            if (lines.failed())
                return false;
            readInPart_ = lines.cut() || entriesFollow(lines);
            takeHeaders(header);
            return true;
        }
        if (line.compare(QLatin1String("<dict/>"), Qt::CaseInsensitive) == 0) {
            // An empty top dictionary: the store is empty, and is written back with "<dict>".
            header.last() = QStringLiteral("<dict>");
            takeHeaders(header);
            return true;
        }
    }
    return false;
}

// The header lines read are written back as they stand, except where the file would then start as
// a binary one does and be taken for one at the next start: a line that lost a character XML
// cannot hold before "bplist", or a file in UTF-16 written back in UTF-8. The default header
// lines stand in for those.
void plist::takeHeaders(const QStringList &header)
{
    headers_ += startsAsBinary(textOf(headers_ + header)) ? DefaultHeaders() : header;
}

// Text that the line reader would read wrong (another layout than one element a line) is read by
// libplist and then read line by line in the layout libplist writes; what libplist refuses then
// is no property list.
bool plist::readAnyLayout(const QString &text)
{
    if (PlistLayout::suitsLineReader(text))
        return readText(text);
    // CRLF line ends read as one line break, as the line reader reads them; libplist keeps both.
    const QString body = PlistLines::withLineFeeds(text.startsWith(QChar(QChar::ByteOrderMark)) ? text.mid(1) : text);
    const QString xmlText = PlistLines::xmlText(body);
    const std::optional<QByteArray> xml = BinaryPlist::relaidXml(xmlText.toUtf8());
    if (!xml || !readText(QString::fromUtf8(*xml)))
        return false;
    // libplist keeps the top dictionary and drops whatever follows its end, as the line reader
    // stops at a stray end tag.
    readInPart_ = readInPart_ || PlistTail::holdsMoreAfterTop(xmlText);
    return true;
}

// Reads the document from the bytes of the file `source`, binary or text; false when they hold no
// property list the store reads.
bool plist::readDocument(const QByteArray &bytes, const QString &source)
{
    if (!startsAsBinary(bytes)) {
        const std::optional<QString> text = PlistEncoding::decode(bytes);
        return text && readAnyLayout(*text);
    }
    const std::optional<QByteArray> xml = BinaryPlist::toXml(bytes);
    if (!xml || !readText(QString::fromUtf8(*xml)))
        return false;
    // A fallback the user cannot write (installed beside the program, root's) would drop every
    // change at each save: it gives the starting values and the document is saved at the save
    // path, as a text fallback is.
    if (!sameFile(source, savePath_) && !OwnFileWrite::writable(source))
        return true;
    isBinary_ = true;
    org_ = source;
    savePath_ = source;  // written back in binary form where it was read
    return true;
}

// The copy keeps the damaged file's permission bits from its start, and its owner and group: it may
// hold what only its owner may read.
bool plist::keepBadFile(const QString &source, const RegularFileRead::Contents &damaged)
{
    const QString copy = source + QStringLiteral(".bad");
    ReplaceFile::Staged file(QFileInfo(copy).absolutePath());
    file.setMode(damaged.mode);
    file.setOwner(damaged.owner, damaged.group);
    file.append(damaged.bytes.constData(), damaged.bytes.size());
    return file.finish() && file.commit(copy) == ReplaceFile::Result::Written;
}

void plist::Load(const QString &first, const QString &fallback)
{
    startEmpty(false);
    savePath_ = first;
    isBinary_ = false;
    keepUnread_ = false;
    unread_.clear();
    readInPart_ = false;
    org_.clear();

    errno = 0;
    RegularFileRead::Contents read = RegularFileRead::read(first, MaxFileSize);
    int readError = errno;
    const QString source = read.status != RegularFileRead::Status::Missing ? first : fallback;
    if (source != first) {
        errno = 0;
        read = RegularFileRead::read(fallback, MaxFileSize);
        readError = errno;
    }
    if (read.status == RegularFileRead::Status::Missing) {
        SetError(true, QFileInfo(source).absoluteFilePath() + QStringLiteral(" does not exist"));
        startEmpty(true);
        return;
    }
    if (read.status != RegularFileRead::Status::Read) {
        // A file that is there but cannot be read (a larger one than the store reads included), or
        // a name that leads to something else than a file (a link to /dev/null, a pipe): the store
        // starts empty and is not saved over it.
        SetError(true, QStringLiteral("Could not open file for reading: ") + QFileInfo(source).absoluteFilePath());
        startEmpty(true);
        keepUnread_ = sameFile(source, savePath_);
        if (keepUnread_)
            unread_ = whyUnread(read.status, readError);
        return;
    }
    if (readDocument(read.bytes, source)) {
        // A text cut short, or one with entries after a stray end of the top dictionary, is read as
        // far as it goes; what the save would lose is kept first.
        if (readInPart_)
            keepBeforeSaving(source, read);
        return;
    }

    // No property list: start empty with the default header lines, so the next save writes a
    // well-formed file, keeping the file read first.
    SetError(true, QStringLiteral("Not a plist file"));
    startEmpty(true);
    keepBeforeSaving(source, read);
}

// When a save would replace the file read, its content is kept as .bad first; where no copy can
// be kept (a read-only folder), or where a save may not write (the file of another user that a
// link leads to), the file is left as it is.
void plist::keepBeforeSaving(const QString &source, const RegularFileRead::Contents &read)
{
    if (!sameFile(source, savePath_))
        return;
    if (OwnFileWrite::target(source).isEmpty())
        keepUnread_ = true;
    else if (!keepBadFile(source, read)) {
        keepUnread_ = true;
        unread_ = QStringLiteral("it is damaged, and no copy of it could be kept beside it");
    }
}

QStringList plist::documentLines() const
{
    QStringList lines = headers_;
    root_->Write(lines, 1);
    lines.append(QStringLiteral("</dict>"));
    lines.append(QStringLiteral("</plist>"));
    return lines;
}

void plist::Save() { Save(false); }

void plist::Save(bool cleanup)
{
    if (keepUnread_) {
        SetError(true, QStringLiteral("The preferences file could not be read and is left as it is"));
        if (!unread_.isEmpty())
            tellOnce(QStringLiteral("the preferences file %1 is left as it is: %2; changes to the settings are not saved")
                         .arg(QFileInfo(savePath_).absoluteFilePath(), unread_));
        return;
    }
    QByteArray bytes = textOf(documentLines());
    if (isBinary_) {
        const auto binary = BinaryPlist::toBinary(bytes);
        if (!binary) {
            SetError(true, QStringLiteral("Could not convert the preferences to binary form"));
            return;
        }
        bytes = *binary;
    }
    UserSpace::make(QFileInfo(savePath_).absolutePath()); // as root, only in the home owner's folders
    // The user's own file: saved through a link at its name, in place in a read-only folder.
    errno = 0;
    const ReplaceFile::Result written = OwnFileWrite::write(savePath_, bytes);
    const int writeError = errno;
    if (written == ReplaceFile::Result::NotOpened)
        SetError(true, QStringLiteral("Could not open file for saving"));
    else if (written == ReplaceFile::Result::NotWritten)
        SetError(true, QStringLiteral("Could not save file"));
    if (written != ReplaceFile::Result::Written)
        tellOnce(QStringLiteral("cannot save the preferences file %1: %2")
                     .arg(QFileInfo(savePath_).absoluteFilePath(), whyNotSaved(savePath_, writeError)));
    if (cleanup)
        Cleanup();
}

void plist::Cleanup() {}

void plist::tellOnce(const QString &problem)
{
    if (told_)
        return;
    told_ = true;
    std::fprintf(stderr, "LumenCrafter 2: %s\n", qPrintable(problem));
    std::fflush(stderr);
}
