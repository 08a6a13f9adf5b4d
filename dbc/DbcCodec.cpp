/*
 * Converts between CAN frame bytes and the signal values a DbcMessage describes, and finds the
 * message a received frame belongs to. DbcMessageCodec's constructor works out each signal's
 * shift, mask and bytes needed once, as a Field. Decode and Encode then reuse those Fields: Decode
 * reads each field from two 64-bit views of the frame, and Encode parses value texts into raw bits
 * and ORs them into the same two views. DbcFrameDecoder builds one codec per message and indexes
 * them by identifier and format, or by J1939 parameter group number. The helpers in the anonymous
 * namespaces serve only the encode path.
 */
#include "DbcCodec.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes needed that no frame has: the field is never decoded.
constexpr uint8_t kNever = 0xFF;

// A frame's (up to) eight bytes as two 64-bit words: byte 0 lowest (Intel fields) and byte 0
// highest (Motorola fields), so each field is one shift and one mask of one of them.
inline void LoadWords(const uint8_t* data, size_t length, uint64_t& le, uint64_t& be) {
    // Bytes past the frame's length stay 0, so a short frame reads as zero-padded and neither word
    // holds stray memory.
    uint8_t bytes[8] = {};
    // A frame without data may come with no buffer at all; memcpy must not see its null pointer.
    if (length > 0) std::memcpy(bytes, data, length < 8 ? length : 8);
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    // On a little-endian host the copied word already has byte 0 lowest, so only the Motorola word
    // needs the byte swap; a big-endian host swaps for the Intel word instead.
    if constexpr (std::endian::native == std::endian::little) {
        le = word;
        be = __builtin_bswap64(word);
    } else {
        be = word;
        le = __builtin_bswap64(word);
    }
}

// to_chars gives the shortest text that reads back as the same double, so error texts show values
// without trailing digits.
std::string FormatDouble(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Negative bounds go through long long and non-negative ones through unsigned long long, so an
// unsigned 64-bit high bound of 2^64-1 prints whole rather than wrapping.
std::string FormatInteger(long double value) {
    if (value < 0) {
        return std::to_string(static_cast<long long>(value));
    }
    return std::to_string(static_cast<unsigned long long>(value));
}

// Read: an exact integer; TooLarge: integer digits the type cannot hold; NotOne: the caller falls
// back to the real-number path.
enum class IntegerText { Read, TooLarge, NotOne };

// An integer text as from_chars reads it, with an optional '+'; NotOne when the whole text is not
// one (a decimal point, an exponent or hexadecimal go through strtod instead).
template <typename T>
IntegerText ParseExactInteger(const std::string& text, T& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // A single leading '+' is accepted, but "+-5" is refused, because from_chars on a signed type
    // would otherwise take the '-' after it.
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && *begin == '-') {
            return IntegerText::NotOne;
        }
    }
    if (begin == end) {
        return IntegerText::NotOne;
    }
    // For an unsigned T, "-5" stops from_chars at once (ptr is begin), so it is NotOne and strtod
    // then reads -5, which the range check refuses.
    auto result = std::from_chars(begin, end, value);
    if (result.ptr != end) {
        return IntegerText::NotOne;
    }
    // The ptr check comes first: an out-of-range text like "99999999999999999999" still consumes
    // every digit, so only a text that is all digits counts as TooLarge.
    if (result.ec == std::errc::result_out_of_range) {
        return IntegerText::TooLarge;
    }
    return result.ec == std::errc() ? IntegerText::Read : IntegerText::NotOne;
}

// The whole text as strtod reads it; false when it is empty or has anything after the number.
bool ParseReal(const std::string& text, double& value) {
    // strtod would skip leading spaces, so they are refused here; together with the end check this
    // means the whole text must be the number.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

}  // namespace

