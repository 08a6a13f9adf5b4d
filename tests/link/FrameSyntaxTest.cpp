// The can-utils frame syntax that varnel-cli send reads and candump logs carry.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "CanFrameSyntax.h"
#include "TestFrames.h"

namespace {

// The canonical text differs from the input where the input has dots, lower-case digits or an "R0"
// length.
struct GoodCase {
    const char* text;
    CanMessage expected;
    const char* canonical;  // how candump writes it back
};

// The digit count sets Format, so 8 digits give 1 (extended) and 3 give 0. "R" sets Type to 1, and
// dots only separate bytes. For example, "18FF50E5#01.02.03" parses to Format 1 with DataLen 3,
// and "123#R0" formats as "123#R" because a zero remote length is left off.
TEST(FrameSyntax, GoodFramesGiveTheirRecords) {
    const std::vector<GoodCase> cases = {
        {"123#DEADBEEF", MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF}), "123#DEADBEEF"},
        {"18FF50E5#01.02.03", MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3}), "18FF50E5#010203"},
        {"5ab#aa.bb", MakeFrame(0x5AB, 0, 0, 2, {0xAA, 0xBB}), "5AB#AABB"},
        {"123#", MakeFrame(0x123, 0, 0, 0, {}), "123#"},
        {"7FF#1122334455667788", MakeFrame(0x7FF, 0, 0, 8, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}),
         "7FF#1122334455667788"},
        {"000#00", MakeFrame(0, 0, 0, 1, {0}), "000#00"},
        {"1FFFFFFF#.11.22.", MakeFrame(0x1FFFFFFF, 1, 0, 2, {0x11, 0x22}), "1FFFFFFF#1122"},
        {"00000001#", MakeFrame(1, 1, 0, 0, {}), "00000001#"},
        {"7FF#R", MakeFrame(0x7FF, 0, 1, 0, {}), "7FF#R"},
        {"7FF#R8", MakeFrame(0x7FF, 0, 1, 8, {}), "7FF#R8"},
        {"18FF50E5#r3", MakeFrame(0x18FF50E5, 1, 1, 3, {}), "18FF50E5#R3"},
        {"123#R0", MakeFrame(0x123, 0, 1, 0, {}), "123#R"},
        {"5a1#0a0B", MakeFrame(0x5A1, 0, 0, 2, {0x0A, 0x0B}), "5A1#0A0B"},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.text);
        CanMessage m;
        std::string error;
        // ASSERT here ends the whole test, not just this case, and prints the parser's error text.
        ASSERT_EQ(ParseCanFrame(c.text, m, error), CanFrameParse::Ok) << error;
        EXPECT_TRUE(SameRecord(m, c.expected));
        // Every good line here leaves ReplyFlag at 0, so the frame text alone never marks a record
        // as an adapter reply.
        EXPECT_EQ(m.ReplyFlag, 0);
        EXPECT_EQ(FormatCanFrame(m), c.canonical);
        CanMessage again;
        // The canonical text is parsed again and must give the same record, so format and parse
        // round-trip.
        ASSERT_EQ(ParseCanFrame(FormatCanFrame(m), again, error), CanFrameParse::Ok);
        EXPECT_TRUE(SameRecord(again, m));
    }
}

// The identifier's width is set only by its digit count, so a large 3-digit value is refused
// rather than taken as extended. The error text writes it in upper case although the input was
// lower case.
TEST(FrameSyntax, AnIdentifierAboveStandardRangeIsRefused) {
    // "abc" is 0xABC: above 7FF, so not a standard identifier.
    CanMessage m;
    std::string error;
    EXPECT_EQ(ParseCanFrame("abc#aa.bb", m, error), CanFrameParse::Bad);
    EXPECT_EQ(error, "standard identifier ABC exceeds 7FF");
}

// Result is Bad for most errors and FdFrame for "##", and the error text is compared exactly.
struct BadCase {
    const char* text;
    CanFrameParse result;
    const char* error;
};

