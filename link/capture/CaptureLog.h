#pragma once
// Capture logs: received frames as text lines, one frame a line. Written in candump's -L form,
// "(seconds.micros) iface id#data", which canplayer and varnel-adapter-sim --replay read; read
// back in that form and in candump's readable forms, with ("-ta") or without a timestamp:
//   (1700000000.123456)  can0  123   [4]  01 02 03 04
//   can0  18FF50E5   [2]  remote request
// Everything here is plain functions over caller buffers: safe on any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "CanFrameSyntax.h"
#include "CanMessage.h"

// The longest interface name a line carries (the length of a Linux interface name); longer
// names are cut to it.
constexpr size_t kCaptureIfaceMax = 15;
// Room FormatCaptureLine needs: "(" 13-digit seconds "." 6 digits ") " iface " " frame "\n".
constexpr size_t kCaptureLineMax = 1 + 13 + 1 + 6 + 2 + kCaptureIfaceMax + 1 + kCanFrameTextMax + 1;

// Writes one -L line with its '\n' to out (room for kCaptureLineMax bytes, no terminator) and
// returns its length. The identifier keeps 11 bits for Format 0 and 29 for Format 1; a time
// before 0 is written as 0; iface is cut to kCaptureIfaceMax characters.
size_t FormatCaptureLine(int64_t micros, std::string_view iface, const CanMessage& m, char* out);

// The interface column for frames read from a port: the device's name under /dev without
// slashes (ttyUSB0, pts4), otherwise the last part of the path (a symlink's name). Like a network
// interface's name it holds no blanks (a blank would end the column) and at most
// kCaptureIfaceMax characters; "port" when nothing is left.
std::string CaptureInterfaceName(std::string_view path);

enum class CaptureParse {
    Ok,
    Blank,       // an empty line, only white space, or a '#' comment
    ErrorFrame,  // a readable error frame: nothing the adapter carries
    FdFrame,     // a readable CAN FD frame: nothing the adapter carries
    Bad,
};

struct CaptureLine {
    int64_t micros = 0;  // the timestamp in microseconds, when hasTime
    bool hasTime = false;
    std::string_view iface;  // points into the parsed line
    CanMessage message{};
};

// Why a line gives no frame, as a code: the window words it in its own language, the
// command-line tools print CaptureFaultText.
enum class CaptureFault : uint8_t {
    None,
    Timestamp,  // the first word opens with '(' but is no (seconds.fraction)
    NoFrame,    // no interface or no frame after it
    // The frame in can-utils syntax (id#data), as CanFrameFault names them.
    MissingHash,
    IdLength,
    IdDigit,
    StandardIdRange,
    ExtendedIdRange,
    DlcSuffix,
    RemoteLength,
    DataDigit,
    OddDataDigits,
    TooManyDataBytes,
    // candump's readable form (id [len] bytes).
    LengthField,
    RemoteWords,
    FewerDataBytes,
    DataByteDigits,
    // Text left over where the line should end (after the frame, its direction flag or its
    // ASCII column).
    TextAfterFrame,
    // Readable lines the adapter cannot carry.
    ErrorFrame,
    FdFrame,
    // A line longer than a reader's block (CaptureLogReader).
    LineTooLong,
};

// The fixed English text of a fault (never null; empty for None).
const char* CaptureFaultText(CaptureFault fault);

// Parses one line (a trailing "\r\n" or white space is allowed) without allocating. On anything
// but Ok and Blank, fault says what is wrong. A line ends where its frame ends: after an id#data
// frame only candump's direction flag (" T" or " R") may follow, after the readable form's bytes
// only its ASCII column ('....'); anything else left over makes the line Bad (TextAfterFrame), so
// a hand-edited "123# 11 22" is never read as a frame without data.
CaptureParse ParseCaptureLine(std::string_view line, CaptureLine& out, CaptureFault& fault);
// The same, with *why (when why is not null) set to CaptureFaultText of the fault.
CaptureParse ParseCaptureLine(std::string_view line, CaptureLine& out, const char** why);

// The text FormatCaptureLine writes, without its '\n'.
std::string FormatCandumpLine(int64_t micros, std::string_view iface, const CanMessage& m);

struct CandumpRecord {
    int64_t micros = 0;  // the timestamp in microseconds
    std::string iface;
    CanMessage message{};
};

// A line with a timestamp, in any form ParseCaptureLine reads. Ok: record filled. ErrorFrame /
// FdFrame: a readable line the adapter cannot carry. Bad: error says what is wrong.
CanFrameParse ParseCandumpLine(std::string_view line, CandumpRecord& out, std::string& error);

struct ReplayFrame {
    int64_t micros;
    CanMessage message;
};

// Reads a whole log for replay. Empty lines and lines starting with '#' are skipped silently;
// every other line that cannot be played (error frames, CAN FD frames, lines without a
// timestamp, unreadable lines) is reported with its 1-based line number and skipped.
std::vector<ReplayFrame> LoadCandumpLog(
    std::istream& in, const std::function<void(size_t line, const std::string& why)>& report);
