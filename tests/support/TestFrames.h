#pragma once
// Records for the tests and the packages the adapter puts them in.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "CanMessage.h"

// A record with every field given; data fills D0 onwards (at most eight bytes), the rest is 0.
CanMessage MakeFrame(uint32_t id, uint8_t format = 0, uint8_t type = 0, uint8_t len = 8,
                     std::initializer_list<uint8_t> data = {});
// Eight counting data bytes first, first + 1, ... (wrapping), DataLen 8.
CanMessage SeededFrame(uint32_t id, uint8_t first, uint8_t format = 0, uint8_t type = 0);
// A standard remote frame asking for no data.
CanMessage RemoteFrame(uint32_t id);

// All 16 bytes alike, the ones DataLen leaves unused included.
bool SameRecord(const CanMessage& a, const CanMessage& b);

// The framed package of a payload, and of one record, exactly as they travel on the wire.
std::vector<uint8_t> EncodeBytes(const std::vector<uint8_t>& payload);
std::vector<uint8_t> EncodeRecord(const CanMessage& m);
