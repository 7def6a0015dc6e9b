#pragma once
// The lines of a property-list text, read one at a time by the node reader.
#include <QString>
#include <QStringList>

class PlistLines {
public:
    PlistLines() = default;
    explicit PlistLines(QStringList lines) : lines_(std::move(lines)) {}

    // Splits text at line feeds; a carriage return before a line feed belongs to the line end,
    // so files with LF and with CRLF line ends give the same lines.
    static PlistLines fromText(const QString &text);

    bool atEnd() const { return next_ >= lines_.size(); }
    QString ReadLine() { return atEnd() ? QString() : lines_.at(next_++); }

private:
    QStringList lines_;
    qsizetype next_ = 0;
};
