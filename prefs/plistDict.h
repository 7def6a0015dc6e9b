#pragma once
// One dictionary or array node of a property-list tree. Every value is kept as text with a type
// tag ("string", "integer", "real", "boolean", "date", "data", "dict", "array"); typed getters
// store their default when the key is missing, and typed setters never change the tag of an
// existing key. Failures are recorded in the owning document (plist::error / errorMessage),
// never thrown. Runs on the GUI thread only.
//
// Child nodes are owned by their parent; the pointers returned by child(), index() and parent()
// stay valid until that entry is removed or the document is reloaded.
#include "prefs/CaselessMap.h"
#include "prefs/ControlRecords.h"
#include "prefs/WindowRecord.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class plist;
class PlistLines;

class plistDict {
public:
    plistDict();
    ~plistDict();
    plistDict(const plistDict &) = delete;
    plistDict &operator=(const plistDict &) = delete;

    // --- Reading and writing the text form ---------------------------------------------------
    // Sets the node up as the child `name` of `parent` in document `rootClass`; when `read` is
    // true, reads its entries from the stream's next line up to the line that ends the node.
    void Load(PlistLines *stream, const QString &name, bool isArray, plistDict *parent, plist *rootClass, bool read);
    // Appends the node's entries as lines indented by `level` tabs.
    void Write(QStringList &lines, int level) const;
    static QString StripAll(const QString &line);       // the line less its leading control characters
    static QString BracketsToCode(const QString &text);  // escapes & < > and line breaks for the file
    static QString CodeToBrackets(const QString &text);  // decodes the standard and numeric entities

    // --- Entries ------------------------------------------------------------------------------
    bool Exists(const QString &key) const;
    std::int32_t count() const;
    QString GetType(const QString &key) const;            // "" for a missing key
    bool TypeOK(const QString &key);                      // false (and recorded) for "dict"/"array"
    std::int32_t CheckType(const QString &key, const QString &tag); // 2 missing, 1 same tag, 0 other tag
    void SetError(bool failed, const QString &message);

    // --- Typed getters with a default (a missing key first stores the default) ----------------
    QString GetValue(const QString &key, const QString &def);
    QString GetValue(const QString &key);
    QString GetString(const QString &key, const QString &def);
    QString GetString(const QString &key);
    QString GetData(const QString &key, const QString &def);
    QString GetData(const QString &key);
    std::int32_t GetInteger(const QString &key, std::int32_t def);
    std::int32_t GetInteger(const QString &key);
    double GetDouble(const QString &key, double def);
    double GetDouble(const QString &key);
    double GetReal(const QString &key, double def);
    double GetReal(const QString &key);
    bool GetBoolean(const QString &key, bool def);
    bool GetBoolean(const QString &key);                  // default true
    QDateTime GetDate(const QString &key, const QDateTime &def);
    QDateTime GetDate(const QString &key);                // default: now

    // --- Typed setters (a key holding another tag is refused and the mismatch recorded) -------
    void SetString(const QString &key, const QString &value);
    void SetInteger(const QString &key, double value);   // rounded, saturated to 32 bits
    void SetDouble(const QString &key, double value);
    void SetReal(const QString &key, double value);
    void SetBoolean(const QString &key, bool value);
    void SetDate(const QString &key, const QDateTime &value); // stored as UTC, "YYYY-MM-DDTHH:MM:SSZ"
    void SetData(const QString &key, const QString &value);   // retags any entry as "data"
    static QString MakeTwo(std::int32_t n);

    // --- Child nodes ----------------------------------------------------------------------------
    plistDict *child(const QString &key);      // creates an empty dictionary on a free key; null on a scalar
    plistDict *index(std::int32_t i);          // the child under the decimal text of i, or null
    void AddChild(const QString &key);
    bool AddArray(const QString &key);

    // --- Arrays, removal, cursor ----------------------------------------------------------------
    bool CheckArray();
    void AppendString(const QString &value);
    void AppendInteger(std::int32_t value);
    void AppendDouble(double value);
    void AppendBoolean(bool value);
    void AppendData(const QString &value);
    void AppendDate(const QDateTime &value);
    void AppendDict();
    void AppendArray();
    void Remove(std::int32_t index);           // an array element; the following elements move down
    void Remove(const QString &which);         // an index when the text reads as a number, else a key
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    QString CurrentKey();
    bool eof() const { return eof_; }

