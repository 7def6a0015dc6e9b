#include "prefs/PlistTail.h"

#include "prefs/PlistTags.h"

namespace {

bool isBlank(QChar c) { return c.unicode() <= 32; }

bool startsAt(QStringView text, qsizetype at, QLatin1String what) { return text.mid(at).startsWith(what, Qt::CaseInsensitive); }

// Where the markup that opens at `at` with `open` ends, just after `close`; -1 when it never does.
qsizetype pastMarkup(QStringView text, qsizetype at, QLatin1String open, QLatin1String close)
{
    const qsizetype end = text.indexOf(close, at + open.size());
    return end < 0 ? -1 : end + close.size();
}

// Markup that holds no element: comments, CDATA sections, processing instructions and the
// document type declaration. Where the one at `at` ends, `at` itself when none opens there, and
// -1 when it never ends.
qsizetype pastNonElement(QStringView text, qsizetype at)
{
    static const struct {
        QLatin1String open;
        QLatin1String close;
    } kinds[] = {
        {QLatin1String("<!--"), QLatin1String("-->")},
        {QLatin1String("<![CDATA["), QLatin1String("]]>")},
        {QLatin1String("<?"), QLatin1String("?>")},
    };
    for (const auto &kind : kinds)
        if (startsAt(text, at, kind.open))
            return pastMarkup(text, at, kind.open, kind.close);
    if (!startsAt(text, at, QLatin1String("<!")))
        return at;
    // A declaration: to its ">", or past its internal subset's "]>" when it has one.
    const qsizetype gt = text.indexOf(QLatin1Char('>'), at);
    const qsizetype bracket = text.indexOf(QLatin1Char('['), at);
    if (bracket >= 0 && (gt < 0 || bracket < gt))
        return pastMarkup(text, bracket, QLatin1String("["), QLatin1String("]>"));
    return gt < 0 ? -1 : gt + 1;
}

// A tag "<name …>", "</name …>" or "<name …/>" from `begin` to just after its ">".
struct Tag {
    qsizetype end = -1;
    QStringView name;
    bool closing = false;
    bool empty = false;
};

Tag tagAt(QStringView text, qsizetype begin)
{
    Tag tag;
    const qsizetype gt = text.indexOf(QLatin1Char('>'), begin);
    if (gt < 0)
        return tag;
    QStringView inner = text.mid(begin + 1, gt - begin - 1);
    tag.end = gt + 1;
    tag.closing = inner.startsWith(QLatin1Char('/'));
    tag.empty = !tag.closing && inner.endsWith(QLatin1Char('/'));
    if (tag.closing)
        inner = inner.mid(1);
    qsizetype n = 0;
    while (n < inner.size() && inner.at(n).isLetter())
        ++n;
    tag.name = inner.left(n);
    return tag;
}

bool named(const Tag &tag, QLatin1String name) { return tag.name.compare(name, Qt::CaseInsensitive) == 0; }

bool isContainer(const Tag &tag) { return named(tag, PlistTags::Dict) || named(tag, PlistTags::Array); }

// Whether only blanks follow the name of an end tag before its ">".
bool plainEnd(QStringView text, qsizetype begin, const Tag &tag)
{
    const QStringView after = text.mid(begin + 2 + tag.name.size(), tag.end - 1 - (begin + 2 + tag.name.size()));
    for (const QChar c : after)
        if (!isBlank(c))
            return false;
    return true;
}

} // namespace

namespace PlistTail {

bool holdsMore(QStringView rest)
{
    qsizetype at = 0;
    while (true) {
        while (at < rest.size() && isBlank(rest.at(at)))
            ++at;
        if (at == rest.size())
            return false;
        if (rest.at(at) != QLatin1Char('<'))
            return true;  // text
        const bool comment = startsAt(rest, at, QLatin1String("<!--")) || startsAt(rest, at, QLatin1String("<?"));
        if (comment) {
            at = pastNonElement(rest, at);
            if (at < 0)
                return true;  // a comment that never ends hides what follows it
            continue;
        }
        if (!startsAt(rest, at, QLatin1String("</")))
            return true;  // an element, a CDATA section or a declaration
        const Tag tag = tagAt(rest, at);
        if (tag.end < 0)
            return true;
        if (named(tag, QLatin1String("plist")) && plainEnd(rest, at, tag))
            return false;
        at = tag.end;  // an end tag that closes nothing
    }
}

bool holdsMoreAfterTop(QStringView text)
{
    int depth = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at)) {
        const qsizetype past = pastNonElement(text, at);
        if (past < 0)
            return true;
        if (past != at) {
            at = past;
            continue;
        }
        const Tag tag = tagAt(text, at);
        if (tag.end < 0)
            return true;
        at = tag.end;
        if (!isContainer(tag) || (tag.empty && depth > 0))
            continue;
        depth += tag.closing ? -1 : tag.empty ? 0 : 1;
        if (depth <= 0)
            return holdsMore(text.mid(at));  // the top dictionary ends here
    }
    return true;  // its end never came
}

} // namespace PlistTail
