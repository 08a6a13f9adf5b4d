#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SlcanCodec.h"
#include "TestFrames.h"

namespace {

std::string Encode(const CanMessage& m) {
    uint8_t out[kSlcanFrameMax];
    const size_t n = EncodeSlcanFrame(m, out);
    EXPECT_LE(n, kSlcanFrameMax);
    return std::string(reinterpret_cast<const char*>(out), n);
}

TEST(SlcanEncode, FramesAsLines) {
    struct Case {
        CanMessage frame;
        const char* line;
    };
    const Case cases[] = {
        {MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF}), "t1234DEADBEEF\r"},
        {MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3}), "T18FF50E53010203\r"},
        {MakeFrame(0x7FF, 0, 1, 8, {1, 2}), "r7FF8\r"},
        {MakeFrame(0x1FFFFFFF, 1, 1, 0), "R1FFFFFFF0\r"},
        {MakeFrame(0, 0, 0, 0), "t0000\r"},
        // Identifier bits beyond the format's and a length above 8 cannot travel.
        {MakeFrame(0xFFFFF801, 0, 0, 12, {1, 2, 3, 4, 5, 6, 7, 8}), "t00180102030405060708\r"},
        {MakeFrame(0xE0000202, 1, 0, 1, {0xAA}), "T000002021AA\r"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.frame), c.line);
}

struct Parsed {
    std::vector<SlcanEvent> events;
    std::vector<CanMessage> frames;
    std::vector<uint8_t> flags;
    std::vector<bool> ackExtended;
    uint64_t unreadable = 0;
};

Parsed Parse(const std::string& text) {
    SlcanParser parser;
    Parsed p;
    for (char c : text) {
        const SlcanEvent e = parser.ParseByte(static_cast<uint8_t>(c));
        if (e == SlcanEvent::None) continue;
        p.events.push_back(e);
        if (e == SlcanEvent::Frame) p.frames.push_back(parser.Frame());
        if (e == SlcanEvent::Status) p.flags.push_back(parser.StatusFlags());
        if (e == SlcanEvent::SentAck) p.ackExtended.push_back(parser.SentExtended());
    }
    p.unreadable = parser.Unreadable();
    return p;
}

TEST(SlcanParser, ReadsFramesWithAndWithoutTheAdaptersTimestamp) {
    struct Case {
        const char* line;
        CanMessage frame;
    };
    const Case cases[] = {
        {"t1234DEADBEEF\r", MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF})},
        {"t1234deadbeef\r", MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF})},
        {"t1234DEADBEEF1A2B\r", MakeFrame(0x123, 0, 0, 4, {0xDE, 0xAD, 0xBE, 0xEF})},
        {"T18FF50E53010203\r", MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3})},
        {"T18FF50E53010203FFFF\r", MakeFrame(0x18FF50E5, 1, 0, 3, {1, 2, 3})},
        {"r7FF8\r", MakeFrame(0x7FF, 0, 1, 8)},
        {"r7FF80000\r", MakeFrame(0x7FF, 0, 1, 8)},
        {"R1FFFFFFF0\r", MakeFrame(0x1FFFFFFF, 1, 1, 0)},
        {"t0000\r", MakeFrame(0, 0, 0, 0)},
        {"t00001234\r", MakeFrame(0, 0, 0, 0)},
        {"t7FF80102030405060708\r", MakeFrame(0x7FF, 0, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8})},
        // Lines ended CR LF.
        {"\nt1001AB\r", MakeFrame(0x100, 0, 0, 1, {0xAB})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Parsed p = Parse(c.line);
        ASSERT_EQ(p.events, std::vector<SlcanEvent>{SlcanEvent::Frame});
        EXPECT_TRUE(SameRecord(p.frames[0], c.frame));
        EXPECT_EQ(p.unreadable, 0u);
    }
}

TEST(SlcanParser, ReadsAnswersAndStatus) {
    const Parsed p = Parse("\r\a z\rZ\rF00\rF8a\r\r\nz\r");
    // " z" is no answer; the rest are.
    EXPECT_EQ(p.events,
              (std::vector<SlcanEvent>{SlcanEvent::Done, SlcanEvent::Refused, SlcanEvent::Unreadable,
                                       SlcanEvent::SentAck, SlcanEvent::Status, SlcanEvent::Status,
                                       SlcanEvent::Done, SlcanEvent::SentAck}));
    EXPECT_EQ(p.flags, (std::vector<uint8_t>{0x00, 0x8A}));
    EXPECT_EQ(p.ackExtended, (std::vector<bool>{true, false}));
    EXPECT_EQ(p.unreadable, 1u);
}

TEST(SlcanParser, CountsEveryLineItCannotRead) {
    const char* const bad[] = {
        "t12G4DEADBEEF\r",                     // bad hex in the identifier
        "t1234DEADBEEX\r",                     // bad hex in the data
        "t1234DEADBE\r",                       // fewer data digits than the length
        "t1234DEADBEEF00\r",                   // neither the data nor data and timestamp
        "t1234DEADBEEF123G\r",                 // a timestamp that is not hex
        "t8001AB\r",                           // a standard identifier above 7FF
        "T200000001AB\r",                      // an extended identifier above 1FFFFFFF
        "t1239010203040506070809\r",           // length 9
        "t123A\r",                             // length A
        "t12\r",                               // too short to hold a length
        "r1238AB\r",                           // a remote frame with data
        "d1231AB\r",                           // CAN FD
        "B12345678F0102\r",                    // CAN FD with bit rate switch
        "V1013\r",                             // a line we never asked for
        "F0\r",                                // status with one digit
        "FXY\r",                               // status that is not hex
        "zz\r",                                // an acknowledgement with more on its line
        "T1FFFFFFF80102030405060708123456\r",  // longer than any line
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        const Parsed p = Parse(line);
        EXPECT_EQ(p.events, std::vector<SlcanEvent>{SlcanEvent::Unreadable});
        EXPECT_EQ(p.unreadable, 1u);
    }
    // An endless line is one unreadable line, and the parser reads the next one.
    const Parsed p = Parse(std::string(500, '7') + "\rt1001AB\r" + "t10\a");
    EXPECT_EQ(p.events,
              (std::vector<SlcanEvent>{SlcanEvent::Unreadable, SlcanEvent::Frame, SlcanEvent::Refused}));
    EXPECT_EQ(p.frames.size(), 1u);
    // A refusal that cuts a line short still refuses; the cut line is counted.
    EXPECT_EQ(p.unreadable, 2u);
}

TEST(SlcanParser, EncodedFramesReadBack) {
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const uint8_t format = seed % 2;
        const uint8_t type = (seed / 2) % 2;
        const uint8_t len = static_cast<uint8_t>(seed % 9);
        CanMessage m = SeededFrame(format != 0 ? seed * 2654435761u & 0x1FFFFFFF : seed * 7 & 0x7FF,
                                   static_cast<uint8_t>(seed), format, type);
        m.DataLen = len;
        // What does not travel: data beyond the length, all data of a remote frame.
        for (int i = type != 0 ? 0 : len; i < 8; ++i)
            m.Data[i] = 0;
        const Parsed p = Parse(Encode(m));
        ASSERT_EQ(p.frames.size(), 1u) << seed;
        EXPECT_TRUE(SameRecord(p.frames[0], m)) << seed;
    }
}

}  // namespace
