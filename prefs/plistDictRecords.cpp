// Richer values kept as ordinary entries: colours, window records, control-state records, paths.
#include "prefs/plistDict.h"

#include "prefs/PlistTags.h"

#include <algorithm>

namespace {

// Keys inside a window record (title under windowName, bounds in a WindowPos dictionary) and
// inside a list-box or pop-up record (selected text under default, rows in the elements array).
const QString kWindowName = QStringLiteral("windowName");
const QString kWindowPos = QStringLiteral("WindowPos");
const QString kDefault = QStringLiteral("default");
const QString kElements = QStringLiteral("elements");

// "DC2814": two upper-case hexadecimal digits for each of red, green and blue.
QString colourText(const QColor &colour)
{
    // Each component is clamped to 0..255 so it always gives exactly two digits: 220 gives "dc",
    // upper-cased to "DC", and 5 is padded to "05".
    auto two = [](int component) { return QStringLiteral("%1").arg(std::clamp(component, 0, 255), 2, 16, QLatin1Char('0')).toUpper(); };
    return two(colour.red()) + two(colour.green()) + two(colour.blue());
}

// The value of the hexadecimal digits at the start of a pair of characters ("D", "DC" and "Dz"
// give 13, 220 and 13); a pair that starts with no digit gives 0.
int hexPair(const QString &pair)
{
    int value = 0;
    for (QChar c : pair) {
        // The ASCII test keeps wider characters away from isxdigit, which takes only unsigned-char
        // values; they count as no digit and end the pair.
        const int digit = c.unicode() < 128 && isxdigit(c.unicode()) ? QString(c).toInt(nullptr, 16) : -1;
        if (digit < 0)
            break;
        value = value * 16 + digit;
    }
    return value;
}

} // namespace

// --- Colours -------------------------------------------------------------------------------------

void plistDict::SetColor(const QString &key, const QColor &colour)
{
    // A CheckType result of 0 leaves the entry as it was; any other result lets the colour be
    // stored as a string.
    if (CheckType(key, PlistTags::String) == 0)
        return;
    store(key, PlistTags::String, colourText(colour));
    // The new value has not been reported by a search, so its mark is cleared and FindNext can
    // find it again.
    setSearched(key, false);
}

QColor plistDict::GetColor(const QString &key, const QColor &def)
{
    // A missing key is first written with the default, then read back like any stored colour.
    if (!Exists(key))
        SetColor(key, def);
    const QString tag = GetType(key);
    // The tag is compared with "string" without regard to case; any other type sets the error and
    // answers black.
    if (tag.compare(QLatin1String("string"), Qt::CaseInsensitive) != 0) {
        SetError(true, QStringLiteral("Type Mismatch: ") + key + QStringLiteral(" is a ") + tag);
        return QColor(0, 0, 0);
    }
    // "DC2814" gives 220, 40, 20; a short text such as "DC28" gives 220, 40 and, since right(2)
    // takes the last two characters again, 40.
    const QString text = GetValue(key);
    // mid() and right() stay inside the text however short it is.
    return QColor(hexPair(text.mid(0, 2)), hexPair(text.mid(2, 2)), hexPair(text.right(2)));
}

QColor plistDict::GetColor(const QString &key) { return GetColor(key, QColor(0, 0, 0)); }

void plistDict::AppendColor(const QColor &colour)
{
    // The colour is stored only when CheckArray succeeds, under the key appendKey returns.
    if (CheckArray())
        store(appendKey(), PlistTags::String, colourText(colour));
}

// --- Window records --------------------------------------------------------------------------------

void plistDict::writeRecord(plistDict &record, const WindowRecord &window)
{
    record.SetString(kWindowName, window.title);
    // An existing WindowPos dictionary is reused, so entries in it other than the four bounds
    // stay.
    if (!record.Exists(kWindowPos))
        record.AddChild(kWindowPos);
    plistDict *pos = record.child(kWindowPos);
    // Without a WindowPos child the title is written but no bounds.
    if (!pos)
        return;
    pos->SetInteger(QStringLiteral("left"), window.left);
    pos->SetInteger(QStringLiteral("top"), window.top);
    pos->SetInteger(QStringLiteral("width"), window.width);
    pos->SetInteger(QStringLiteral("height"), window.height);
}

