// Capture log lines: the -L form the window saves, and every form it opens.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CaptureLog.h"
#include "TestFrames.h"

namespace {

// The buffer is filled with '*' first, so a byte inside the returned length that FormatCaptureLine
// did not write shows up as '*' in the comparison rather than as leftover stack contents.
std::string Formatted(int64_t micros, std::string_view iface, const CanMessage& m) {
    char line[kCaptureLineMax];
    std::memset(line, '*', sizeof line);
    const size_t n = FormatCaptureLine(micros, iface, m, line);
    EXPECT_LE(n, kCaptureLineMax);
    return std::string(line, n);
}

struct RoundTrip {
    CanMessage frame;
    const char* line;  // what is written, with its '\n'
};

TEST(CaptureLog, LinesAreWrittenAndReadBack) {
    // The cases cover 3-digit standard and 8-digit extended identifiers, data as uppercase hex
    // pairs with no separator, and remote frames written as R followed by the length digit, with
    // no digit when the length is 0. The time 1700000000123456 microseconds is written as seconds
    // plus six fraction digits, 1700000000.123456.
    const std::vector<RoundTrip> cases = {
        {MakeFrame(0x123, 0, 0, 0, {}), "(1700000000.123456) ttyUSB0 123#\n"},
        {MakeFrame(0x7FF, 0, 0, 1, {0xA5}), "(1700000000.123456) ttyUSB0 7FF#A5\n"},
        {MakeFrame(0x000, 0, 0, 3, {1, 2, 3}), "(1700000000.123456) ttyUSB0 000#010203\n"},
        {MakeFrame(0x18FF50E5, 1, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}),
         "(1700000000.123456) ttyUSB0 18FF50E5#0102030405060708\n"},
        {MakeFrame(0x1, 1, 0, 5, {0xDE, 0xAD, 0xBE, 0xEF, 0x00}),
         "(1700000000.123456) ttyUSB0 00000001#DEADBEEF00\n"},
        {MakeFrame(0x123, 0, 1, 0, {}), "(1700000000.123456) ttyUSB0 123#R\n"},
        {MakeFrame(0x123, 0, 1, 4, {}), "(1700000000.123456) ttyUSB0 123#R4\n"},
        {MakeFrame(0x1FFFFFFF, 1, 1, 8, {}), "(1700000000.123456) ttyUSB0 1FFFFFFF#R8\n"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Formatted(1700000000123456, "ttyUSB0", c.frame), c.line);
        CaptureLine parsed;
        const char* why = nullptr;
        // why is filled in only when the line gives no frame, so streaming it shows the reason
        // when the parse fails.
        ASSERT_EQ(ParseCaptureLine(c.line, parsed, &why), CaptureParse::Ok) << why;
        EXPECT_TRUE(parsed.hasTime);
        EXPECT_EQ(parsed.micros, 1700000000123456);
        EXPECT_EQ(parsed.iface, "ttyUSB0");
        EXPECT_TRUE(SameRecord(parsed.message, c.frame));
        // The old text form is the same line without its end.
        EXPECT_EQ(FormatCandumpLine(1700000000123456, "ttyUSB0", c.frame) + "\n", c.line);
    }
}

TEST(CaptureLog, EveryDataLengthRoundTrips) {
    // Nine lengths times two formats give 18 lines; the seed 0xF0 + len gives each length
    // different bytes.
    for (uint8_t len = 0; len <= 8; ++len) {
        for (uint8_t format = 0; format <= 1; ++format) {
            CanMessage m =
                SeededFrame(format != 0 ? 0x0ABCDEF1 : 0x5A5, static_cast<uint8_t>(0xF0 + len), format);
            m.DataLen = len;
            // Bytes past len are cleared, because a line carries only the first len bytes.
            for (uint8_t i = len; i < 8; ++i)
                m.Data[i] = 0;
            const std::string line = Formatted(42, "can0", m);
            SCOPED_TRACE(line);
            CaptureLine parsed;
            ASSERT_EQ(ParseCaptureLine(line, parsed, nullptr), CaptureParse::Ok);
            EXPECT_TRUE(SameRecord(parsed.message, m));
        }
    }
}

