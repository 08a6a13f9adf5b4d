/*
 * Reads and writes candump log lines. ParseCaptureLine splits a line into an optional
 * "(seconds.micros)" stamp, an interface and a frame, and reads the frame either in can-utils
 * syntax or in candump's readable "[len] bytes" form. It allocates nothing and reports through
 * fixed texts. ParseCandumpLine and LoadCandumpLog build on it, demand a stamp, and parse failing
 * frames again to get detailed words. FormatCaptureLine writes the candump -L form into a caller's
 * buffer, and FormatCandumpLine returns that text without its line end.
 */
#include "CaptureLog.h"

#include <cstring>

#include "NumberParse.h"

namespace {

constexpr char kNoTimestamp[] = "expected a timestamp (seconds.micros)";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Skips leading whitespace and returns the next run of non-space chars, leaving rest just past it.
// At the end of the text it returns an empty view.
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

// "(seconds.fraction)": the fraction is read to microseconds, extra digits are cut off.
bool ParseTimestamp(std::string_view text, int64_t& micros) {
    // Needs at least "(", one char and ")", so "()" fails here.
    if (text.size() < 3 || text.front() != '(' || text.back() != ')') return false;
    text = text.substr(1, text.size() - 2);
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return false;
    int64_t seconds = 0;
    // The bound keeps seconds * 1000000 from overflowing int64_t.
    if (!ParseDecimal(text.substr(0, dot), seconds) || seconds < 0 || seconds > INT64_MAX / 1000000)
        return false;
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty()) return false;
    int64_t us = 0;
    for (size_t i = 0; i < fraction.size(); ++i) {
        if (fraction[i] < '0' || fraction[i] > '9') return false;
        // Every fraction digit must be a digit, but only the first six count: "(3.1234567)" gives
        // 3123456 µs.
        if (i < 6) us = us * 10 + (fraction[i] - '0');
    }
    // Short fractions are scaled up: "(12.5)" gives us 5 and then 500000, so micros is 12500000.
    for (size_t i = fraction.size(); i < 6; ++i)
        us *= 10;
    // Rejects a sum that would overflow int64_t.
    if (us > INT64_MAX - seconds * 1000000) return false;
    micros = seconds * 1000000 + us;
    return true;
}

// why may be null, so callers that want no text can pass nullptr.
CaptureParse Refuse(const char** why, const char* text) {
    if (why != nullptr) *why = text;
    return CaptureParse::Bad;
}

// Maps a frame result to a capture result and sets the fixed fault text only when the result is
// not Ok.
CaptureParse FromFrameParse(CanFrameParse result, CanFrameFault fault, const char** why) {
    if (result != CanFrameParse::Ok && why != nullptr) *why = CanFrameFaultText(fault);
    switch (result) {
        case CanFrameParse::Ok:
            return CaptureParse::Ok;
        case CanFrameParse::ErrorFrame:
            return CaptureParse::ErrorFrame;
        case CanFrameParse::FdFrame:
            return CaptureParse::FdFrame;
        case CanFrameParse::Bad:
            break;
    }
    return CaptureParse::Bad;
}

