/*
 * Reads and writes CAN frames in the can-utils text syntax. ReadIdDigits checks only the
 * identifier's digit count and hex digits, and ParseCanId then checks the range and picks standard
 * or extended from the count. ParseCanFrame splits at the first '#' and screens out FD frames, and
 * error frames when asked, before the range check. It then reads either a remote frame's length or
 * pairs of hex data digits. FormatCanFrame goes the other way and masks the identifier to its
 * format's bits.
 */
#include "CanFrameSyntax.h"

#include <cstdio>
#include <cstring>

#include "NumberParse.h"

namespace {

// Upper-case hex without leading zeros, used only in error messages; a 32-bit value needs at most
// 8 digits plus the terminator, so 16 chars is enough.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Reads the identifier's digits without judging its range.
bool ReadIdDigits(std::string_view text, uint32_t& value, std::string& error) {
    // At most 8 hex digits are accepted, so shifting them into a uint32_t cannot overflow.
    if (text.size() != 3 && text.size() != 8) {
        error = "identifier '" + std::string(text) +
                "' must have 3 hex digits (standard) or 8 hex digits (extended)";
        return false;
    }
    value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            error = "bad hex digit '" + std::string(1, c) + "' in identifier";
            return false;
        }
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

}  // namespace

bool ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, std::string& error) {
    uint32_t value = 0;
    if (!ReadIdDigits(text, value, error)) return false;
    if (text.size() == 3) {
        if (value > kCanStandardIdMax) {
            error = "standard identifier " + Hex(value) + " exceeds 7FF";
            return false;
        }
        format = 0;
    } else {
        if (value > kCanExtendedIdMax) {
            error = "extended identifier " + Hex(value) + " exceeds 1FFFFFFF";
            return false;
        }
        format = 1;
    }
    id = value;
    return true;
}

CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, std::string& error,
                            bool recognizeErrorFrames) {
    // Zeroing first leaves ReplyFlag 0 and the unused data bytes 0 on every path, the early
    // returns included.
    std::memset(&out, 0, sizeof out);
    const size_t hash = text.find('#');
    if (hash == std::string_view::npos) {
        error = "missing '#' between identifier and data";
        return CanFrameParse::Bad;
    }
    const std::string_view idText = text.substr(0, hash);
    std::string_view rest = text.substr(hash + 1);
    // The first '#' ends the identifier, so "123##..." reaches here with a rest that starts with a
    // second '#'.
    if (!rest.empty() && rest.front() == '#') {
        error = "CAN FD frames (##) are not supported";
        return CanFrameParse::FdFrame;
    }

    uint32_t value = 0;
    if (!ReadIdDigits(idText, value, error)) return CanFrameParse::Bad;
    // Checked before ParseCanId because any value with bit 29 set exceeds 1FFFFFFF and would be
    // reported as Bad; e.g. 20000004 passes the bound (at most 3FFFFFFF) and gives ErrorFrame,
    // while 40000000 fails it and falls through to Bad.
    if (recognizeErrorFrames && idText.size() == 8 && (value & kCanErrorFrameFlag) != 0 &&
        value <= (kCanExtendedIdMax | kCanErrorFrameFlag)) {
        error = "error frame";
        return CanFrameParse::ErrorFrame;
    }
    if (!ParseCanId(idText, out.MsgID, out.Format, error)) return CanFrameParse::Bad;

    if (rest.find('_') != std::string_view::npos) {
        error = "the _dlc suffix is not supported";
        return CanFrameParse::Bad;
    }
    // "123#R" gives Type 1 and DataLen 0, and "123#R8" gives DataLen 8; "123#R9" and "123#R12" are
    // Bad.
    if (!rest.empty() && (rest.front() == 'R' || rest.front() == 'r')) {
        out.Type = 1;
        rest.remove_prefix(1);
        if (rest.empty()) return CanFrameParse::Ok;
        if (rest.size() != 1 || rest[0] < '0' || rest[0] > '8') {
            error = "remote frame length '" + std::string(rest) + "' must be one digit 0-8";
            return CanFrameParse::Bad;
        }
        out.DataLen = static_cast<uint8_t>(rest[0] - '0');
        return CanFrameParse::Ok;
    }

    // Pairs of hex digits; a '.' may stand between bytes, never inside one.
    size_t count = 0;
    for (size_t i = 0; i < rest.size();) {
        if (rest[i] == '.') {
            ++i;
            continue;
        }
        const int high = HexDigitValue(rest[i]);
        if (high < 0) {
            error = "bad hex digit '" + std::string(1, rest[i]) + "' in data";
            return CanFrameParse::Bad;
        }
        // Rejects a lone digit before a dot or at the end, such as "1.23" or "123".
        if (i + 1 >= rest.size() || rest[i + 1] == '.') {
            error = "odd number of hex digits in data";
            return CanFrameParse::Bad;
        }
        const int low = HexDigitValue(rest[i + 1]);
        if (low < 0) {
            error = "bad hex digit '" + std::string(1, rest[i + 1]) + "' in data";
            return CanFrameParse::Bad;
        }
        // Tested only after a full pair is read, so a ninth byte fails but a trailing '.' after
        // eight bytes does not.
        if (count == 8) {
            error = "more than 8 data bytes";
            return CanFrameParse::Bad;
        }
        out.Data[count++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    // Empty data ("123#") or dots alone give a data frame with DataLen 0.
    out.DataLen = static_cast<uint8_t>(count);
    return CanFrameParse::Ok;
}

std::string FormatCanFrame(const CanMessage& m) {
    char text[64];
    // The record carries the identifier unchecked; candump writes only the identifier's bits.
    const uint32_t id = m.Format != 0 ? m.MsgID & kCanExtendedIdMax : m.MsgID & kCanStandardIdMax;
    // Worst case is 8 digits, '#' and 16 data digits, well within 64. For example, Format 0 with
    // MsgID 0x1234 is masked to 0x234 and gives "234#".
    int n = std::snprintf(text, sizeof text, m.Format != 0 ? "%08X#" : "%03X#", id);
    if (m.Type != 0) {
        text[n++] = 'R';
        // A remote frame whose DataLen is 0 or above 8 is written as a bare "R".
        if (m.DataLen >= 1 && m.DataLen <= 8) text[n++] = static_cast<char>('0' + m.DataLen);
    } else {
        const int len = m.DataLen > 8 ? 8 : m.DataLen;
        for (int i = 0; i < len; ++i)
            n += std::snprintf(text + n, sizeof text - n, "%02X", m.Data[i]);
    }
    return std::string(text, static_cast<size_t>(n));
}
