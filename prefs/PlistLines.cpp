/*
 * Turns a property-list text into the lines the node reader takes one at a time: characters XML
 * cannot hold are filtered out first, the text is split at line feeds with CRLF ends trimmed only
 * when the first line uses them, and dropMarkup later rewrites just the lines not yet read.
 */
#include "prefs/PlistLines.h"

QString PlistLines::xmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid surrogate pair is copied whole; a lone half fails isXmlCharacter, whose ranges
        // skip U+D800 to U+DFFF, and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (isXmlCharacter(c.unicode())) {
            out += c;
        }
    }
    return out;
}

bool PlistLines::usesCrlf(QStringView text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const QStringView first = end < 0 ? text : text.left(end);
    // Only the first line decides: "a\r\nb\n" counts as CRLF, while in "a\nb\r\n" the carriage
    // return stays in the line "b\r".
    return first.endsWith(QLatin1Char('\r'));
}

QString PlistLines::withLineFeeds(const QString &text)
{
    return usesCrlf(text) ? QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) : text;
}

PlistLines PlistLines::fromText(const QString &whole)
{
    const QString text = xmlText(whole);
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text "a\nb\n" splits into "a", "b" and an empty string; only that trailing empty entry is
    // removed.
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();  // the line end of the last line starts no further line
    if (usesCrlf(text))
        for (QString &line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
    return PlistLines(std::move(lines));
}

namespace {

struct Markup {
    QLatin1String open;
    QLatin1String close;
};
constexpr Markup removable[] = {
    {QLatin1String("<!--"), QLatin1String("-->")},
    {QLatin1String("<?"), QLatin1String("?>")},
};

} // namespace

void PlistLines::dropMarkup()
{
    if (atEnd())
        return;
    QString text = lines_.mid(next_).join(QLatin1Char('\n'));
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        for (const Markup &m : removable) {
            if (!QStringView(text).mid(at).startsWith(m.open))
                continue;
            const qsizetype end = text.indexOf(m.close, at + m.open.size());
            const qsizetype length = (end < 0 ? text.size() : end + m.close.size()) - at;
            // One line feed is kept for each one removed: "a<!--x\ny-->b" becomes "a\nb", so a and
            // b still come out as separate lines.
            const QString breaks(QStringView(text).mid(at, length).count(QLatin1Char('\n')), QLatin1Char('\n'));
            text.replace(at, length, breaks);
            --at;  // look again at what now follows
            break;
        }
    }
    // Lines already read stay as they were and next_ is not moved, so reading resumes at the same
    // point.
    lines_ = lines_.mid(0, next_) + text.split(QLatin1Char('\n'));
}
