// Packing and reading of typed fields, one table each, and the text form of byte lists.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "FieldCodec.h"

namespace {

using Bytes = std::array<uint8_t, 8>;

// Bound that decodes of positive infinity, values of 2^63 and above, and u64 values past s64 are
// expected to saturate to.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Bound that decodes of negative infinity and values below -2^63 are expected to saturate to.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Starting bytes of 0xAA in every place, so a byte left alone by a call stays distinguishable from
// a byte the call wrote as zero.
const Bytes kFilled = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
// Starting bytes of all zeros, so each byte a call writes stands out in the expected row.
const Bytes kZero = {};

// Renders the eight bytes as upper-case two-digit hex, each followed by a blank, so a failed
// comparison prints the whole buffer readably; buf holds two digits, the blank and the terminator.
std::string Hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    return s;
}

// One encode row: the text to pack, the type name, the list of byte positions, the buffer before
// the call and the buffer expected after it.
struct EncodeCase {
    const char* what;
    // nullopt stands for an absent value and is kept apart from empty text, though the table
    // expects both to pack zeros.
    std::optional<std::string> value;
    std::string type;
    // Entry i is the buffer position of the field's i-th byte counted from the lowest, so {0, 1}
    // packs 4660 as 34 12 (little-endian) and {1, 0} packs it as 12 34.
    ByteList list;
    Bytes before;
    Bytes after;
};

