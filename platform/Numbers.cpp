/*
 * Converts between double, int32 and C-locale text: toInt32 rounds and clamps, Val scans a numeric
 * prefix by hand before strtod_l, and Str prints integral values without a fraction.
 */
#include "platform/Numbers.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace Numbers {

std::int32_t toInt32(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value); // half away from zero
    // 2147483647.6 rounds to 2147483648, which this catches and clamps to the int32 maximum.
    if (rounded >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (rounded <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(rounded);
}

double Val(const QString &text)
{
    // Copy the longest prefix that looks like a C-locale number, then parse it with a fixed locale.
    const QByteArray bytes = text.trimmed().toLatin1();
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    auto digitsAt = [&](qsizetype k) { return k < n && bytes[k] >= '0' && bytes[k] <= '9'; };
    if (i < n && (bytes[i] == '+' || bytes[i] == '-'))
        ++i;
    const qsizetype mantissaStart = i;
    while (digitsAt(i))
        ++i;
    if (i < n && bytes[i] == '.') {
        ++i;
        while (digitsAt(i))
            ++i;
    }
    // Counts the digits on both sides of the dot, not the dot itself: ".", "-" or "-." alone gives
    // 0, so 0.0 is returned.
    const qsizetype mantissaDigits = i - mantissaStart - (bytes.mid(mantissaStart, i - mantissaStart).contains('.') ? 1 : 0);
    if (mantissaDigits <= 0)
        return 0.0;
    if (i < n && (bytes[i] == 'e' || bytes[i] == 'E')) {
        qsizetype k = i + 1;
        if (k < n && (bytes[k] == '+' || bytes[k] == '-'))
            ++k;
        // An exponent is kept only when a digit follows it, so "2e" and "2e+" parse as 2.
        if (digitsAt(k)) {
            while (digitsAt(k))
                ++k;
            i = k;
        }
    }
    const QByteArray number = bytes.left(i);
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const double value = strtod_l(number.constData(), nullptr, cLocale);
    // strtod_l gives infinity past the double range, as for "1e999", and that is clamped to the
    // largest finite double.
    return std::isfinite(value) ? value : (value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max());
}

QString Str(std::int64_t value)
{
    return QString::number(value);
}

QString Str(double value)
{
    // Below 1e15 an integral value fits an int64 exactly, so 3.0 prints as "3".
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(static_cast<std::int64_t>(value));
    return QString::number(value, 'g', 15);
}

} // namespace Numbers
