// Search over the document's values (or keys) and the diagnostic dump of the whole document.
#include "prefs/plist.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
bool isContainer(const QString &tag) { return sameText(tag, QStringLiteral("dict")) || sameText(tag, QStringLiteral("array")); }
const QChar CR(u'\r');

} // namespace

// --- Search --------------------------------------------------------------------------------------

bool plist::ReadStructure(plistDict &node, const QString &text, const QString &mode)
{
    const bool byValue = sameText(mode, QStringLiteral("valueSearch"));
    const bool byKey = sameText(mode, QStringLiteral("keySearch"));
    if (node.count() == 0)
        return false;  // a node without entries has nothing to visit
    for (node.MoveFirst(); !node.eof(); node.MoveNext()) {
        const QString key = node.CurrentKey();
        const QString tag = node.GetType(key);
        if (isContainer(tag)) {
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
        if (node.searchMark(key).value_or(false))
            continue;  // already reported
        foundDict_ = &node;
        foundKey_ = key;
        foundType_ = tag;
        foundValue_ = value;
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
        if (isContainer(node.GetType(key))) {
            if (plistDict *inner = node.child(key))
                ClearSearch(*inner);
        } else {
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
    ClearSearch(*root_);
    lastSearch_ = text;
    return ReadStructure(*root_, text, QStringLiteral("valueSearch"));
}

bool plist::FindNext(const QString &text)
{
    if (!sameText(text, lastSearch_)) {
        ClearSearch(*root_);
        lastSearch_ = text;
    }
    return ReadStructure(*root_, text, QStringLiteral("valueSearch"));
}

// --- Dump ----------------------------------------------------------------------------------------

QString plistDict::Dump(int level) const
{
    const QString indent(level, QLatin1Char('\t'));
    QString out;
    auto line = [&](const QString &text) { out += indent + text + CR; };
    for (const QString &key : keys_) {
        const QString tag = types_.value(key);
        const QString value = BracketsToCode(values_.value(key));
        if (!isArray_) {
            line(QLatin1String("<key>") + BracketsToCode(key) + QLatin1String("</key>"));
            line(searched_.contains(key) ? QStringLiteral("<search/>") : QStringLiteral("<nosearch/>"));
        }
        if (sameText(tag, QStringLiteral("data"))) {
            line(QStringLiteral("<data>"));
            line(value);
            line(QStringLiteral("</data>"));
        } else if (isContainer(tag)) {
            const QString element = tag.toLower();
            for (std::size_t i = 0; i < children_.size(); ++i) {
                if (!sameText(childrenNames_.at(qsizetype(i)), key))
                    continue;
                const plistDict &node = *children_[i];
                if (node.count() < 1) {
                    line(QLatin1Char('<') + element + QLatin1String("/>"));
                } else {
                    line(QLatin1Char('<') + element + QLatin1Char('>'));
                    out += node.Dump(level + 1);
                    line(QLatin1String("</") + element + QLatin1Char('>'));
                }
            }
        } else if (sameText(tag, QStringLiteral("boolean"))) {
            line(sameText(values_.value(key), QStringLiteral("true")) ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
        } else {
            line(QLatin1Char('<') + tag + QLatin1Char('>') + value + QLatin1String("</") + tag + QLatin1Char('>'));
        }
    }
    return out;
}

QString plist::DumpText() const
{
    QString out;
    for (const QString &header : headers_)
        out += header + CR;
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
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::clipboard()->setText(DumpText());
}
