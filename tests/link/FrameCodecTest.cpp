/*
 * Checks the package framing. EncodePackage writes AA AA, then the payload, then a one-byte
 * checksum that is the payload's sum modulo 256, then 55 55. It puts an A5 before each AA or A5
 * byte and before a checksum of 55. PackageParser takes the stream one byte at a time through
 * ParseByte, which returns true when a package with the right sum ends; Payload and PackageLength
 * then describe that package. Lost packages are counted into an atomic counter the caller owns; a
 * package shorter than 16 bytes, whether delivered or cut off, is counted when the next start
 * marker arrives. The tests build streams with Encode and Cat and run them through Parse, which
 * collects each delivered payload and the final count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FrameCodec.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sizes the buffer to the worst case MaxEncodedLength allows, then shrinks it to the length
// EncodePackage reports.
Bytes Encode(const Bytes& payload) {
    Bytes out(MaxEncodedLength(payload.size()));
    out.resize(EncodePackage(payload.data(), payload.size(), out.data()));
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes Repeat(uint8_t b, size_t n) {
    return Bytes(n, b);
}

struct ParseResult {
    std::vector<Bytes> delivered;
    uint64_t lost = 0;
};

// The default size 8194 is the buffer the tests use when size is not what is tested; each
// delivered package must be shorter than the buffer.
ParseResult Parse(const Bytes& stream, size_t bufferSize = 8194) {
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, bufferSize);
    ParseResult r;
    for (uint8_t b : stream) {
        if (parser.ParseByte(b)) {
            EXPECT_LT(parser.PackageLength(), bufferSize);
            // The payload is copied out as soon as ParseByte reports a package, before the next
            // byte is fed in.
            r.delivered.emplace_back(parser.Payload(), parser.Payload() + parser.PackageLength());
        }
    }
    r.lost = lost.load();
    return r;
}

TEST(EncodePackage, ExamplesOfTheWireFormat) {
    struct Case {
        const char* name;
        Bytes payload;
        Bytes wire;
    };
    // Checksums traced: 1 + 2 + 3 = 06; 0x50 + 0x05 = 0x55, sent as A5 55 before the end marker;
    // 0xA0 + 0x05 = 0xA5, sent as A5 A5. The empty payload still carries a 00 checksum, and
    // sixteen zeros take 2 + 16 + 1 + 2 = 21 bytes.
    const Case cases[] = {
        {"plain", {0x01, 0x02, 0x03}, {0xAA, 0xAA, 0x01, 0x02, 0x03, 0x06, 0x55, 0x55}},
        {"start value, checksum stuffed too", {0xAA}, {0xAA, 0xAA, 0xA5, 0xAA, 0xA5, 0xAA, 0x55, 0x55}},
        {"escape value", {0xA5}, {0xAA, 0xAA, 0xA5, 0xA5, 0xA5, 0xA5, 0x55, 0x55}},
        {"checksum 0x55", {0x50, 0x05}, {0xAA, 0xAA, 0x50, 0x05, 0xA5, 0x55, 0x55, 0x55}},
        {"checksum 0xA5", {0xA0, 0x05}, {0xAA, 0xAA, 0xA0, 0x05, 0xA5, 0xA5, 0x55, 0x55}},
        {"empty payload", {}, {0xAA, 0xAA, 0x00, 0x55, 0x55}},
        {"sixteen zeros", Repeat(0, 16), Cat({{0xAA, 0xAA}, Repeat(0, 16), {0x00, 0x55, 0x55}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Encode(c.payload), c.wire);
    }
    EXPECT_EQ(Encode(Repeat(0, 16)).size(), 21u);
}

TEST(EncodePackage, WorstCaseStaysWithinMaxEncodedLength) {
    // Every byte a marker value and a checksum that needs stuffing as well.
    for (uint8_t b : {uint8_t{0xAA}, uint8_t{0x55}, uint8_t{0xA5}}) {
        for (size_t n : {size_t{1}, size_t{16}, size_t{4094}}) {
            const Bytes payload(n, b);
            // Eight 0xEE guard bytes follow the worst-case length; the first one is still 0xEE
            // only if EncodePackage stopped within MaxEncodedLength.
            Bytes out(MaxEncodedLength(n) + 8, 0xEE);
            const size_t len = EncodePackage(payload.data(), n, out.data());
            EXPECT_LE(len, MaxEncodedLength(n));
            EXPECT_EQ(out[MaxEncodedLength(n)], 0xEE) << "wrote past the worst case";
        }
    }
}

TEST(PackageParser, EdgeCases) {
    const Bytes sixteen = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                           0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};
    const Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Bytes> delivered;
        uint64_t lost;
    };
    // The sum of 01 AA 02 is 0xAD, so a lone AA inside a package is data: only two AA in a row,
    // the first not escaped, start a package. In the A5 AA AA case the sum 01 + AA + AA + 02 =
    // 0x157 keeps 0x57. A short package with a wrong checksum counts one loss at its end marker
    // and another at the next start.
    const Case cases[] = {
        {"short frame alone is delivered, not yet counted", Encode({1, 2, 3}), {{1, 2, 3}}, 0},
        {"escaped start value", Encode({0xAA}), {{0xAA}}, 0},
        {"escape value travels as A5 A5", {0xAA, 0xAA, 0xA5, 0xA5, 0xA5, 0xA5, 0x55, 0x55}, {{0xA5}}, 0},
        {"checksum 0x55 ends in A5 55 55 55",
         {0xAA, 0xAA, 0x50, 0x05, 0xA5, 0x55, 0x55, 0x55},
         {{0x50, 0x05}},
         0},
        {"end marker right after start marker", {0xAA, 0xAA, 0x55, 0x55}, {}, 1},
        {"two 16-byte frames", Cat({Encode(sixteen), Encode(sixteen)}), {sixteen, sixteen}, 0},
        {"8-byte frame counted at the next start marker", Cat({Encode(eight), {0xAA, 0xAA}}), {eight}, 1},
        {"frame cut after 5 bytes, next received",
         Cat({{0xAA, 0xAA, 1, 2, 3, 4, 5}, Encode(sixteen)}),
         {sixteen},
         1},
        {"wrong checksum", {0xAA, 0xAA, 1, 2, 3, 0x07, 0x55, 0x55}, {}, 1},
        {"short frame with wrong checksum counted twice",
         {0xAA, 0xAA, 1, 2, 3, 0x07, 0x55, 0x55, 0xAA, 0xAA},
         {},
         2},
        {"single AA inside a frame is data",
         {0xAA, 0xAA, 0x01, 0xAA, 0x02, 0xAD, 0x55, 0x55},
         {{1, 0xAA, 2}},
         0},
        {"A5 AA AA is an escaped AA then an ordinary AA",
         {0xAA, 0xAA, 0x01, 0xA5, 0xAA, 0xAA, 0x02, 0x57, 0x55, 0x55},
         {{0x01, 0xAA, 0xAA, 0x02}},
         0},
        {"noise before and between frames",
         Cat({{0x12, 0x55, 0x55, 0xA5, 0x34}, Encode(sixteen), {0x55, 0x55, 0x01, 0xA5}, Encode(sixteen)}),
         {sixteen, sixteen},
         0},
        {"frame cut after 17 or more stored bytes is not counted",
         Cat({{0xAA, 0xAA}, Repeat(1, 20), Encode(sixteen)}),
         {sixteen},
         0},
        {"empty payload delivered, counted at next start",
         Cat({Encode({}), Encode(sixteen)}),
         {{}, sixteen},
         1},
        {"16-byte payload of marker values", Encode(Repeat(0x55, 16)), {Repeat(0x55, 16)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParseResult r = Parse(c.stream);
        EXPECT_EQ(r.delivered, c.delivered);
        EXPECT_EQ(r.lost, c.lost);
    }
}

TEST(PackageParser, BytesOutsideFramesOnlyMovePrevByte) {
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, 8194);
    for (uint8_t b : Encode({1, 2, 3}))
        parser.ParseByte(b);
    const uint32_t stored = parser.storedCount();
    // Outside a package, end markers, A5 and other bytes change nothing but prevByte and count no
    // loss.
    for (uint8_t b : {0x01, 0x55, 0x55, 0xA5, 0x7E}) {
        EXPECT_FALSE(parser.ParseByte(b));
        EXPECT_EQ(parser.prevByte(), b);
        EXPECT_FALSE(parser.inPackage());
        EXPECT_FALSE(parser.escapePending());
        EXPECT_EQ(parser.storedCount(), stored);  // not reset at a frame's end
        EXPECT_EQ(parser.runningSum(), 0);
    }
    EXPECT_EQ(lost.load(), 0u);
}

TEST(PackageParser, EscapedByteDoesNotPairWithTheNext) {
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, 8194);
    for (uint8_t b : {0xAA, 0xAA, 0xA5})
        parser.ParseByte(b);
    EXPECT_TRUE(parser.escapePending());
    // The escaped AA is stored as data but does not become prevByte, so a following AA cannot pair
    // with it into a start marker; one byte is stored and the sum is 0xAA.
    parser.ParseByte(0xAA);
    EXPECT_FALSE(parser.escapePending());
    EXPECT_EQ(parser.prevByte(), 0xA5);
    EXPECT_EQ(parser.storedCount(), 1u);
    EXPECT_EQ(parser.runningSum(), 0xAA);
}

TEST(PackageParser, OverflowingFrameIsAbandonedWithinTheBuffer) {
    constexpr size_t kSize = 10;
    struct Case {
        const char* name;
        Bytes stream;
        uint64_t lost;
        uint32_t storedAfter;
    };
    // With a 10-byte buffer, 15 data bytes store 10, drop the 11th and keep the 12th to 15th, so 4
    // remain; 14 bytes likewise leave 3, whose wrong sum at the end marker counts one loss. No
    // case delivers anything, and storedCount never passes the buffer size.
    const Case cases[] = {
        // The byte after a full buffer is dropped, collection restarts with the next one.
        {"endless frame", Cat({{0xAA, 0xAA}, Repeat(1, 15)}), 0, 4},
        // The first end byte falls on the full buffer and is dropped: nothing is stored when the
        // second arrives, which counts one lost package and reads nothing.
        {"end marker on a full buffer", Cat({{0xAA, 0xAA}, Repeat(1, kSize), {0x55, 0x55}}), 1, 0},
        // Restarted collection ends with a wrong sum.
        {"overflow then end marker", Cat({{0xAA, 0xAA}, Repeat(1, kSize + 4), {0x55, 0x55}}), 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<uint64_t> lost{0};
        PackageParser parser(lost, kSize);
        for (uint8_t b : c.stream) {
            EXPECT_FALSE(parser.ParseByte(b));
            EXPECT_LE(parser.storedCount(), kSize);
        }
        EXPECT_EQ(lost.load(), c.lost);
        EXPECT_EQ(parser.storedCount(), c.storedAfter);
    }
    // Collection goes on normally after an abandoned frame.
    const ParseResult r = Parse(Cat({{0xAA, 0xAA}, Repeat(1, 30), {0x55, 0x55}, Encode({7, 8, 9})}), kSize);
    EXPECT_EQ(r.delivered, std::vector<Bytes>{Bytes({7, 8, 9})});
}

TEST(PackageParser, RandomRoundTripsWithNoiseBetweenFrames) {
    // The fixed seed makes every run see the same streams.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> len(0, 40);
    for (int round = 0; round < 50; ++round) {
        std::vector<Bytes> sent;
        Bytes stream;
        uint64_t expectedLost = 0;
        for (int f = 0; f < 40; ++f) {
            const int noise = len(rng) % 6;
            for (int i = 0; i < noise; ++i) {
                uint8_t b = static_cast<uint8_t>(byte(rng));
                if (b == 0xAA) b = 0x00;  // a doubled AA in noise would be a start marker
                stream.push_back(b);
            }
            // Every tenth frame is 300 to 340 bytes and the rest 0 to 40; roughly a quarter of the
            // payload bytes are AA, so escaping is exercised often.
            Bytes payload(static_cast<size_t>(f % 10 == 9 ? 300 + len(rng) : len(rng)));
            for (uint8_t& b : payload)
                b = static_cast<uint8_t>(byte(rng) % 4 == 0 ? 0xAA : byte(rng));
            // A frame shorter than a CAN record is counted when the next one starts.
            if (f > 0 && sent.back().size() < 16) ++expectedLost;
            sent.push_back(payload);
            const Bytes wire = Encode(payload);
            stream.insert(stream.end(), wire.begin(), wire.end());
        }
        // The last frame has no later start marker, so even a short one is never counted; this is
        // why expectedLost only looks at the frame before each new one.
        const ParseResult r = Parse(stream);
        ASSERT_EQ(r.delivered, sent) << "round " << round;
        EXPECT_EQ(r.lost, expectedLost) << "round " << round;
    }
}

}  // namespace
