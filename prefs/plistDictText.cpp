// The text form of a node: the line reader, the writer and the escaping of values.
#include "prefs/PlistLines.h"
#include "prefs/plistDict.h"

namespace {

bool sameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Cuts a line between every ">" and a "<" that directly follows it. An empty line is one empty piece.
QStringList pieces(const QString &line)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('>') && line.at(i + 1) == QLatin1Char('<')) {
            out.append(line.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    out.append(line.mid(start));
    return out;
}

struct Entity {
    QLatin1String code;
    QChar character;
};
constexpr Entity namedEntities[] = {
    {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
    {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&quot;"), QLatin1Char('"')},
    {QLatin1String("&apos;"), QLatin1Char('\'')},
};

// "&#65;" or "&#x41;" at `from`: the characters and the length of the reference, or nothing.
bool numericEntity(const QString &text, qsizetype from, QString &decoded, qsizetype &length)
{
    const qsizetype semicolon = text.indexOf(QLatin1Char(';'), from);
    if (semicolon < 0 || semicolon - from > 12 || text.mid(from, 2) != QLatin1String("&#"))
        return false;
    QString digits = text.mid(from + 2, semicolon - from - 2);
    int base = 10;
    if (digits.startsWith(QLatin1Char('x'), Qt::CaseInsensitive)) {
        base = 16;
        digits.remove(0, 1);
    }
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && (base == 16 ? isxdigit(c.unicode()) : c.isDigit()) && c.unicode() < 128;
    const uint code = ok ? digits.toUInt(&ok, base) : 0;
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return false;
    const char32_t ucs4 = char32_t(code);
    decoded = QString::fromUcs4(&ucs4, 1);
    length = semicolon - from + 1;
    return true;
}

} // namespace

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
    for (QChar c : text) {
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
        out += text.at(i++);
    }
    return out;
}

void plistDict::Write(QStringList &lines, int level) const
{
    const QString indent(level, QLatin1Char('\t'));
    for (const QString &key : keys_) {
        const QString tag = types_.value(key);
        if (!isArray_)
            lines.append(indent + QLatin1String("<key>") + BracketsToCode(key) + QLatin1String("</key>"));
        const QString value = BracketsToCode(values_.value(key));
        if (sameText(tag, QStringLiteral("data"))) {
            lines.append(indent + QLatin1String("<data>"));
            lines.append(indent + value);
            lines.append(indent + QLatin1String("</data>"));
        } else if (sameText(tag, QStringLiteral("dict")) || sameText(tag, QStringLiteral("array"))) {
            const QString element = tag.toLower();
            for (std::size_t i = 0; i < children_.size(); ++i) {
                if (!sameText(childrenNames_.at(qsizetype(i)), key))
                    continue;
                const plistDict &node = *children_[i];
                if (node.count() < 1) {
                    lines.append(indent + QLatin1Char('<') + element + QLatin1String("/>"));
                } else {
                    lines.append(indent + QLatin1Char('<') + element + QLatin1Char('>'));
                    node.Write(lines, level + 1);
                    lines.append(indent + QLatin1String("</") + element + QLatin1Char('>'));
                }
            }
        } else if (sameText(tag, QStringLiteral("boolean"))) {
            lines.append(indent + (sameText(values_.value(key), QStringLiteral("true")) ? QLatin1String("<true/>") : QLatin1String("<false/>")));
        } else {
            lines.append(indent + QLatin1Char('<') + tag + QLatin1Char('>') + value + QLatin1String("</") + tag + QLatin1Char('>'));
        }
    }
}

void plistDict::Load(PlistLines *stream, const QString &name, bool isArray, plistDict *parent, plist *rootClass, bool read)
{
    values_.clear();
    types_.clear();
    keys_.clear();
    name_ = name;
    isArray_ = isArray;
    parent_ = parent;
    rootClass_ = rootClass;
    indexOf_ = -1;
    if (!read || !stream)
        return;

    const QString endTag = isArray ? QStringLiteral("</array>") : QStringLiteral("</dict>");
    QString currentKey;
    struct OpenValue {
        QString type;
        QString key;
        QStringList lines;
    };
    std::optional<OpenValue> open;

    auto entryKey = [&] { return isArray_ ? QString::number(++indexOf_) : currentKey; };
    auto complete = [&](OpenValue &v) {
        const bool data = sameText(v.type, QStringLiteral("data"));
        // A value that ran over several lines of the file keeps its line breaks as line feeds.
        values_.insert(v.key, CodeToBrackets(v.lines.join(data ? QString() : QStringLiteral("\n"))));
    };

    while (!stream->atEnd()) {
        const QStringList parts = pieces(StripAll(stream->ReadLine()));
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const QString &piece = parts.at(p);
            if (piece.startsWith(QLatin1String("<key>"), Qt::CaseInsensitive)) {
                QString key = piece.mid(5);
                if (key.endsWith(QLatin1String("</key>"), Qt::CaseInsensitive))
                    key.chop(6);
                currentKey = CodeToBrackets(key);
            } else if (sameText(piece, endTag)) {
                // ends the node only as the last piece of its line (below)
            } else if (open) {
                const QString closing = QLatin1String("</") + open->type + QLatin1Char('>');
                const qsizetype at = piece.indexOf(closing, 0, Qt::CaseInsensitive);
                if (at >= 0) {
                    open->lines.append(piece.left(at));
                    complete(*open);
                    open.reset();
                } else {
                    open->lines.append(piece);
                }
            } else if (piece.startsWith(QLatin1String("</"))) {
                // a closing tag that closes nothing
            } else if (piece.contains(QLatin1Char('>'))) {
                const qsizetype gt = piece.indexOf(QLatin1Char('>'));
                QString tagName = piece.left(gt);
                if (tagName.startsWith(QLatin1Char('<')))
                    tagName.remove(0, 1);
                if (sameText(tagName, QStringLiteral("true/")) || sameText(tagName, QStringLiteral("false/"))) {
                    store(entryKey(), QStringLiteral("boolean"), tagName.startsWith(QLatin1Char('t'), Qt::CaseInsensitive) ? QStringLiteral("true") : QStringLiteral("false"));
                    continue;
                }
                const bool empty = tagName.endsWith(QLatin1Char('/'));
                const QString type = empty ? tagName.chopped(1) : tagName;
                const QString key = entryKey();
                if (sameText(type, QStringLiteral("dict")) || sameText(type, QStringLiteral("array"))) {
                    plistDict *node = addNode(key, sameText(type, QStringLiteral("array")));
                    types_.insert(key, type);
                    node->Load(stream, key, node->isArray_, this, rootClass_, !empty);
                    continue;
                }
                storeTag(key, type);
                if (empty) {
                    values_.insert(key, QString());
                    continue;
                }
                const QString rest = piece.mid(gt + 1);
                const QString closing = QLatin1String("</") + type;
                const qsizetype at = rest.indexOf(closing, 0, Qt::CaseInsensitive);
                if (at >= 0)
                    values_.insert(key, CodeToBrackets(rest.left(at)));
                else if (rest.isEmpty() && p + 1 < parts.size() && sameText(parts.at(p + 1), closing + QLatin1Char('>')))
                    values_.insert(key, QString());
                else
                    open = OpenValue{type, key, rest.contains(QLatin1Char('>')) ? QStringList() : QStringList{rest}};
            }
        }
        if (sameText(parts.last(), endTag))
            break;
    }
}
