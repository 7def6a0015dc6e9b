#include "prefs/PlistEncoding.h"

#include "prefs/PlistLines.h"

#include <QRegularExpression>
#include <QStringDecoder>

namespace PlistEncoding {

namespace {

// The encoding attribute of an XML declaration at the start of the text; the name is group 2.
const QRegularExpression &encodingAttribute()
{
    static const QRegularExpression attribute(QStringLiteral("^\\x{FEFF}?<\\?xml[^>]*?\\bencoding\\s*=\\s*([\"'])([^\"'>]*)\\1"));
    return attribute;
}

bool namesUtf8(QStringView name)
{
    return name.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0 || name.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

// The encoding named by the declaration of a text in an ASCII-compatible encoding. Characters
// that XML cannot hold are not read, here as in the rest of the text.
QString declaredEncoding(const QByteArray &bytes)
{
    const QRegularExpressionMatch match = encodingAttribute().match(PlistLines::xmlText(QString::fromLatin1(bytes.left(256))));
    return match.hasMatch() ? match.captured(2) : QString();
}

// The text without the characters XML cannot hold, its declaration naming UTF-8.
QString namingUtf8(const QString &decoded)
{
    QString text = PlistLines::xmlText(decoded);
    const QRegularExpressionMatch match = encodingAttribute().match(text.left(256));
    if (match.hasMatch() && !namesUtf8(match.capturedView(2)))
        text.replace(match.capturedStart(2), match.capturedLength(2), QStringLiteral("UTF-8"));
    return text;
}

} // namespace

std::optional<QString> decode(const QByteArray &bytes)
{
    // A byte order mark of UTF-16 or UTF-32, or the first "<" in one of them, says more than the
    // declaration. A UTF-8 text keeps its byte order mark, which the reader passes over.
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes, U'<');
    if (marked && *marked != QStringConverter::Utf8)
        return namingUtf8(QStringDecoder(*marked).decode(bytes));
    const QString name = declaredEncoding(bytes);
    if (name.isEmpty() || namesUtf8(name))
        return namingUtf8(QString::fromUtf8(bytes));
    QStringDecoder decoder(name.toLatin1().constData());
    if (!decoder.isValid())
        return std::nullopt;
    return namingUtf8(decoder.decode(bytes));
}

} // namespace PlistEncoding
