#pragma once
// The preferences document: one property-list file held in memory as a tree of plistDict nodes
// under root(), with the lines before the top dictionary kept verbatim. Reads XML property lists
// line by line and binary ones through libplist (in memory), and writes the document back in the
// form it was read, as a whole new file in place of the file (or of the file a link at its name
// leads to; written in place only where its folder is read-only: OwnFileWrite). Failures are
// recorded in error() and errorMessage(), never thrown; the first file that cannot be read or
// saved is also said once on standard error, so that a start whose settings go nowhere says so.
// Runs on the GUI thread only.
//
// The program's document:   plist prefs(plist::PreferencesFile(), plist::FallbackFile());
// (or plist::OpenPreferences()), then prefs.Save() at once and again at quit.
#include "prefs/plistDict.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace RegularFileRead {
struct Contents;
}

class plist {
public:
    // Loads the document from `savePath`, or from `fallback` when `savePath` does not exist.
    // Saves go to `savePath`, except for a binary fallback that this user can write, which is
    // written back where it was read (one the user cannot write is saved at `savePath` as text).
    plist(const QString &savePath, const QString &fallback);
    // The same with one file for both.
    explicit plist(const QString &file);
    plist(const plist &) = delete;
    plist &operator=(const plist &) = delete;
    ~plist();

    // "lumencrafter2.plist" in the Preferences folder, and the file of that name beside the program.
    static QString PreferencesFile();
    static QString FallbackFile();
    static std::unique_ptr<plist> OpenPreferences();
    // The largest file the store reads: about a thousand times the program's own file with many
    // presets, and some 250 MB in memory as a tree of small dictionaries. A larger file is left
    // as it is, as one that cannot be read.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;
    // The file a start without any file saves: the default header lines, "</dict>", "</plist>".
    static QByteArray EmptyDocument();
    // Deletes the preferences file `file` (Reset, a nil-object error): the file it is or leads to
    // when that is the user's, never a link; where it cannot be deleted (a read-only folder), it
    // becomes EmptyDocument(), so that every setting starts from its default all the same.
    static bool DeleteFile(const QString &file);

    plistDict &root() { return *root_; }
    const plistDict &root() const { return *root_; }

    void Load(const QString &first, const QString &fallback);  // run by the constructors
    void Save();                                               // Save(false)
    void Save(bool cleanup);
    void Cleanup();                                            // nothing to clean: no temporary copies

    // --- Outcome of the last recorded operation ------------------------------------------------
    bool error() const { return error_; }
    const QString &errorMessage() const { return errorMessage_; }
    void SetError(bool failed, const QString &message);
    bool debug = false;  // when set, recorded failures are also logged with qWarning

    // --- Document fields ---------------------------------------------------------------------
    const QString &savePath() const { return savePath_; }
    const QStringList &headers() const { return headers_; }
    bool isBinary() const { return isBinary_; }  // the file read was binary and is written back so
    const QString &org() const { return org_; }  // the binary file read, else empty
    static QStringList DefaultHeaders();

    // --- Search ----------------------------------------------------------------------------------
    bool Find(const QString &text);
    bool FindNext(const QString &text);
    void ClearSearch(plistDict &node);
    bool ReadStructure(plistDict &node, const QString &text, const QString &mode); // "valueSearch" / "keySearch"
    plistDict *foundDict() const { return foundDict_; }
    const QString &foundKey() const { return foundKey_; }
    const QString &foundValue() const { return foundValue_; }
    const QString &foundType() const { return foundType_; }
    const QString &lastSearch() const { return lastSearch_; }

    // --- Diagnostic dump ---------------------------------------------------------------------
    // The whole document as Save writes it, with a search-mark line after each key line and a
    // carriage return after every line.
    QString DumpText() const;
    // Hands DumpText() to `toClipboard`; the GUI passes a function that sets the clipboard.
    void Dump(const std::function<void(const QString &)> &toClipboard) const;
    // Puts DumpText() on the application clipboard (needs a QGuiApplication).
    void Dump() const;

private:
    void startEmpty(bool defaultHeaders);
    bool readText(const QString &text);
    bool readAnyLayout(const QString &text);
    bool readDocument(const QByteArray &bytes, const QString &source);
    void takeHeaders(const QStringList &header);
    bool keepBadFile(const QString &source, const RegularFileRead::Contents &damaged);
    void keepBeforeSaving(const QString &source, const RegularFileRead::Contents &read);
    QStringList documentLines() const;
    // Says `problem` on standard error, for the first problem of this document only: a start
    // that cannot read or save its preferences says so once and goes on.
    void tellOnce(const QString &problem);

    std::unique_ptr<plistDict> root_;
    bool error_ = false;
    QString errorMessage_;
    QString savePath_;
    QStringList headers_;
    bool isBinary_ = false;
    bool keepUnread_ = false;  // the file to save could not be read, or is damaged or cut short and
                               // could not be kept as .bad: it is left as it is
    QString unread_;           // why the file to save is left as it is, when the user is to be told
    bool told_ = false;        // a problem of this document was said on standard error
    bool readInPart_ = false;  // the text read ended inside the top dictionary, or went on after
                               // its end with entries that were not read
    QString org_;
    plistDict *foundDict_ = nullptr;
    QString foundKey_;
    QString foundValue_;
    QString foundType_;
    QString lastSearch_;
};
