#pragma once
// A hash map from entry keys to values in which keys that differ only in letter case are one key,
// the rule by which the store matches every key and child name.
#include <QHash>
#include <QString>

namespace Caseless {

// The key as it is compared: case-folded character by character.
inline QString fold(const QString &key)
{
    QString folded = key;
    for (QChar &c : folded)
        c = c.toCaseFolded();
    return folded;
}

inline bool same(const QString &a, const QString &b) { return fold(a) == fold(b); }

} // namespace Caseless

template <typename T>
class CaselessMap {
public:
    using const_iterator = typename QHash<QString, T>::const_iterator;

    bool contains(const QString &key) const { return map_.contains(Caseless::fold(key)); }
    T value(const QString &key) const { return map_.value(Caseless::fold(key)); }
    void insert(const QString &key, const T &value) { map_.insert(Caseless::fold(key), value); }
    bool remove(const QString &key) { return map_.remove(Caseless::fold(key)); }
    void clear() { map_.clear(); }
    const_iterator constFind(const QString &key) const { return map_.constFind(Caseless::fold(key)); }
    const_iterator cend() const { return map_.cend(); }

private:
    QHash<QString, T> map_;
};
