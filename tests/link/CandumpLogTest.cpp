// candump log lines: what varnel-cli dump -L writes and varnel-adapter-sim --replay reads.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "CaptureLog.h"

namespace {

// Parsing and then formatting must reproduce each line exactly. That covers zero-padded seconds, a
// six-digit fraction, upper-case hex identifiers, eight-digit extended identifiers, and remote
// frames with or without a length.
TEST(CandumpLog, LinesRoundTrip) {
    const std::vector<std::string> lines = {
        "(1436509052.249713) can0 123#11223344",
        "(0000000000.000001) pts4 18FF50E5#",
        "(1700000000.500000) ttyUSB0 7FF#R8",
        "(0000000012.000000) varnel-sim 00000001#R",
        "(1436509052.249713) can0 000#0102030405060708",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        CandumpRecord r;
        std::string error;
        // On failure the parser's error text is printed next to the result.
        ASSERT_EQ(ParseCandumpLine(line, r, error), CanFrameParse::Ok) << error;
        EXPECT_EQ(FormatCandumpLine(r.micros, r.iface, r.message), line);
    }
}

TEST(CandumpLog, FieldsAreRead) {
    CandumpRecord r;
    std::string error;
    // An eight-digit identifier is read as an extended frame, so Format is 1 and the identifier
    // keeps all its bits.
    ASSERT_EQ(ParseCandumpLine("(1436509052.249713) can0 18FF50E5#0102 T", r, error), CanFrameParse::Ok);
    // micros is seconds times one million plus the six fraction digits: 1436509052 s and 249713
    // us.
    EXPECT_EQ(r.micros, 1436509052249713);
    EXPECT_EQ(r.iface, "can0");
    EXPECT_EQ(r.message.MsgID, 0x18FF50E5u);
    EXPECT_EQ(r.message.Format, 1);
    EXPECT_EQ(r.message.DataLen, 2);
    EXPECT_EQ(r.message.Data[1], 2);
    // A short fraction is tenths, hundredths...; digits beyond microseconds are cut off.
    ASSERT_EQ(ParseCandumpLine("(3.5) can0 123#", r, error), CanFrameParse::Ok);
    // "3.5" is 3 s plus five tenths, 3500000 us.
    EXPECT_EQ(r.micros, 3500000);
    ASSERT_EQ(ParseCandumpLine("(3.123456789) can0 123#", r, error), CanFrameParse::Ok);
    // The extra digits 789 are cut off, not rounded, giving 3123456.
    EXPECT_EQ(r.micros, 3123456);
    // Formatting pads the seconds to ten digits whatever the parsed text had.
    EXPECT_EQ(FormatCandumpLine(3123456, "x", r.message), "(0000000003.123456) x 123#");
}

// Error frames and FD frames get their own results apart from Bad. A missing bracket, an empty or
// non-digit fraction, a negative time, a missing frame, an odd digit count and a four-digit
// identifier are all Bad.
TEST(CandumpLog, UnplayableLinesAreClassified) {
    const std::vector<std::pair<std::string, CanFrameParse>> cases = {
        {"(1.000000) can0 20000080#0000000000000000", CanFrameParse::ErrorFrame},
        {"(1.000000) can0 123##1112233", CanFrameParse::FdFrame},
        {"1.000000 can0 123#11", CanFrameParse::Bad},
        {"(1.) can0 123#11", CanFrameParse::Bad},
        {"(1.0x) can0 123#11", CanFrameParse::Bad},
        {"(-1.000000) can0 123#11", CanFrameParse::Bad},
        {"(1.000000) can0", CanFrameParse::Bad},
        {"(1.000000) can0 123#1", CanFrameParse::Bad},
        {"(1.000000) can0 9999#11", CanFrameParse::Bad},
    };
    for (const auto& [line, expected] : cases) {
        SCOPED_TRACE(line);
        CandumpRecord r;
        std::string error;
        EXPECT_EQ(ParseCandumpLine(line, r, error), expected);
        // Every non-Ok result must also fill the error text.
        EXPECT_FALSE(error.empty());
    }
}

TEST(CandumpLog, LoadingReportsSkippedLinesWithTheirNumbers) {
    std::istringstream in(
        "(10.000000) can0 123#11\n"
        "\n"
        "# a comment\n"
        "(10.010000) can0 20000080#0000000000000000\n"
        "garbage\n"
        "(10.020000) can0 123##1AA\n"
        "(10.030000) can0 18FF50E5#R4\n"
        "(10.040000) can0 43E# 00 90 10 8C 72 34 4A 7B\n");
    std::vector<std::pair<size_t, std::string>> reports;
    // The callback gets each skipped line's number and reason, while loading goes on with the next
    // line.
    const std::vector<ReplayFrame> frames =
        LoadCandumpLog(in, [&](size_t line, const std::string& why) { reports.emplace_back(line, why); });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].micros, 10000000);
    EXPECT_EQ(frames[0].message.MsgID, 0x123u);
    EXPECT_EQ(frames[1].micros, 10030000);
    // "R4" gives a remote frame (Type 1) that still carries DataLen 4.
    EXPECT_EQ(frames[1].message.Type, 1);
    EXPECT_EQ(frames[1].message.DataLen, 4);
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports[0], std::make_pair(size_t{4}, std::string("error frame skipped")));
    EXPECT_EQ(reports[1].first, 5u);
    // Unreadable lines share this prefix, with the parser's own reason after it.
    EXPECT_EQ(reports[1].second.rfind("cannot read line: ", 0), 0u);
    EXPECT_EQ(reports[2], std::make_pair(size_t{6}, std::string("CAN FD frame skipped")));
    // A frame followed by more text is not replayed as a frame without data.
    EXPECT_EQ(reports[3],
              std::make_pair(size_t{8}, std::string("cannot read line: text after the frame (the line must "
                                                    "end where the frame ends)")));
}

