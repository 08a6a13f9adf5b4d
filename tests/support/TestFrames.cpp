/*
 * Builds CanMessage records for tests, compares them byte for byte, and frames payloads into wire
 * packages through FrameCodec. MakeFrame is the base the other builders call, and EncodeRecord
 * frames a record's raw bytes through EncodeBytes.
 */
#include "TestFrames.h"

#include <cstring>

#include "FrameCodec.h"

CanMessage MakeFrame(uint32_t id, uint8_t format, uint8_t type, uint8_t len,
                     std::initializer_list<uint8_t> data) {
    CanMessage m{};
    m.MsgID = id;
    size_t i = 0;
    for (uint8_t d : data) {
        // Bytes beyond the capacity of Data are dropped. len is stored as given, so it need not
        // match how many bytes were supplied.
        if (i == sizeof m.Data) break;
        m.Data[i++] = d;
    }
    m.DataLen = len;
    m.Format = format;
    m.Type = type;
    return m;
}

CanMessage SeededFrame(uint32_t id, uint8_t first, uint8_t format, uint8_t type) {
    CanMessage m = MakeFrame(id, format, type);
    for (size_t i = 0; i < sizeof m.Data; ++i)
        m.Data[i] = static_cast<uint8_t>(first + i);
    return m;
}

CanMessage RemoteFrame(uint32_t id) {
    return MakeFrame(id, 0, 1, 0);
}

bool SameRecord(const CanMessage& a, const CanMessage& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<uint8_t> EncodeBytes(const std::vector<uint8_t>& payload) {
    // The buffer is sized for the worst case, then shrunk to the length EncodePackage reports
    // writing.
    std::vector<uint8_t> out(MaxEncodedLength(payload.size()));
    out.resize(EncodePackage(payload.data(), payload.size(), out.data()));
    return out;
}

std::vector<uint8_t> EncodeRecord(const CanMessage& m) {
    const auto* p = reinterpret_cast<const uint8_t*>(&m);
    return EncodeBytes(std::vector<uint8_t>(p, p + sizeof m));
}