// Beyond the byte layout, the table pins down several rules: a repeated position keeps the later
// byte, and integers wrap to the type's width. Text that is not a plain decimal integer, or that
// does not fit, packs zeros. Unknown or differently cased type names leave the buffer untouched.
// Positions outside 0-7 are skipped, and list entries past the type's width place zeros.
TEST(EncodeField, PacksAsTheTableSays) {
    const std::vector<EncodeCase> cases = {
        {"u16 little-endian",
         "4660",
         "u16",
         {0, 1},
         kFilled,
         {0x34, 0x12, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"u16 big-endian", "4660", "u16", {1, 0}, kFilled, {0x12, 0x34, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"same position twice keeps the later byte", "4660", "u16", {0, 0}, kZero, {0x12}},
        {"300 as u8 wraps", "300", "u8", {0}, kZero, {0x2C}},
        {"-1 as u16", "-1", "u16", {0, 1}, kZero, {0xFF, 0xFF}},
        {"-1 as u64",
         "-1",
         "u64",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kZero,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"-128 as s8", "-128", "s8", {3}, kZero, {0, 0, 0, 0x80}},
        {"plus sign", "+5", "s8", {0}, kZero, {5}},
        {"leading zeros are decimal", "010", "u8", {0}, kZero, {10}},
        {"2^32 as u32 wraps to 0",
         "4294967296",
         "u32",
         {0, 1, 2, 3},
         kFilled,
         {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"u64 of 2^64-1 is read unsigned",
         "18446744073709551615",
         "u64",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kZero,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"u64 of 2^63 is read unsigned",
         "9223372036854775808",
         "u64",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kFilled,
         {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"u64 of 2^64 does not fit", "18446744073709551616", "u64", {0, 1, 2, 3, 4, 5, 6, 7}, kFilled, kZero},
        {"s64 of 2^63 does not fit", "9223372036854775808", "s64", {0, 1, 2, 3, 4, 5, 6, 7}, kFilled, kZero},
        {"u32 of 2^63 does not fit",
         "9223372036854775808",
         "u32",
         {0, 1, 2, 3},
         kFilled,
         {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"integer text with a fraction packs 0",
         "1.5",
         "u8",
         {0},
         kFilled,
         {0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"integer text with trailing letters packs 0",
         "12abc",
         "s16",
         {0, 1},
         kFilled,
         {0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"integer text with a blank packs 0",
         " 7",
         "u8",
         {0},
         kFilled,
         {0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"absent value packs zero bytes",
         std::nullopt,
         "u32",
         {0, 1, 2, 3},
         kFilled,
         {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"empty text packs like an absent value",
         "",
         "double",
         {7, 6},
         kFilled,
         {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0, 0}},
        {"empty float text does not throw",
         "",
         "float",
         {0, 1, 2, 3},
         kFilled,
         {0, 0, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"capital type name packs nothing", "5", "U8", {0}, kFilled, kFilled},
        {"unknown type name packs nothing", "5", "int", {0, 1}, kFilled, kFilled},
        {"type name with a blank packs nothing", "5", "u8 ", {0}, kFilled, kFilled},
        {"positions outside 0-7 are skipped",
         "1",
         "u32",
         {0, 1, 9, 2},
         kFilled,
         {1, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"negative position skipped", "4660", "u16", {-1, 0}, kZero, {0x12}},
        {"list from the text 9,x", "4660", "u16", StrToList("9,x"), kZero, {0x12}},
        {"list longer than the width places zeros",
         "5",
         "u8",
         {1, 0, 2},
         kFilled,
         {0, 5, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {"entries past the eighth place zeros",
         "-1",
         "s64",
         {0, 1, 2, 3, 4, 5, 6, 7, 0},
         kZero,
         {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"empty list packs nothing", "5", "u8", {}, kFilled, kFilled},
        {"float 2.75", "2.75", "float", {0, 1, 2, 3}, kZero, {0x00, 0x00, 0x30, 0x40}},
        {"float big-endian", "2.75", "float", {3, 2, 1, 0}, kZero, {0x40, 0x30, 0x00, 0x00}},
        {"float rounds to single precision", "0.1", "float", {0, 1, 2, 3}, kZero, {0xCD, 0xCC, 0xCC, 0x3D}},
        {"float with a trailing point", "1.", "float", {0, 1, 2, 3}, kZero, {0x00, 0x00, 0x80, 0x3F}},
        {"float negative fraction", "-0.5", "float", {0, 1, 2, 3}, kZero, {0x00, 0x00, 0x00, 0xBF}},
        {"float integer text", "-3", "float", {0, 1, 2, 3}, kZero, {0x00, 0x00, 0x40, 0xC0}},
        {"float beyond its range is infinite",
         "1e39",
         "float",
         {0, 1, 2, 3},
         kZero,
         {0x00, 0x00, 0x80, 0x7F}},
        {"negative float beyond its range", "-1e39", "float", {0, 1, 2, 3}, kZero, {0x00, 0x00, 0x80, 0xFF}},
        {"just above the largest float rounds to it",
         "3.4028235e38",
         "float",
         {0, 1, 2, 3},
         kZero,
         {0xFF, 0xFF, 0x7F, 0x7F}},
        {"double 2.75", "2.75", "double", {0, 1, 2, 3, 4, 5, 6, 7}, kZero, {0, 0, 0, 0, 0, 0, 0x06, 0x40}},
        {"double with an exponent",
         "1e3",
         "double",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kZero,
         {0, 0, 0, 0, 0, 0x40, 0x8F, 0x40}},
        {"double beyond its range is infinite",
         "1e400",
         "double",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kZero,
         {0, 0, 0, 0, 0, 0, 0xF0, 0x7F}},
        {"double below its range is 0",
         "-1e-400",
         "double",
         {0, 1, 2, 3, 4, 5, 6, 7},
         kFilled,
         {0, 0, 0, 0, 0, 0, 0, 0x80}},
    };
    for (const EncodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A raw eight-byte buffer, as EncodeField takes; each case starts it from its own before
        // row.
        uint8_t data[8];
        std::memcpy(data, c.before.data(), 8);
        // Turns the stored string into a view without turning nullopt into empty text, so the
        // absent-value row really passes nullopt.
        const std::optional<std::string_view> value =
            c.value ? std::optional<std::string_view>(*c.value) : std::nullopt;
        // In every row the result equals the list's length, even for unknown type names, skipped
        // positions and an empty list. The result therefore counts list entries, not bytes
        // actually written.
        EXPECT_EQ(EncodeField(value, c.type, c.list, data), static_cast<int>(c.list.size()));
        Bytes got;
        std::memcpy(got.data(), data, 8);
        // Comparing the hex text rather than the arrays makes a mismatch print both full buffers.
        EXPECT_EQ(Hex(got), Hex(c.after));
    }
}

// Real types, unlike integer types, reject bad text by throwing instead of packing zeros; empty
// text is the exception and packs zeros, per the encode table.
TEST(EncodeField, RealTextThatIsNotANumberThrowsAndWritesNothing) {
    // Covers blanks, a comma as decimal mark, hex, the words nan and inf, and incomplete exponents
    // or signs; each must be refused for both float and double.
    const std::vector<std::string> texts = {"abc", "nan",   "inf",  "-inf", "infinity", " 1",
                                            "1 ",  "1,5",   "0x10", "-",    ".",        "1e",
                                            "1e+", "1.2.3", "--1",  "+-1",  "1e5x"};
    for (const char* type : {"float", "double"}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::string(type) + " '" + text + "'");
            uint8_t data[8];
            // Starting from kFilled shows that no byte is written before the throw.
            std::memcpy(data, kFilled.data(), 8);
            EXPECT_THROW(EncodeField(text, type, {0, 1, 2, 3, 4, 5, 6, 7}, data), FieldConversionError);
            Bytes got;
            std::memcpy(got.data(), data, 8);
            EXPECT_EQ(Hex(got), Hex(kFilled));
        }
    }
}

// One decode row: the buffer, the list of byte positions, the type name and the int64 the read
// must return.
struct DecodeCase {
    const char* what;
    Bytes data;
    ByteList list;
    std::string type;
    // Every type reads into int64, so reals are truncated and out-of-range values saturate, as the
    // rows show.
    int64_t expected;
};

// Decoding matches type names without regard to case, unlike encoding, and returns 0 for unknown
// names, for NaN and for positions outside 0-7. Reals truncate toward zero. Wide integers pass
// through the nearest double: 2^53+1 reads 2^53, 2^62+1 reads 2^62, and the largest s64 rounds up
// to 2^63 and saturates to kMax.
TEST(DecodeField, ReadsAsTheTableSays) {
    // The full eight-position list, used by the rows for eight-byte types.
    const ByteList all = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<DecodeCase> cases = {
        {"s16 of FF FF", {0xFF, 0xFF}, {0, 1}, "s16", -1},
        {"u16 of FF FF", {0xFF, 0xFF}, {0, 1}, "u16", 65535},
        {"s8 of 80", {0x80}, {0}, "s8", -128},
        {"u8 of 80", {0x80}, {0}, "u8", 128},
        {"u16 big-endian", {0x12, 0x34}, {1, 0}, "u16", 0x1234},
        {"u32 all ones", {0xFF, 0xFF, 0xFF, 0xFF}, {0, 1, 2, 3}, "u32", 4294967295LL},
        {"s32 lowest", {0, 0, 0, 0x80}, {0, 1, 2, 3}, "s32", -2147483648LL},
        {"positions need not be contiguous", {0x01, 0, 0, 0, 0, 0, 0, 0x02}, {7, 0}, "u16", 0x0102},
        {"capital type name reads as lower case", {0x80}, {0}, "U8", 128},
        {"mixed case type name", {0, 0, 0x30, 0x40}, {0, 1, 2, 3}, "Float", 2},
        {"unknown type name", {0x80}, {0}, "uint8", 0},
        {"empty type name", {0x80}, {0}, "", 0},
        {"float 2.75 truncates", {0, 0, 0x30, 0x40}, {0, 1, 2, 3}, "float", 2},
        {"float -2.75 truncates toward zero", {0, 0, 0x30, 0xC0}, {0, 1, 2, 3}, "float", -2},
        {"double 2.9", {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x07, 0x40}, all, "double", 2},
        {"double -2.9", {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x07, 0xC0}, all, "double", -2},
        {"float NaN", {0, 0, 0xC0, 0x7F}, {0, 1, 2, 3}, "float", 0},
        {"double NaN", {0, 0, 0, 0, 0, 0, 0xF8, 0x7F}, all, "double", 0},
        {"float infinity saturates", {0, 0, 0x80, 0x7F}, {0, 1, 2, 3}, "float", kMax},
        {"float minus infinity saturates", {0, 0, 0x80, 0xFF}, {0, 1, 2, 3}, "float", kMin},
        {"double 1e300 saturates", {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E}, all, "double", kMax},
        {"double -1e300 saturates", {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0xFE}, all, "double", kMin},
        {"double 2^63 saturates", {0, 0, 0, 0, 0, 0, 0xE0, 0x43}, all, "double", kMax},
        {"double -2^63 is the lowest", {0, 0, 0, 0, 0, 0, 0xE0, 0xC3}, all, "double", kMin},
        {"u64 of 2^63 saturates", {0, 0, 0, 0, 0, 0, 0, 0x80}, all, "u64", kMax},
        {"u64 all ones saturates", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, all, "u64", kMax},
        {"u64 beyond 2^53 goes to the nearest double",
         {0x01, 0, 0, 0, 0, 0, 0x20, 0},
         all,
         "u64",
         9007199254740992LL},
        {"s64 lowest", {0, 0, 0, 0, 0, 0, 0, 0x80}, all, "s64", kMin},
        {"s64 highest rounds up to 2^63 and saturates",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
         all,
         "s64",
         kMax},
        {"s64 of 2^62+1 goes to the nearest double",
         {0x01, 0, 0, 0, 0, 0, 0, 0x40},
         all,
         "s64",
         4611686018427387904LL},
        {"s64 of -1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, all, "s64", -1},
        {"position beyond 7 reads 0", {0x34, 0x12}, {0, 9}, "u16", 0x34},
        {"negative position reads 0", {0x34, 0x12}, {-1, 0}, "u16", 0x3400},
        {"list shorter than the width reads 0 above it", {0x78, 0x56, 0x34, 0x12}, {0}, "u32", 0x78},
        {"empty list reads 0", {0x78, 0x56, 0x34, 0x12}, {}, "u32", 0},
        {"entries past the eighth are ignored",
         {0x80, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 4, 5, 6, 7, 0, 3},
         "s8",
         -128},
        {"list from the text 9,x", {0x34, 0x12}, StrToList("9,x"), "u16", 0x3400},
    };
    // Each row is checked through both the by-name and the by-type overload.
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t data[8];
        std::memcpy(data, c.data.data(), 8);
        // The by-name overload has to cope with every row, including names that resolve to no
        // type.
        EXPECT_EQ(DecodeField(data, c.list, c.type), c.expected);
        // FieldTypeForDecode yields nullopt for names such as "uint8" and the empty name, so only
        // resolvable rows also check that the typed overload agrees.
        if (const std::optional<FieldType> type = FieldTypeForDecode(c.type)) {
            EXPECT_EQ(DecodeField(data, c.list, *type), c.expected);
        }
    }
}

// StrToList splits on commas and gives 0 for a piece that is not an integer. An empty last piece
// adds nothing, but an empty piece before a comma adds 0. After the last comma only the first
// character counts, so "12,34" gives 12, 3 and "0,-1" gives 0, 0.
TEST(StrToList, FollowsTheCommaRule) {
    const std::vector<std::pair<std::string, ByteList>> cases = {
        {"3,2,1,0", {3, 2, 1, 0}},
        {"7", {7}},
        {"0,1,2,3,4,5,6,7", {0, 1, 2, 3, 4, 5, 6, 7}},
        {"", {}},
        {"1,", {1}},      // an empty last piece adds nothing
        {",1", {0, 1}},   // an empty piece before a comma is not a number
        {"9,x", {9, 0}},  // kept as it is; used positions are checked later
        {"x", {0}},
        {"12,34", {12, 3}},  // after the last comma only the first character counts
        {"-1,0", {-1, 0}},
        {"0,-1", {0, 0}},
        {"08,1", {8, 1}},           // decimal, not octal
        {"99999999999,1", {0, 1}},  // a piece that does not fit an integer
        {" 1,2", {0, 2}},
        {"1,,2", {1, 0, 2}},
        {"a,b,c", {0, 0, 0}},
    };
    // Structured binding over the pairs; the text is quoted in the trace so leading blanks show.
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(StrToList(text), expected);
    }
}

// ListToStr joins with bare commas and no blanks, gives empty text for an empty list and keeps
// negative entries as written.
TEST(ListToStr, JoinsWithCommas) {
    const std::vector<std::pair<ByteList, std::string>> cases = {
        {{}, ""}, {{0}, "0"}, {{0, 1, 2, 3}, "0,1,2,3"}, {{1, 0}, "1,0"}, {{-1, 12}, "-1,12"}};
    for (const auto& [list, expected] : cases)
        EXPECT_EQ(ListToStr(list), expected);
}

// Width is the field's byte count for each of the ten lower-case names, and 0 for a capital name,
// the empty name or an unknown name.
TEST(FieldTypeWidth, GivesTheWidthOfEachName) {
    const std::vector<std::pair<std::string, int>> cases = {
        {"u8", 1},  {"s8", 1},    {"u16", 2},    {"s16", 2}, {"u32", 4}, {"s32", 4}, {"u64", 8},
        {"s64", 8}, {"float", 4}, {"double", 8}, {"U8", 0},  {"", 0},    {"u128", 0}};
    for (const auto& [name, width] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FieldTypeWidth(name), width);
        // FieldTypeForEncode is case-sensitive, so "U8" resolves to nothing and only the
        // lower-case rows also test the typed overload.
        if (const std::optional<FieldType> type = FieldTypeForEncode(name)) {
            EXPECT_EQ(FieldTypeWidth(*type), width);
        }
    }
    // FieldTypeNames is indexed by the FieldType value, so names[i] must map back to FieldType i.
    // A trailing "x" must break the decode lookup, so case-insensitive matching still needs the
    // whole name.
    const auto& names = FieldTypeNames();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(FieldTypeForEncode(names[i]), static_cast<FieldType>(i));
        EXPECT_EQ(FieldTypeForDecode(std::string(names[i]) + "x"), std::nullopt);
    }
    // The same capitalised name resolves for decoding but not for encoding, and a longer name
    // resolves for neither.
    EXPECT_EQ(FieldTypeForDecode("DOUBLE"), FieldType::Double);
    EXPECT_EQ(FieldTypeForEncode("DOUBLE"), std::nullopt);
    EXPECT_EQ(FieldTypeForDecode("doubles"), std::nullopt);
}

}  // namespace

namespace {

// Reports whether text packs as its own value rather than as zeros. "300" for U8 counts as
// converting even though it then wraps. U64 accepts negative text and values up to 2^64-1, while
// S64 rejects 2^63.
TEST(FieldIntegerTextConverts, TellsWhichTextsPackAsTheirValue) {
    const std::vector<std::tuple<std::string, FieldType, bool>> cases = {
        {"0", FieldType::U8, true},
        {"-9223372036854775808", FieldType::S64, true},
        {"+12", FieldType::S16, true},
        {"300", FieldType::U8, true},  // converts, then wraps
        {"9223372036854775808", FieldType::U64, true},
        {"18446744073709551615", FieldType::U64, true},
        {"9223372036854775808", FieldType::S64, false},
        {"18446744073709551616", FieldType::U64, false},
        {"-1", FieldType::U64, true},
        {"", FieldType::U8, false},
        {"1.0", FieldType::U8, false},
        {"0x10", FieldType::U8, false},
        {" 1", FieldType::U8, false},
        {"+-1", FieldType::S8, false},
        {"-", FieldType::S8, false},
    };
    for (const auto& [text, type, converts] : cases) {
        SCOPED_TRACE("'" + text + "'");
        EXPECT_EQ(FieldIntegerTextConverts(text, type), converts);
    }
}

}  // namespace