// The spaced form with a bracketed length is replayed when it carries a timestamp; a trailing
// carriage return and a last line without a newline are read too. The untimed line is reported,
// since replay needs a time.
TEST(CandumpLog, ReplayReadsCandumpsTimedReadableFormButNeedsATime) {
    std::istringstream in(
        "(10.000000)  can0  123   [2]  11 22\r\n"
        "  can0  123   [2]  11 22\n"
        "(10.500000) can0 7FF#R3");
    std::vector<std::pair<size_t, std::string>> reports;
    const std::vector<ReplayFrame> frames =
        LoadCandumpLog(in, [&](size_t line, const std::string& why) { reports.emplace_back(line, why); });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].micros, 10000000);
    EXPECT_EQ(frames[0].message.DataLen, 2);
    EXPECT_EQ(frames[0].message.Data[1], 0x22);
    EXPECT_EQ(frames[1].micros, 10500000);
    EXPECT_EQ(frames[1].message.DataLen, 3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports[0],
        std::make_pair(size_t{2}, std::string("cannot read line: expected a timestamp (seconds.micros)")));
}

// The parser's error text names the exact problem: the identifier in hex against its limit, a byte
// count short of the stated length, or text after the frame.
TEST(CandumpLog, ReplayReportsKeepTheFramesDetails) {
    CandumpRecord r;
    std::string error;
    EXPECT_EQ(ParseCandumpLine("(1.000000) can0 abc#11", r, error), CanFrameParse::Bad);
    EXPECT_EQ(error, "standard identifier ABC exceeds 7FF");
    EXPECT_EQ(ParseCandumpLine("(1.000000)  can0  123   [3]  11", r, error), CanFrameParse::Bad);
    EXPECT_EQ(error, "fewer data bytes than the length says");
    EXPECT_EQ(ParseCandumpLine("(1732221905.458230) can0 43E# 00 90 10 8C 72 34 4A 7B", r, error),
              CanFrameParse::Bad);
    EXPECT_EQ(error, "text after the frame (the line must end where the frame ends)");
}

}  // namespace
