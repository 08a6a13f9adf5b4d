#include "FieldCodec.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace {

constexpr std::array<std::string_view, 10> kNames = {"u8",  "s8",  "u16", "s16",   "u32",
                                                     "s32", "u64", "s64", "float", "double"};
constexpr std::array<int, 10> kWidths = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal integer: an optional sign and at least one digit, nothing else. Leading zeros are
// still decimal. Gives false when the text is not such an integer or does not fit T.
template <typename T>
bool ParseInteger(std::string_view text, T& out) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // "+-5" is not a number.
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, 10);
    return ec == std::errc() && ptr == end;
}

// The value of an integer field's text as the 64 bits to pack. A text that is not an integer or
// does not fit a signed 64-bit integer packs 0; for "u64" the unsigned range counts as fitting,
// so 18446744073709551615 packs eight bytes 0xFF as -1 does.
uint64_t IntegerBits(std::string_view text, FieldType type) {
    int64_t v = 0;
    if (ParseInteger(text, v)) return static_cast<uint64_t>(v);
    uint64_t u = 0;
    if (type == FieldType::U64 && ParseInteger(text, u)) return u;
    return 0;
}

// A decimal number with a point as separator: an optional sign, digits with at most one point
// (at least one digit in all), an optional exponent. Blanks, hexadecimal, "inf" and "nan" are
// not numbers here.
bool IsDecimalNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && IsDigit(text[i]))
            ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    return i == text.size();
}

// The C locale, whatever the user's locale: the separator is always a point.
locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// Reads a real cell text to the nearest double; a number beyond the double range becomes an
// infinity of its sign and one below it 0 or a subnormal, as IEEE rounding gives them.
double ParseReal(std::string_view text) {
    if (!IsDecimalNumber(text)) throw FieldConversionError("'" + std::string(text) + "' is not a number");
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    double d = 0;
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, d, std::chars_format::general);
    if (ec == std::errc() && ptr == end) return d;
    // Out of range: strtod rounds such values the IEEE way; it needs a terminated text.
    const std::string terminated(text);
    return strtod_l(terminated.c_str(), nullptr, CLocale());
}

// Rounds to single precision without converting a value beyond the float range (undefined in
// C++): such a value rounds to the largest float or to infinity as IEEE rounding does.
float ToFloat(double d) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isnan(d) || std::fabs(d) <= kMax) return static_cast<float>(d);
    // Halfway between the largest float and 2^128 rounds to even, which is infinity.
    const double halfway = kMax + std::ldexp(1.0, 103);
    const float magnitude =
        std::fabs(d) >= halfway ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    return d < 0 ? -magnitude : magnitude;
}