    // --- Records ----------------------------------------------------------------------------------
    void SetColor(const QString &key, const QColor &colour);   // six hex digits RRGGBB, tag "string"
    QColor GetColor(const QString &key, const QColor &def);
    QColor GetColor(const QString &key);                       // default black
    void AppendColor(const QColor &colour);
    void SetWindow(const QString &key, const WindowRecord &window);
    // Stores `window` first when the key is missing, then fills it from the stored record.
    void GetWindow(const QString &key, WindowRecord &window);
    void AppendWindow(const WindowRecord &window);
    void SetListbox(const ListControlRecord &listbox);
    void GetListbox(ListControlRecord &listbox, bool select);
    void AppendListbox(const ListControlRecord &listbox);
    void SetPopup(const ListControlRecord &popup);
    void GetPopup(ListControlRecord &popup, bool select);
    void AppendPopup(const ListControlRecord &popup);
    void SetList(const QString &key, const QStringList &list, std::int32_t first, std::int32_t last);
    void GetList(const QString &key, QStringList &list, std::int32_t base);
    void AppendList(const QStringList &list, std::int32_t first, std::int32_t last);
    void SetEditField(const TextControlRecord &field);
    void GetEditField(TextControlRecord &field);
    void SetStaticText(const TextControlRecord &text);
    void GetStaticText(TextControlRecord &text);
    void SetCheckbox(const BoolControlRecord &box);
    void GetCheckbox(BoolControlRecord &box);
    void SetRadio(const BoolControlRecord &button);
    void GetRadio(BoolControlRecord &button);
    QString AbsolutePath();                    // ":root:WindowMain:WindowPos"

    // --- Diagnostic dump ----------------------------------------------------------------------
    // The node's lines as the file holds them, with a search-mark line after each key line;
    // every line ends with a carriage return.
    QString Dump(int level) const;

    // --- Node fields (read access) ------------------------------------------------------------
    const QString &name() const { return name_; }
    bool isArray() const { return isArray_; }
    plistDict *parent() const { return parent_; }
    plist *rootClass() const { return rootClass_; }
    std::int32_t indexOf() const { return indexOf_; }
    std::int32_t currentIndex() const { return currentIndex_; }
    const QString &path() const { return path_; }
    const QStringList &keys() const { return keys_; }             // enumeration order of entries
    QString valueText(const QString &key) const { return values_.value(key); } // stored text; no default, no error
    const QStringList &childrenNames() const { return childrenNames_; }
    std::optional<bool> searchMark(const QString &key) const;      // no mark, false or true

private:
    friend class plist;
    class Reader;  // reads one node's entries from property-list text

    void writeLines(QStringList &lines, int level, bool searchMarks) const;  // Write and Dump

    void store(const QString &key, const QString &tag, const QString &value);
    void storeTag(const QString &key, const QString &tag);
    void eraseEntry(const QString &key);
    void removeKey(const QString &key);                           // Remove by key
    void dropChildren(const QString &key);
    plistDict *addNode(const QString &key, bool array);           // no checks
    plistDict *addContainer(const QString &key, bool array);      // AddChild / AddArray
    QString appendKey();
    static QString dateText(const QDateTime &value);             // as SetDate stores it
    void setSearched(const QString &key, bool found) { searched_.insert(key, found); }
    void writeRecord(plistDict &record, const WindowRecord &window);
    void fillListRecord(plistDict &record, const ListControlRecord &control, bool columns);
    void readListRecord(ListControlRecord &control, bool select, bool columns);
    void appendListItems(plistDict &array, const QStringList &list, std::int32_t first, std::int32_t last);
    void BuildPath(const plistDict *node, const QString &pathSoFar);

    // Keys that differ only in letter case are one entry: the last one stored or read counts,
    // under the spelling it was first stored with.
    CaselessMap<QString> values_;
    CaselessMap<QString> types_;
    QStringList keys_;                       // the keys of types_ in enumeration order
    std::vector<std::unique_ptr<plistDict>> children_;
    QString name_;
    QStringList childrenNames_;
    std::int32_t indexOf_ = -1;
    bool isArray_ = false;
    plistDict *parent_ = nullptr;
    plist *rootClass_ = nullptr;
    std::int32_t currentIndex_ = 0;
    bool eof_ = false;
    CaselessMap<bool> searched_;
    QString path_;
};
