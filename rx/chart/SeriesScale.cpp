/*
 * Turns the typed K and B texts into numbers and applies them: ParseScaleText screens every
 * character before from_chars reads the text, and ScaleValue computes K·v + B in long double, then
 * truncates it with saturation.
 */
#include "SeriesScale.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

std::optional<long double> ParseScaleText(const QString& text) {
    const std::string s = text.trimmed().toStdString();
    if (s.empty()) return std::nullopt;
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars takes no plus sign; a typed "+0.5" is still a number.
    if (*first == '+') {
        ++first;
        // A lone "+" or a second sign after it ("++1", "+-1") is refused, so at most one sign
        // leads.
        if (first == last || *first == '+' || *first == '-') return std::nullopt;
    }
    // Hexadecimal, "inf" and "nan" are not numbers for a scale.
    for (const char* p = first; p != last; ++p) {
        const char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+'))
            return std::nullopt;
    }
    long double value = 0;
    const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // Trailing text is refused: "1.5.2" stops at its second point and "1e" at its incomplete
    // exponent, leaving end before last.
    if (ec != std::errc() || end != last) return std::nullopt;
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

int64_t ScaleValue(int64_t v, long double k, long double b) {
    const long double y = k * static_cast<long double>(v) + b;
    if (std::isnan(y)) return 0;
    constexpr long double kLow = -9223372036854775808.0L;  // -2^63, exact
    constexpr long double kHigh = 9223372036854775808.0L;  // 2^63, exact
    // The bounds are compared before the cast because converting a value outside the int64 range
    // is undefined. Example: K=1e19, v=1, B=0 gives INT64_MAX, while -2.7 truncates to -2.
    if (y <= kLow) return std::numeric_limits<int64_t>::min();
    if (y >= kHigh) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(std::trunc(y));
}