void plistDict::SetWindow(const QString &key, const WindowRecord &window)
{
    if (!Exists(key))
        AddChild(key);
    setSearched(key, false);
    if (plistDict *record = child(key))
        writeRecord(*record, window);
}

void plistDict::GetWindow(const QString &key, WindowRecord &window)
{
    // A missing record is first written from the caller's window, so the first read hands back the
    // caller's own values.
    if (!Exists(key))
        SetWindow(key, window);
    plistDict *record = child(key);
    if (!record)
        return;
    // Title and bounds are set together, so a record whose WindowPos is no dictionary leaves the window as it was.
    const QString title = record->GetString(kWindowName);
    plistDict *pos = record->child(kWindowPos);
    if (!pos)
        return;
    window.title = title;
    window.left = pos->GetInteger(QStringLiteral("left"));
    window.top = pos->GetInteger(QStringLiteral("top"));
    window.width = pos->GetInteger(QStringLiteral("width"));
    window.height = pos->GetInteger(QStringLiteral("height"));
}

void plistDict::AppendWindow(const WindowRecord &window)
{
    if (!CheckArray())
        return;
    AppendDict();
    // The record is written into the last child, taken as the dictionary AppendDict has just
    // added.
    writeRecord(*children_.back(), window);
}

// --- List-box and pop-up records -------------------------------------------------------------------

void plistDict::fillListRecord(plistDict &record, const ListControlRecord &control, bool columns)
{
    record.SetString(kDefault, control.text);
    // If the elements array cannot be added, only the selected text is written.
    if (!record.AddArray(kElements))
        return;
    plistDict &elements = *record.child(kElements);
    // Rows become arrays of cells only for a list box of two or more columns; otherwise each row
    // is stored as its first cell, and an empty row as an empty string.
    const bool cells = columns && control.columnCount >= 2;
    for (const QStringList &row : control.rows) {
        if (!cells) {
            elements.AppendString(row.value(0));
            continue;
        }
        elements.AppendArray();
        plistDict &element = *elements.children_.back();
        // Exactly columnCount cells are written: with three columns a one-cell row is padded with
        // two empty strings, and a four-cell row loses its last.
        for (int c = 0; c < control.columnCount; ++c)
            element.AppendString(row.value(c));
    }
}

void plistDict::readListRecord(ListControlRecord &control, bool select, bool columns)
{
    // In single-column mode the rows read are appended after any rows the control already holds.
    const QString key = control.controlKey();
    plistDict *record = child(key);
    if (!record)
        return;
    const QString selected = record->GetString(kDefault);
    plistDict *elements = record->child(kElements);
    if (!elements)
        return;
    const bool cells = columns && control.columnCount >= 2;
    const std::int32_t n = elements->count();
    for (std::int32_t r = 0; r < n; ++r) {
        const QString rowKey = QString::number(r);
        if (!cells) {
            const QString text = elements->GetString(rowKey);
            control.rows.append(QStringList{text});
            // The comparison ignores case, and a later matching row replaces an earlier one, so
            // the last match is selected.
            if (select && text.compare(selected, Qt::CaseInsensitive) == 0)
                control.listIndex = r;
            continue;
        }
        control.rows.append(QStringList(control.columnCount, QString()));
        // Rows are addressed by the record's own numbers (a control that held rows already gets
        // its first rows overwritten); stored columns beyond the list box's are skipped.
        QStringList &row = control.rows[r];
        // rows[r] can be a row held before the read, shorter than columnCount, so it is padded
        // first.
        while (row.size() < control.columnCount)
            row.append(QString());
        plistDict *element = elements->index(r);
        // A missing element gives no stored cells and leaves the row's cells unchanged.
        const std::int32_t stored = element ? element->count() : 0;
        for (std::int32_t c = 0; c < stored && c < control.columnCount; ++c)
            row[c] = element->GetString(QString::number(c));
        // In cell mode the selection is matched against the first column only.
        if (select && row.value(0).compare(selected, Qt::CaseInsensitive) == 0)
            control.listIndex = r;
    }
}

void plistDict::SetListbox(const ListControlRecord &listbox)
{
    const QString key = listbox.controlKey();
    // The old record is removed first so none of its rows outlive the new ones.
    removeKey(key);
    AddChild(key);
    setSearched(key, false);
    if (plistDict *record = child(key))
        fillListRecord(*record, listbox, true);
}

