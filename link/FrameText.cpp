#include "FrameText.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

inline char* PutHexByte(char* p, uint8_t v) {
    p[0] = ' ';
    p[1] = '0';
    p[2] = 'x';
    p[3] = kHexDigits[v >> 4];
    p[4] = kHexDigits[v & 0x0F];
    return p + 5;
}

// "0x" and at least minDigits lower-case hex digits, more when the value needs them.
inline char* PutHexId(char* p, uint32_t v, int minDigits) {
    int digits = 1;
    while (digits < 8 && (v >> (4 * digits)) != 0)
        ++digits;
    if (digits < minDigits) digits = minDigits;
    *p++ = '0';
    *p++ = 'x';
    for (int i = digits - 1; i >= 0; --i)
        *p++ = kHexDigits[(v >> (4 * i)) & 0x0F];
    return p;
}

inline char* PutText(char* p, const char* text, size_t n) {
    std::memcpy(p, text, n);
    return p + n;
}

}  // namespace

size_t FormatFrameText(const CanMessage& m, char* out) {
    char* p = out;
    if (m.Format == 1) {
        p = PutHexId(p, m.MsgID, 8);
    } else {
        // Five spaces: a three-digit identifier ends in the column of an eight-digit one.
        p = PutText(p, "     ", 5);
        p = PutHexId(p, m.MsgID, 3);
    }
    for (uint8_t d : m.Data)
        p = PutHexByte(p, d);
    p = PutHexByte(p, m.DataLen);
    p = m.Format != 0 ? PutText(p, " Extended", 9) : PutText(p, " Standard", 9);
    p = m.Type != 0 ? PutText(p, " Remote", 7) : PutText(p, " Data  ", 7);
    return static_cast<size_t>(p - out);
}

std::string FrameText(const CanMessage& m) {
    char line[kFrameTextMax];
    return std::string(line, FormatFrameText(m, line));
}