TEST(CaptureLog, WhatTheRecordCannotSayIsWrittenAsCandumpWouldWriteIt) {
    struct Case {
        CanMessage frame;
        int64_t micros;
        std::string_view iface;
        const char* line;
    };
    // Worked masks: 0xFFFFF923 & 0x7FF = 0x123 and 0x800 & 0x7FF = 0x000 for standard frames, and
    // 0xFFFFFFFF & 0x1FFFFFFF = 0x1FFFFFFF for extended ones. INT64_MAX microseconds splits into
    // 9223372036854 seconds and 775807 microseconds. The long name keeps its first 15 characters.
    const std::vector<Case> cases = {
        // Identifiers keep 11 or 29 bits; the line reads back as the masked frame.
        {MakeFrame(0xFFFFF923, 0, 0, 1, {0xAB}), 0, "can0", "(0000000000.000000) can0 123#AB\n"},
        {MakeFrame(0xFFFFFFFF, 1, 0, 0, {}), 0, "can0", "(0000000000.000000) can0 1FFFFFFF#\n"},
        {MakeFrame(0x800, 0, 1, 2, {}), 1, "can0", "(0000000000.000001) can0 000#R2\n"},
        // A length above 8 writes eight bytes; a remote frame's length above 8 is left out.
        {MakeFrame(0x12, 0, 0, 12, {1, 2, 3, 4, 5, 6, 7, 8}), 1, "can0",
         "(0000000000.000001) can0 012#0102030405060708\n"},
        {MakeFrame(0x12, 0, 1, 9, {}), 1, "can0", "(0000000000.000001) can0 012#R\n"},
        // A time before 0 is written as 0; seconds beyond ten digits keep every digit.
        {MakeFrame(0x12, 0, 0, 0, {}), -1, "can0", "(0000000000.000000) can0 012#\n"},
        {MakeFrame(0x12, 0, 0, 0, {}), INT64_MIN, "can0", "(0000000000.000000) can0 012#\n"},
        {MakeFrame(0x12, 0, 0, 0, {}), INT64_MAX, "can0", "(9223372036854.775807) can0 012#\n"},
        // The interface name is cut to the length a Linux interface name can have.
        {MakeFrame(0x12, 0, 0, 0, {}), 5, "a-very-long-port-name",
         "(0000000000.000005) a-very-long-por 012#\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Formatted(c.micros, c.iface, c.frame), c.line);
        CaptureLine parsed;
        // Each such line must parse on its own, even though it reads back as the masked or
        // shortened frame rather than the one given.
        EXPECT_EQ(ParseCaptureLine(c.line, parsed, nullptr), CaptureParse::Ok);
    }
}

TEST(CaptureLog, CandumpsReadableFormsGiveTheSameFrames) {
    struct Case {
        std::vector<const char*> lines;  // the -L form first
        bool hasTime;
        CanMessage frame;
    };
    // Each case lists the same frame in the compact form and in the spaced form with the length in
    // brackets. The spaced form may end with an ASCII column in quotes and "\r\n", may use tabs
    // between fields, and writes remote frames as "remote request" after the length.
    const std::vector<Case> cases = {
        {{"(1700000000.123456) can0 123#01020304", "(1700000000.123456)  can0  123   [4]  01 02 03 04",
          "(1700000000.123456) can0 123 [4] 01 02 03 04  '....'\r\n"},
         true,
         MakeFrame(0x123, 0, 0, 4, {1, 2, 3, 4})},
        {{"can0 123#01020304", "  can0  123   [4]  01 02 03 04", "\tcan0\t123\t[4]\t01 02 03 04\r"},
         false,
         MakeFrame(0x123, 0, 0, 4, {1, 2, 3, 4})},
        {{"(1.000000) vcan1 18FF50E5#", "(1.000000)  vcan1  18FF50E5   [0] "},
         true,
         MakeFrame(0x18FF50E5, 1, 0, 0, {})},
        {{"(1.000000) can0 1FFFFFFF#A1B2C3D4E5F60718",
          "(1.000000)  can0  1FFFFFFF   [8]  A1 B2 C3 D4 E5 F6 07 18"},
         true,
         MakeFrame(0x1FFFFFFF, 1, 0, 8, {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07, 0x18})},
        {{"(1.000000) can0 7FF#R", "(1.000000)  can0  7FF   [0]  remote request"},
         true,
         MakeFrame(0x7FF, 0, 1, 0, {})},
        {{"can0 12345678#R5", "  can0  12345678   [5]  remote request"},
         false,
         MakeFrame(0x12345678, 1, 1, 5, {})},
    };
    for (const Case& c : cases) {
        for (const char* line : c.lines) {
            SCOPED_TRACE(line);
            CaptureLine parsed;
            const char* why = nullptr;
            ASSERT_EQ(ParseCaptureLine(line, parsed, &why), CaptureParse::Ok) << why;
            EXPECT_EQ(parsed.hasTime, c.hasTime);
            if (c.hasTime) {
                // Lines whose timestamp starts with "(1." are at 1.000000 seconds, that is 1000000
                // microseconds; the rest carry 1700000000.123456.
                EXPECT_EQ(parsed.micros,
                          std::string_view(line).find("(1.") == 0 ? 1000000 : 1700000000123456);
            }
            EXPECT_TRUE(SameRecord(parsed.message, c.frame));
            // The interface is the text between the timestamp and the identifier, so it must be
            // non-empty and stop before the first blank or tab.
            EXPECT_FALSE(parsed.iface.empty());
            EXPECT_EQ(parsed.iface.find_first_of(" \t"), std::string_view::npos);
        }
    }
}

// A timestamp needs digits on both sides of the point and no sign, and seconds.micros must fit an
// int64_t count of microseconds: 9223372036854.775807 is read, but one microsecond more, or 20
// digits of seconds, is Bad. Identifiers need exactly 3 or 8 hex digits, remote lengths one digit
// from 0 to 8, and data an even number of digits, at most 8 bytes.
TEST(CaptureLog, LinesThatGiveNoFrameSayWhy) {
    struct Case {
        const char* line;
        CaptureParse result;
        const char* why;  // for ErrorFrame, FdFrame and Bad
    };
    // Lines that are empty, all blanks, or whose first non-blank character is '#' are Blank and
    // give no reason; this holds even for "  #123#11", which would otherwise look like a frame.
    // 20000080 is reported as an error frame, not as an identifier beyond 1FFFFFFF. A two-digit
    // bracketed length such as [03] in the spaced form is taken as a CAN FD frame.
    const std::vector<Case> cases = {
        {"", CaptureParse::Blank, nullptr},
        {"   \t\r", CaptureParse::Blank, nullptr},
        {"# saved by varnel", CaptureParse::Blank, nullptr},
        {"  #123#11", CaptureParse::Blank, nullptr},
        {"(1.000000) can0 20000080#0000000000000000", CaptureParse::ErrorFrame, "error frame"},
        {"(1.000000)  can0  20000080   [8]  00 00 00 00 00 00 00 00   ERRORFRAME", CaptureParse::ErrorFrame,
         "error frame"},
        {"(1.000000) can0 123##1112233", CaptureParse::FdFrame, "CAN FD frames (##) are not supported"},
        {"(1.000000)  can0  123  [03]  11 22 33", CaptureParse::FdFrame,
         "CAN FD frames (##) are not supported"},
        {"(1.) can0 123#11", CaptureParse::Bad, "expected a timestamp (seconds.micros)"},
        {"(-1.000000) can0 123#11", CaptureParse::Bad, "expected a timestamp (seconds.micros)"},
        {"(2023-11-14 22:13:20.123456) can0 123#11", CaptureParse::Bad,
         "expected a timestamp (seconds.micros)"},
        {"(1.000000) can0", CaptureParse::Bad, "expected an interface and a frame"},
        {"(1.000000)", CaptureParse::Bad, "expected an interface and a frame"},
        {"123#11", CaptureParse::Bad, "expected an interface and a frame"},
        {"(1.000000) can0 800#11", CaptureParse::Bad, "standard identifier exceeds 7FF"},
        {"(1.000000) can0 40000000#11", CaptureParse::Bad, "extended identifier exceeds 1FFFFFFF"},
        {"(1.000000) can0 1234#11", CaptureParse::Bad,
         "identifier must have 3 hex digits (standard) or 8 hex digits (extended)"},
        {"(1.000000) can0 123#1", CaptureParse::Bad, "odd number of hex digits in data"},
        {"(1.000000) can0 123#R9", CaptureParse::Bad, "remote frame length must be one digit 0-8"},
        {"(1.000000) can0 123#112233445566778899", CaptureParse::Bad, "more than 8 data bytes"},
        {"(1.000000)  can0  12G   [1]  11", CaptureParse::Bad, "bad hex digit in identifier"},
        {"(1.000000)  can0  123   [9]  11", CaptureParse::Bad,
         "expected a length [0] to [8] after the identifier"},
        {"(1.000000)  can0  123   11", CaptureParse::Bad,
         "expected a length [0] to [8] after the identifier"},
        {"(1.000000)  can0  123   [3]  11 22", CaptureParse::Bad, "fewer data bytes than the length says"},
        {"(1.000000)  can0  123   [2]  11 2", CaptureParse::Bad, "a data byte must be two hex digits"},
        {"(1.000000)  can0  123   [2]  11 2G", CaptureParse::Bad, "a data byte must be two hex digits"},
        {"(1.000000)  can0  123   [2]  remote", CaptureParse::Bad, "expected 'remote request'"},
        {"garbage", CaptureParse::Bad, "expected an interface and a frame"},
        {"(9223372036854.775807) can0 123#", CaptureParse::Ok, nullptr},
        {"(9223372036854.775808) can0 123#", CaptureParse::Bad, "expected a timestamp (seconds.micros)"},
        {"(99999999999999999999.000000) can0 123#", CaptureParse::Bad,
         "expected a timestamp (seconds.micros)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureLine parsed;
        const char* why = nullptr;
        EXPECT_EQ(ParseCaptureLine(c.line, parsed, &why), c.result);
        // Cases without a reason expect why to be left null, on Blank lines as well as on the Ok
        // line.
        if (c.why == nullptr) {
            EXPECT_EQ(why, nullptr);
        } else {
            EXPECT_STREQ(why, c.why);
        }
    }
}

// A line ends where its frame ends: what candump writes after a frame (blanks, a line end, its
// direction flag in the log form, its ASCII column in the readable form) is read, anything else
// left over makes the line unreadable instead of a frame that lost part of itself.
TEST(CaptureLog, ALineEndsWhereItsFrameEnds) {
    // Compact lines may end in blanks, "\r" or "\n", and one direction letter T or R after a
    // blank; spaced lines may end in blanks and one quoted ASCII column. A second letter, a word,
    // an unclosed quote or more data after these makes the line TextAfterFrame.
    struct Case {
        const char* line;
        CaptureFault fault;  // None: read as frame
        CanMessage frame;
    };
    const CanMessage two = MakeFrame(0x123, 0, 0, 2, {1, 2});
    const CanMessage remote = MakeFrame(0x123, 0, 1, 4, {});
    const CanMessage none{};
    const std::vector<Case> cases = {
        {"(1.000000) can0 123#0102", CaptureFault::None, two},
        {"(1.000000) can0 123#0102   ", CaptureFault::None, two},
        {"(1.000000) can0 123#0102\r\n", CaptureFault::None, two},
        {"(1.000000) can0 123#0102 \t\r", CaptureFault::None, two},
        {"(1.000000) can0 123#0102 T", CaptureFault::None, two},
        {"(1.000000) can0 123#0102 R\r\n", CaptureFault::None, two},
        {"can0 123#0102 ", CaptureFault::None, two},
        {"(1.000000) can0 123#R4", CaptureFault::None, remote},
        {"(1.000000) can0 123#R4 R  ", CaptureFault::None, remote},
        {"(1.000000)  can0  123   [2]  01 02  ", CaptureFault::None, two},
        {"(1.000000)  can0  123   [2]  01 02   '..'\r\n", CaptureFault::None, two},
        {"  can0  123   [2]  61 20   'a '", CaptureFault::None, MakeFrame(0x123, 0, 0, 2, {0x61, 0x20})},
        {"  can0  123   [4]  remote request \r", CaptureFault::None, remote},
        // A hand-edited line of a real capture: blanks inside the data.
        {"(1732221905.458230) can0 43E# 00 90 10 8C 72 34 4A 7B", CaptureFault::TextAfterFrame, none},
        {"(1.000000) can0 123#0102 03", CaptureFault::TextAfterFrame, none},
        {"(1.000000) can0 123#R 11", CaptureFault::TextAfterFrame, none},
        {"(1.000000) can0 123#0102 TX", CaptureFault::TextAfterFrame, none},
        {"(1.000000) can0 123#0102 T R", CaptureFault::TextAfterFrame, none},
        {"(1.000000) can0 123#0102 T extra", CaptureFault::TextAfterFrame, none},
        {"(1.000000)  can0  123   [2]  01 02 03", CaptureFault::TextAfterFrame, none},
        {"(1.000000)  can0  123   [2]  01 02  '..' 03", CaptureFault::TextAfterFrame, none},
        {"(1.000000)  can0  123   [2]  01 02  '..", CaptureFault::TextAfterFrame, none},
        {"(1.000000)  can0  123   [4]  remote request 11", CaptureFault::TextAfterFrame, none},
        // A frame that is wrong in itself keeps its own fault.
        {"(1.000000) can0 123#1 22", CaptureFault::OddDataDigits, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CaptureLine parsed;
        // fault starts at a value no case expects, so every case checks that ParseCaptureLine sets
        // it, to None as well when the line gives a frame.
        CaptureFault fault = CaptureFault::LineTooLong;
        const CaptureParse result = ParseCaptureLine(c.line, parsed, fault);
        EXPECT_EQ(fault, c.fault);
        if (c.fault == CaptureFault::None) {
            ASSERT_EQ(result, CaptureParse::Ok);
            EXPECT_TRUE(SameRecord(parsed.message, c.frame));
        } else {
            EXPECT_EQ(result, CaptureParse::Bad);
            // The reason given through the other overload must be the same text that
            // CaptureFaultText gives for the fault.
            const char* why = nullptr;
            ParseCaptureLine(c.line, parsed, &why);
            EXPECT_STREQ(why, CaptureFaultText(c.fault));
        }
    }
}

TEST(CaptureLog, TheIfaceViewPointsIntoTheLine) {
    const std::string line = "(5.000000) pts7 123#";
    CaptureLine parsed;
    ASSERT_EQ(ParseCaptureLine(line, parsed, nullptr), CaptureParse::Ok);
    // "(5.000000) " is 11 characters, so the name starts at offset 11 of the caller's string;
    // parsed.iface is valid only while that string lives.
    EXPECT_EQ(parsed.iface.data(), line.data() + 11);
    EXPECT_EQ(parsed.iface.size(), 4u);
}

}  // namespace