// A CAN FD message (more than 8 bytes) keeps its Fields but is marked not decodable, so Decode
// gives every signal absent and Encode refuses it.
DbcMessageCodec::DbcMessageCodec(const DbcMessage& message) : message_(&message) {
    decodable_ = !message.IsFd();
    fields_.reserve(message.Signals.size());
    for (size_t i = 0; i < message.Signals.size(); ++i) {
        const DbcSignal& signal = message.Signals[i];
        Field field;
        // A length over 64 is stored as 0; such a signal also fails typeFits below and keeps
        // bytesNeeded kNever.
        field.length = static_cast<uint8_t>(signal.Length <= 64 ? signal.Length : 0);
        field.motorola = signal.Order == DbcByteOrder::Motorola;
        field.type = signal.Type;
        field.mux = signal.Mux;
        field.muxValue = signal.MuxValue;
        field.factor = signal.Factor;
        field.offset = signal.Offset;
        // Points into the DbcMessage's own map, which is why the message must outlive the codec.
        field.values = signal.Values.empty() ? nullptr : &signal.Values;
        field.bytesNeeded = kNever;
        const unsigned length = signal.Length;
        const unsigned start = signal.StartBit;
        // Float needs exactly 32 bits and Double exactly 64; any other length leaves the field
        // never decoded.
        bool typeFits = length >= 1 && length <= 64 && (signal.Type != DbcValueType::Float || length == 32) &&
                        (signal.Type != DbcValueType::Double || length == 64);
        if (typeFits) {
            // 1 << 64 is undefined, hence the separate all-ones mask for a 64-bit field.
            field.mask = length == 64 ? ~uint64_t{0} : (uint64_t{1} << length) - 1;
            if (!field.motorola) {
                // Intel: shift is the start bit itself; start 12, length 4 gives shift 12 and
                // bytesNeeded (15 / 8) + 1 = 2.
                if (start + length <= 64) {
                    field.shift = static_cast<uint8_t>(start);
                    field.bytesNeeded = static_cast<uint8_t>((start + length - 1) / 8 + 1);
                }
            } else if (start < 64) {
                // The start bit is the most significant one: byte start / 8, bit start % 8 of
                // it; in the word with byte 0 highest that is bit (7 - byte) * 8 + bit.
                const int msb = (7 - static_cast<int>(start / 8)) * 8 + static_cast<int>(start % 8);
                // Start bit 7, length 8: msb (7 - 0) * 8 + 7 = 63, lsb 56. A negative lsb means
                // the field runs past byte 7 and stays never decoded.
                const int lsb = msb - static_cast<int>(length) + 1;
                if (lsb >= 0) {
                    field.shift = static_cast<uint8_t>(lsb);
                    // The lowest bit's byte in frame order is 7 - lsb / 8; lsb 56 gives byte 0, so
                    // one byte is needed.
                    field.bytesNeeded = static_cast<uint8_t>(7 - lsb / 8 + 1);
                }
            }
        }
        if (field.mux == DbcMux::Multiplexed && message.ExtendedMultiplexing) {
            // Which multiplexor selects it is not known: a plausible wrong value is worse than
            // none.
            field.bytesNeeded = kNever;
        }
        // Only the first "M" signal becomes the multiplexor; later ones decode as ordinary
        // signals.
        if (field.mux == DbcMux::Multiplexor && multiplexor_ < 0) {
            multiplexor_ = static_cast<int>(i);
        }
        fields_.push_back(field);
    }
}

