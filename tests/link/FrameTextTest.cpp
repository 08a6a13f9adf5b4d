/*
 * FrameText and FormatFrameText turn one CanMessage into the same fixed-column line. The line
 * holds the identifier in lower-case 0x hex: eight digits for extended, or at least three digits
 * right-aligned in ten columns for standard. Then come all eight data bytes, whatever DataLen
 * says, the length byte, and the Standard/Extended and Data/Remote words, with "Data" padded to
 * the width of "Remote". Each case checks that the string form and the buffer form give the same
 * text, and that the buffer form stays within kFrameTextMax.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrameText.h"
#include "TestFrames.h"

namespace {

TEST(FrameText, Lines) {
    struct Case {
        const char* name;
        CanMessage message;
        std::string line;
    };
    const Case cases[] = {
        {"extended data frame", MakeFrame(0x123, 1, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
         "0x00000123 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x08 Extended Data  "},
        {"standard remote frame", MakeFrame(0x7FF, 0, 1, 0),
         "     0x7ff 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Standard Remote"},
        {"lower-case hex digits",
         MakeFrame(0x1ABCDEF0, 1, 1, 8, {0xAB, 0xCD, 0xEF, 0xFF, 0x0A, 0xA0, 0x5A, 0xA5}),
         "0x1abcdef0 0xab 0xcd 0xef 0xff 0x0a 0xa0 0x5a 0xa5 0x08 Extended Remote"},
        {"small standard identifier padded to three digits", MakeFrame(0x5, 0, 0, 0),
         "     0x005 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Standard Data  "},
        {"standard identifier above 0xFFF printed unmasked", MakeFrame(0xFFFFFFFF, 0, 0, 15),
         "     0xffffffff 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x0f Standard Data  "},
        {"format other than 0 or 1: standard layout, extended word", MakeFrame(0x12, 2, 2, 0),
         "     0x012 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Extended Remote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameText(c.message), c.line);
        // The buffer is filled with '#' up to one byte past the limit, so a write beyond the
        // returned length changes the byte at buffer[n].
        char buffer[kFrameTextMax + 1];
        std::memset(buffer, '#', sizeof buffer);
        const size_t n = FormatFrameText(c.message, buffer);
        EXPECT_EQ(std::string(buffer, n), c.line);
        EXPECT_LE(n, kFrameTextMax);
        EXPECT_EQ(buffer[n], '#') << "wrote past the line";
    }
    // An extended remote record with an all-ones identifier gives 71 characters: 10 for the
    // identifier, 9 bytes of 5 each, and 16 for " Extended Remote".
    EXPECT_EQ(FrameText(MakeFrame(0xFFFFFFFF, 1, 1, 0)).size(), 71u);
}

}  // namespace
