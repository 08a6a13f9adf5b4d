/*
 * Reads and writes the can-utils frame text. ParseFrame holds the one grammar: identifier digits,
 * an optional error-frame test, the range check, then a remote or data part. It records the first
 * fault in a FrameFault, which one ParseCanFrame overload words with its details and the other
 * hands back as a bare CanFrameFault. ParseCanId reuses the identifier steps alone, and
 * FormatCanFrame wraps WriteCanFrame's unterminated text in a string.
 */
#include "CanFrameSyntax.h"

#include <cstring>

#include "NumberParse.h"

namespace {

// Where the grammar stopped, with what a worded message needs to name.
struct FrameFault {
    CanFrameFault fault = CanFrameFault::None;
    char digit = 0;         // IdDigit, DataDigit
    uint32_t value = 0;     // StandardIdRange, ExtendedIdRange
    std::string_view text;  // IdLength: the identifier; RemoteLength: what follows R
};

// Indexed by a nibble 0..15, so Hex and WriteCanFrame both write upper-case digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string Hex(uint32_t value) {
    char text[8];
    int n = 0;
    // Fills the 8-char buffer from its right end, one nibble per step: 0x800 gives "800". The
    // do-while yields "0" for 0, and 8 digits cover any uint32_t.
    do {
        text[7 - n++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(text + 8 - n, static_cast<size_t>(n));
}

// Reads the identifier's digits without judging its range.
bool ReadIdDigits(std::string_view text, uint32_t& value, FrameFault& f) {
    // The digit count alone decides the format: 3 digits are standard and 8 are extended. "12" or
    // "1234" fail before any digit is read.
    if (text.size() != 3 && text.size() != 8) {
        f.fault = CanFrameFault::IdLength;
        f.text = text;
        return false;
    }
    value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            f.fault = CanFrameFault::IdDigit;
            f.digit = c;
            return false;
        }
        // At most 8 digits are read, so no bit of the uint32_t is lost. An 8-digit value may still
        // exceed 29 bits, which is left to CheckIdRange or IsErrorFrameId.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

// Judges the range by digit count and sets format to 0 or 1 only on success. "800" fails as
// StandardIdRange (0x800 > 0x7FF), while "000007FF" is a valid extended identifier.
bool CheckIdRange(size_t digits, uint32_t value, uint8_t& format, FrameFault& f) {
    if (digits == 3) {
        if (value > kCanStandardIdMax) {
            f.fault = CanFrameFault::StandardIdRange;
            f.value = value;
            return false;
        }
        format = 0;
    } else {
        if (value > kCanExtendedIdMax) {
            f.fault = CanFrameFault::ExtendedIdRange;
            f.value = value;
            return false;
        }
        format = 1;
    }
    return true;
}

// True only for 8 digits with bit 29 set and bits 30-31 clear. "20000123" is an error frame, while
// "60000123" is not and then fails as ExtendedIdRange.
bool IsErrorFrameId(size_t digits, uint32_t value) {
    return digits == 8 && (value & kCanErrorFrameFlag) != 0 &&
           value <= (kCanExtendedIdMax | kCanErrorFrameFlag);
}

// For faults that carry no detail, it sets the fault and gives Bad in one step.
CanFrameParse Fail(FrameFault& f, CanFrameFault fault) {
    f.fault = fault;
    return CanFrameParse::Bad;
}

CanFrameParse ParseFrame(std::string_view text, CanMessage& out, FrameFault& f, bool recognizeErrorFrames) {
    // Zeroed first, so fields and unused data bytes that the paths below never set stay 0.
    std::memset(&out, 0, sizeof out);
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos) return Fail(f, CanFrameFault::MissingHash);
    const std::string_view idText = text.substr(0, hash);
    std::string_view rest = text.substr(hash + 1);
    // '##' is tested before the identifier is read, so "12##1" reports FdFrame even though its
    // identifier has only two digits.
    if (!rest.empty() && rest.front() == '#') {
        f.fault = CanFrameFault::FdFrame;
        return CanFrameParse::FdFrame;
    }

    uint32_t value = 0;
    if (!ReadIdDigits(idText, value, f)) return CanFrameParse::Bad;
    // The error-frame test must come before the range check, because every error-frame identifier
    // is above 1FFFFFFF and would otherwise be refused as ExtendedIdRange.
    if (recognizeErrorFrames && IsErrorFrameId(idText.size(), value)) {
        f.fault = CanFrameFault::ErrorFrame;
        return CanFrameParse::ErrorFrame;
    }
    if (!CheckIdRange(idText.size(), value, out.Format, f)) return CanFrameParse::Bad;
    out.MsgID = value;

    // Any '_' after the '#' refuses the frame, wherever it stands.
    if (rest.find('_') != std::string_view::npos) return Fail(f, CanFrameFault::DlcSuffix);
    // For a remote frame, "123#R" keeps DataLen 0 and "123#R5" sets it to 5. "123#R9" and
    // "123#R12" give RemoteLength, with the text after R kept for the message.
    if (!rest.empty() && (rest.front() == 'R' || rest.front() == 'r')) {
        out.Type = 1;
        rest.remove_prefix(1);
        if (rest.empty()) return CanFrameParse::Ok;
        if (rest.size() != 1 || rest[0] < '0' || rest[0] > '8') {
            f.text = rest;
            return Fail(f, CanFrameFault::RemoteLength);
        }
        out.DataLen = static_cast<uint8_t>(rest[0] - '0');
        return CanFrameParse::Ok;
    }

    // Pairs of hex digits; a '.' may stand between bytes, never inside one.
    size_t count = 0;
    // Dots are skipped only between pairs: "0102.03" gives bytes 01 02 03 and DataLen 3.
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == '.') {
            ++i;
            continue;
        }
        const int high = HexDigitValue(rest[i]);
        if (high < 0) {
            f.digit = rest[i];
            return Fail(f, CanFrameFault::DataDigit);
        }
        // A byte must be two adjacent digits, so "1.2" and a trailing lone digit both end here.
        if (i + 1 >= rest.size() || rest[i + 1] == '.') return Fail(f, CanFrameFault::OddDataDigits);
        const int low = HexDigitValue(rest[i + 1]);
        if (low < 0) {
            f.digit = rest[i + 1];
            return Fail(f, CanFrameFault::DataDigit);
        }
        // The byte limit is checked only after a full ninth pair is read, so nine bytes give
        // TooManyDataBytes while a lone ninth digit gives OddDataDigits.
        if (count == 8) return Fail(f, CanFrameFault::TooManyDataBytes);
        out.Data[count++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    // An empty data part ("123#") is a data frame with DataLen 0.
    out.DataLen = static_cast<uint8_t>(count);
    return CanFrameParse::Ok;
}

std::string Worded(const FrameFault& f) {
    switch (f.fault) {
        case CanFrameFault::IdLength:
            return "identifier '" + std::string(f.text) +
                   "' must have 3 hex digits (standard) or 8 hex digits (extended)";
        case CanFrameFault::IdDigit:
            return "bad hex digit '" + std::string(1, f.digit) + "' in identifier";
        case CanFrameFault::StandardIdRange:
            return "standard identifier " + Hex(f.value) + " exceeds 7FF";
        case CanFrameFault::ExtendedIdRange:
            return "extended identifier " + Hex(f.value) + " exceeds 1FFFFFFF";
        case CanFrameFault::RemoteLength:
            return "remote frame length '" + std::string(f.text) + "' must be one digit 0-8";
        case CanFrameFault::DataDigit:
            return "bad hex digit '" + std::string(1, f.digit) + "' in data";
        default:
            return CanFrameFaultText(f.fault);
    }
}

}  // namespace