// out must hold SignalCount() entries; every entry is written on each path, so stale values from
// an earlier frame never remain.
void DbcMessageCodec::Decode(const uint8_t* data, size_t length, DbcSignalValue* out) const {
    const size_t count = fields_.size();
    if (!decodable_) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = DbcSignalValue{};
        }
        return;
    }
    uint64_t le, be;
    LoadWords(data, length, le, be);
    bool muxKnown = false;
    uint64_t muxRaw = 0;
    // The multiplexor is read before the loop because every multiplexed field's presence depends
    // on it; a frame too short to hold it leaves all multiplexed signals absent.
    if (multiplexor_ >= 0) {
        const Field& f = fields_[static_cast<size_t>(multiplexor_)];
        if (length >= f.bytesNeeded) {
            muxRaw = ((f.motorola ? be : le) >> f.shift) & f.mask;
            muxKnown = true;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const Field& f = fields_[i];
        DbcSignalValue& v = out[i];
        // A never-decoded field has bytesNeeded 0xFF, which no length of at most 8 reaches, so the
        // first test also covers signals that do not fit.
        if (length < f.bytesNeeded || (f.mux == DbcMux::Multiplexed && (!muxKnown || muxRaw != f.muxValue))) {
            v = DbcSignalValue{};
            continue;
        }
        const uint64_t raw = ((f.motorola ? be : le) >> f.shift) & f.mask;
        v.Present = true;
        v.Text = nullptr;
        int64_t key = 0;
        switch (f.type) {
            case DbcValueType::Unsigned:
                v.RawUnsigned = raw;
                v.RawSigned = 0;
                v.RawReal = 0;
                v.Value = static_cast<double>(raw) * f.factor + f.offset;
                key = static_cast<int64_t>(raw);
                break;
            case DbcValueType::Signed: {
                // Sign extension: length 4, raw 0xF is shifted left by 60 into the top bits, then
                // the arithmetic right shift by 60 gives -1.
                const unsigned unused = 64u - f.length;
                const int64_t value = static_cast<int64_t>(raw << unused) >> unused;
                v.RawUnsigned = 0;
                v.RawSigned = value;
                v.RawReal = 0;
                v.Value = static_cast<double>(value) * f.factor + f.offset;
                key = value;
                break;
            }
            case DbcValueType::Float: {
                const float value = std::bit_cast<float>(static_cast<uint32_t>(raw));
                v.RawUnsigned = 0;
                v.RawSigned = 0;
                v.RawReal = value;
                v.Value = static_cast<double>(value) * f.factor + f.offset;
                // continue, not break: float and double values skip the value-table lookup, which
                // is keyed by integers.
                continue;
            }
            case DbcValueType::Double: {
                const double value = std::bit_cast<double>(raw);
                v.RawUnsigned = 0;
                v.RawSigned = 0;
                v.RawReal = value;
                v.Value = value * f.factor + f.offset;
                continue;
            }
        }
        // The table is searched by the unsigned raw value or the sign-extended one, so a Signed
        // signal's -1 matches a VAL_ entry of -1.
        if (f.values) {
            auto it = f.values->find(key);
            if (it != f.values->end()) {
                v.Text = &it->second;
            }
        }
    }
}

