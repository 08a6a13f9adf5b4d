#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrameText.h"

namespace {

CanMessage Make(uint32_t id, std::initializer_list<uint8_t> data, uint8_t len, uint8_t format, uint8_t type) {
    CanMessage m{};
    m.MsgID = id;
    size_t i = 0;
    for (uint8_t d : data)
        m.Data[i++] = d;
    m.DataLen = len;
    m.Format = format;
    m.Type = type;
    return m;
}

TEST(FrameText, Lines) {
    struct Case {
        const char* name;
        CanMessage message;
        std::string line;
    };
    const Case cases[] = {
        {"extended data frame", Make(0x123, {1, 2, 3, 4, 5, 6, 7, 8}, 8, 1, 0),
         "0x00000123 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x08 Extended Data  "},
        {"standard remote frame", Make(0x7FF, {}, 0, 0, 1),
         "     0x7ff 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Standard Remote"},
        {"lower-case hex digits", Make(0x1ABCDEF0, {0xAB, 0xCD, 0xEF, 0xFF, 0x0A, 0xA0, 0x5A, 0xA5}, 8, 1, 1),
         "0x1abcdef0 0xab 0xcd 0xef 0xff 0x0a 0xa0 0x5a 0xa5 0x08 Extended Remote"},
        {"small standard identifier padded to three digits", Make(0x5, {}, 0, 0, 0),
         "     0x005 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Standard Data  "},
        {"standard identifier above 0xFFF printed unmasked", Make(0xFFFFFFFF, {}, 15, 0, 0),
         "     0xffffffff 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x0f Standard Data  "},
        {"format other than 0 or 1: standard layout, extended word", Make(0x12, {}, 0, 2, 2),
         "     0x012 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00 Extended Remote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameText(c.message), c.line);
        char buffer[kFrameTextMax + 1];
        std::memset(buffer, '#', sizeof buffer);
        const size_t n = FormatFrameText(c.message, buffer);
        EXPECT_EQ(std::string(buffer, n), c.line);
        EXPECT_LE(n, kFrameTextMax);
        EXPECT_EQ(buffer[n], '#') << "wrote past the line";
    }
    EXPECT_EQ(FrameText(Make(0xFFFFFFFF, {}, 0, 1, 1)).size(), 71u);
}

}  // namespace