// A value outside the enum falls past the switch to the final text.
const char* CanFrameFaultText(CanFrameFault fault) {
    switch (fault) {
        case CanFrameFault::None:
            return "";
        case CanFrameFault::MissingHash:
            return "missing '#' between identifier and data";
        case CanFrameFault::IdLength:
            return "identifier must have 3 hex digits (standard) or 8 hex digits (extended)";
        case CanFrameFault::IdDigit:
            return "bad hex digit in identifier";
        case CanFrameFault::StandardIdRange:
            return "standard identifier exceeds 7FF";
        case CanFrameFault::ExtendedIdRange:
            return "extended identifier exceeds 1FFFFFFF";
        case CanFrameFault::FdFrame:
            return "CAN FD frames (##) are not supported";
        case CanFrameFault::ErrorFrame:
            return "error frame";
        case CanFrameFault::DlcSuffix:
            return "the _dlc suffix is not supported";
        case CanFrameFault::RemoteLength:
            return "remote frame length must be one digit 0-8";
        case CanFrameFault::DataDigit:
            return "bad hex digit in data";
        case CanFrameFault::OddDataDigits:
            return "odd number of hex digits in data";
        case CanFrameFault::TooManyDataBytes:
            return "more than 8 data bytes";
    }
    return "unreadable frame";
}