// The cases show the order of checks. A missing '#' is reported before the identifier's length,
// "##" is reported as FD even with no data, and "123#R_3" reports the _dlc suffix rather than a
// remote-length error.
TEST(FrameSyntax, BadFramesSayWhatIsWrong) {
    const std::vector<BadCase> cases = {
        {"123", CanFrameParse::Bad, "missing '#' between identifier and data"},
        {"12#00", CanFrameParse::Bad,
         "identifier '12' must have 3 hex digits (standard) or 8 hex digits (extended)"},
        {"1234#00", CanFrameParse::Bad,
         "identifier '1234' must have 3 hex digits (standard) or 8 hex digits (extended)"},
        {"#00", CanFrameParse::Bad,
         "identifier '' must have 3 hex digits (standard) or 8 hex digits (extended)"},
        {"800#00", CanFrameParse::Bad, "standard identifier 800 exceeds 7FF"},
        {"20000000#00", CanFrameParse::Bad, "extended identifier 20000000 exceeds 1FFFFFFF"},
        {"12G#00", CanFrameParse::Bad, "bad hex digit 'G' in identifier"},
        {"123#0G", CanFrameParse::Bad, "bad hex digit 'G' in data"},
        {"123#x1", CanFrameParse::Bad, "bad hex digit 'x' in data"},
        {"123#012", CanFrameParse::Bad, "odd number of hex digits in data"},
        {"123#0.12", CanFrameParse::Bad, "odd number of hex digits in data"},
        {"123#112233445566778899", CanFrameParse::Bad, "more than 8 data bytes"},
        {"123##1", CanFrameParse::FdFrame, "CAN FD frames (##) are not supported"},
        {"123##", CanFrameParse::FdFrame, "CAN FD frames (##) are not supported"},
        {"123#R9", CanFrameParse::Bad, "remote frame length '9' must be one digit 0-8"},
        {"123#R12", CanFrameParse::Bad, "remote frame length '12' must be one digit 0-8"},
        {"123#1122334455667788_9", CanFrameParse::Bad, "the _dlc suffix is not supported"},
        {"123#R_3", CanFrameParse::Bad, "the _dlc suffix is not supported"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.text);
        CanMessage m;
        std::string error;
        EXPECT_EQ(ParseCanFrame(c.text, m, error), c.result);
        EXPECT_EQ(error, c.error);
    }
}

// The fourth argument turns error-frame recognition on. Without it, "20000080" is just an extended
// identifier above 1FFFFFFF and is Bad.
TEST(FrameSyntax, ErrorFramesAreRecognizedOnlyWhenAsked) {
    CanMessage m;
    std::string error;
    EXPECT_EQ(ParseCanFrame("20000080#0000000000000000", m, error, true), CanFrameParse::ErrorFrame);
    EXPECT_EQ(ParseCanFrame("20000080#0000000000000000", m, error, false), CanFrameParse::Bad);
    // Bits above the error flag are no identifier at all.
    EXPECT_EQ(ParseCanFrame("40000000#00", m, error, true), CanFrameParse::Bad);
    // A 3-digit identifier never marks an error frame.
    EXPECT_EQ(ParseCanFrame("7FF#00", m, error, true), CanFrameParse::Ok);
}

// Formatting does not validate the record. DataLen is cut to 8, and a remote record with DataLen 9
// writes a bare "R". The identifier is masked to its 11 or 29 bits: 0xFFFFF923 & 0x7FF is 0x123,
// 0x800 becomes 000, and 0x20000001 becomes 00000001.
TEST(FrameSyntax, FormattingFollowsTheRecord) {
    // Data bytes beyond DataLen are not written; a length above 8 writes all eight.
    CanMessage m = MakeFrame(0x12, 0, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(FormatCanFrame(m), "012#0102");
    m.DataLen = 12;
    EXPECT_EQ(FormatCanFrame(m), "012#0102030405060708");
    m.Format = 1;
    m.DataLen = 0;
    EXPECT_EQ(FormatCanFrame(m), "00000012#");
    m.Type = 1;
    m.DataLen = 9;
    EXPECT_EQ(FormatCanFrame(m), "00000012#R");

    // The record does not check its identifier; the line keeps only the identifier's bits, so
    // it always has 3 or 8 digits and reads back.
    const std::pair<CanMessage, std::string> unchecked[] = {
        {MakeFrame(0xFFFFF923, 0, 0, 1, {0xAB}), "123#AB"},
        {MakeFrame(0x800, 0, 1, 2, {}), "000#R2"},
        {MakeFrame(0xFFFFFFFF, 1, 0, 0, {}), "1FFFFFFF#"},
        {MakeFrame(0x20000001, 1, 0, 0, {}), "00000001#"},
    };
    // Each masked line must also parse back Ok.
    for (const auto& [record, text] : unchecked) {
        SCOPED_TRACE(text);
        EXPECT_EQ(FormatCanFrame(record), text);
        CanMessage again;
        std::string error;
        EXPECT_EQ(ParseCanFrame(FormatCanFrame(record), again, error), CanFrameParse::Ok) << error;
    }
}

// ParseCanId sets format from the digit count alone. format starts at 9 to show that the call
// overwrites it, "0000ABCD" is extended despite its small value, and five digits fit neither
// width.
TEST(FrameSyntax, IdentifierAlone) {
    uint32_t id = 0;
    uint8_t format = 9;
    std::string error;
    EXPECT_TRUE(ParseCanId("7ff", id, format, error));
    EXPECT_EQ(id, 0x7FFu);
    EXPECT_EQ(format, 0);
    EXPECT_TRUE(ParseCanId("0000ABCD", id, format, error));
    EXPECT_EQ(id, 0xABCDu);
    EXPECT_EQ(format, 1);
    EXPECT_FALSE(ParseCanId("12345", id, format, error));
}

}  // namespace
