#pragma once
// The one conversion of real numbers to 32-bit integers, and text <-> number in the C locale.
#include <QString>
#include <cstdint>

namespace Numbers {

// Rounds half away from zero and saturates at the int32 limits; NaN gives 0.
std::int32_t toInt32(double value);

// The number at the start of the text (leading blanks skipped), as the framework's Val does:
// "12abc" is 12, "-3.5e2" is -350, text that starts with no number is 0. C locale.
double Val(const QString &text);

// Decimal text of an integer.
QString Str(std::int64_t value);

// Text of a real number in the C locale: integral values without a decimal point,
// others with up to 15 significant digits and no trailing zeros.
QString Str(double value);

} // namespace Numbers
