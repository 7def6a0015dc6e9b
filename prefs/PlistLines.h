#pragma once
// The lines of a property-list text, read one at a time by the node reader.
#include <QString>
#include <QStringList>

class PlistLines {
public:
    // The deepest nesting of dictionaries and arrays the store reads (the top dictionary is
    // level 1). A deeper file is taken as damaged rather than read by recursion without end.
    static constexpr int MaxNesting = 256;

    PlistLines() = default;
    explicit PlistLines(QStringList lines) : lines_(std::move(lines)) {}

    // Whether XML 1.0 can hold the character, as text or as a character reference: tab, line
    // feed, carriage return and the characters from the blank up, less surrogates, U+FFFE and U+FFFF.
    static bool isXmlCharacter(char32_t c)
    {
        return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
            || (c >= 0x10000 && c <= 0x10FFFF);
    }
    // The text less the characters XML 1.0 cannot hold (and less halves of broken surrogate pairs).
    static QString xmlText(const QString &text);

    // Whether the text's line ends are CRLF: its first line ends in a carriage return. Only then
    // is a carriage return before a line feed part of the line end; elsewhere it is a character.
    static bool usesCrlf(QStringView text);
    // The text with its line ends as line feeds: CRLF made LF where the text uses CRLF.
    static QString withLineFeeds(const QString &text);

    // Splits text at line feeds, after dropping the characters XML 1.0 cannot hold; a carriage
    // return before a line feed belongs to the line end in a text that uses CRLF, so files with LF
    // and with CRLF line ends give the same lines.
    static PlistLines fromText(const QString &text);

    bool atEnd() const { return failed_ || next_ >= lines_.size(); }
    QString ReadLine() { return atEnd() ? QString() : lines_.at(next_++); }

    // Removes the XML comments and processing instructions from the lines not read yet. A
    // removed part spanning lines leaves its line breaks, so that the lines after it stay apart.
    void dropMarkup();

    // Marks the text as one the store does not read: nothing more is read from it.
    void fail() { failed_ = true; }
    bool failed() const { return failed_; }

    // Marks that a node was still open where the text ended: the text was cut short.
    void markCut() { cut_ = true; }
    bool cut() const { return cut_; }

private:
    QStringList lines_;
    qsizetype next_ = 0;
    bool failed_ = false;
    bool cut_ = false;
};
