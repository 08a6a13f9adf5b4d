#pragma once
// Generated traffic of the adapter simulator: one data frame of a fixed identifier every period,
// its data following a pattern.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "CanMessage.h"

enum class GeneratorPattern { Counter, Sine, Float, Random };

struct GeneratorSetup {
    uint32_t id = 0;
    uint8_t format = 0;
    uint32_t periodMs = 0;
    GeneratorPattern pattern = GeneratorPattern::Counter;
};

// "ID:PERIOD_MS[:PATTERN]": ID as 3 or 8 hex digits, PERIOD_MS >= 1, PATTERN one of counter (the
// default), sine, float, random.
bool ParseGeneratorSetup(std::string_view text, GeneratorSetup& out, std::string& error);

// The index-th frame of the generator (0 first), due seconds after the start. counter: u32
// little-endian index in bytes 0-3, length 4; sine: s16 sine of amplitude 1000 and period 2 s
// in bytes 0-1, length 2; float: the same as a float in bytes 0-3, length 4; random: 8 bytes
// from rng, length 8.
CanMessage MakeGeneratedFrame(const GeneratorSetup& setup, uint64_t index, double seconds,
                              std::mt19937_64& rng);