// Allocating form with no error-frame test: an 8-digit identifier with bit 29 set fails here as
// ExtendedIdRange.
bool ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, std::string& error) {
    FrameFault f;
    uint32_t value = 0;
    if (!ReadIdDigits(text, value, f) || !CheckIdRange(text.size(), value, format, f)) {
        error = Worded(f);
        return false;
    }
    id = value;
    return true;
}

// id and format are left untouched on every result but Ok, and fault is set to None on success.
CanFrameParse ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, CanFrameFault& fault,
                         bool recognizeErrorFrames) {
    FrameFault f;
    uint32_t value = 0;
    if (!ReadIdDigits(text, value, f)) {
        fault = f.fault;
        return CanFrameParse::Bad;
    }
    if (recognizeErrorFrames && IsErrorFrameId(text.size(), value)) {
        fault = CanFrameFault::ErrorFrame;
        return CanFrameParse::ErrorFrame;
    }
    if (!CheckIdRange(text.size(), value, format, f)) {
        fault = f.fault;
        return CanFrameParse::Bad;
    }
    id = value;
    fault = CanFrameFault::None;
    return CanFrameParse::Ok;
}

CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, std::string& error,
                            bool recognizeErrorFrames) {
    FrameFault f;
    const CanFrameParse result = ParseFrame(text, out, f, recognizeErrorFrames);
    // error is written only on failure, so an Ok parse leaves the caller's earlier text in place.
    if (result != CanFrameParse::Ok) error = Worded(f);
    return result;
}

CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, CanFrameFault& fault,
                            bool recognizeErrorFrames) {
    FrameFault f;
    const CanFrameParse result = ParseFrame(text, out, f, recognizeErrorFrames);
    // fault is written on every result, so it is None after Ok.
    fault = f.fault;
    return result;
}

size_t WriteCanFrame(const CanMessage& m, char* out) {
    // The record carries the identifier unchecked; candump writes only the identifier's bits.
    size_t n = 0;
    // Writes eight digits from shift 28 down: MsgID 0x123 with Format 1 gives "00000123".
    if (m.Format != 0) {
        const uint32_t id = m.MsgID & kCanExtendedIdMax;
        for (int shift = 28; shift >= 0; shift -= 4)
            out[n++] = kHexDigits[(id >> shift) & 0xF];
    } else {
        // The 11-bit mask keeps id >> 8 within 0..7: MsgID 0x1ABC gives "2BC".
        const uint32_t id = m.MsgID & kCanStandardIdMax;
        out[n++] = kHexDigits[id >> 8];
        out[n++] = kHexDigits[(id >> 4) & 0xF];
        out[n++] = kHexDigits[id & 0xF];
    }
    out[n++] = '#';
    if (m.Type != 0) {
        out[n++] = 'R';
        // DataLen 0 or above 8 writes a bare "R", so "123#R0" parsed and written back becomes
        // "123#R".
        if (m.DataLen >= 1 && m.DataLen <= 8) out[n++] = static_cast<char>('0' + m.DataLen);
    } else {
        // DataLen is capped at the 8 bytes of Data, so at most 16 data digits follow '#'.
        const int len = m.DataLen > 8 ? 8 : m.DataLen;
        for (int i = 0; i < len; ++i) {
            out[n++] = kHexDigits[m.Data[i] >> 4];
            out[n++] = kHexDigits[m.Data[i] & 0xF];
        }
    }
    return n;
}

std::string FormatCanFrame(const CanMessage& m) {
    // WriteCanFrame writes at most 8 + 1 + 16 = 25 chars with no terminator, so the returned
    // length sizes the string.
    char text[kCanFrameTextMax];
    return std::string(text, WriteCanFrame(m, text));
}
