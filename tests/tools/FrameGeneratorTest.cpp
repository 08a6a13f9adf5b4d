// The simulator's generated traffic: the --gen argument and the four data patterns.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FrameGenerator.h"

namespace {

// A setup reads ID:PERIOD_MS[:PATTERN], and the pattern defaults to counter. The format follows
// the number of hex digits in the ID: 3 digits give 0 and 8 digits give 1, even for 00000001. Hex
// is accepted in either case, as "7ff" shows.
TEST(FrameGenerator, SetupsAreRead) {
    struct Case {
        const char* text;
        uint32_t id;
        uint8_t format;
        uint32_t period;
        GeneratorPattern pattern;
    };
    const std::vector<Case> cases = {
        {"123:10", 0x123, 0, 10, GeneratorPattern::Counter},
        {"18FF50E5:100:sine", 0x18FF50E5, 1, 100, GeneratorPattern::Sine},
        {"7ff:1:float", 0x7FF, 0, 1, GeneratorPattern::Float},
        {"00000001:5:random", 1, 1, 5, GeneratorPattern::Random},
        {"001:2:counter", 1, 0, 2, GeneratorPattern::Counter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GeneratorSetup setup;
        std::string error;
        // An ASSERT in this loop leaves the whole test, so the cases after a failing one are not
        // checked.
        ASSERT_TRUE(ParseGeneratorSetup(c.text, setup, error)) << error;
        EXPECT_EQ(setup.id, c.id);
        EXPECT_EQ(setup.format, c.format);
        EXPECT_EQ(setup.periodMs, c.period);
        EXPECT_EQ(setup.pattern, c.pattern);
    }
}

// Error texts are compared whole. The period must be a whole number of at least 1, and an
// identifier must have exactly 3 or 8 hex digits.
TEST(FrameGenerator, BadSetupsAreRefused) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"123", "expected ID:PERIOD_MS[:PATTERN]"},
        {"123:0", "period '0' must be a whole number of milliseconds, at least 1"},
        {"123:-5", "period '-5' must be a whole number of milliseconds, at least 1"},
        {"123:1.5", "period '1.5' must be a whole number of milliseconds, at least 1"},
        {"123:", "period '' must be a whole number of milliseconds, at least 1"},
        {"123:10:square", "unknown pattern 'square' (counter, sine, float, random)"},
        {"800:10", "standard identifier 800 exceeds 7FF"},
        {"12:10", "identifier '12' must have 3 hex digits (standard) or 8 hex digits (extended)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        GeneratorSetup setup;
        std::string error;
        // Only the result and the message are checked; what is left in setup after a failure is
        // not.
        EXPECT_FALSE(ParseGeneratorSetup(text, setup, error));
        EXPECT_EQ(error, expected);
    }
}

TEST(FrameGenerator, PatternsFillTheirBytes) {
    std::mt19937_64 rng(1);
    GeneratorSetup setup;
    setup.id = 0x18FF50E5;
    setup.format = 1;

    setup.pattern = GeneratorPattern::Counter;
    // The counter value 0x01020304 is written little-endian into 4 bytes, giving 04 03 02 01, with
    // DataLen 4. The frame keeps the setup's ID and format, and both Type and ReplyFlag are 0.
    CanMessage m = MakeGeneratedFrame(setup, 0x01020304, 0, rng);
    EXPECT_EQ(m.MsgID, 0x18FF50E5u);
    EXPECT_EQ(m.Format, 1);
    EXPECT_EQ(m.Type, 0);
    EXPECT_EQ(m.ReplyFlag, 0);
    EXPECT_EQ(m.DataLen, 4);
    EXPECT_EQ(std::vector<uint8_t>(m.Data, m.Data + 8), (std::vector<uint8_t>{4, 3, 2, 1, 0, 0, 0, 0}));

    setup.pattern = GeneratorPattern::Sine;
    // The sine pattern is a 2-byte int16 with amplitude 1000 and a 2 s period. At 0.5 s it is at
    // +1000 and at 1.5 s at -1000, and byte 2 stays 0.
    m = MakeGeneratedFrame(setup, 0, 0.5, rng);  // a quarter of the 2 s period: the peak
    EXPECT_EQ(m.DataLen, 2);
    int16_t s16 = 0;
    std::memcpy(&s16, m.Data, 2);
    EXPECT_EQ(s16, 1000);
    m = MakeGeneratedFrame(setup, 0, 1.5, rng);
    std::memcpy(&s16, m.Data, 2);
    EXPECT_EQ(s16, -1000);
    EXPECT_EQ(m.Data[2], 0);

    setup.pattern = GeneratorPattern::Float;
    m = MakeGeneratedFrame(setup, 0, 0.5, rng);
    EXPECT_EQ(m.DataLen, 4);
    float f = 0;
    std::memcpy(&f, m.Data, 4);
    EXPECT_FLOAT_EQ(f, 1000.0f);
    // The float pattern has the same amplitude and period. At 1/6 s the phase is 2π·(1/6)/2 = π/6,
    // so the value is 1000·0.5 = 500.
    m = MakeGeneratedFrame(setup, 0, 1.0 / 6.0, rng);  // sin(pi/6) = 0.5
    std::memcpy(&f, m.Data, 4);
    EXPECT_NEAR(f, 500.0f, 0.01f);

    setup.pattern = GeneratorPattern::Random;
    std::mt19937_64 a(42), b(42);
    const CanMessage ra = MakeGeneratedFrame(setup, 0, 0, a);
    const CanMessage rb = MakeGeneratedFrame(setup, 0, 0, b);
    EXPECT_EQ(ra.DataLen, 8);
    // Two generators with equal seeds give identical frames, so the Random pattern draws only from
    // the generator it is given.
    EXPECT_EQ(std::memcmp(&ra, &rb, sizeof ra), 0);  // the same seed gives the same bytes
    // The generator a has already been advanced by ra, so its next draw gives different data
    // bytes.
    const CanMessage rc = MakeGeneratedFrame(setup, 1, 0, a);
    EXPECT_NE(std::memcmp(ra.Data, rc.Data, 8), 0);
}

}  // namespace