// Truncates toward zero without undefined conversions: NaN gives 0, values beyond the signed
// 64-bit range saturate.
int64_t TruncateToInt64(double d) {
    if (std::isnan(d)) return 0;
    constexpr double kTwo63 = 9223372036854775808.0;
    if (d >= kTwo63) return std::numeric_limits<int64_t>::max();
    if (d < -kTwo63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

void StoreLittleEndian(uint64_t bits, uint8_t (&scratch)[8]) {
    for (int i = 0; i < 8; ++i)
        scratch[i] = static_cast<uint8_t>(bits >> (8 * i));
}

uint64_t LoadLittleEndian(const uint8_t (&scratch)[8], int width) {
    uint64_t bits = 0;
    for (int i = 0; i < width; ++i)
        bits |= static_cast<uint64_t>(scratch[i]) << (8 * i);
    return bits;
}

// The raw value of the first bytes of scratch as the type, in double precision.
double ReadAsDouble(const uint8_t (&scratch)[8], FieldType type) {
    const uint64_t bits = LoadLittleEndian(scratch, FieldTypeWidth(type));
    switch (type) {
        case FieldType::U8:
        case FieldType::U16:
        case FieldType::U32:
        case FieldType::U64:
            return static_cast<double>(bits);
        case FieldType::S8:
            return static_cast<int8_t>(bits);
        case FieldType::S16:
            return static_cast<int16_t>(bits);
        case FieldType::S32:
            return static_cast<int32_t>(bits);
        case FieldType::S64:
            return static_cast<double>(static_cast<int64_t>(bits));
        case FieldType::Float: {
            float f;
            const auto low = static_cast<uint32_t>(bits);
            std::memcpy(&f, &low, sizeof f);
            return f;
        }
        case FieldType::Double: {
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
    }
    return 0;
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

const std::array<std::string_view, 10>& FieldTypeNames() {
    return kNames;
}

std::optional<FieldType> FieldTypeForEncode(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<FieldType>(i);
    return std::nullopt;
}

std::optional<FieldType> FieldTypeForDecode(std::string_view name) {
    // The longest name has six characters; anything longer matches none.
    constexpr size_t kLongest = 6;
    if (name.size() > kLongest) return std::nullopt;
    char lower[kLongest];
    for (size_t i = 0; i < name.size(); ++i)
        lower[i] = AsciiLower(name[i]);
    return FieldTypeForEncode(std::string_view(lower, name.size()));
}

int FieldTypeWidth(std::string_view name) {
    const std::optional<FieldType> type = FieldTypeForEncode(name);
    return type ? FieldTypeWidth(*type) : 0;
}

int FieldTypeWidth(FieldType type) {
    return kWidths[static_cast<size_t>(type)];
}

ByteList StrToList(std::string_view text) {
    ByteList list;
    for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',')) {
        int position = 0;
        if (!ParseInteger(text.substr(0, comma), position)) position = 0;
        list.push_back(position);
        text.remove_prefix(comma + 1);
    }
    if (!text.empty()) list.push_back(IsDigit(text.front()) ? text.front() - '0' : 0);
    return list;
}

std::string ListToStr(const ByteList& list) {
    std::string text;
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0) text.push_back(',');
        text += std::to_string(list[i]);
    }
    return text;
}

int EncodeField(std::optional<std::string_view> value, std::string_view typeName, const ByteList& list,
                uint8_t (&data)[8]) {
    const int entries = static_cast<int>(list.size());
    const std::optional<FieldType> type = FieldTypeForEncode(typeName);
    if (!type) return entries;

    // Bytes beyond what the value fills, and list entries past the eighth, place 0.
    uint8_t scratch[8] = {};
    if (value && !value->empty()) {
        switch (*type) {
            case FieldType::Float: {
                const float f = ToFloat(ParseReal(*value));
                uint32_t bits;
                std::memcpy(&bits, &f, sizeof bits);
                StoreLittleEndian(bits, scratch);
                break;
            }
            case FieldType::Double: {
                const double d = ParseReal(*value);
                uint64_t bits;
                std::memcpy(&bits, &d, sizeof bits);
                StoreLittleEndian(bits, scratch);
                break;
            }
            default: {
                // Wrapping to the type's width is taking its low bytes.
                const uint64_t bits = IntegerBits(*value, *type);
                StoreLittleEndian(bits, scratch);
                const int width = FieldTypeWidth(*type);
                std::memset(scratch + width, 0, sizeof scratch - static_cast<size_t>(width));
                break;
            }
        }
    }

    for (size_t i = 0; i < list.size(); ++i) {
        const int position = list[i];
        if (position < 0 || position > 7) continue;
        data[position] = i < sizeof scratch ? scratch[i] : 0;
    }
    return entries;
}

uint8_t PackedDataLen(uint64_t listLengthSum) {
    return uint8_t(std::min<uint64_t>(listLengthSum, 8));
}

bool FieldIntegerTextConverts(std::string_view text, FieldType type) {
    int64_t v = 0;
    uint64_t u = 0;
    return ParseInteger(text, v) || (type == FieldType::U64 && ParseInteger(text, u));
}

int64_t DecodeField(const uint8_t (&data)[8], const ByteList& list, std::string_view typeName) {
    const std::optional<FieldType> type = FieldTypeForDecode(typeName);
    return type ? DecodeField(data, list, *type) : 0;
}

int64_t DecodeField(const uint8_t (&data)[8], const ByteList& list, FieldType type) {
    uint8_t scratch[8] = {};
    const size_t n = list.size() < sizeof scratch ? list.size() : sizeof scratch;
    for (size_t i = 0; i < n; ++i) {
        const int position = list[i];
        scratch[i] = position >= 0 && position <= 7 ? data[position] : 0;
    }
    return TruncateToInt64(ReadAsDouble(scratch, type));
}
