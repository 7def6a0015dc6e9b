// Reading one node's entries from property-list text, line by line and piece by piece. The reader
// is made for one element per line, the layout the writer produces and the one other property-list
// tools write, indented with tabs or blanks; comments and processing instructions are gone before.
#include "prefs/PlistLines.h"
#include "prefs/PlistTags.h"
#include "prefs/plistDict.h"

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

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

// The value types of property-list elements; "true/" and "false/" and the containers are read apart.
constexpr QLatin1String valueTypes[] = {PlistTags::String, PlistTags::Integer, PlistTags::Real, PlistTags::Date, PlistTags::Data};

bool isValueType(const QString &type)
{
    return std::any_of(std::begin(valueTypes), std::end(valueTypes), [&](QLatin1String t) { return PlistTags::same(type, t); });
}

bool startsWith(const QString &piece, QLatin1String prefix) { return piece.startsWith(prefix, Qt::CaseInsensitive); }

bool isBlank(QChar c) { return c.unicode() < 32 || c == QLatin1Char(' '); }

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    return text.mid(i);
}

// Where the blanks after a line's last element begin (the line's end when it ends in no element).
// Blanks after text that continues on the next line belong to that text and stay.
qsizetype elementsEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text.at(end - 1)))
        --end;
    return end > 0 && text.at(end - 1) == QLatin1Char('>') ? end : text.size();
}

// A line of elements without its indentation, and without blanks after its last element.
QString elementLine(const QString &line)
{
    const QString text = withoutLeadingBlanks(line);
    return text.left(elementsEnd(text));
}

// The depth of a node below the top: the top dictionary is level 1.
int nesting(const plistDict &node)
{
    int level = 1;
    for (const plistDict *up = node.parent(); up; up = up->parent())
        ++level;
    return level;
}

} // namespace

class plistDict::Reader {
public:
    Reader(plistDict &node, PlistLines &stream)
        : node_(node), stream_(stream), endTag_(node.isArray_ ? QStringLiteral("</array>") : QStringLiteral("</dict>"))
    {
    }

    // Reads up to and including the line whose last piece is the node's end tag, or to the end.
    // A node whose end tag never came was cut short with the text.
    void run()
    {
        readLines();
        if (!ended_ && !stream_.failed())
            stream_.markCut();
    }

private:
    void readLines()
    {
        while (!stream_.atEnd()) {
            QString line = stream_.ReadLine();
            if (open_ && !continueValue(line))
                continue;
            if (openKey_ && !continueKey(line))
                continue;
            const QString text = withoutLeadingBlanks(line);
            const qsizetype end = elementsEnd(text);
            parts_ = pieces(text.left(end));
            lineEnd_ = text.mid(end);
            for (p_ = 0; p_ < parts_.size() && !stream_.failed(); ++p_)
                handle(parts_.at(p_));
            if (PlistTags::same(parts_.last(), endTag_))
                return;
        }
    }

    struct OpenValue {
        QString type;
        QString key;
        QStringList lines;
    };

    void handle(const QString &piece)
    {
        if (startsWith(piece, QLatin1String("<key>")))
            readKey(piece);
        else if (PlistTags::same(piece, endTag_))
            ended_ = true;  // ends the node only as the last piece of its line
        else if (open_)
            continuePiece(piece);
        else if (piece.startsWith(QLatin1String("</")))
            return;  // a closing tag that closes nothing
        else if (piece.contains(QLatin1Char('>')))
            openElement(piece);
    }

    void readKey(const QString &piece)
    {
        QString key = piece.mid(5);
        if (key.endsWith(QLatin1String("</key>"), Qt::CaseInsensitive))
            key.chop(6);
        else if (lastPiece())
            openKey_ = QStringList{key + lineEnd_};  // a key holding a line break goes on
        currentKey_ = plistDict::CodeToBrackets(key);
    }

    // A later line of a key that spans lines. Returns true when the key ended on the line, leaving
    // in `line` what follows its end tag, or when the line holds an element before any end tag:
    // then the key was damaged, stays its first line as the reader always read it, and the line is
    // read as elements.
    bool continueKey(QString &line)
    {
        const QLatin1String closing("</key>");
        const qsizetype at = line.indexOf(closing, 0, Qt::CaseInsensitive);
        const qsizetype element = line.indexOf(QLatin1Char('<'));
        if (element >= 0 && element != at) {
            openKey_.reset();
            return true;
        }
        if (at < 0) {
            openKey_->append(line);
            return false;
        }
        openKey_->append(line.left(at));
        currentKey_ = plistDict::CodeToBrackets(openKey_->join(QLatin1Char('\n')));
        openKey_.reset();
        line = line.mid(at + closing.size());
        return true;
    }