namespace {

struct RawRange {
    long double low;
    long double high;
};

// Bounds as long double: Signed 8 bits gives -128 to 127, Unsigned 8 bits gives 0 to 255.
RawRange IntegerRange(DbcValueType type, unsigned length) {
    if (type == DbcValueType::Signed) {
        const long double half = std::ldexp(1.0L, static_cast<int>(length) - 1);
        return {-half, half - 1};
    }
    return {0, std::ldexp(1.0L, static_cast<int>(length)) - 1};
}

// What the signal's bits hold, in its physical values: "0 to 7", "-40 to 215".
std::string RangeText(const DbcSignal& signal) {
    if (signal.Type == DbcValueType::Float) {
        // A float signal's bits hold ±FLT_MAX, scaled like any raw value.
        return FormatDouble(-FLT_MAX * signal.Factor + signal.Offset) + " to " +
               FormatDouble(FLT_MAX * signal.Factor + signal.Offset);
    }
    const RawRange raw = IntegerRange(signal.Type, signal.Length);
    // Factor 1 and offset 0 print exact integers; otherwise a factor of 0.5 and offset -40 on 8
    // unsigned bits gives "-40 to 87.5".
    if (signal.Factor == 1 && signal.Offset == 0) {
        return FormatInteger(raw.low) + " to " + FormatInteger(raw.high);
    }
    double low = static_cast<double>(raw.low) * signal.Factor + signal.Offset;
    double high = static_cast<double>(raw.high) * signal.Factor + signal.Offset;
    // A negative factor turns the raw low bound into the higher physical value, so the ends are
    // swapped to read low to high.
    if (low > high) {
        std::swap(low, high);
    }
    return FormatDouble(low) + " to " + FormatDouble(high);
}

// The raw bits of one signal's value text; false with the reason when refused.
bool ValueToRaw(const DbcSignal& signal, const std::string& text, uint64_t mask, uint64_t& bits,
                std::string& error, std::vector<std::string>& warnings) {
    // Refusals fill error and return false; warnings only append and never stop the encode.
    const bool integer = signal.Type == DbcValueType::Unsigned || signal.Type == DbcValueType::Signed;
    const auto outside = [&] {
        error = signal.Name + ": " + text + " is outside what its " + std::to_string(signal.Length) +
                " bits hold (" + RangeText(signal) + ")";
        return false;
    };
    const auto warnRange = [&](double physical) {
        // A file range of [0|0] means no range, so nothing is warned.
        if ((signal.Minimum != 0 || signal.Maximum != 0) &&
            (physical < signal.Minimum || physical > signal.Maximum)) {
            warnings.push_back(signal.Name + ": " + text + " is outside the file's range [" +
                               FormatDouble(signal.Minimum) + "|" + FormatDouble(signal.Maximum) + "]");
        }
    };
    if (integer && signal.Factor == 1 && signal.Offset == 0) {
        // Exact: a 64-bit value does not survive a double.
        if (signal.Type == DbcValueType::Unsigned) {
            uint64_t value = 0;
            const IntegerText read = ParseExactInteger(text, value);
            if (read == IntegerText::TooLarge) {
                return outside();
            }
            if (read == IntegerText::Read) {
                // With 64 bits every uint64_t fits, and the mask comparison is skipped for that
                // reason.
                if (signal.Length < 64 && value > mask) {
                    return outside();
                }
                bits = value;
                warnRange(static_cast<double>(value));
                return true;
            }
        } else {
            int64_t value = 0;
            const IntegerText read = ParseExactInteger(text, value);
            if (read == IntegerText::TooLarge) {
                return outside();
            }
            if (read == IntegerText::Read) {
                const RawRange range = IntegerRange(signal.Type, signal.Length);
                if (value < range.low || value > range.high) {
                    return outside();
                }
                // Masking keeps only the field's bits of the two's-complement value; -1 in 4 bits
                // becomes 0xF.
                bits = static_cast<uint64_t>(value) & mask;
                warnRange(static_cast<double>(value));
                return true;
            }
        }
    }
    // Reached by every value the exact path did not take: any factor or offset other than 1 and 0,
    // a decimal point or exponent, or a NotOne text.
    double value = 0;
    if (!ParseReal(text, value)) {
        error = signal.Name + ": \"" + text + "\" is not a number";
        return false;
    }
    if (integer && !std::isfinite(value)) {
        error = signal.Name + ": " + text + " is not a finite number, and " + signal.Name +
                " is an integer signal (" + RangeText(signal) + ")";
        return false;
    }
    // Tested after parsing, so a non-number text is reported as such before a zero factor.
    if (signal.Factor == 0) {
        error = signal.Name + ": its factor is 0, so no value can be encoded";
        return false;
    }
    if (std::isfinite(value)) {
        warnRange(value);
    }
    // The physical value is turned back into raw: 87.5 with factor 0.5 and offset -40 gives 255.
    const double raw = (value - signal.Offset) / signal.Factor;
    switch (signal.Type) {
        case DbcValueType::Unsigned:
        case DbcValueType::Signed: {
            if (!std::isfinite(raw)) {
                return outside();
            }
            // Rounded to the nearest raw step: 87.3 gives raw 254.6, which rounds to 255.
            const long double rounded = std::round(static_cast<long double>(raw));
            const RawRange range = IntegerRange(signal.Type, signal.Length);
            if (rounded < range.low || rounded > range.high) {
                return outside();
            }
            if (signal.Type == DbcValueType::Unsigned) {
                bits = static_cast<uint64_t>(rounded);
            } else {
                bits = static_cast<uint64_t>(static_cast<int64_t>(rounded)) & mask;
            }
            return true;
        }
        case DbcValueType::Float: {
            // Infinities and NaN pass through as float bit patterns; only a finite value beyond
            // FLT_MAX is refused.
            if (std::isfinite(raw) && std::fabs(raw) > FLT_MAX) {
                return outside();
            }
            bits = std::bit_cast<uint32_t>(static_cast<float>(raw));
            return true;
        }
        case DbcValueType::Double:
            bits = std::bit_cast<uint64_t>(raw);
            return true;
    }
    return false;
}

// A signal's start value (a raw value) as bits; 0 when it is none the signal's bits hold.
uint64_t StartBits(const DbcSignal& signal, uint64_t mask) {
    // The start value is already raw, so, unlike ValueToRaw, no factor or offset is applied.
    if (!signal.HasStartValue) {
        return 0;
    }
    // An out-of-range or non-finite start value yields 0 bits and no warning.
    const double start = signal.StartValue;
    switch (signal.Type) {
        case DbcValueType::Unsigned:
        case DbcValueType::Signed: {
            if (!std::isfinite(start)) {
                return 0;
            }
            const long double rounded = std::round(static_cast<long double>(start));
            const RawRange range = IntegerRange(signal.Type, signal.Length);
            if (rounded < range.low || rounded > range.high) {
                return 0;
            }
            if (signal.Type == DbcValueType::Unsigned) {
                return static_cast<uint64_t>(rounded);
            }
            return static_cast<uint64_t>(static_cast<int64_t>(rounded)) & mask;
        }
        case DbcValueType::Float:
            if (std::isfinite(start) && std::fabs(start) > FLT_MAX) {
                return 0;
            }
            return std::bit_cast<uint32_t>(static_cast<float>(start));
        case DbcValueType::Double:
            return std::bit_cast<uint64_t>(start);
    }
    return 0;
}

}  // namespace

