/*
 * Turns CAN frames into candump -L text lines and reads such lines back, in the -L form and in
 * candump's readable forms. ParseCaptureLine does the reading: it splits a line into
 * blank-separated words with NextToken, takes an optional timestamp, then an interface and a
 * frame. It sends the frame either to the can-utils id#data parser or to ParseReadableFrame,
 * mapping frame faults onto CaptureFault. ParseCandumpLine and LoadCandumpLog build on it for
 * timestamped logs, taking more detailed words for bad id#data frames from ParseCanFrame's string
 * overload. FormatCaptureLine writes into a caller buffer; FormatCandumpLine and
 * CaptureInterfaceName build strings.
 */
#include "CaptureLog.h"

#include <cstring>

#include "NumberParse.h"

namespace {

// Also serves as the message ParseCandumpLine and LoadCandumpLog give when a line has no usable
// timestamp.
constexpr char kNoTimestamp[] = "expected a timestamp (seconds.micros)";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Skips leading blanks, returns the following run of non-blanks and leaves rest starting right
// after it; e.g. rest "  can0 123#" gives "can0" and leaves " 123#". The token is empty once only
// blanks remain.
std::string_view NextToken(std::string_view& rest) {
    size_t i = 0;
    while (i < rest.size() && IsSpace(rest[i]))
        ++i;
    size_t j = i;
    while (j < rest.size() && !IsSpace(rest[j]))
        ++j;
    const std::string_view token = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return token;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// "(seconds.fraction)": the fraction is read to microseconds, extra digits are cut off.
bool ParseTimestamp(std::string_view text, int64_t& micros) {
    // Needs at least one character between the brackets; the brackets are then dropped.
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    int64_t seconds = 0;
    // The upper bound keeps seconds * 1000000 from overflowing; INT64_MAX / 1000000 is
    // 9223372036854, thirteen digits.
    if (!ParseDecimal(text.substr(0, dot), seconds) || seconds < 0 || seconds > INT64_MAX / 1000000)
        return false;
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty()) return false;
    int64_t us = 0;
    // Every fraction digit is checked but only the first six count: "(1.1234567)" gives 1123456
    // microseconds.
    for (size_t i = 0; i < fraction.size(); ++i) {
        if (fraction[i] < '0' || fraction[i] > '9') return false;
        if (i < 6) us = us * 10 + (fraction[i] - '0');
    }
    // Scales a short fraction up to microseconds: "(1700000000.5)" reads us 5, then 500000, so
    // micros is 1700000000500000.
    for (size_t i = fraction.size(); i < 6; ++i)
        us *= 10;
    // Checks the sum before forming it, so adding the fraction cannot overflow.
    if (us > INT64_MAX - seconds * 1000000) return false;
    micros = seconds * 1000000 + us;
    return true;
}

CaptureParse Refuse(CaptureFault& fault, CaptureFault why) {
    fault = why;
    return CaptureParse::Bad;
}

// Maps each CanFrameFault onto the CaptureFault of the same name. The return after the switch is
// reached only by a value outside the enumerators.
CaptureFault FromFrameFault(CanFrameFault fault) {
    switch (fault) {
        case CanFrameFault::None:
            return CaptureFault::None;
        case CanFrameFault::MissingHash:
            return CaptureFault::MissingHash;
        case CanFrameFault::IdLength:
            return CaptureFault::IdLength;
        case CanFrameFault::IdDigit:
            return CaptureFault::IdDigit;
        case CanFrameFault::StandardIdRange:
            return CaptureFault::StandardIdRange;
        case CanFrameFault::ExtendedIdRange:
            return CaptureFault::ExtendedIdRange;
        case CanFrameFault::FdFrame:
            return CaptureFault::FdFrame;
        case CanFrameFault::ErrorFrame:
            return CaptureFault::ErrorFrame;
        case CanFrameFault::DlcSuffix:
            return CaptureFault::DlcSuffix;
        case CanFrameFault::RemoteLength:
            return CaptureFault::RemoteLength;
        case CanFrameFault::DataDigit:
            return CaptureFault::DataDigit;
        case CanFrameFault::OddDataDigits:
            return CaptureFault::OddDataDigits;
        case CanFrameFault::TooManyDataBytes:
            return CaptureFault::TooManyDataBytes;
    }
    return CaptureFault::IdLength;
}

// Only Bad takes its fault from the frame parser's; ErrorFrame and FdFrame set their own fault,
// and Ok leaves fault as it is.
CaptureParse FromFrameParse(CanFrameParse result, CanFrameFault frameFault, CaptureFault& fault) {
    switch (result) {
        case CanFrameParse::Ok:
            return CaptureParse::Ok;
        case CanFrameParse::ErrorFrame:
            fault = CaptureFault::ErrorFrame;
            return CaptureParse::ErrorFrame;
        case CanFrameParse::FdFrame:
            fault = CaptureFault::FdFrame;
            return CaptureParse::FdFrame;
        case CanFrameParse::Bad:
            break;
    }
    fault = FromFrameFault(frameFault);
    return CaptureParse::Bad;
}

// What may follow the bytes of candump's readable form: nothing, or its ASCII column ("-a"), one
// character a byte between single quotes (a blank among them, too).
bool EndsAfterReadableFrame(std::string_view rest) {
    rest = Trimmed(rest);
    // Only the outer quotes are checked, so a quote character inside the ASCII column is accepted;
    // a lone "'" is too short and refused.
    return rest.empty() || (rest.size() >= 2 && rest.front() == '\'' && rest.back() == '\'');
}

// What may follow an id#data frame: nothing, or the direction flag candump writes with "-x" in
// its log form (T sent, R received).
bool EndsAfterFrame(std::string_view rest) {
    // Allows at most one word, T or R, with nothing after it: " R" passes, " R x" and " 11" do
    // not.
    const std::string_view next = NextToken(rest);
    if (next.empty()) return true;
    return (next == "T" || next == "R") && NextToken(rest).empty();
}

// candump's readable form after the interface: "123   [4]  01 02 03 04", "123   [4]  remote
// request"; CAN FD frames give their length with two digits ("[12]").
CaptureParse ParseReadableFrame(std::string_view idText, std::string_view rest, CanMessage& m,
                                CaptureFault& fault) {
    // Zeroes the whole message first, so every field the parse leaves alone, and data bytes past
    // the length, are zero.
    std::memset(&m, 0, sizeof m);
    CanFrameFault frameFault = CanFrameFault::None;
    const CanFrameParse id = ParseCanId(idText, m.MsgID, m.Format, frameFault, true);
    // Anything but Ok from the identifier ends the parse with its mapped result and fault.
    if (id != CanFrameParse::Ok) return FromFrameParse(id, frameFault, fault);

    const std::string_view length = NextToken(rest);
    // Two hex digits in the brackets, as in "[12]", mark a CAN FD length; the line is given as
    // FdFrame before the single-digit check below.
    if (length.size() == 4 && length[0] == '[' && length[3] == ']' && HexDigitValue(length[1]) >= 0 &&
        HexDigitValue(length[2]) >= 0) {
        fault = CaptureFault::FdFrame;
        return CaptureParse::FdFrame;
    }
    // Classic CAN lengths are one digit from 0 to 8: "[4]" gives count 4, while "[9]" or a missing
    // bracket is LengthField.
    if (length.size() != 3 || length[0] != '[' || length[2] != ']' || length[1] < '0' || length[1] > '8')
        return Refuse(fault, CaptureFault::LengthField);
    const uint8_t count = static_cast<uint8_t>(length[1] - '0');
    m.DataLen = count;

    // Looks ahead on a copy so that, when the next words are data bytes, rest still holds them for
    // the loop below.
    std::string_view afterLength = rest;
    if (NextToken(afterLength) == "remote") {
        if (NextToken(afterLength) != "request") return Refuse(fault, CaptureFault::RemoteWords);
        // A remote request sets Type to 1; DataLen keeps the bracketed length and no data bytes
        // are read.
        m.Type = 1;
        if (!EndsAfterReadableFrame(afterLength)) return Refuse(fault, CaptureFault::TextAfterFrame);
        return CaptureParse::Ok;
    }
    // Reads exactly count words, each two hex digits: "A5" gives high 10 and low 5, byte 0xA5; "5"
    // or "A50" is DataByteDigits, and running out of words is FewerDataBytes.
    for (uint8_t i = 0; i < count; ++i) {
        const std::string_view byte = NextToken(rest);
        if (byte.empty()) return Refuse(fault, CaptureFault::FewerDataBytes);
        const int high = byte.size() == 2 ? HexDigitValue(byte[0]) : -1;
        const int low = byte.size() == 2 ? HexDigitValue(byte[1]) : -1;
        if (high < 0 || low < 0) return Refuse(fault, CaptureFault::DataByteDigits);
        m.Data[i] = static_cast<uint8_t>(high << 4 | low);
    }
    // Bytes beyond count stay in rest, so they make the line TextAfterFrame unless they form the
    // quoted ASCII column.
    if (!EndsAfterReadableFrame(rest)) return Refuse(fault, CaptureFault::TextAfterFrame);
    return CaptureParse::Ok;
}

// The frame's words of a line, for a worded message about it.
std::string_view FrameToken(std::string_view line) {
    // Skips the timestamp when the first word opens with '(', then the interface, giving the third
    // or second word; empty when the line has fewer words.
    std::string_view first = NextToken(line);
    if (!first.empty() && first.front() == '(') NextToken(line);
    return NextToken(line);
}

}  // namespace

