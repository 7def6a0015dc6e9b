// The nesting check of an XML property list, made before libplist reads it: libplist reads and
// writes each level of dictionaries and arrays by recursion, and a text of a few hundred
// kilobytes can nest deep enough to overflow the stack.
#include "prefs/BinaryPlist.h"

#include <QByteArrayView>

#include <algorithm>

namespace BinaryPlist {

namespace {

struct Markup {
    const char *open;
    const char *close;
};
// Parts of an XML text that hold no element, longest opening first.
constexpr Markup elementFree[] = {{"<![CDATA[", "]]>"}, {"<!--", "-->"}, {"<?", "?>"}, {"<!", ">"}};

bool isContainer(QByteArrayView name)
{
    return qstrnicmp(name.data(), name.size(), "dict") == 0 || qstrnicmp(name.data(), name.size(), "array") == 0;
}

} // namespace

bool xmlNestsWithin(const QByteArray &xml, int maxNesting)
{
    const QByteArrayView text(xml);
    int depth = 0;
    qsizetype at = text.indexOf('<');
    while (at >= 0) {
        qsizetype end = -1;
        for (const Markup &m : elementFree) {
            if (text.sliced(at).startsWith(m.open)) {
                const qsizetype close = text.indexOf(m.close, at + qsizetype(qstrlen(m.open)));
                end = close < 0 ? text.size() : close + qsizetype(qstrlen(m.close));
                break;
            }
        }
        if (end < 0) {
            const qsizetype gt = text.indexOf('>', at);
            if (gt < 0)
                break;
            QByteArrayView inner = text.sliced(at + 1, gt - at - 1);
            const bool closing = inner.startsWith('/');
            const bool empty = inner.endsWith('/');
            if (closing)
                inner = inner.sliced(1);
            qsizetype n = 0;
            while (n < inner.size() && QChar::isLetter(uchar(inner.at(n))))
                ++n;
            if (isContainer(inner.first(n))) {
                if (closing)
                    depth = std::max(depth - 1, 0);
                else if (!empty && ++depth > maxNesting)
                    return false;
            }
            end = gt + 1;
        }
        at = text.indexOf('<', end);
    }
    return true;
}

} // namespace BinaryPlist
