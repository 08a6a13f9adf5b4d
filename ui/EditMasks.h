#pragma once
// Every cell and field mask of the editors and grids, in one place. A mask is a regular
// expression matched against the whole text; an empty text is always accepted (a user may clear
// any cell). \d means the ASCII digits 0-9 only, as in every other number the user types: the
// masks are compiled without Unicode properties, so digits of other scripts are refused.
//
// Threads: any (the compiled masks are kept per thread).

#include <QRegularExpression>
#include <QString>

namespace masks {
// Names of pages, fields, series and axes: one or more characters, none of ~ ^ ! @ & $ -.
inline constexpr const char* kName = R"([^~^!^@&$\-]+)";
// A transmit row's identifier: hexadecimal digits without prefix.
inline constexpr const char* kTxId = "[0-9A-Fa-f]+";
// A page's or a series' identifier: 1 to 8 hexadecimal digits.
inline constexpr const char* kHexId8 = R"((\d|[a-f]|[A-F]){1,8})";
inline constexpr const char* kLen = "[0-8]";
// A data byte: one hexadecimal digit, or two without a leading 0.
inline constexpr const char* kData = "[1-9a-fA-F][0-9a-fA-F]?|[0-9a-fA-F]";
inline constexpr const char* kDelay = "[1-9][0-9]*|0";
inline constexpr const char* kInterval = "[0-9]+";
// Field values of a data-group page: whole numbers, or reals with a point.
inline constexpr const char* kIntegerField = "-?[1-9][0-9]*|0";
inline constexpr const char* kRealField = "-?[1-9][0-9]*|0|-?([1-9][0-9]*\\.[0-9]*|0\\.[0-9]*[1-9][0-9]*)";
// Byte lists: 1 to 8 positions 0-7 separated by commas (two spellings of the same set).
inline constexpr const char* kFieldByteList = "([0-7][,]){0,7}[0-7]";
inline constexpr const char* kSeriesByteList = "(([0-7][,]){1,7}[0-7])|([0-7])";
// A series' K (a non-zero integer or a decimal fraction) and B (as K, zero allowed).
inline constexpr const char* kK = R"((-?([1-9]\d*\.\d*|0\.\d*[1-9]\d*))|(-?[1-9]\d*))";
inline constexpr const char* kB = R"((-?([1-9]\d*\.\d*|0\.\d*[1-9]\d*|0?\.0+|0))|(-?[1-9]\d*|0))";
// A chart page's division counts and chart sizes (a whole number from 1 up), start positions.
inline constexpr const char* kCount = "[1-9][0-9]*";
inline constexpr const char* kPosition = "[0-9]+";
}  // namespace masks

// The pattern that matches exactly the texts the mask accepts, the empty text included (for
// validators as well as for MaskAccepts).
QRegularExpression AnchoredMask(const QString& pattern);
// True when text is empty or the whole text matches pattern.
bool MaskAccepts(const QString& pattern, const QString& text);
