#pragma once
// The cell masks of the transmit grids and the send box. A mask is matched against the whole
// text, and an empty text is always accepted (a user may clear any cell).

#include <QRegularExpression>
#include <QString>

namespace TxMasks {
// Patterns as written for the masks; AnchoredMask wraps them for whole-text matching.
inline constexpr const char* kId = "[0-9A-Fa-f]+";
inline constexpr const char* kLen = "[0-8]";
inline constexpr const char* kData = "[1-9a-fA-F][0-9a-fA-F]?|[0-9a-fA-F]";
inline constexpr const char* kDelay = "[1-9][0-9]*|0";
inline constexpr const char* kInterval = "[0-9]+";
// Field values of a data-group page: whole numbers, or reals with a point.
inline constexpr const char* kIntegerField = "-?[1-9][0-9]*|0";
inline constexpr const char* kRealField = "-?[1-9][0-9]*|0|-?([1-9][0-9]*\\.[0-9]*|0\\.[0-9]*[1-9][0-9]*)";
}  // namespace TxMasks

// The pattern that matches exactly the texts the mask accepts, the empty text included.
QRegularExpression AnchoredMask(const QString& pattern);
// True when text is empty or the whole text matches pattern.
bool MaskAccepts(const QString& pattern, const QString& text);
