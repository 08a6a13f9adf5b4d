#pragma once
// SLCAN, the ASCII protocol of LAWICEL-compatible serial CAN adapters: each frame and each answer
// is one line ended by a carriage return.
//   t iii l dd..   a standard data frame: 3 hex digits of identifier, the length digit 0-8, the
//                  data as pairs of hex digits
//   T iiiiiiii l dd..  an extended data frame (8 hex digits of identifier)
//   r iii l, R iiiiiiii l  remote frames (a length, no data)
// A received frame may carry the adapter's 4-hex-digit timestamp after its data; it is read and
// ignored (frames take the host's time of the read that completed the line: the adapter's counter
// wraps every minute and drifts from the host's clock). A command is answered by CR alone (done)
// or BEL (0x07, refused); a sent frame by "z" (standard) or "Z" (extended) and CR; the status
// flags ("F") by "Fxx" and CR. CAN FD lines ("d", "D", "b", "B") are refused as unreadable.
//
// Plain functions and a single-threaded parser: the parser runs on one thread (the link's
// reader thread) and allocates nothing.

#include <cstddef>
#include <cstdint>

#include "CanMessage.h"

// The longest frame line EncodeSlcanFrame writes: "T" + 8 + length + 16 data digits + CR.
constexpr size_t kSlcanFrameMax = 1 + 8 + 1 + 16 + 1;

// Writes the line of a frame with its CR into out (room for kSlcanFrameMax bytes) and gives its
// length. Format != 0 is extended and Type != 0 remote; the identifier keeps its low 11 bits
// (standard) or 29 bits (extended), as the line's digits can hold no more; DataLen above 8 is
// sent as 8.
size_t EncodeSlcanFrame(const CanMessage& m, uint8_t* out);

// What one byte completed.
enum class SlcanEvent : uint8_t {
    None,        // nothing yet: the byte belongs to a line still coming
    Frame,       // a received frame: Frame()
    Done,        // CR alone: the command was carried out
    Refused,     // BEL: the adapter refused the command or the frame
    SentAck,     // "z" or "Z": a frame given to send went onto the bus queue; SentExtended()
    Status,      // "Fxx": the status flags, StatusFlags()
    Unreadable,  // a line that is none of the above (counted)
};

class SlcanParser {
public:
    // The longest line read: an extended data frame with its timestamp ("T" + 8 + 1 + 16 + 4).
    // Anything longer is unreadable.
    static constexpr size_t kLineMax = 1 + 8 + 1 + 16 + 4;

    // Consumes one byte; tells what it completed. The frame and the flags stay valid until the
    // next call that completes another line.
    SlcanEvent ParseByte(uint8_t b) {
        if (b != '\r' && b != '\a') {
            // Adapters that end their lines with CR LF: the LF starts no line of its own.
            if (b == '\n' && length_ == 0 && !overlong_) return SlcanEvent::None;
            if (length_ < kLineMax) {
                line_[length_++] = static_cast<char>(b);
            } else {
                overlong_ = true;
            }
            return SlcanEvent::None;
        }
        return EndLine(b == '\a');
    }

    const CanMessage& Frame() const { return frame_; }
    bool SentExtended() const { return sentExtended_; }
    uint8_t StatusFlags() const { return statusFlags_; }
    // Lines that could not be read, since the parser was made or Reset.
    uint64_t Unreadable() const { return unreadable_; }
    // Forgets a partial line and the count.
    void Reset();

private:
    SlcanEvent EndLine(bool bell);
    // Reads the line held (n characters) as a frame; false when it is not one.
    bool ReadFrame(size_t n);
    SlcanEvent Unread();

    char line_[kLineMax] = {};
    size_t length_ = 0;
    bool overlong_ = false;
    CanMessage frame_{};
    bool sentExtended_ = false;
    uint8_t statusFlags_ = 0;
    uint64_t unreadable_ = 0;
};
