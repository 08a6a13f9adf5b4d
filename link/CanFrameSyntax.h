#pragma once
// The can-utils frame syntax (cansend, candump -L): <id>#<data>, <id>#R, <id>#R<len>.
// A 3-digit identifier is a standard frame, an 8-digit one an extended frame.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CanMessage.h"

// Bit 29 of an 8-digit identifier marks an error frame in candump logs.
constexpr uint32_t kCanErrorFrameFlag = 0x20000000u;
constexpr uint32_t kCanStandardIdMax = 0x7FFu;
constexpr uint32_t kCanExtendedIdMax = 0x1FFFFFFFu;

// The longest text FormatCanFrame and WriteCanFrame give: 8 identifier digits, '#', 8 bytes.
constexpr size_t kCanFrameTextMax = 8 + 1 + 16;

enum class CanFrameParse {
    Ok,
    ErrorFrame,  // an 8-digit identifier with bit 29 set (only when error frames are asked for)
    FdFrame,     // <id>##<flags><data>
    Bad,
};

// What made a frame text unreadable, for callers that must not allocate (log files are read at
// millions of lines per second); ParseCanFrame words the same faults with their details.
enum class CanFrameFault : uint8_t {
    None,
    MissingHash,
    IdLength,
    IdDigit,
    StandardIdRange,
    ExtendedIdRange,
    FdFrame,
    ErrorFrame,
    DlcSuffix,
    RemoteLength,
    DataDigit,
    OddDataDigits,
    TooManyDataBytes,
};

// A fixed English text for the fault (never null; empty for None).
const char* CanFrameFaultText(CanFrameFault fault);

// Parses an identifier of exactly 3 hex digits (standard, up to 7FF) or 8 (extended, up to
// 1FFFFFFF). On failure error says what is wrong.
bool ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, std::string& error);

// The same without allocating: on Bad, fault says what is wrong. When recognizeErrorFrames is
// set, an 8-digit identifier with bit 29 set gives ErrorFrame (id and format are then not set).
CanFrameParse ParseCanId(std::string_view text, uint32_t& id, uint8_t& format, CanFrameFault& fault,
                         bool recognizeErrorFrames = false);

// Parses one frame into a record with ReplyFlag 0 and unused data bytes 0. When
// recognizeErrorFrames is set, an 8-digit identifier with bit 29 set gives ErrorFrame instead of
// Bad. On anything but Ok, error says what is wrong.
CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, std::string& error,
                            bool recognizeErrorFrames = false);

// The same grammar without allocating: on anything but Ok, fault says what is wrong.
CanFrameParse ParseCanFrame(std::string_view text, CanMessage& out, CanFrameFault& fault,
                            bool recognizeErrorFrames = false);

// The frame in candump's spelling: upper-case hex, 3 or 8 identifier digits by Format (the
// identifier masked to 11 or 29 bits, as candump masks it), data
// bytes up to DataLen (at most 8), a remote frame as R followed by its length when it is 1..8.
std::string FormatCanFrame(const CanMessage& m);

// The same text written to out (room for kCanFrameTextMax bytes, no terminator); returns its
// length.
size_t WriteCanFrame(const CanMessage& m, char* out);
