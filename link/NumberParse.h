/*
 * Wraps std::from_chars so a parse counts only when it reports no error and consumed every
 * character; with trailing text it returns false even though out may already hold the leading
 * number.
 */
#pragma once
// Strict number parsing for command lines and log files: the whole text must be the number.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

template <typename T>
bool ParseDecimal(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, 10);
    return ec == std::errc() && ptr == end;
}

inline bool ParseDecimalDouble(std::string_view text, double& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // chars_format::fixed takes no exponent, so "1e3" stops at the "e" and fails the end check.
    auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    return ec == std::errc() && ptr == end;
}

// Either letter case counts; any other character gives -1.
inline int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
