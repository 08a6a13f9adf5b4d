/*
 * Encodes CAN frames as SLCAN lines and, through SlcanParser, turns each line that ParseByte
 * completes into an event. EndLine sorts a line by its first character and its length; frame lines
 * go to ReadFrame, which checks every digit before it replaces frame_, so a rejected line leaves
 * the last frame as it was. Rejected lines and text ended by BEL add to unreadable_ until Reset.
 */
#include "SlcanCodec.h"

#include <array>
#include <cstring>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// -1 for a byte that is no hex digit.
constexpr std::array<int8_t, 256> MakeHexTable() {
    // Every byte starts at -1, then digits and both cases of A to F get their values.
    std::array<int8_t, 256> t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = -1;
    for (int i = 0; i < 10; ++i)
        t['0' + i] = static_cast<int8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<int8_t>(10 + i);
        t['A' + i] = static_cast<int8_t>(10 + i);
    }
    return t;
}
constexpr std::array<int8_t, 256> kHexValue = MakeHexTable();

inline int Hex(char c) {
    // The cast to uint8_t keeps a char with its high bit set in range 128 to 255 instead of a
    // negative index.
    return kHexValue[static_cast<uint8_t>(c)];
}

}  // namespace

size_t EncodeSlcanFrame(const CanMessage& m, uint8_t* out) {
    const bool extended = m.Format != 0;
    const bool remote = m.Type != 0;
    uint8_t* p = out;
    *p++ = static_cast<uint8_t>(extended ? (remote ? 'R' : 'T') : (remote ? 'r' : 't'));
    // The mask keeps what the digits can hold: shifts from 8 give 3 digits, from 28 give 8;
    // standard id 0x123 writes "123".
    const uint32_t id = m.MsgID & (extended ? 0x1FFFFFFFu : 0x7FFu);
    for (int shift = extended ? 28 : 8; shift >= 0; shift -= 4)
        *p++ = static_cast<uint8_t>(kHex[(id >> shift) & 0xF]);
    // DataLen 3 writes '3' and then six hex digits; a remote frame writes its length digit but no
    // data.
    const uint8_t len = m.DataLen > 8 ? 8 : m.DataLen;
    *p++ = static_cast<uint8_t>('0' + len);
    if (!remote) {
        for (uint8_t i = 0; i < len; ++i) {
            *p++ = static_cast<uint8_t>(kHex[m.Data[i] >> 4]);
            *p++ = static_cast<uint8_t>(kHex[m.Data[i] & 0xF]);
        }
    }
    *p++ = '\r';
    // At most kSlcanFrameMax bytes: 'T', 8 id digits, the length, 16 data digits and the CR.
    return static_cast<size_t>(p - out);
}

void SlcanParser::Reset() {
    length_ = 0;
    overlong_ = false;
    unreadable_ = 0;
}

SlcanEvent SlcanParser::Unread() {
    ++unreadable_;
    return SlcanEvent::Unreadable;
}

SlcanEvent SlcanParser::EndLine(bool bell) {
    // Length and overflow are taken before the reset, so the next byte starts a fresh line on
    // every return path.
    const size_t n = length_;
    const bool overlong = overlong_;
    length_ = 0;
    overlong_ = false;
    if (bell) {
        // The refusal answers whatever command it follows; text before it on the same line was
        // no line the adapter meant to send whole.
        if (n != 0 || overlong) ++unreadable_;
        return SlcanEvent::Refused;
    }
    // Too long counts as unreadable even when the line began like a frame.
    if (overlong) return Unread();
    if (n == 0) return SlcanEvent::Done;
    switch (line_[0]) {
        case 't':
        case 'T':
        case 'r':
        case 'R':
            return ReadFrame(n) ? SlcanEvent::Frame : Unread();
        case 'z':
        case 'Z':
            // The acknowledgement must stand alone: "z1" breaks out to Unread.
            if (n != 1) break;
            sentExtended_ = line_[0] == 'Z';
            return SlcanEvent::SentAck;
        case 'F': {
            // Only "F" with exactly two hex digits is a status answer.
            if (n != 3) break;
            const int hi = Hex(line_[1]);
            const int lo = Hex(line_[2]);
            if (hi < 0 || lo < 0) break;
            statusFlags_ = static_cast<uint8_t>(hi << 4 | lo);
            return SlcanEvent::Status;
        }
        default:
            break;
    }
    return Unread();
}

bool SlcanParser::ReadFrame(size_t n) {
    const char kind = line_[0];
    const bool extended = kind == 'T' || kind == 'R';
    const bool remote = kind == 'r' || kind == 'R';
    const size_t idDigits = extended ? 8 : 3;
    // The shortest frame line is the kind, the id digits and the length digit: 5 characters
    // standard, 10 extended.
    if (n < 2 + idDigits) return false;
    uint32_t id = 0;
    for (size_t i = 1; i <= idDigits; ++i) {
        const int v = Hex(line_[i]);
        if (v < 0) return false;
        id = id << 4 | static_cast<uint32_t>(v);
    }
    // Three hex digits reach 0xFFF, eight reach 0xFFFFFFFF; values beyond 11 or 29 bits are
    // rejected.
    if (id > (extended ? 0x1FFFFFFFu : 0x7FFu)) return false;
    const int len = line_[1 + idDigits] - '0';
    // A length character that is no digit gives a value outside 0 to 8 and is rejected.
    if (len < 0 || len > 8) return false;
    const size_t dataAt = 2 + idDigits;
    const size_t end = dataAt + (remote ? 0 : 2 * static_cast<size_t>(len));
    // Exactly the data, or the data and the adapter's 4-digit timestamp.
    if (n != end && n != end + 4) return false;
    // Timestamp digits are checked but their value is dropped.
    for (size_t i = end; i < n; ++i)
        if (Hex(line_[i]) < 0) return false;
    CanMessage m{};
    m.MsgID = id;
    m.DataLen = static_cast<uint8_t>(len);
    m.Format = extended ? 1 : 0;
    m.Type = remote ? 1 : 0;
    if (!remote) {
        for (int i = 0; i < len; ++i) {
            const int hi = Hex(line_[dataAt + 2 * static_cast<size_t>(i)]);
            const int lo = Hex(line_[dataAt + 2 * static_cast<size_t>(i) + 1]);
            if (hi < 0 || lo < 0) return false;
            m.Data[i] = static_cast<uint8_t>(hi << 4 | lo);
        }
    }
    // frame_ changes only after every check passed.
    frame_ = m;
    return true;
}
