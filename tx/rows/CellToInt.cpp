/*
 * Turns a grid cell's text into an int32 without failing. Empty text, or any character that is not
 * an allowed digit, gives 0. Hexadecimal text may have at most 8 significant digits, and decimal
 * text is clamped to the int32 range. CellToCount also turns negative results into 0.
 */
#include "CellToInt.h"

#include <limits>

namespace {
// Only ASCII digits and letters count; any other character gives -1.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Leading zeros are skipped, so "000000001F" has 2 significant digits and gives 0x1F, while 9
// significant digits give 0. "FFFFFFFF" fits and wraps to -1 in the int32 conversion.
int32_t HexToInt(const QString& text) {
    uint32_t value = 0;
    int significant = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        if (d < 0) return 0;
        if (significant == 0 && d == 0) continue;
        if (++significant > 8) return 0;
        value = (value << 4) | uint32_t(d);
    }
    return static_cast<int32_t>(value);
}

int32_t DecimalToInt(const QString& text) {
    int pos = 0;
    bool negative = false;
    // text[0] is always valid here because CellToInt returns early on empty text. A lone sign
    // gives 0.
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        pos = 1;
    }
    if (pos == text.size()) return 0;
    // Accumulate in 64 bits and stop growing once past the 32-bit range: the clamp only needs
    // to know that the value is too large.
    int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t u = text[pos].unicode();
        if (u < '0' || u > '9') return 0;
        // Growth stops once the value passes 2^31, so int64 never overflows. For example,
        // "-2147483648" accumulates 2147483648, negates it and returns the int32 minimum exactly,
        // and longer digit strings clamp.
        if (value <= int64_t(std::numeric_limits<int32_t>::max()) + 1) value = value * 10 + (u - '0');
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}
}  // namespace

int32_t CellToInt(const QString& cell, bool hexadecimal) {
    if (cell.isEmpty()) return 0;
    return hexadecimal ? HexToInt(cell) : DecimalToInt(cell);
}

int32_t CellToCount(const QString& cell) {
    const int32_t value = CellToInt(cell, false);
    // For example, "-5" gives 0.
    return value < 0 ? 0 : value;
}
