#pragma once
// One CAN frame as the adapter carries it: the same 16 bytes on the wire and in memory.

#include <bit>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct CanMessage {
    uint32_t MsgID;     // little-endian on the wire; neither masked nor checked by the link
    uint8_t Data[8];    // D0..D7; all eight always travel, whatever DataLen says
    uint8_t DataLen;    // 0..8
    uint8_t ReplyFlag;  // 0xFF in the adapter's own replies, 0 in everything we send
    uint8_t Format;     // 0 standard ("标准帧"), 1 extended ("扩展帧")
    uint8_t Type;       // 0 data ("数据帧"), 1 remote ("远程帧")
};
#pragma pack(pop)

static_assert(sizeof(CanMessage) == 16);
static_assert(offsetof(CanMessage, MsgID) == 0);
static_assert(offsetof(CanMessage, Data) == 4);
static_assert(offsetof(CanMessage, DataLen) == 12);
static_assert(offsetof(CanMessage, ReplyFlag) == 13);
static_assert(offsetof(CanMessage, Format) == 14);
static_assert(offsetof(CanMessage, Type) == 15);
// The record is copied byte for byte to and from the wire, so the host must store MsgID
// little-endian as the adapter does.
static_assert(std::endian::native == std::endian::little);

constexpr uint8_t kAdapterReplyFlag = 0xFF;

// A received frame as the receive side keeps it: the record and its time, the wall-clock time at
// which the last byte of its package was read, or the time a capture log gave it.
struct RxFrame {
    CanMessage Msg;
    // Microseconds since 1970-01-01 00:00 UTC in the low 63 bits (0: the time is not known), and
    // kFromLog for a frame that was read from a capture log rather than from the line.
    uint64_t Stamp;

    static constexpr uint64_t kFromLog = uint64_t(1) << 63;
    static constexpr uint64_t kMicrosMask = kFromLog - 1;

    static constexpr uint64_t MakeStamp(int64_t micros, bool fromLog) {
        return (micros > 0 ? uint64_t(micros) & kMicrosMask : 0) | (fromLog ? kFromLog : 0);
    }
    constexpr int64_t Micros() const { return int64_t(Stamp & kMicrosMask); }
    constexpr bool FromLog() const { return (Stamp & kFromLog) != 0; }
};

static_assert(sizeof(RxFrame) == 24);
static_assert(offsetof(RxFrame, Stamp) == 16);
