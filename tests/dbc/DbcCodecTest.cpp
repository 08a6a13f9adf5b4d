// The signal codec as one table of messages and frames: each frame decodes to the values listed,
// and encoding those values gives the frame back. Then the refusals of encoding, and the lookup
// of a frame's message by identifier and by J1939 parameter group.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "DbcCodec.h"

namespace {

// Builds one signal from the fields of a DBC signal line: start bit, length in bits, byte order
// and value type. Factor and offset default to 1 and 0, so the physical value equals the raw value
// unless a case scales it.
DbcSignal Sig(const char* name, uint16_t start, uint16_t length, DbcByteOrder order,
              DbcValueType type = DbcValueType::Unsigned, double factor = 1, double offset = 0) {
    DbcSignal s;
    s.Name = name;
    s.StartBit = start;
    s.Length = length;
    s.Order = order;
    s.Type = type;
    s.Factor = factor;
    s.Offset = offset;
    return s;
}

// Returns a copy marked as multiplexed under the given multiplexor value. The signal is taken by
// value, so one base signal built by Sig can be reused in several messages.
DbcSignal Muxed(DbcSignal s, uint64_t value) {
    s.Mux = DbcMux::Multiplexed;
    s.MuxValue = value;
    return s;
}

DbcSignal Mux(DbcSignal s) {
    s.Mux = DbcMux::Multiplexor;
    return s;
}

// Value texts are keyed by raw value, so signed signals use negative keys, as -1 for H in the
// value texts case.
DbcSignal WithValues(DbcSignal s, std::map<int64_t, std::string> values) {
    s.Values = std::move(values);
    return s;
}

// Every message built here has identifier 0x123 and name MSG, which is why the refusal texts below
// say MSG. The length in bytes defaults to a classic 8-byte frame; the cases of 12 and 16 bytes
// are CAN FD messages.
DbcMessage Msg(std::vector<DbcSignal> signals, uint32_t length = 8) {
    DbcMessage m;
    m.Id = 0x123;
    m.Name = "MSG";
    m.Length = length;
    m.Signals = std::move(signals);
    return m;
}

constexpr auto I = DbcByteOrder::Intel;
constexpr auto M = DbcByteOrder::Motorola;
constexpr auto S = DbcValueType::Signed;
constexpr auto F = DbcValueType::Float;
constexpr auto D = DbcValueType::Double;

// One signal as a frame decodes to it: absent, or its raw value as text (integers exactly, reals
// shortest) and its physical value.
struct Expect {
    // The raw value is checked as text because a double cannot hold a 64-bit value such as
    // 17279655951921914625 exactly.
    const char* name;
    std::optional<std::string> raw;  // nullopt: absent
    double value = 0;
    // A null text means the decoded signal must carry no value text, as in the case where raw 5
    // has no entry.
    const char* text = nullptr;
};

struct CodecCase {
    const char* what;
    DbcMessage message;
    std::vector<uint8_t> frame;
    std::vector<Expect> signals;
    bool roundTrip = true;  // encoding the present values gives the frame back
};

// std::to_chars without a precision writes the shortest form that reads back to the same double,
// so 1.5 gives "1.5", a NaN gives "nan" and negative infinity gives "-inf", the forms the table
// expects. The 64-byte buffer is larger than any such form.
std::string Shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Picks the raw member by the signal's type: RawUnsigned or RawSigned for the integer types, and
// RawReal for float and double, the only other types used here.
std::string RawText(const DbcSignal& s, const DbcSignalValue& v) {
    switch (s.Type) {
        case DbcValueType::Unsigned:
            return std::to_string(v.RawUnsigned);
        case DbcValueType::Signed:
            return std::to_string(v.RawSigned);
        default:
            return Shortest(v.RawReal);
    }
}

std::vector<CodecCase> Cases() {
    std::vector<CodecCase> cases;
    cases.push_back(
        {"Intel 12 bits crossing bytes", Msg({Sig("A", 4, 12, I)}, 2), {0xC0, 0xAB}, {{"A", "2748", 2748}}});
    // Motorola start bit 7 is the top bit of byte 0. Reading downward through 0xAB and then the
    // top nibble of 0xC0 gives 0xABC again.
    cases.push_back({"Motorola 12 bits from the top of byte 0",
                     Msg({Sig("A", 7, 12, M)}, 2),
                     {0xAB, 0xC0},
                     {{"A", "2748", 2748}}});
    // Start bit 3 takes nibble A from the bottom of byte 0, then all of byte 1 (0xBC), giving
    // 0xABC.
    cases.push_back({"Motorola 12 bits from the middle of byte 0",
                     Msg({Sig("A", 3, 12, M)}, 2),
                     {0x0A, 0xBC},
                     {{"A", "2748", 2748}}});
    // Reading starts at bit 13, which is byte 1 bit 5. The six bits 101010 of 0x2A, the eight bits
    // of 0xF3 and the top two bits 01 of 0x40 make 1010 1011 1100 1101 = 0xABCD = 43981.
    cases.push_back({"Motorola 16 bits across three bytes",
                     Msg({Sig("A", 13, 16, M)}, 4),
                     {0x00, 0x2A, 0xF3, 0x40},
                     {{"A", "43981", 43981}}});
    // A is byte 0, so 0x11 = 17. B reads 0x12 0x34 big-endian as 4660. C is the low nibble 0xE of
    // byte 3, which is -2 as a 4-bit signed value.
    cases.push_back({"Intel and Motorola side by side",
                     Msg({Sig("A", 0, 8, I), Sig("B", 15, 16, M), Sig("C", 24, 4, I, S)}, 4),
                     {0x11, 0x12, 0x34, 0x0E},
                     {{"A", "17", 17}, {"B", "4660", 4660}, {"C", "-2", -2}}});
    // Bit 9 is byte 1 bit 1, which is set in 0x02. A's single signed bit therefore reads raw -1,
    // and its factor 2 gives -2. Bit 10 is clear, so B is 0.
    cases.push_back({"1-bit signed reads -1 and 0",
                     Msg({Sig("A", 9, 1, I, S, 2), Sig("B", 10, 1, I, S)}, 2),
                     {0x00, 0x02},
                     {{"A", "-1", -2}, {"B", "0", 0}}});
    // Intel reads the bytes least significant first, giving 0xEFCDAB8967452301.
    cases.push_back({"64-bit unsigned Intel",
                     Msg({Sig("A", 0, 64, I)}),
                     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                     {{"A", "17279655951921914625", 17279655951921914625.0}}});
    // Motorola reads the same bytes in order, giving 0x0123456789ABCDEF.
    cases.push_back({"64-bit unsigned Motorola",
                     Msg({Sig("A", 7, 64, M)}),
                     {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF},
                     {{"A", "81985529216486895", 81985529216486895.0}}});
    cases.push_back({"64-bit unsigned all ones",
                     Msg({Sig("A", 0, 64, I)}),
                     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                     {{"A", "18446744073709551615", 18446744073709551615.0}}});
    // Only the top bit of byte 7 is set, so the Intel raw value is 0x8000000000000000, the
    // smallest int64_t.
    cases.push_back({"64-bit signed Intel, the most negative",
                     Msg({Sig("A", 0, 64, I, S)}),
                     {0, 0, 0, 0, 0, 0, 0, 0x80},
                     {{"A", "-9223372036854775808", -9223372036854775808.0}}});
    cases.push_back({"64-bit signed Motorola, -2",
                     Msg({Sig("A", 7, 64, M, S)}),
                     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE},
                     {{"A", "-2", -2}}});
    // The bytes 0x3FC00000 are 1.5 as a float. The physical value is 1.5 * 2 + 1 = 4, while the
    // raw text stays 1.5.
    cases.push_back({"float Intel with factor and offset",
                     Msg({Sig("A", 0, 32, I, F, 2, 1)}, 4),
                     {0x00, 0x00, 0xC0, 0x3F},
                     {{"A", "1.5", 4}}});
    cases.push_back(
        {"float Motorola", Msg({Sig("A", 7, 32, M, F)}, 4), {0x3F, 0xC0, 0x00, 0x00}, {{"A", "1.5", 1.5}}});
    // The bytes 0x7FC00000 are a float NaN.
    cases.push_back({"float NaN",
                     Msg({Sig("A", 0, 32, I, F)}, 4),
                     {0x00, 0x00, 0xC0, 0x7F},
                     {{"A", "nan", std::nan("")}}});
    // Read little-endian, the bytes give 0x3FF8000000000000, which is 1.5 as a double.
    cases.push_back(
        {"double Intel", Msg({Sig("A", 0, 64, I, D)}), {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, {{"A", "1.5", 1.5}}});
    // Read big-endian, the bytes give 0xFFF0000000000000, the double for negative infinity.
    cases.push_back({"double Motorola, negative infinity",
                     Msg({Sig("A", 7, 64, M, D)}),
                     {0xFF, 0xF0, 0, 0, 0, 0, 0, 0},
                     {{"A", "-inf", -std::numeric_limits<double>::infinity()}}});
    // T is 100 * 0.5 - 40 = 10. V reads bytes 1 and 2 as Intel, 0xFF9C, which is -100 signed;
    // times 0.25 that gives -25.
    cases.push_back(
        {"factor and offset",
         Msg({Sig("T", 0, 8, I, DbcValueType::Unsigned, 0.5, -40), Sig("V", 8, 16, I, S, 0.25)}, 3),
         {100, 0x9C, 0xFF},
         {{"T", "100", 10}, {"V", "-100", -25}}});
    // 0x3B is 0011 1011. G's bits 0-2 are 011 = 3 (Drive). H's bits 3-5 are 111, which is -1 as a
    // 3-bit signed value (Error).
    cases.push_back({"value texts",
                     Msg({WithValues(Sig("G", 0, 3, I), {{3, "Drive"}, {0, "Park"}}),
                          WithValues(Sig("H", 3, 3, I, S), {{-1, "Error"}})},
                         1),
                     {0x3B},
                     {{"G", "3", 3, "Drive"}, {"H", "-1", -1, "Error"}}});
    cases.push_back({"value text missing for the raw value",
                     Msg({WithValues(Sig("G", 0, 3, I), {{3, "Drive"}})}, 1),
                     {0x05},
                     {{"G", "5", 5}}});
    // A and B share byte 1, so which of them a frame holds depends on the multiplexor in byte 0. P
    // in byte 3 is not multiplexed and is decoded in every frame.
    const DbcMessage muxed = Msg({Mux(Sig("MUX", 0, 8, I)), Sig("P", 24, 8, I), Muxed(Sig("A", 8, 8, I), 1),
                                  Muxed(Sig("B", 8, 16, I), 2)},
                                 4);
    cases.push_back({"multiplexed: value 1 present, value 2 absent",
                     muxed,
                     {0x01, 0x2A, 0x00, 0x07},
                     {{"MUX", "1", 1}, {"P", "7", 7}, {"A", "42", 42}, {"B", std::nullopt}}});
    cases.push_back({"multiplexed: value 2 present, value 1 absent",
                     muxed,
                     {0x02, 0x34, 0x12, 0x07},
                     {{"MUX", "2", 2}, {"P", "7", 7}, {"A", std::nullopt}, {"B", "4660", 4660}}});
    // Multiplexor value 5 matches neither A (1) nor B (2), so only MUX and P are present.
    cases.push_back({"multiplexed: no signal of the multiplexor's value",
                     muxed,
                     {0x05, 0x00, 0x00, 0x07},
                     {{"MUX", "5", 5}, {"P", "7", 7}, {"A", std::nullopt}, {"B", std::nullopt}}});
    // The message declares 8 bytes but the frame gives only bits 0-23. C needs bits 20-27. D,
    // Motorola from byte 2 bit 3, needs the top four bits of byte 3. Both are therefore absent. An
    // encoding gives the declared 8 bytes, so the 3-byte frame cannot come back.
    cases.push_back({"short frame: only the signals wholly inside it",
                     Msg({Sig("A", 0, 8, I), Sig("B", 16, 8, I), Sig("C", 20, 8, I), Sig("D", 19, 8, M)}),
                     {0x11, 0x22, 0x33},
                     {{"A", "17", 17}, {"B", "51", 51}, {"C", std::nullopt}, {"D", std::nullopt}},
                     false});
    // With one byte only P fits. The multiplexor in byte 1 is absent, and so is A, whose bits also
    // lie outside the frame.
    cases.push_back({"short frame without the multiplexor",
                     Msg({Mux(Sig("MUX", 8, 8, I)), Sig("P", 0, 8, I), Muxed(Sig("A", 16, 8, I), 0)}, 3),
                     {0x09},
                     {{"MUX", std::nullopt}, {"P", "9", 9}, {"A", std::nullopt}},
                     false});
    // Same layout and frame as the first multiplexed case, but with the flag set only the plain
    // signals decode. Encode refuses multiplexed signals of such a message, so there is no round
    // trip.
    DbcMessage extended = muxed;
    extended.ExtendedMultiplexing = true;
    cases.push_back({"extended multiplexing: multiplexed signals not decoded",
                     extended,
                     {0x01, 0x2A, 0x00, 0x07},
                     {{"MUX", "1", 1}, {"P", "7", 7}, {"A", std::nullopt}, {"B", std::nullopt}},
                     false});
    // A 12-byte message is CAN FD. None of its signals decode even though the frame holds all of
    // them.
    cases.push_back({"CAN FD message: never decoded",
                     Msg({Sig("A", 0, 8, I)}, 12),
                     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                     {{"A", std::nullopt}},
                     false});
    return cases;
}

// out[i] is compared with the message's i-th signal. The table must therefore list signals in
// message order, which the name assertion checks. Presence is checked first; raw text, value and
// text only for present signals.
TEST(DbcCodec, DecodesTheTable) {
    for (const CodecCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        DbcMessageCodec codec(c.message);
        ASSERT_EQ(codec.SignalCount(), c.signals.size());
        std::vector<DbcSignalValue> out(codec.SignalCount());
        // Decode is given the frame's own size, not the message length; this is what leaves
        // signals past a short frame absent.
        codec.Decode(c.frame.data(), c.frame.size(), out.data());
        for (size_t i = 0; i < c.signals.size(); ++i) {
            const Expect& e = c.signals[i];
            SCOPED_TRACE(e.name);
            ASSERT_EQ(c.message.Signals[i].Name, e.name);
            ASSERT_EQ(out[i].Present, e.raw.has_value());
            if (!e.raw) {
                continue;
            }
            EXPECT_EQ(RawText(c.message.Signals[i], out[i]), *e.raw);
            // NaN compares unequal to itself, so EXPECT_EQ could never pass for it.
            if (std::isnan(e.value)) {
                EXPECT_TRUE(std::isnan(out[i].Value));
            } else {
                EXPECT_EQ(out[i].Value, e.value);
            }
            if (e.text) {
                ASSERT_NE(out[i].Text, nullptr);
                EXPECT_EQ(*out[i].Text, e.text);
            } else {
                EXPECT_EQ(out[i].Text, nullptr);
            }
        }
    }
}

// Integer signals of factor 1 and offset 0 are given their raw text (exact for 64 bits), the
// others their physical value in shortest form.
TEST(DbcCodec, EncodesTheTableBack) {
    // Cases marked false are skipped: their frames are short, hold signals that do not decode, or
    // belong to a CAN FD message.
    for (const CodecCase& c : Cases()) {
        if (!c.roundTrip) {
            continue;
        }
        SCOPED_TRACE(c.what);
        DbcMessageCodec codec(c.message);
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < c.signals.size(); ++i) {
            const Expect& e = c.signals[i];
            if (!e.raw) {
                continue;
            }
            const DbcSignal& s = c.message.Signals[i];
            // For the scaled float case the value 4 is given and must encode back to raw 1.5. NaN
            // and negative infinity are given as "nan" and "-inf".
            const bool integer = s.Type == DbcValueType::Unsigned || s.Type == S;
            values.emplace_back(e.name,
                                integer && s.Factor == 1 && s.Offset == 0 ? *e.raw : Shortest(e.value));
        }
        // Absent signals are not given, so Encode must leave their bits 0 for the frame to match,
        // as byte 2 of the first multiplexed case requires.
        const DbcEncodeResult r = codec.Encode(values);
        ASSERT_TRUE(r.Ok) << r.Error;
        EXPECT_EQ(r.Data, c.frame);
        EXPECT_TRUE(r.Warnings.empty());
    }
}

