#include "prefs/PlistLines.h"

PlistLines PlistLines::fromText(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();  // the line end of the last line starts no further line
    // A file whose first line ends in CRLF uses CRLF throughout. Only then is a carriage return at
    // a line's end part of the line end; elsewhere it is a character of a value, kept as it is.
    const bool crlf = !lines.isEmpty() && lines.first().endsWith(QLatin1Char('\r'));
    if (crlf)
        for (QString &line : lines)
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
    return PlistLines(std::move(lines));
}
