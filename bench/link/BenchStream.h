#pragma once
// A realistic adapter stream: framed 16-byte CAN records with mixed identifiers, formats and
// data, a fair share of bytes that need stuffing.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "CanMessage.h"

// One frame of such a stream: a quarter extended, a twentieth remote, any length 0 to 8.
CanMessage RandomFrame(std::mt19937& rng);
std::vector<uint8_t> MakeCanStream(size_t frames, uint32_t seed);
