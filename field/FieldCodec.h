#pragma once
// The typed field codec: a value of one of ten numeric types placed at chosen bytes among the
// eight data bytes of a CAN frame. The transmit side packs typed cell texts into a frame; the
// receive side reads raw values out of frames (scaling by K and B is the charts' business, not
// this codec's).
//
// Plain functions of their arguments; no state, no Qt. Safe to call from any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The ten types, in the order the editors offer them.
enum class FieldType : uint8_t { U8, S8, U16, S16, U32, S32, U64, S64, Float, Double };

// "u8", "s8", "u16", "s16", "u32", "s32", "u64", "s64", "float", "double", in FieldType order.
const std::array<std::string_view, 10>& FieldTypeNames();

// Packing matches the name exactly (letter case significant); reading ignores letter case.
std::optional<FieldType> FieldTypeForEncode(std::string_view name);
std::optional<FieldType> FieldTypeForDecode(std::string_view name);

// 1, 2, 4 or 8; 0 for a name that is none of the ten (letter case significant).
int FieldTypeWidth(std::string_view name);
int FieldTypeWidth(FieldType type);

// A list of byte positions: entry i is where byte i of the value's little-endian representation
// goes (packing) or comes from (reading). Entries are whatever the text held; positions outside
// 0..7 are kept and skipped when used.
using ByteList = std::vector<int>;

// "0,1,2,3" -> {0,1,2,3}. A piece before a comma that is not a decimal integer gives 0; after the
// last comma only the first character counts; an empty last piece adds nothing.
ByteList StrToList(std::string_view text);
// {0,1} -> "0,1"; an empty list gives "".
std::string ListToStr(const ByteList& list);

// A float or double cell text that is not a number.
class FieldConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Packs one field into data (changed in place) and gives the number of list entries (skipped
// positions included), which the caller adds up into DataLen. An absent or empty value packs
// FieldTypeWidth zero bytes. Integer texts that do not convert pack as 0; out-of-range integers
// wrap. A name that is none of the ten packs nothing and still gives the list's length. Throws
// FieldConversionError for a float or double text that is not a number (data is then unchanged).
// Integer texts are decimal (leading zeros too), with an optional sign; "u64" also takes
// 2^63..2^64-1. Real texts are decimal numbers with a point and an optional exponent, read in the
// C locale whatever the user's locale, and rounded to the type as IEEE arithmetic rounds (a number
// too large for it becomes an infinity of its sign); blanks, hexadecimal, "inf" and "nan" are not
// numbers. List entries beyond the value's width, and entries past the eighth, place 0.
int EncodeField(std::optional<std::string_view> value, std::string_view typeName, const ByteList& list,
                uint8_t (&data)[8]);

// A frame's DataLen from the list lengths of its fields added up: the sum up to 8, and 8 above
// (a frame's length code holds 0 to 8; an adapter that kept only its low bits would send a
// length nobody chose).
uint8_t PackedDataLen(uint64_t listLengthSum);

// True when an integer field's text converts: a decimal integer that fits a signed 64-bit
// integer, or for "u64" an unsigned one. EncodeField packs any other text of an integer type as 0.
bool FieldIntegerTextConverts(std::string_view text, FieldType type);

// Reads one field: gathers the listed bytes (a position outside 0..7, or a byte the list does
// not cover, reads 0), reads them as the type, little-endian, and truncates toward zero to a
// signed 64-bit integer. Reals that are NaN give 0; beyond the 64-bit range they saturate. A
// name that is none of the ten gives 0.
int64_t DecodeField(const uint8_t (&data)[8], const ByteList& list, std::string_view typeName);
// The same with the type already resolved (the per-frame path of the chart feeding).
int64_t DecodeField(const uint8_t (&data)[8], const ByteList& list, FieldType type);