    bool lastPiece() const { return p_ + 1 == parts_.size(); }

    // A dictionary entry takes the last key read; array elements are numbered in reading order.
    QString entryKey() { return node_.isArray_ ? QString::number(++node_.indexOf_) : currentKey_; }

    void openElement(const QString &piece)
    {
        const qsizetype gt = piece.indexOf(QLatin1Char('>'));
        QString tagName = piece.left(gt);
        if (tagName.startsWith(QLatin1Char('<')))
            tagName.remove(0, 1);
        if (PlistTags::same(tagName, QStringLiteral("true/")) || PlistTags::same(tagName, QStringLiteral("false/"))) {
            const bool value = tagName.startsWith(QLatin1Char('t'), Qt::CaseInsensitive);
            node_.store(entryKey(), PlistTags::Boolean, value ? QStringLiteral("true") : QStringLiteral("false"));
            return;
        }
        const bool empty = tagName.endsWith(QLatin1Char('/'));
        const QString type = empty ? tagName.chopped(1) : tagName;
        // An element of another name holds no value the store could write back as it was read
        // (it would come back as a key without a value): it is passed over, and takes no index.
        if (!PlistTags::isContainer(type) && !isValueType(type))
            return;
        const QString key = entryKey();
        if (PlistTags::isContainer(type))
            readChild(key, type, empty);
        else if (empty)
            node_.store(key, type, QString());
        else
            readValue(key, type, piece.mid(gt + 1));
    }

    void readChild(const QString &key, const QString &type, bool empty)
    {
        if (!empty && nesting(node_) >= PlistLines::MaxNesting) {
            stream_.fail();
            return;
        }
        plistDict *child = node_.addNode(key, PlistTags::same(type, PlistTags::Array));
        node_.types_.insert(key, type);  // the tag as written
        child->Load(&stream_, key, child->isArray_, &node_, node_.rootClass_, !empty);
    }

    void readValue(const QString &key, const QString &type, const QString &rest)
    {
        node_.storeTag(key, type);
        const QString closing = QLatin1String("</") + type;
        const qsizetype at = rest.indexOf(closing, 0, Qt::CaseInsensitive);
        if (at >= 0)
            node_.values_.insert(key, valueText(type, {rest.left(at)}));
        else if (rest.isEmpty() && p_ + 1 < parts_.size() && PlistTags::same(parts_.at(p_ + 1), closing + QLatin1Char('>')))
            node_.values_.insert(key, QString());
        else if (rest.contains(QLatin1Char('>')))
            open_ = OpenValue{type, key, {}};
        else
            open_ = OpenValue{type, key, {lastPiece() ? rest + lineEnd_ : rest}};
    }

    // A later line of a value that spans lines, taken whole with its leading blanks; data lines
    // lose their blanks, which base64 text ignores. Returns true when the value ended on the line,
    // leaving in `line` what follows its end tag.
    bool continueValue(QString &line)
    {
        const QString closing = QLatin1String("</") + open_->type + QLatin1Char('>');
        const qsizetype at = line.indexOf(closing, 0, Qt::CaseInsensitive);
        if (at < 0) {
            appendValueLine(line);
            return false;
        }
        appendValueLine(line.left(at));
        finishValue();
        line = line.mid(at + closing.size());
        return true;
    }

    // A piece of a line of elements while a value is open (a value that ends on a later element
    // of the same line).
    void continuePiece(const QString &piece)
    {
        QString rest = piece;
        continueValue(rest);
    }

    void appendValueLine(const QString &line)
    {
        const bool data = PlistTags::same(open_->type, PlistTags::Data);
        open_->lines.append(data ? elementLine(line).trimmed() : line);
    }

    void finishValue()
    {
        node_.values_.insert(open_->key, valueText(open_->type, open_->lines));
        open_.reset();
    }

    // A value's text from its lines. A value over several lines keeps its line breaks as line
    // feeds; data lines are joined, and a data value loses the blanks around it, as the writer
    // puts it on a line of its own whose blanks the reader drops.
    static QString valueText(const QString &type, const QStringList &lines)
    {
        const bool data = PlistTags::same(type, PlistTags::Data);
        const QString text = plistDict::CodeToBrackets(lines.join(data ? QString() : QStringLiteral("\n")));
        return data ? text.trimmed() : text;
    }

    plistDict &node_;
    PlistLines &stream_;
    const QString endTag_;
    bool ended_ = false;  // the node's end tag was read
    QString currentKey_;
    std::optional<OpenValue> open_;
    std::optional<QStringList> openKey_;  // the lines so far of a key that spans lines
    QStringList parts_;
    QString lineEnd_;  // the blanks after the last element of the line being read
    qsizetype p_ = 0;
};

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
    if (read && stream)
        Reader(*this, *stream).run();
}
