/*
 * Parses a generator's command-line text into a GeneratorSetup and builds each frame it sends. The
 * caller keeps the frame index, the elapsed time and the random engine, so MakeGeneratedFrame
 * holds no state and gives the same frame for the same arguments and engine state.
 */
#include "FrameGenerator.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "CanFrameSyntax.h"
#include "NumberParse.h"

bool ParseGeneratorSetup(std::string_view text, GeneratorSetup& out, std::string& error) {
    const size_t first = text.find(':');
    if (first == std::string_view::npos) {
        error = "expected ID:PERIOD_MS[:PATTERN]";
        return false;
    }
    // Parsed into a local and copied to out only at the end, so a failed parse leaves out as it
    // was.
    GeneratorSetup setup;
    if (!ParseCanId(text.substr(0, first), setup.id, setup.format, error)) return false;
    std::string_view rest = text.substr(first + 1);
    const size_t second = rest.find(':');
    const std::string_view period = rest.substr(0, second);
    // A period of 0 is refused, so a caller never gets a zero period.
    if (!ParseDecimal(period, setup.periodMs) || setup.periodMs < 1) {
        error = "period '" + std::string(period) + "' must be a whole number of milliseconds, at least 1";
        return false;
    }
    // Without a second colon the pattern stays Counter; a trailing colon gives an empty pattern,
    // which is refused below.
    if (second != std::string_view::npos) {
        const std::string_view pattern = rest.substr(second + 1);
        if (pattern == "counter") {
            setup.pattern = GeneratorPattern::Counter;
        } else if (pattern == "sine") {
            setup.pattern = GeneratorPattern::Sine;
        } else if (pattern == "float") {
            setup.pattern = GeneratorPattern::Float;
        } else if (pattern == "random") {
            setup.pattern = GeneratorPattern::Random;
        } else {
            error = "unknown pattern '" + std::string(pattern) + "' (counter, sine, float, random)";
            return false;
        }
    }
    out = setup;
    return true;
}

CanMessage MakeGeneratedFrame(const GeneratorSetup& setup, uint64_t index, double seconds,
                              std::mt19937_64& rng) {
    CanMessage m{};
    m.MsgID = setup.id;
    m.Format = setup.format;
    // One cycle every 2 seconds, computed for every pattern but used only by sine and float:
    // seconds 0.5 gives sin(π/2) = 1, so sine sends 1000 (bytes E8 03), and seconds 1.5 gives
    // -1000.
    const double wave = std::sin(2.0 * std::numbers::pi * seconds / 2.0);
    switch (setup.pattern) {
        case GeneratorPattern::Counter: {
            // Only the low 32 bits of index are kept, so the counter wraps to 0 at index 2^32;
            // index 0x1234 gives bytes 34 12 00 00.
            const auto counter = static_cast<uint32_t>(index);
            std::memcpy(m.Data, &counter, 4);  // the host is little-endian, as the wire is
            m.DataLen = 4;
            break;
        }
        case GeneratorPattern::Sine: {
            const auto value = static_cast<int16_t>(std::lround(1000.0 * wave));
            std::memcpy(m.Data, &value, 2);
            m.DataLen = 2;
            break;
        }
        case GeneratorPattern::Float: {
            const auto value = static_cast<float>(1000.0 * wave);
            std::memcpy(m.Data, &value, 4);
            m.DataLen = 4;
            break;
        }
        case GeneratorPattern::Random: {
            const uint64_t bytes = rng();
            std::memcpy(m.Data, &bytes, 8);
            m.DataLen = 8;
            break;
        }
    }
    return m;
}