// Seconds go through a reversed digit buffer, microseconds into six fixed places; e.g. micros
// 1500042 gives seconds 1, us 500042 and the prefix "(0000000001.500042) ".
size_t FormatCaptureLine(int64_t micros, std::string_view iface, const CanMessage& m, char* out) {
    if (micros < 0) micros = 0;
    uint64_t seconds = static_cast<uint64_t>(micros) / 1000000u;
    uint32_t us = static_cast<uint32_t>(static_cast<uint64_t>(micros) % 1000000u);
    char* p = out;
    *p++ = '(';
    // Twenty places hold any uint64_t; since micros is at most INT64_MAX, seconds has at most 13
    // digits, the width kCaptureLineMax allows for.
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    // candump pads the seconds to ten digits.
    for (int i = n; i < 10; ++i)
        *p++ = '0';
    // Digits were collected least significant first, so they are copied out in reverse.
    while (n > 0)
        *p++ = digits[--n];
    *p++ = '.';
    // Fills the six places from the right so small values keep their leading zeros: us 42 is
    // written "000042".
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + us % 10);
        us /= 10;
    }
    p += 6;
    *p++ = ')';
    *p++ = ' ';
    const size_t ifaceLength = iface.size() < kCaptureIfaceMax ? iface.size() : kCaptureIfaceMax;
    std::memcpy(p, iface.data(), ifaceLength);
    p += ifaceLength;
    *p++ = ' ';
    // WriteCanFrame writes the id#data text at p and returns its length.
    p += WriteCanFrame(m, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

// Frame faults take CanFrameFaultText's words, so a fault reads the same whether it came from a
// capture line or from a lone frame.
const char* CaptureFaultText(CaptureFault fault) {
    switch (fault) {
        case CaptureFault::None:
            return "";
        case CaptureFault::Timestamp:
            return kNoTimestamp;
        case CaptureFault::NoFrame:
            return "expected an interface and a frame";
        case CaptureFault::MissingHash:
            return CanFrameFaultText(CanFrameFault::MissingHash);
        case CaptureFault::IdLength:
            return CanFrameFaultText(CanFrameFault::IdLength);
        case CaptureFault::IdDigit:
            return CanFrameFaultText(CanFrameFault::IdDigit);
        case CaptureFault::StandardIdRange:
            return CanFrameFaultText(CanFrameFault::StandardIdRange);
        case CaptureFault::ExtendedIdRange:
            return CanFrameFaultText(CanFrameFault::ExtendedIdRange);
        case CaptureFault::DlcSuffix:
            return CanFrameFaultText(CanFrameFault::DlcSuffix);
        case CaptureFault::RemoteLength:
            return CanFrameFaultText(CanFrameFault::RemoteLength);
        case CaptureFault::DataDigit:
            return CanFrameFaultText(CanFrameFault::DataDigit);
        case CaptureFault::OddDataDigits:
            return CanFrameFaultText(CanFrameFault::OddDataDigits);
        case CaptureFault::TooManyDataBytes:
            return CanFrameFaultText(CanFrameFault::TooManyDataBytes);
        case CaptureFault::LengthField:
            return "expected a length [0] to [8] after the identifier";
        case CaptureFault::RemoteWords:
            return "expected 'remote request'";
        case CaptureFault::FewerDataBytes:
            return "fewer data bytes than the length says";
        case CaptureFault::DataByteDigits:
            return "a data byte must be two hex digits";
        case CaptureFault::TextAfterFrame:
            return "text after the frame (the line must end where the frame ends)";
        case CaptureFault::ErrorFrame:
            return "error frame";
        case CaptureFault::FdFrame:
            return CanFrameFaultText(CanFrameFault::FdFrame);
        case CaptureFault::LineTooLong:
            return "line longer than the read block";
    }
    return "unreadable line";
}

CaptureParse ParseCaptureLine(std::string_view line, CaptureLine& out, CaptureFault& fault) {
    // Resets out and fault first so a caller never sees values from an earlier line, even after an
    // early return.
    out = CaptureLine{};
    fault = CaptureFault::None;
    std::string_view rest = line;
    const std::string_view first = NextToken(rest);
    // A '#' counts as a comment only at the start of the first word; after a timestamp or
    // interface it belongs to a frame.
    if (first.empty() || first.front() == '#') return CaptureParse::Blank;

    std::string_view iface = first;
    if (first.front() == '(') {
        if (!ParseTimestamp(first, out.micros)) return Refuse(fault, CaptureFault::Timestamp);
        out.hasTime = true;
        // After a timestamp the interface is the second word; without one it is the first.
        iface = NextToken(rest);
    }
    const std::string_view frame = NextToken(rest);
    if (iface.empty() || frame.empty()) return Refuse(fault, CaptureFault::NoFrame);
    // iface points into line, so it is valid only as long as the caller's text is.
    out.iface = iface;

    // A '#' anywhere in the frame word selects can-utils syntax; otherwise the word is the
    // readable form's identifier, as in "123   [4]  01 02 03 04".
    if (frame.find('#') != std::string_view::npos) {
        CanFrameFault frameFault = CanFrameFault::None;
        const CanFrameParse result = ParseCanFrame(frame, out.message, frameFault, true);
        const CaptureParse parsed = FromFrameParse(result, frameFault, fault);
        // Trailing text is checked only once the frame itself parsed, so a bad frame reports its
        // own fault.
        if (parsed == CaptureParse::Ok && !EndsAfterFrame(rest))
            return Refuse(fault, CaptureFault::TextAfterFrame);
        return parsed;
    }
    return ParseReadableFrame(frame, rest, out.message, fault);
}

CaptureParse ParseCaptureLine(std::string_view line, CaptureLine& out, const char** why) {
    CaptureFault fault = CaptureFault::None;
    const CaptureParse result = ParseCaptureLine(line, out, fault);
    // *why is left untouched on Ok and Blank, so the caller's starting value survives there.
    if (why != nullptr && result != CaptureParse::Ok && result != CaptureParse::Blank)
        *why = CaptureFaultText(fault);
    return result;
}

std::string FormatCandumpLine(int64_t micros, std::string_view iface, const CanMessage& m) {
    char line[kCaptureLineMax];
    // The stack buffer has the kCaptureLineMax bytes FormatCaptureLine needs; n - 1 drops the
    // '\n'.
    const size_t n = FormatCaptureLine(micros, iface, m, line);
    return std::string(line, n - 1);
}

CanFrameParse ParseCandumpLine(std::string_view line, CandumpRecord& out, std::string& error) {
    CaptureLine parsed;
    const char* why = kNoTimestamp;
    const CaptureParse result = ParseCaptureLine(line, parsed, &why);
    // A line without a timestamp is refused with kNoTimestamp whatever its frame, Blank lines and
    // readable frames included.
    if (result == CaptureParse::Blank || !parsed.hasTime) {
        error = kNoTimestamp;
        return CanFrameParse::Bad;
    }
    switch (result) {
        case CaptureParse::Ok:
            out.micros = parsed.micros;
            out.iface = std::string(parsed.iface);
            out.message = parsed.message;
            return CanFrameParse::Ok;
        case CaptureParse::ErrorFrame:
            error = why;
            return CanFrameParse::ErrorFrame;
        case CaptureParse::FdFrame:
            error = why;
            return CanFrameParse::FdFrame;
        default:
            break;
    }
    // A frame in can-utils syntax gets the detailed words varnel-cli send gives for it.
    const std::string_view frame = FrameToken(line);
    CanMessage unused;
    // For an id#data frame that ParseCanFrame's string overload also rejects, error keeps that
    // overload's words; with no '#', or when that overload accepts the frame because the fault lay
    // in the text after it, error takes the CaptureFaultText words.
    if (frame.find('#') == std::string_view::npos ||
        ParseCanFrame(frame, unused, error, true) == CanFrameParse::Ok)
        error = why;
    return CanFrameParse::Bad;
}

std::vector<ReplayFrame> LoadCandumpLog(
    std::istream& in, const std::function<void(size_t line, const std::string& why)>& report) {
    std::vector<ReplayFrame> frames;
    std::string line;
    size_t number = 0;
    // getline drops the '\n'; a '\r' left from "\r\n" ends is white space to the parser.
    while (std::getline(in, line)) {
        ++number;
        CaptureLine parsed;
        const char* why = "";
        // Line numbers count every line read, blank and comment lines included, so they match the
        // file's own numbering.
        switch (ParseCaptureLine(line, parsed, &why)) {
            case CaptureParse::Blank:
                break;
            case CaptureParse::Ok:
                // A readable line without a timestamp parses Ok but has no time to replay at, so
                // it is reported instead of kept.
                if (parsed.hasTime)
                    frames.push_back({parsed.micros, parsed.message});
                else
                    report(number, "cannot read line: " + std::string(kNoTimestamp));
                break;
            case CaptureParse::ErrorFrame:
                report(number, "error frame skipped");
                break;
            case CaptureParse::FdFrame:
                report(number, "CAN FD frame skipped");
                break;
            // Bad lines go through ParseCandumpLine a second time only for its more detailed
            // words; the record is thrown away.
            case CaptureParse::Bad: {
                CandumpRecord record;
                std::string error;
                ParseCandumpLine(line, record, error);
                report(number, "cannot read line: " + error);
                break;
            }
        }
    }
    return frames;
}

// "/dev/ttyUSB0" gives "ttyUSB0", "/dev/pts/4" gives "pts4", "/tmp/link" gives "link", and a path
// ending in '/' leaves nothing and gives "port".
std::string CaptureInterfaceName(std::string_view path) {
    std::string name;
    if (path.substr(0, 5) == "/dev/") {
        for (char c : path.substr(5))
            if (c != '/') name.push_back(c);
    } else {
        const size_t slash = path.find_last_of('/');
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    // Cut after replacing blanks, to the same limit FormatCaptureLine applies.
    if (name.size() > kCaptureIfaceMax) name.resize(kCaptureIfaceMax);
    return name.empty() ? "port" : name;
}
