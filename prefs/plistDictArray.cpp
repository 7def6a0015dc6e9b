// Arrays: appending elements, removal by index or key, and the cursor over a node's keys.
#include "prefs/plistDict.h"

#include "platform/Numbers.h"
#include "prefs/PlistTags.h"

// Clears any earlier error first, so that a passing check leaves no stale failure behind. An error
// is recorded only when the node is a dictionary.
bool plistDict::CheckArray()
{
    SetError(false, QString());
    if (!isArray_)
        SetError(true, name_ + QStringLiteral(" is not an array"));
    return isArray_;
}

QString plistDict::appendKey()
{
    // The new element's key is the entry count before the append: with elements "0" to "2", the
    // key is "3". indexOf_ keeps the last index used.
    indexOf_ = count();
    return QString::number(indexOf_);
}

void plistDict::AppendString(const QString &value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::String, value);
}

void plistDict::AppendInteger(std::int32_t value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::Integer, QString::number(value));
}

void plistDict::AppendDouble(double value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::Real, Numbers::Str(value));
}

void plistDict::AppendBoolean(bool value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::Boolean, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void plistDict::AppendData(const QString &value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::Data, value);
}

void plistDict::AppendDate(const QDateTime &value)
{
    if (CheckArray())
        store(appendKey(), PlistTags::Date, dateText(value));
}

void plistDict::AppendDict()
{
    if (CheckArray())
        addNode(appendKey(), false);
}

void plistDict::AppendArray()
{
    if (CheckArray())
        addNode(appendKey(), true);
}

void plistDict::Remove(std::int32_t i)
{
    if (!CheckArray())
        return;
    const std::int32_t n = count();
    // With n elements the valid indices are 0 to n-1, so an empty array rejects every index.
    if (i < 0 || i > n - 1) {
        SetError(true, QStringLiteral("Subscript out of range"));
        return;
    }
    // The removed element's child node goes first, so that the shift below can move the next child
    // into its slot.
    dropChildren(QString::number(i));
    // Each following element moves down by one: its tag, its text or its child node.
    for (std::int32_t j = i + 1; j < n; ++j) {
        const QString from = QString::number(j);
        const QString to = QString::number(j - 1);
        types_.insert(to, types_.value(from));
        // A container element has no text, so clearing the target's text stops it from keeping the
        // text of the element that was there before.
        if (values_.contains(from))
            values_.insert(to, values_.value(from));
        else
            values_.remove(to);
        for (qsizetype k = 0; k < childrenNames_.size(); ++k) {
            if (childrenNames_.at(k) == from) {
                childrenNames_[k] = to;
                children_[std::size_t(k)]->name_ = to;
            }
        }
    }
    // The last key now duplicates the one before it. For example, removing 1 from 0, 1, 2 moves 2
    // down to 1 and then erases "2".
    eraseEntry(QString::number(n - 1));
}

void plistDict::Remove(const QString &which)
{
    bool number = false;
    // Text such as " 2 " becomes index 2. On a dictionary, that index path records the
    // not-an-array error.
    const double index = which.trimmed().toDouble(&number);
    if (number) {
        Remove(Numbers::toInt32(index));
        return;
    }
    removeKey(which);
}

void plistDict::removeKey(const QString &key)
{
    if (!Exists(key))
        return;
    eraseEntry(key);
    dropChildren(key);
}

void plistDict::MoveFirst()
{
    currentIndex_ = 0;
    eof_ = false;
}

void plistDict::MoveNext()
{
    ++currentIndex_;
    // Stepping past the last key wraps the cursor to 0 and sets eof. On an empty node, the first
    // call does this.
    if (currentIndex_ > count() - 1) {
        currentIndex_ = 0;
        eof_ = true;
    }
}

// On an empty node the cursor becomes -1, which CurrentKey then treats as out of range.
void plistDict::MoveLast() { currentIndex_ = count() - 1; }

QString plistDict::CurrentKey()
{
    // An out-of-range cursor gives an empty key, sets eof and resets the cursor to 0.
    if (currentIndex_ < 0 || currentIndex_ > count() - 1) {
        eof_ = true;
        currentIndex_ = 0;
        return QString();
    }
    return keys_.at(currentIndex_);
}
