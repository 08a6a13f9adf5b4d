/*
 * Checks how CellToInt reads cell text as hex or decimal, including out-of-range and malformed
 * text that gives 0 or is clamped, and checks that CellToCount never returns a negative number.
 */
#include <gtest/gtest.h>

#include "CellToInt.h"

namespace {
struct CellCase {
    const char* text;
    // True reads the text as hexadecimal, false as decimal.
    bool hex;
    int32_t expected;
};

TEST(CellToInt, ReadsCellsAsTheEngineExpects) {
    const CellCase cases[] = {
        {"", true, 0},
        {"", false, 0},
        {"18FF50E5", true, 0x18FF50E5},
        {"FFFFFFFF", true, -1},  // eight digits: the 32-bit pattern
        {"80000000", true, static_cast<int32_t>(0x80000000u)},
        {"123456789", true, 0},  // nine significant digits
        {"000000001", true, 1},  // leading zeros are not significant
        {"ff", true, 255},
        {"1FF", true, 0x1FF},
        {"G1", true, 0},
        {"0x10", true, 0},
        {"010", false, 10},  // base 10, not octal
        {"1000", false, 1000},
        {"2147483647", false, 2147483647},
        {"99999999999", false, 2147483647},  // clamped
        {"-99999999999", false, -2147483647 - 1},
        {"-5", false, -5},
        {"12a", false, 0},
        {"-", false, 0},
    };
    for (const CellCase& c : cases) {
        // The streamed text names the cell and the base of a failing case.
        EXPECT_EQ(CellToInt(QString::fromUtf8(c.text), c.hex), c.expected)
            << c.text << (c.hex ? " hex" : " dec");
    }
}

TEST(CellToInt, CountsNeverGoNegative) {
    EXPECT_EQ(CellToCount(""), 0);
    EXPECT_EQ(CellToCount("-7"), 0);
    EXPECT_EQ(CellToCount("0007"), 7);
    // Overflow clamps to the largest int32_t, as CellToInt does for decimal text.
    EXPECT_EQ(CellToCount("99999999999"), 2147483647);
}

}  // namespace
