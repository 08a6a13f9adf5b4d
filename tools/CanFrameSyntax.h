#pragma once
// The can-utils frame syntax (cansend, candump -L): <id>#<data>, <id>#R, <id>#R<len>.
// A 3-digit identifier is a standard frame, an 8-digit one an extended frame.

#include <cstdint>
#include <string>
#include <string_view>

#include "CanMessage.h"

// Bit 29 of an 8-digit identifier marks an error frame in candump logs.
constexpr uint32_t kCanErrorFrameFlag = 0x20000000u;
constexpr uint32_t kCanStandardIdMax = 0x7FFu;
constexpr uint32_t kCanExtendedIdMax = 0x1FFFFFFFu;

enum class CanFrameParse {
    Ok,
    ErrorFrame,  // an 8-digit identifier with bit 29 set (only when error frames are asked for)
    FdFrame,     // <id>##<flags><data>
    Bad,
};

// Parses an identifier of exactly 3 hex digits (standard, up to 7FF) or 8 (extended, up to
// 1FFFFFFF). On failure error says what is wrong.
bool ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, std::string& error);

// Parses one frame into a record with ReplyFlag 0 and unused data bytes 0. When
// recognizeErrorFrames is set, an 8-digit identifier with bit 29 set gives ErrorFrame instead of
// Bad. On anything but Ok, error says what is wrong.
CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, std::string& error,
                            bool recognizeErrorFrames = false);

// The frame in candump's spelling: upper-case hex, 3 or 8 identifier digits by Format (the
// identifier masked to 11 or 29 bits, as candump masks it), data
// bytes up to DataLen (at most 8), a remote frame as R followed by its length when it is 1..8.
std::string FormatCanFrame(const CanMessage& m);
