// What one side packs, the other reads back: every type, at scattered positions in any order,
// leaving the bytes outside the list alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <string>

#include "FieldCodec.h"

namespace {

// Inclusive bounds that random values for one type are drawn from.
struct Range {
    FieldType type;
    int64_t low;
    int64_t high;
};

// Ranges the type holds exactly and that double precision carries exactly.
constexpr int64_t kExact = int64_t{1} << 53;
// Float stops at 2^24, the largest range of integers single precision holds exactly; U64 and S64
// stop at 2^53 because decoding passes through a double.
constexpr Range kRanges[] = {
    {FieldType::U8, 0, 255},
    {FieldType::S8, -128, 127},
    {FieldType::U16, 0, 65535},
    {FieldType::S16, -32768, 32767},
    {FieldType::U32, 0, 4294967295LL},
    {FieldType::S32, -2147483648LL, 2147483647LL},
    {FieldType::U64, 0, kExact},
    {FieldType::S64, -kExact, kExact},
    {FieldType::Float, -(1 << 24), 1 << 24},
    {FieldType::Double, -kExact, kExact},
};

TEST(FieldRoundTrip, WhatIsPackedReadsBackAtAnyPositions) {
    // A fixed seed keeps every run's values and positions the same, so a failure reproduces.
    std::mt19937_64 random(20261213);
    for (const Range& r : kRanges) {
        // Encode and decode are driven by name, taken from FieldTypeNames at the type's index.
        const std::string name(FieldTypeNames()[static_cast<size_t>(r.type)]);
        const int width = FieldTypeWidth(r.type);
        for (int round = 0; round < 200; ++round) {
            // All eight positions are shuffled: the first width of them form the field in a random
            // order, and the rest must come through untouched.
            std::vector<int> positions(8);
            std::iota(positions.begin(), positions.end(), 0);
            std::shuffle(positions.begin(), positions.end(), random);
            const ByteList list(positions.begin(), positions.begin() + width);
            const int64_t value = std::uniform_int_distribution<int64_t>(r.low, r.high)(random);

            uint8_t before[8];
            // Random starting bytes, so the untouched check cannot pass by accident on zeros.
            for (uint8_t& b : before)
                b = static_cast<uint8_t>(random());
            uint8_t data[8];
            std::memcpy(data, before, sizeof data);
            const std::string text = std::to_string(value);
            SCOPED_TRACE(name + " " + text + " at " + ListToStr(list));

            // ASSERT ends the round early if the count differs, since the later checks assume
            // width positions were packed.
            ASSERT_EQ(EncodeField(text, name, list, data), width);
            EXPECT_EQ(DecodeField(data, list, name), value);
            // positions[width] to positions[7] were never in the list.
            for (int p = width; p < 8; ++p)
                EXPECT_EQ(data[positions[p]], before[positions[p]]) << "position " << positions[p];
        }
    }
}

// Real text packs as float or double and reads back as int64 truncated toward zero, so 2.5 reads 2
// and -0.999 reads 0.
TEST(FieldRoundTrip, RealsReadBackTruncatedTowardZero) {
    const std::vector<std::pair<std::string, int64_t>> cases = {
        {"2.5", 2}, {"-2.5", -2}, {"0.999", 0}, {"-0.999", 0}, {"1.", 1}, {"16777216.75", 16777216},
        {"-7", -7}};
    // The reversed eight-entry list also serves float, whose entries past its four-byte width get
    // zeros per the encode table.
    const ByteList list = {7, 6, 5, 4, 3, 2, 1, 0};
    for (const char* type : {"float", "double"}) {
        for (const auto& [text, expected] : cases) {
            SCOPED_TRACE(std::string(type) + " " + text);
            uint8_t data[8] = {};
            EncodeField(text, type, list, data);
            EXPECT_EQ(DecodeField(data, list, type), expected);
        }
    }
    // Beyond what single precision carries, the packed value is the nearest float.
    uint8_t data[8] = {};
    // 16777217 is 2^24+1, which single precision cannot hold, so it packs as the nearest float,
    // 2^24.
    EncodeField("16777217", "float", {0, 1, 2, 3}, data);
    EXPECT_EQ(DecodeField(data, {0, 1, 2, 3}, "float"), 16777216);
}

TEST(FieldRoundTrip, FieldsOfAMessageAddUpToItsLength) {
    // A data-group row: the caller zeroes the bytes once, packs each field and adds the results.
    uint8_t data[8] = {};
    int length = 0;
    // Each call's result counts its list entries: 2 here, 1 for the s8, 1 for the absent value,
    // and 2 for the unknown type that writes nothing, giving 6.
    length += EncodeField("4660", "u16", StrToList("0,1"), data);
    length += EncodeField("-2", "s8", StrToList("2"), data);
    length += EncodeField(std::nullopt, "u8", StrToList("3"), data);
    length += EncodeField("9", "bogus", StrToList("4,5"), data);
    EXPECT_EQ(length, 6);
    // 4660 lands little-endian as 34 12, -2 as s8 is FE, and the absent u8 stays 0.
    const uint8_t expected[8] = {0x34, 0x12, 0xFE, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(data, expected, 8), 0);
    EXPECT_EQ(DecodeField(data, StrToList("0,1"), "u16"), 4660);
    EXPECT_EQ(DecodeField(data, StrToList("2"), "s8"), -2);
}

}  // namespace