// candump's readable form after the interface: "123   [4]  01 02 03 04", "123   [4]  remote
// request"; CAN FD frames give their length with two digits ("[12]").
CaptureParse ParseReadableFrame(std::string_view idText, std::string_view rest, CanMessage& m,
                                const char** why) {
    std::memset(&m, 0, sizeof m);
    CanFrameFault fault = CanFrameFault::None;
    // Error frames are always recognized here, so an error-frame identifier returns ErrorFrame
    // before the length is read.
    const CanFrameParse id = ParseCanId(idText, m.MsgID, m.Format, fault, true);
    if (id != CanFrameParse::Ok) return FromFrameParse(id, fault, why);

    const std::string_view length = NextToken(rest);
    // A two-hex-digit length such as "[0C]" or "[12]" marks a CAN FD frame.
    if (length.size() == 4 && length[0] == '[' && length[3] == ']' && HexDigitValue(length[1]) >= 0 &&
        HexDigitValue(length[2]) >= 0) {
        if (why != nullptr) *why = CanFrameFaultText(CanFrameFault::FdFrame);
        return CaptureParse::FdFrame;
    }
    // Only a single digit 0..8 is accepted, so "[9]" and a missing length are both refused.
    if (length.size() != 3 || length[0] != '[' || length[2] != ']' || length[1] < '0' || length[1] > '8')
        return Refuse(why, "expected a length [0] to [8] after the identifier");
    const uint8_t count = static_cast<uint8_t>(length[1] - '0');
    m.DataLen = count;

    std::string_view afterLength = rest;
    // Peeks on a copy, so rest stays at the first data byte when the words are not "remote".
    if (NextToken(afterLength) == "remote") {
        if (NextToken(afterLength) != "request") return Refuse(why, "expected 'remote request'");
        m.Type = 1;
        return CaptureParse::Ok;
    }
    // Exactly count bytes are read, and any tokens after them are ignored.
    for (uint8_t i = 0; i < count; ++i) {
        const std::string_view byte = NextToken(rest);
        if (byte.empty()) return Refuse(why, "fewer data bytes than the length says");
        // Tokens of any length other than 2, such as "1" or "123", become -1 and are refused.
        const int high = byte.size() == 2 ? HexDigitValue(byte[0]) : -1;
        const int low = byte.size() == 2 ? HexDigitValue(byte[1]) : -1;
        if (high < 0 || low < 0) return Refuse(why, "a data byte must be two hex digits");
        m.Data[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return CaptureParse::Ok;
}

// The frame's words of a line, for a worded message about it.
std::string_view FrameToken(std::string_view line) {
    std::string_view first = NextToken(line);
    // Skips a leading "(...)" stamp and then the interface, so the frame token is returned whether
    // or not the line has a stamp.
    if (!first.empty() && first.front() == '(') NextToken(line);
    return NextToken(line);
}

}  // namespace

size_t FormatCaptureLine(int64_t micros, std::string_view iface, const CanMessage& m, char* out) {
    // A negative time is written as zero.
    if (micros < 0) micros = 0;
    uint64_t seconds = static_cast<uint64_t>(micros) / 1000000u;
    uint32_t us = static_cast<uint32_t>(static_cast<uint64_t>(micros) % 1000000u);
    char* p = out;
    *p++ = '(';
    char digits[20];
    int n = 0;
    // Digits are collected least significant first and then copied out in reverse after the zero
    // padding.
    do {
        digits[n++] = static_cast<char>('0' + seconds % 10);
        seconds /= 10;
    } while (seconds != 0);
    // candump pads the seconds to ten digits.
    for (int i = n; i < 10; ++i)
        *p++ = '0';
    while (n > 0)
        *p++ = digits[--n];
    *p++ = '.';
    // Six fraction digits are written right to left: micros 12500000 gives "(0000000012.500000)".
    for (int i = 5; i >= 0; --i) {
        p[i] = static_cast<char>('0' + us % 10);
        us /= 10;
    }
    p += 6;
    *p++ = ')';
    *p++ = ' ';
    // The interface is cut to kCaptureIfaceMax chars, so the line has a known upper length.
    const size_t ifaceLength = iface.size() < kCaptureIfaceMax ? iface.size() : kCaptureIfaceMax;
    std::memcpy(p, iface.data(), ifaceLength);
    p += ifaceLength;
    *p++ = ' ';
    // The frame goes straight into the same buffer, followed by '\n'.
    p += WriteCanFrame(m, p);
    *p++ = '\n';
    return static_cast<size_t>(p - out);
}

CaptureParse ParseCaptureLine(std::string_view line, CaptureLine& out, const char** why) {
    // The output is reset first, so every early return leaves hasTime false and micros 0.
    out = CaptureLine{};
    std::string_view rest = line;
    const std::string_view first = NextToken(rest);
    // An empty line or one whose first token starts with '#' is a comment and returns Blank.
    if (first.empty() || first.front() == '#') return CaptureParse::Blank;

    std::string_view iface = first;
    // The stamp is optional, and without it the first token is the interface.
    if (first.front() == '(') {
        if (!ParseTimestamp(first, out.micros)) return Refuse(why, kNoTimestamp);
        out.hasTime = true;
        iface = NextToken(rest);
    }
    const std::string_view frame = NextToken(rest);
    if (iface.empty() || frame.empty()) return Refuse(why, "expected an interface and a frame");
    // iface views the caller's line, so the line must outlive out.
    out.iface = iface;

    // A '#' in the frame token selects the can-utils syntax. Otherwise the token is a bare
    // identifier and the readable form follows it in rest.
    if (frame.find('#') != std::string_view::npos) {
        CanFrameFault fault = CanFrameFault::None;
        const CanFrameParse result = ParseCanFrame(frame, out.message, fault, true);
        return FromFrameParse(result, fault, why);
    }
    return ParseReadableFrame(frame, rest, out.message, why);
}

std::string FormatCandumpLine(int64_t micros, std::string_view iface, const CanMessage& m) {
    char line[kCaptureLineMax];
    const size_t n = FormatCaptureLine(micros, iface, m, line);
    // n - 1 drops the '\n' that FormatCaptureLine ends with.
    return std::string(line, n - 1);
}

CanFrameParse ParseCandumpLine(std::string_view line, CandumpRecord& out, std::string& error) {
    CaptureLine parsed;
    const char* why = kNoTimestamp;
    const CaptureParse result = ParseCaptureLine(line, parsed, &why);
    // Blank lines and lines without a stamp are both refused with the timestamp text.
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
    // When the frame token has no '#' or reads as Ok in can-utils syntax, the fault lay elsewhere
    // and the fixed text from why is kept. Otherwise ParseCanFrame has just written its detailed
    // words into error.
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
    // number counts every line from 1, blank and comment lines included, so reports point at the
    // file's own lines.
    while (std::getline(in, line)) {
        ++number;
        CaptureLine parsed;
        const char* why = "";
        switch (ParseCaptureLine(line, parsed, &why)) {
            case CaptureParse::Blank:
                break;
            case CaptureParse::Ok:
                // A frame that reads but has no stamp cannot be replayed, so it is reported rather
                // than kept.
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
            case CaptureParse::Bad: {
                CandumpRecord record;
                std::string error;
                // Runs again only to get worded details, and its result is ignored.
                ParseCandumpLine(line, record, error);
                report(number, "cannot read line: " + error);
                break;
            }
        }
    }
    return frames;
}

std::string CaptureInterfaceName(std::string_view path) {
    std::string name;
    // Under /dev/ the rest of the path is kept with its slashes removed: "/dev/ttyUSB0" gives
    // "ttyUSB0", and "/dev/serial/by-id/x" gives "serialby-idx". Any other path keeps what follows
    // its last '/'.
    if (path.substr(0, 5) == "/dev/") {
        for (char c : path.substr(5))
            if (c != '/') name.push_back(c);
    } else {
        const size_t slash = path.find_last_of('/');
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    // Whitespace becomes '_' so the name stays one token of a capture line.
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') c = '_';
    if (name.size() > kCaptureIfaceMax) name.resize(kCaptureIfaceMax);
    // An empty name, as from "/dev/", becomes "port".
    return name.empty() ? "port" : name;
}
