#include "prefs/PlistLayout.h"

#include "prefs/PlistLines.h"
#include "prefs/PlistTags.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

namespace {

constexpr QLatin1String elementNames[] = {
    QLatin1String("key"),  QLatin1String("dict"),  QLatin1String("array"), QLatin1String("string"), QLatin1String("integer"),
    QLatin1String("real"), QLatin1String("date"),  QLatin1String("data"),  QLatin1String("true"),   QLatin1String("false"),
};

bool isElementName(QStringView name)
{
    return std::any_of(std::begin(elementNames), std::end(elementNames),
                       [&](QLatin1String n) { return name.compare(n, Qt::CaseInsensitive) == 0; });
}

bool isBlank(QChar c) { return c.unicode() <= 32; }

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// One tag of a property-list element on a line: "<name>", "</name>" or "<name/>"; `exact` is false
// when blanks or attributes follow the name, which the line reader does not read.
struct Tag {
    qsizetype begin = 0;
    qsizetype end = 0;  // just after its ">"
    QStringView name;
    bool closing = false;
    bool empty = false;
    bool exact = true;

    bool isContainer() const { return PlistTags::isContainer(name.toString()); }
};

// The element tags of a line in order. Other tags, and a "<" that opens no tag before the next
// "<", are text.
std::vector<Tag> elementTags(QStringView line)
{
    std::vector<Tag> tags;
    qsizetype gt = -1;
    for (qsizetype at = line.indexOf(QLatin1Char('<')); at >= 0; at = line.indexOf(QLatin1Char('<'), at + 1)) {
        if (gt < at)
            gt = line.indexOf(QLatin1Char('>'), at);
        if (gt < 0)
            break;
        const qsizetype next = line.indexOf(QLatin1Char('<'), at + 1);
        if (next >= 0 && next < gt)
            continue;
        QStringView inner = line.mid(at + 1, gt - at - 1);
        Tag tag{at, gt + 1, {}};
        tag.closing = inner.startsWith(QLatin1Char('/'));
        if (tag.closing)
            inner = inner.mid(1);
        qsizetype n = 0;
        while (n < inner.size() && inner.at(n).isLetter())
            ++n;
        tag.name = inner.left(n);
        const QStringView after = inner.mid(n);
        tag.empty = !tag.closing && after == QLatin1String("/");
        tag.exact = after.isEmpty() || tag.empty;
        if (isElementName(tag.name) && (tag.exact || isBlank(after.at(0))))
            tags.push_back(tag);
    }
    return tags;
}

bool holdsCdata(QStringView text) { return text.contains(QLatin1String("<![CDATA["), Qt::CaseInsensitive); }

enum class Verdict { Suits, Foreign, End };

// Follows the lines after the top "<dict>" as the line reader takes them.
class BodyCheck {
public:
    Verdict line(QStringView line)
    {
        if (openValue_.isEmpty())
            return elements(trimmed(line));
        const QString closing = QLatin1String("</") + openValue_ + QLatin1Char('>');
        const qsizetype at = line.indexOf(closing, 0, Qt::CaseInsensitive);
        if (holdsCdata(at < 0 ? line : line.left(at)))
            return Verdict::Foreign;
        if (at < 0)
            return Verdict::Suits;
        openValue_.clear();
        return elements(trimmed(line.mid(at + closing.size())));
    }

private:
    // The elements of a line: a key, a value, or a key and its value side by side.
    Verdict elements(QStringView s)
    {
        if (holdsCdata(s))
            return Verdict::Foreign;
        const std::vector<Tag> tags = elementTags(s);
        if (std::any_of(tags.begin(), tags.end(), [](const Tag &t) { return !t.exact; }))
            return Verdict::Foreign;
        std::optional<qsizetype> lastEnd;  // where the last element read on this line ended
        for (std::size_t i = 0; i < tags.size(); ++i) {
            const Tag &tag = tags[i];
            if (lastEnd && tag.begin != *lastEnd)
                return Verdict::Foreign;  // elements apart on one line: the reader cuts only at "><"
            if (tag.isContainer() && !tag.closing && !tag.empty)
                return openingContainer(tag, s);
            if (tag.closing) {
                if (const Verdict verdict = closingTag(tag, s); verdict != Verdict::Suits)
                    return verdict;
            } else if (!tag.empty) {
                const bool closed = i + 1 < tags.size() && tags[i + 1].closing
                    && tags[i + 1].name.compare(tag.name, Qt::CaseInsensitive) == 0;
                if (!closed)
                    return i + 1 < tags.size() ? Verdict::Foreign : openValue(tag, s);
                const Tag &closing = tags[++i];
                if (s.mid(tag.end, closing.begin - tag.end).endsWith(QLatin1Char('>')))
                    return Verdict::Foreign;  // the reader would cut the text before its closing tag
                lastEnd = closing.end;
                continue;
            }
            lastEnd = tag.end;
        }
        return Verdict::Suits;
    }

    // A dictionary or array ends its node only as the last piece of its line; the top
    // dictionary's end may stand before the plist's.
    Verdict closingTag(const Tag &tag, QStringView s)
    {
        if (!tag.isContainer())
            return Verdict::Suits;  // a closing tag that closes nothing
        const QStringView rest = s.mid(tag.end);
        if (--depth_ <= 0)
            return rest.isEmpty() || rest.compare(QLatin1String("</plist>"), Qt::CaseInsensitive) == 0 ? Verdict::End : Verdict::Foreign;
        return rest.isEmpty() ? Verdict::Suits : Verdict::Foreign;
    }

    // A child node reads its entries from the next line on.
    Verdict openingContainer(const Tag &tag, QStringView s)
    {
        ++depth_;
        return tag.end == s.size() ? Verdict::Suits : Verdict::Foreign;
    }

    // A value whose text goes on over the next lines: its first line is dropped when it holds a
    // ">". A key that goes on is left to libplist, which tells a key holding a line break from a
    // damaged one.
    Verdict openValue(const Tag &tag, QStringView s)
    {
        if (tag.name.compare(QLatin1String("key"), Qt::CaseInsensitive) == 0 || s.mid(tag.end).contains(QLatin1Char('>')))
            return Verdict::Foreign;
        openValue_ = tag.name.toString();
        return Verdict::Suits;
    }

    QString openValue_;  // the type of a value whose text goes on over the next lines
    int depth_ = 1;      // inside the top dictionary
};

} // namespace

namespace PlistLayout {

bool suitsLineReader(const QString &text)
{
    PlistLines lines = PlistLines::fromText(text);
    while (!lines.atEnd()) {
        const QString line = lines.ReadLine();
        const QString top = line.trimmed();
        if (PlistTags::same(top, QStringLiteral("<dict/>")))
            return true;
        if (PlistTags::same(top, QStringLiteral("<dict>")))
            break;
        if (!elementTags(line).empty())
            return false;  // the header holds elements the reader would pass over
    }
    lines.dropMarkup();
    BodyCheck body;
    while (!lines.atEnd()) {
        switch (body.line(lines.ReadLine())) {
        case Verdict::Foreign: return false;
        case Verdict::End: return true;
        case Verdict::Suits: break;
        }
    }
    return true;
}

} // namespace PlistLayout
