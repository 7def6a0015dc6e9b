// Search over the document's values (or keys) and the diagnostic dump of the whole document.
#include "prefs/plist.h"

#include "prefs/PlistTags.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QChar CR(u'\r');

} // namespace

// --- Search --------------------------------------------------------------------------------------

bool plist::ReadStructure(plistDict &node, const QString &text, const QString &mode)
{
    // A mode other than these two matches nothing, though containers are still visited.
    const bool byValue = PlistTags::same(mode, QStringLiteral("valueSearch"));
    const bool byKey = PlistTags::same(mode, QStringLiteral("keySearch"));
    if (node.count() == 0)
        return false;  // a node without entries has nothing to visit
    // Depth first in entry order: the first unmarked match anywhere below ends the whole walk.
    for (node.MoveFirst(); !node.eof(); node.MoveNext()) {
        const QString key = node.CurrentKey();
        const QString tag = node.GetType(key);
        if (PlistTags::isContainer(tag)) {
            plistDict *inner = node.child(key);
            if (inner && ReadStructure(*inner, text, mode))
                return true;
            continue;
        }
        const QString value = node.GetValue(key);
        const bool matches = (byValue && value.contains(text, Qt::CaseInsensitive))
            || (byKey && key.contains(text, Qt::CaseInsensitive));
        if (!matches)
            continue;
        // A key with no mark counts as not yet reported.
        if (node.searchMark(key).value_or(false))
            continue;  // already reported
        foundDict_ = &node;
        foundKey_ = key;
        foundType_ = tag;
        foundValue_ = value;
        // The mark makes the next FindNext with the same text move past this entry.
        node.setSearched(key, true);
        return true;
    }
    return false;
}

void plist::ClearSearch(plistDict &node)
{
    if (node.count() == 0)
        return;
    for (node.MoveFirst(); !node.eof(); node.MoveNext()) {
        const QString key = node.CurrentKey();
        if (PlistTags::isContainer(node.GetType(key))) {
            if (plistDict *inner = node.child(key))
                ClearSearch(*inner);
        } else {
            // Only leaf entries carry marks; containers are recursed into.
            node.setSearched(key, false);
        }
    }
}

bool plist::Find(const QString &text)
{
    foundDict_ = nullptr;
    foundKey_.clear();
    foundValue_.clear();
    foundType_.clear();
    // Find always starts over: old marks are cleared and the found fields emptied, so a miss
    // leaves them empty.
    ClearSearch(*root_);
    lastSearch_ = text;
    return ReadStructure(*root_, text, QStringLiteral("valueSearch"));
}

bool plist::FindNext(const QString &text)
{
    // New text, compared through PlistTags::same, starts over; the same text continues after the
    // entries already marked, and a miss keeps the last found fields.
    if (!PlistTags::same(text, lastSearch_)) {
        ClearSearch(*root_);
        lastSearch_ = text;
    }
    return ReadStructure(*root_, text, QStringLiteral("valueSearch"));
}

// --- Dump ----------------------------------------------------------------------------------------

QString plist::DumpText() const
{
    QString out;
    for (const QString &header : headers_)
        out += header + CR;
    // The root's entries are indented one level; the closing tags end the root dict and the
    // document.
    out += root_->Dump(1);
    out += QLatin1String("</dict>") + CR + QLatin1String("</plist>") + CR;
    return out;
}

void plist::Dump(const std::function<void(const QString &)> &toClipboard) const
{
    if (toClipboard)
        toClipboard(DumpText());
}

void plist::Dump() const
{
    // The clipboard is used only when the application object is a QGuiApplication; otherwise
    // nothing happens.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(DumpText());
}
