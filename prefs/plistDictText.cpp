// The text form of a node: the writer, the dump lines and the escaping of values.
#include "prefs/PlistLines.h"
#include "prefs/PlistTags.h"
#include "prefs/plistDict.h"

#include <QHash>

#include <cctype>
#include <utility>
#include <vector>

namespace {

// A named escape and the character it stands for.
struct Entity {
    QLatin1String code;
    QChar character;
};
// Tried before numeric references; no code is a prefix of another, so at most one matches.
constexpr Entity namedEntities[] = {
    {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
    {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&quot;"), QLatin1Char('"')},
    {QLatin1String("&apos;"), QLatin1Char('\'')},
};

// "&#65;" or "&#x41;" at `from`: the characters and the length of the reference, or nothing.
bool numericEntity(const QString &text, qsizetype from, QString &decoded, qsizetype &length)
{
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), from);
    // The reference must start with "&#" and close with a semicolon within twelve characters of
    // the ampersand; otherwise the text is left as written.
    if (semicolon < 0 || semicolon - from > 12 || text.mid(from, 2) != QLatin1String("&#"))
        return false;
    QString digits = text.mid(from + 2, semicolon - from - 2);
    int base = 10;
    // A leading x or X selects hexadecimal: "&#x41;" gives digits 41 in base 16, code 65, the
    // letter A, with length 6.
    if (digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 1);
    }
    // Empty digits, as in "&#;", fail; so does a non-ASCII digit or a value too large for toUInt.
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && (base == 16 ? isxdigit(c.unicode()) : c.isDigit()) && c.unicode() < 128;
    const uint code = ok ? digits.toUInt(&ok, base) : 0;
    if (!ok || !PlistLines::isXmlCharacter(char32_t(code)))
        return false;  // a reference to a character XML cannot hold stays as it is written
    const char32_t ucs4 = char32_t(code);
    decoded = QString::fromUcs4(&ucs4, 1);
    length = semicolon - from + 1;
    return true;
}

} // namespace

// Drops leading control characters, such as the writer's tab indent, and keeps the rest, trailing
// ones included.
QString plistDict::StripAll(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && line.at(i).unicode() < 32)
        ++i;
    return line.mid(i);
}

QString plistDict::BracketsToCode(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : PlistLines::xmlText(text)) {  // what XML cannot hold would not read back
        // Quotes are not escaped; CodeToBrackets reads their named forms all the same.
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '\n': out += QLatin1String("&#10;"); break;  // line breaks stay inside the one line
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += c;
        }
    }
    return out;
}

QString plistDict::CodeToBrackets(const QString &text)
{
    // Text without an ampersand holds no reference and is returned as is.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) == QLatin1Char('&')) {
            const Entity *named = nullptr;
            for (const Entity &e : namedEntities)
                if (QStringView(text).mid(i).startsWith(e.code))
                    named = &e;
            if (named) {
                out += named->character;
                i += named->code.size();
                continue;
            }
            QString decoded;
            qsizetype length = 0;
            if (numericEntity(text, i, decoded, length)) {
                out += decoded;
                i += length;
                continue;
            }
        }
        // An ampersand that begins no known reference, as in "&foo;", is copied unchanged.
        out += text.at(i++);
    }
    return out;
}

void plistDict::Write(QStringList &lines, int level) const { writeLines(lines, level, false); }

// Dump lines carry search marks and each ends with a carriage return.
QString plistDict::Dump(int level) const
{
    QStringList lines;
    writeLines(lines, level, true);
    QString out;
    for (const QString &line : lines)
        out += line + QLatin1Char('\r');
    return out;
}

void plistDict::writeLines(QStringList &lines, int level, bool searchMarks) const
{
    // One tab per level of nesting.
    const QString indent(level, QLatin1Char('\t'));
    auto line = [&](const QString &text) { lines.append(indent + text); };
    // Each container entry's child nodes in the order of children_, found once for the whole
    // node: a node of many children is written in time linear in their number.
    QHash<QString, std::vector<const plistDict *>> childrenOf;
    for (std::size_t i = 0; i < children_.size(); ++i)
        childrenOf[Caseless::fold(childrenNames_.at(qsizetype(i)))].push_back(children_[i].get());
    for (const QString &key : keys_) {
        const QString tag = types_.value(key);
        // Arrays write only values; dictionaries write each key, and in a dump its search mark,
        // before it.
        if (!isArray_) {
            line(QLatin1String("<key>") + BracketsToCode(key) + QLatin1String("</key>"));
            if (searchMarks)
                line(searched_.contains(key) ? QStringLiteral("<search/>") : QStringLiteral("<nosearch/>"));
        }
        const QString value = BracketsToCode(values_.value(key));
        if (PlistTags::same(tag, PlistTags::Data)) {
            // Data is written on three lines, the value alone on the middle one.
            line(QStringLiteral("<data>"));
            line(value);
            line(QStringLiteral("</data>"));
        } else if (PlistTags::isContainer(tag)) {
            // The element name is the tag in lower case; a child with no entries is written as an
            // empty element such as <dict/>.
            const QString element = tag.toLower();
            // Every child whose name folds to the key is written, in the order of children_.
            for (const plistDict *child : std::as_const(childrenOf[Caseless::fold(key)])) {
                const plistDict &node = *child;
                if (node.count() < 1) {
                    line(QLatin1Char('<') + element + QLatin1String("/>"));
                } else {
                    line(QLatin1Char('<') + element + QLatin1Char('>'));
                    node.writeLines(lines, level + 1, searchMarks);
                    line(QLatin1String("</") + element + QLatin1Char('>'));
                }
            }
        } else if (PlistTags::same(tag, PlistTags::Boolean)) {
            // Booleans compare their stored value with "true" through PlistTags::same; any other
            // value is written false.
            line(PlistTags::same(values_.value(key), QStringLiteral("true")) ? QStringLiteral("<true/>") : QStringLiteral("<false/>"));
        } else {
            // Other types use the tag as written for both element names around the escaped value.
            line(QLatin1Char('<') + tag + QLatin1Char('>') + value + QLatin1String("</") + tag + QLatin1Char('>'));
        }
    }
}
