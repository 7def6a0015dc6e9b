#pragma once
// The type tags of property-list entries. Tags, like the captions and keys compared by the store,
// are compared without regard to letter case.
#include <QLatin1String>
#include <QString>

namespace PlistTags {

inline constexpr QLatin1String String("string");
inline constexpr QLatin1String Integer("integer");
inline constexpr QLatin1String Real("real");
inline constexpr QLatin1String Boolean("boolean");
inline constexpr QLatin1String Date("date");
inline constexpr QLatin1String Data("data");
inline constexpr QLatin1String Dict("dict");
inline constexpr QLatin1String Array("array");

inline bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
inline bool same(const QString &a, QLatin1String b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
inline bool isContainer(const QString &tag) { return same(tag, Dict) || same(tag, Array); }

} // namespace PlistTags