// Stops at the first refusal; Data is filled only when Ok is set.
DbcEncodeResult DbcMessageCodec::Encode(
    const std::vector<std::pair<std::string, std::string>>& values) const {
    DbcEncodeResult result;
    const DbcMessage& message = *message_;
    if (!decodable_) {
        result.Error = message.Name + " is a CAN FD message of " + std::to_string(message.Length) +
                       " bytes; only classic frames of up to 8 bytes are encoded";
        return result;
    }
    const size_t count = fields_.size();
    // -1 marks a signal not given; otherwise its index in values, which also catches a repeated
    // name.
    std::vector<int> given(count, -1);  // index into values
    for (size_t v = 0; v < values.size(); ++v) {
        const std::string& name = values[v].first;
        size_t i = 0;
        // Linear match on names; with two signals of one name only the first can be given.
        while (i < count && message.Signals[i].Name != name) {
            ++i;
        }
        if (i == count) {
            result.Error = message.Name + " has no signal " + name;
            return result;
        }
        if (given[i] >= 0) {
            result.Error = name + " is given twice";
            return result;
        }
        if (fields_[i].mux == DbcMux::Multiplexed && message.ExtendedMultiplexing) {
            result.Error = name + " is multiplexed in " + message.Name +
                           ", which uses extended multiplexing; its multiplexed signals are not "
                           "encoded";
            return result;
        }
        // Checked before any value is parsed, so a signal that cannot be placed is refused even
        // when its value would be fine.
        if (fields_[i].bytesNeeded == kNever || fields_[i].bytesNeeded > message.Length) {
            result.Error =
                name + " does not fit in " + message.Name + "'s " + std::to_string(message.Length) + " bytes";
            return result;
        }
        given[i] = static_cast<int>(v);
    }

    std::vector<uint64_t> bits(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (given[i] >= 0) {
            if (!ValueToRaw(message.Signals[i], values[static_cast<size_t>(given[i])].second, fields_[i].mask,
                            bits[i], result.Error, result.Warnings)) {
                return result;
            }
        } else {
            // Signals not given still get bits, so a multiplexed signal's start value is placed
            // when its multiplexor value ends up selected.
            bits[i] = StartBits(message.Signals[i], fields_[i].mask);
        }
    }

    // The multiplexor value: the one given, else the one the multiplexed signals given share,
    // else the multiplexor's start value.
    bool muxFixed = multiplexor_ >= 0 && given[static_cast<size_t>(multiplexor_)] >= 0;
    // Begins as the multiplexor's given value or its start value; the loop below may replace the
    // start value with the one the given multiplexed signals need.
    uint64_t muxRaw = multiplexor_ >= 0 ? bits[static_cast<size_t>(multiplexor_)] : 0;
    std::string muxSource = multiplexor_ >= 0 ? message.Signals[static_cast<size_t>(multiplexor_)].Name : "";
    for (size_t i = 0; i < count; ++i) {
        if (given[i] < 0 || fields_[i].mux != DbcMux::Multiplexed) {
            continue;
        }
        const std::string& name = message.Signals[i].Name;
        if (multiplexor_ < 0) {
            result.Error = name + " is multiplexed, but " + message.Name + " has no multiplexor";
            return result;
        }
        if (!muxFixed) {
            muxRaw = fields_[i].muxValue;
            muxSource = name;
            muxFixed = true;
        } else if (fields_[i].muxValue != muxRaw) {
            result.Error = name + " is sent only with multiplexor value " +
                           std::to_string(fields_[i].muxValue) + ", not " + std::to_string(muxRaw) + " (" +
                           muxSource + ")";
            return result;
        }
    }
    // The agreed value overrides the multiplexor's own bits, so a start value never contradicts
    // the multiplexed signals given.
    if (multiplexor_ >= 0) {
        bits[static_cast<size_t>(multiplexor_)] = muxRaw;
    }

    uint64_t le = 0, be = 0;
    for (size_t i = 0; i < count; ++i) {
        const Field& f = fields_[i];
        // Multiplexed signals of other multiplexor values are left out, and fields that do not fit
        // the message's length are skipped.
        if (f.bytesNeeded > message.Length || (f.mux == DbcMux::Multiplexed && f.muxValue != muxRaw)) {
            continue;
        }
        // The field's bits are cleared before the OR, so where fields overlap a later signal
        // overwrites an earlier one.
        const uint64_t placed = (bits[i] & f.mask) << f.shift;
        const uint64_t clear = ~(f.mask << f.shift);
        if (f.motorola) {
            be = (be & clear) | placed;
        } else {
            le = (le & clear) | placed;
        }
    }
    result.Data.resize(message.Length);
    for (size_t b = 0; b < message.Length; ++b) {
        // Byte b takes le bits 8b to 8b+7 and be bits from the top down; the uint8_t cast keeps
        // the low eight bits of the OR.
        result.Data[b] = static_cast<uint8_t>((le >> (8 * b)) | (be >> (56 - 8 * b)));
    }
    result.Ok = true;
    return result;
}

