#pragma once
// Cell text to number, as the send engine reads identifiers, lengths, data bytes, delays and
// intervals.

#include <QString>
#include <cstdint>

// Empty text gives 0. Hexadecimal: up to 32 significant bits; eight digits give the bit pattern
// they spell (also above 7FFFFFFF); more significant bits or a non-hexadecimal text give 0.
// Decimal: base 10 (leading zeros are not octal), optional sign, clamped to the 32-bit range; a
// non-number gives 0.
int32_t CellToInt(const QString& cell, bool hexadecimal);

// A delay or interval: decimal CellToInt, with a negative value (only possible from a
// hand-edited database) counting as 0.
int32_t CellToCount(const QString& cell);