TEST(DbcCodec, EncodeFillsWhatIsNotGiven) {
    // S has no given value in the first Encode below, so its bits come from this start value.
    DbcSignal started = Sig("S", 8, 8, I);
    started.HasStartValue = true;
    started.StartValue = 200;
    DbcMessage m = Msg({Sig("A", 0, 4, I), started, Mux(Sig("MUX", 16, 8, I)), Muxed(Sig("X", 24, 8, I), 3),
                        Muxed(Sig("Y", 24, 8, I), 4)},
                       5);
    DbcMessageCodec codec(m);
    // The multiplexor follows the multiplexed signal given; bits of no signal stay 0.
    DbcEncodeResult r = codec.Encode({{"A", "15"}, {"X", "9"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{0x0F, 200, 3, 9, 0}));
    // A and Y have no start value and are written 0. S's given 1 replaces its start value.
    r = codec.Encode({{"MUX", "4"}, {"S", "1"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{0, 1, 4, 0, 0}));
    // Rounding to the nearest raw value.
    const DbcMessage scaledMessage = Msg({Sig("T", 0, 8, I, DbcValueType::Unsigned, 0.1)}, 1);
    DbcMessageCodec scaled(scaledMessage);
    // 1.26 / 0.1 = 12.6, which rounds to raw 13.
    r = scaled.Encode({{"T", "1.26"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{13}));
    // Exponent notation is accepted: 1e1 / 0.1 = 100.
    r = scaled.Encode({{"T", "1e1"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{100}));
    // A start value the signal's bits cannot hold is none: the signal's bits stay 0.
    DbcSignal wide = Sig("W", 0, 8, I, S);
    wide.HasStartValue = true;
    // 1e300 lies far outside -128..127, the range of W's 8 signed bits, yet Encode still succeeds.
    wide.StartValue = 1e300;
    const DbcMessage wideMessage = Msg({wide, Sig("B", 8, 8, I)}, 2);
    DbcMessageCodec wideCodec(wideMessage);
    r = wideCodec.Encode({{"B", "1"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{0, 1}));
}

TEST(DbcCodec, EncodeWarnsOutsideTheFilesRange) {
    DbcSignal s = Sig("T", 0, 8, I);
    s.Minimum = 0;
    s.Maximum = 100;
    const DbcMessage m = Msg({s}, 1);
    DbcMessageCodec codec(m);
    // 150 fits the 8 bits (0-255), so it is written, and the breach of the declared maximum only
    // adds a warning.
    DbcEncodeResult r = codec.Encode({{"T", "150"}});
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Data, (std::vector<uint8_t>{150}));
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_EQ(r.Warnings[0], "T: 150 is outside the file's range [0|100]");
    // 100 equals the maximum, which counts as inside the range.
    r = codec.Encode({{"T", "100"}});
    EXPECT_TRUE(r.Warnings.empty());
}

// Random layouts of Intel and Motorola fields of every width sharing a frame without
// overlapping, filled with random raw values: encoding the values and decoding the frame gives
// each value back, and every bit of the frame belongs to the field that wrote it.
TEST(DbcCodec, RandomLayoutsRoundTrip) {
    // The fixed seed draws the same layouts on every run, so a failing round number can be
    // reproduced.
    std::mt19937_64 random(20240607);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        // Index b is byte b / 8, bit b % 8 counted from the low bit. The frame check below uses
        // the same indexing.
        bool used[64] = {};  // by byte * 8 + bit within the byte
        DbcMessage m = Msg({});
        std::vector<std::string> rawTexts;
        // A try is dropped when its field would run past bit 63 or touch a used bit, so a round
        // may hold fewer than 12 signals.
        for (int attempt = 0; attempt < 12; ++attempt) {
            const bool motorola = random() % 2 == 0;
            const unsigned length = 1 + random() % 64;
            const unsigned first = random() % 64;  // the field's first bit in its own numbering
            if (first + length > 64) {
                continue;
            }
            // Intel: bit p is byte p / 8, bit p % 8. Motorola (big-endian reading, p = 0 the top
            // bit of byte 0): byte p / 8, bit 7 - p % 8.
            std::vector<unsigned> bits;
            for (unsigned p = first; p < first + length; ++p) {
                // For example, Motorola with first 3 and length 6 gives bits 4, 3, 2, 1, 0, 15:
                // down through byte 0, then to the top bit of byte 1.
                bits.push_back(motorola ? p / 8 * 8 + 7 - p % 8 : p);
            }
            bool free = true;
            for (unsigned b : bits) {
                free = free && !used[b];
            }
            if (!free) {
                continue;
            }
            for (unsigned b : bits) {
                used[b] = true;
            }
            const bool isSigned = random() % 2 == 0;
            const std::string name = "S" + std::to_string(m.Signals.size());
            // bits.front() is the DBC start bit: the lowest bit for Intel and the most significant
            // bit for Motorola (4 in the example above).
            m.Signals.push_back(Sig(name.c_str(), static_cast<uint16_t>(bits.front()),
                                    static_cast<uint16_t>(length), motorola ? M : I,
                                    isSigned ? S : DbcValueType::Unsigned));
            // Shifting a 64-bit value by 64 is undefined, so the full mask is spelled out.
            const uint64_t mask = length == 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
            const uint64_t raw = random() & mask;
            if (isSigned) {
                const unsigned unused = 64 - length;
                // Shifting the field's top bit up to bit 63 and back down as int64_t copies the
                // sign bit. For example, length 4 with raw 0xE gives -2.
                rawTexts.push_back(std::to_string(static_cast<int64_t>(raw << unused) >> unused));
            } else {
                rawTexts.push_back(std::to_string(raw));
            }
        }
        DbcMessageCodec codec(m);
        std::vector<std::pair<std::string, std::string>> values;
        for (size_t i = 0; i < m.Signals.size(); ++i) {
            // Every field has factor 1 and offset 0, so exact integer text is the physical value.
            values.emplace_back(m.Signals[i].Name, rawTexts[i]);
        }
        const DbcEncodeResult r = codec.Encode(values);
        ASSERT_TRUE(r.Ok) << r.Error;
        // Msg's default length 8 fixes the frame size, however few fields were placed.
        ASSERT_EQ(r.Data.size(), 8u);
        for (unsigned b = 0; b < 64; ++b) {
            if (!used[b]) {
                EXPECT_EQ((r.Data[b / 8] >> (b % 8)) & 1, 0) << "bit " << b << " of no signal";
            }
        }
        std::vector<DbcSignalValue> out(codec.SignalCount());
        codec.Decode(r.Data.data(), r.Data.size(), out.data());
        for (size_t i = 0; i < m.Signals.size(); ++i) {
            ASSERT_TRUE(out[i].Present);
            // The trace prints the field as DBC writes it, START|LENGTH@ORDER, with 1 for Intel
            // and 0 for Motorola.
            EXPECT_EQ(RawText(m.Signals[i], out[i]), rawTexts[i])
                << m.Signals[i].StartBit << "|" << m.Signals[i].Length << "@"
                << (m.Signals[i].Order == I ? 1 : 0);
        }
    }
}

struct Refusal {
    const char* what;
    DbcMessage message;
    std::vector<std::pair<std::string, std::string>> values;
    std::string error;
};

TEST(DbcCodec, EncodeRefuses) {
    // A and B share byte 1 under multiplexor values 1 and 2. The multiplexor value that B needs
    // conflicts with the one given or implied in two of the cases.
    const DbcMessage muxed =
        Msg({Mux(Sig("MUX", 0, 8, I)), Muxed(Sig("A", 8, 8, I), 1), Muxed(Sig("B", 8, 16, I), 2)}, 3);
    DbcMessage extended = muxed;
    extended.ExtendedMultiplexing = true;
    // Bounds are the raw range times the factor. Three bits hold 0 to 7. Eight signed bits at
    // factor 0.5 give -128 * 0.5 = -64 to 127 * 0.5 = 63.5. 18446744073709551616 is 2^64, one past
    // the unsigned maximum. 1e39 exceeds the largest float. Factor 2 doubles the signed 64-bit
    // bounds.
    const std::vector<Refusal> refusals = {
        {"beyond 3 bits",
         Msg({Sig("GEAR", 0, 3, I)}, 1),
         {{"GEAR", "8"}},
         "GEAR: 8 is outside what its 3 bits hold (0 to 7)"},
        {"negative unsigned",
         Msg({Sig("GEAR", 0, 3, I)}, 1),
         {{"GEAR", "-1"}},
         "GEAR: -1 is outside what its 3 bits hold (0 to 7)"},
        {"signed scaled",
         Msg({Sig("V", 0, 8, I, S, 0.5)}, 1),
         {{"V", "64"}},
         "V: 64 is outside what its 8 bits hold (-64 to 63.5)"},
        {"beyond 64 bits",
         Msg({Sig("U", 0, 64, I)}),
         {{"U", "18446744073709551616"}},
         "U: 18446744073709551616 is outside what its 64 bits hold (0 to 18446744073709551615)"},
        {"below signed 64 bits",
         Msg({Sig("U", 0, 64, I, S)}),
         {{"U", "-9223372036854775809"}},
         "U: -9223372036854775809 is outside what its 64 bits hold (-9223372036854775808 to "
         "9223372036854775807)"},
        {"float beyond its range",
         Msg({Sig("F", 0, 32, I, F)}, 4),
         {{"F", "1e39"}},
         "F: 1e39 is outside what its 32 bits hold (-3.4028234663852886e+38 to "
         "3.4028234663852886e+38)"},
        {"far beyond 64 bits",
         Msg({Sig("U", 0, 64, I, S, 2)}),
         {{"U", "-1e300"}},
         "U: -1e300 is outside what its 64 bits hold (-18446744073709551616 to "
         "18446744073709551616)"},
        {"infinity for an integer",
         Msg({Sig("A", 0, 8, I, S, 0.5)}, 1),
         {{"A", "-inf"}},
         "A: -inf is not a finite number, and A is an integer signal (-64 to 63.5)"},
        {"factor 0",
         Msg({Sig("A", 0, 8, I, S, 0)}, 1),
         {{"A", "1"}},
         "A: its factor is 0, so no value can be encoded"},
        {"not a number", Msg({Sig("A", 0, 8, I)}, 1), {{"A", "12abc"}}, "A: \"12abc\" is not a number"},
        {"empty value", Msg({Sig("A", 0, 8, I)}, 1), {{"A", ""}}, "A: \"\" is not a number"},
        {"nan for an integer",
         Msg({Sig("A", 0, 8, I)}, 1),
         {{"A", "nan"}},
         "A: nan is not a finite number, and A is an integer signal (0 to 255)"},
        {"unknown signal", Msg({Sig("A", 0, 8, I)}, 1), {{"Z", "1"}}, "MSG has no signal Z"},
        {"signal twice", Msg({Sig("A", 0, 8, I)}, 1), {{"A", "1"}, {"A", "2"}}, "A is given twice"},
        {"another multiplexor value",
         muxed,
         {{"MUX", "1"}, {"B", "5"}},
         "B is sent only with multiplexor value 2, not 1 (MUX)"},
        {"two multiplexor values",
         muxed,
         {{"A", "1"}, {"B", "5"}},
         "B is sent only with multiplexor value 2, not 1 (A)"},
        {"extended multiplexing",
         extended,
         {{"A", "1"}},
         "A is multiplexed in MSG, which uses extended multiplexing; its multiplexed signals are "
         "not encoded"},
        {"CAN FD",
         Msg({Sig("A", 0, 8, I)}, 16),
         {{"A", "1"}},
         "MSG is a CAN FD message of 16 bytes; only classic frames of up to 8 bytes are encoded"},
    };
    // Errors are compared whole, not searched for a part, so any change of wording fails here.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        DbcMessageCodec codec(r.message);
        const DbcEncodeResult result = codec.Encode(r.values);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, r.error);
    }
}

TEST(DbcCodec, FindsTheFramesMessage) {
    DbcDatabase db;
    DbcMessage standard = Msg({Sig("A", 0, 8, I)});
    standard.Name = "STD";
    DbcMessage extended = standard;
    extended.Name = "EXT";
    extended.Extended = true;
    extended.Id = 0x123;
    // J1939: priority 6, PGN 0xFEF1 (PDU2), source 0x00.
    DbcMessage pdu2 = standard;
    pdu2.Name = "CCVS";
    pdu2.Extended = true;
    pdu2.J1939 = true;
    pdu2.Id = 0x18FEF100;
    // PDU1: PGN 0xEF00, destination 0x25 and source 0x11 as the file writes them.
    DbcMessage pdu1 = pdu2;
    pdu1.Name = "PROP_A";
    pdu1.Id = 0x18EF2511;
    db.Messages = {standard, extended, pdu2, pdu1};
    DbcFrameDecoder decoder(db);
    const auto name = [&](uint32_t id, bool ext) -> std::string {
        const DbcMessageCodec* c = decoder.Find(id, ext);
        // An empty name stands for no codec found.
        return c ? c->Message().Name : "";
    };
    EXPECT_EQ(name(0x123, false), "STD");
    // The same identifier 0x123 finds a different message depending on the extended flag.
    EXPECT_EQ(name(0x123, true), "EXT");
    EXPECT_EQ(name(0x124, false), "");
    EXPECT_EQ(name(0x18FEF100, true), "CCVS");
    // 0x0C holds priority 3. With source 0xFE the group is still 0xFEF1, so J1939 messages are
    // found by group rather than by whole identifier.
    EXPECT_EQ(name(0x0CFEF1FE, true), "CCVS");  // another priority and source
    EXPECT_EQ(name(0x18FEF200, true), "");      // another group
    // A J1939 group is found only for frames marked extended.
    EXPECT_EQ(name(0x18FEF100, false), "");
    EXPECT_EQ(name(0x1CEF0033, true), "PROP_A");  // another destination, priority and source
    // 0x19 sets bit 24, the data page, which makes the group 0x1EF00.
    EXPECT_EQ(name(0x19EF2511, true), "");        // data page set: another group
    EXPECT_EQ(J1939Pgn(0x18FEF100), 0xFEF1u);
    EXPECT_EQ(J1939Pgn(0x18EF2511), 0xEF00u);
    // 0x1B sets bits 24 and 25, the data page and the extended data page, giving 0x3EF00.
    EXPECT_EQ(J1939Pgn(0x1BEF2511), 0x3EF00u);
    ASSERT_NE(decoder.FindByName("PROP_A"), nullptr);
    EXPECT_EQ(decoder.FindByName("NONE"), nullptr);
}

}  // namespace
