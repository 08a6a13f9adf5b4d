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
