#pragma once
// K and B of a series: parsed once into extended precision, then y = K·v + B for every value.
//
// Plain functions; safe from any thread.

#include <QString>
#include <cstdint>
#include <optional>

// A decimal number with a point and an optional exponent, read in the C locale whatever the
// user's locale; blanks around it are allowed. Nothing else (an empty text included) is a number.
std::optional<long double> ParseScaleText(const QString& text);

// K·v + B in extended precision, truncated toward zero to a signed 64-bit integer; NaN gives 0
// and values beyond the 64-bit range saturate.
int64_t ScaleValue(int64_t v, long double k, long double b);