// 0x18FEF100: PDU format 0xFE is PDU2, so the group number is 0xFEF1; 0x0CEF1203: PDU format 0xEF
// is PDU1, so the specific byte is dropped, giving 0xEF00.
uint32_t J1939Pgn(uint32_t id) {
    const uint32_t pduFormat = (id >> 16) & 0xFF;
    uint32_t pgn = (id >> 8) & 0x3FFFF;  // extended data page, data page, PDU format, specific
    if (pduFormat < 240) {
        pgn &= 0x3FF00;  // PDU1: the specific byte is the destination address
    }
    return pgn;
}

// Codec indexes are taken before emplace_back, so each map value is that message's position in
// codecs_; on duplicate keys emplace keeps the first message.
DbcFrameDecoder::DbcFrameDecoder(const DbcDatabase& database) {
    codecs_.reserve(database.Messages.size());
    for (const DbcMessage& message : database.Messages) {
        const auto index = static_cast<uint32_t>(codecs_.size());
        codecs_.emplace_back(message);
        // J1939 extended messages go only into byPgn_, so an exact identifier lookup never finds
        // them.
        if (message.J1939 && message.Extended) {
            byPgn_.emplace(J1939Pgn(message.Id), index);
        } else {
            byId_.emplace((uint64_t{message.Extended} << 32) | message.Id, index);
        }
    }
}

// An exact identifier and format match wins; the group number lookup runs only for extended frames
// and only when a J1939 message exists.
const DbcMessageCodec* DbcFrameDecoder::Find(uint32_t id, bool extended) const {
    auto it = byId_.find((uint64_t{extended} << 32) | id);
    if (it != byId_.end()) {
        return &codecs_[it->second];
    }
    if (extended && !byPgn_.empty()) {
        auto pgn = byPgn_.find(J1939Pgn(id));
        if (pgn != byPgn_.end()) {
            return &codecs_[pgn->second];
        }
    }
    return nullptr;
}

// Linear search in file order; the first message of the name is returned.
const DbcMessageCodec* DbcFrameDecoder::FindByName(const std::string& name) const {
    for (const DbcMessageCodec& codec : codecs_) {
        if (codec.Message().Name == name) {
            return &codec;
        }
    }
    return nullptr;
}
