#pragma once
// A realistic adapter stream: framed 16-byte CAN records with mixed identifiers, formats and
// data, a fair share of bytes that need stuffing.

#include <cstddef>
#include <cstdint>
#include <vector>

std::vector<uint8_t> MakeCanStream(size_t frames, uint32_t seed);
