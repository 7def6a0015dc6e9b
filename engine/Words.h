#pragma once
// Option words, action words and kind texts are compared without regard to letter case.
#include <QString>

namespace Engine {

inline bool sameWord(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace Engine