void plistDict::GetListbox(ListControlRecord &listbox, bool select)
{
    // A missing record is written from the caller's list box before it is read back.
    if (!Exists(listbox.controlKey()))
        SetListbox(listbox);
    readListRecord(listbox, select, true);
}

void plistDict::AppendListbox(const ListControlRecord &listbox)
{
    if (!CheckArray())
        return;
    AppendDict();
    fillListRecord(*children_.back(), listbox, true);
}

void plistDict::SetPopup(const ListControlRecord &popup)
{
    const QString key = popup.controlKey();
    removeKey(key);
    AddChild(key);
    setSearched(key, false);
    if (plistDict *record = child(key))
        fillListRecord(*record, popup, false);
}

void plistDict::GetPopup(ListControlRecord &popup, bool select)
{
    if (!Exists(popup.controlKey()))
        SetPopup(popup);
    readListRecord(popup, select, false);
}

void plistDict::AppendPopup(const ListControlRecord &popup)
{
    if (!CheckArray())
        return;
    AppendDict();
    fillListRecord(*children_.back(), popup, false);
}

// --- List records ------------------------------------------------------------------------------------

void plistDict::appendListItems(plistDict &array, const QStringList &list, std::int32_t first, std::int32_t last)
{
    // u is the last index. A first outside 0..u becomes 0 and a last past u becomes u: for five
    // items, first 7 and last 9 append all five; a negative last appends none.
    const std::int32_t u = std::int32_t(list.size()) - 1;
    if (first > u || first < 0)
        first = 0;
    if (last > u)
        last = u;
    for (std::int32_t i = first; i <= last; ++i)
        array.AppendString(list.at(i));
}

void plistDict::SetList(const QString &key, const QStringList &list, std::int32_t first, std::int32_t last)
{
    removeKey(key);
    // If the array cannot be added the key stays removed.
    if (!AddArray(key))
        return;
    setSearched(key, false);
    appendListItems(*child(key), list, first, last);
}

void plistDict::GetList(const QString &key, QStringList &list, std::int32_t base)
{
    QStringList items;
    // A non-zero base puts an empty string at index 0, so stored item 0 lands at index 1.
    if (base != 0)
        items.append(QString());
    if (plistDict *node = child(key))
        for (std::int32_t i = 0; i < node->count(); ++i)
            items.append(node->GetString(QString::number(i)));
    // The list is replaced whole; a missing key leaves it empty, or holding only the base's blank
    // entry.
    list = items;
}

void plistDict::AppendList(const QStringList &list, std::int32_t first, std::int32_t last)
{
    if (!CheckArray())
        return;
    AppendArray();
    appendListItems(*children_.back(), list, first, last);
}

// --- Simple control values ---------------------------------------------------------------------------

void plistDict::SetEditField(const TextControlRecord &field) { SetString(field.name, field.text); }
// Each getter passes the control's current value as the default.
void plistDict::GetEditField(TextControlRecord &field) { field.text = GetString(field.name, field.text); }
void plistDict::SetStaticText(const TextControlRecord &text) { SetString(text.name, text.text); }
void plistDict::GetStaticText(TextControlRecord &text) { text.text = GetString(text.name, text.text); }
void plistDict::SetCheckbox(const BoolControlRecord &box) { SetBoolean(box.name, box.value); }
void plistDict::GetCheckbox(BoolControlRecord &box) { box.value = GetBoolean(box.name, box.value); }
void plistDict::SetRadio(const BoolControlRecord &button) { SetBoolean(button.name, button.value); }
void plistDict::GetRadio(BoolControlRecord &button) { button.value = GetBoolean(button.name, button.value); }

// --- Path text ---------------------------------------------------------------------------------------

QString plistDict::AbsolutePath()
{
    // The path grows upward from this node's name: a node width under WindowPos under main under a
    // node named root gives ":root:main:WindowPos:width".
    path_ = QLatin1Char(':') + name_;
    BuildPath(parent_, path_);
    return path_;
}

void plistDict::BuildPath(const plistDict *node, const QString &pathSoFar)
{
    path_ = pathSoFar;
    for (; node; node = node->parent_) {
        // The walk ends at the first ancestor named root in any case, written as "root"; with no
        // such ancestor the path starts with the topmost node's name.
        if (node->name_.compare(QLatin1String("root"), Qt::CaseInsensitive) == 0) {
            path_ = QLatin1String(":root") + path_;
            return;
        }
        path_ = QLatin1Char(':') + node->name_ + path_;
    }
}
