/*
 * Builds a reproducible adapter byte stream: RandomFrame draws every field of a CanMessage from
 * the caller's generator, and MakeCanStream encodes each record's raw bytes with EncodePackage and
 * appends the packages back to back, so one seed always gives the same stream.
 */
#include "BenchStream.h"

#include <random>

#include "CanMessage.h"
#include "FrameCodec.h"

CanMessage RandomFrame(std::mt19937& rng) {
    CanMessage m{};
    m.Format = (rng() % 4 == 0) ? 1 : 0;
    m.MsgID = m.Format != 0 ? rng() & 0x1FFFFFFF : rng() & 0x7FF;
    m.DataLen = static_cast<uint8_t>(rng() % 9);
    for (uint8_t& d : m.Data)
        d = static_cast<uint8_t>(rng());
    m.Type = (rng() % 20 == 0) ? 1 : 0;
    return m;
}

std::vector<uint8_t> MakeCanStream(size_t frames, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> stream;
    stream.reserve(frames * 26);
    // Sized for the longest encoding of one record, so any package fits.
    uint8_t wire[MaxEncodedLength(sizeof(CanMessage))];
    for (size_t i = 0; i < frames; ++i) {
        const CanMessage m = RandomFrame(rng);
        const size_t n = EncodePackage(reinterpret_cast<const uint8_t*>(&m), sizeof m, wire);
        stream.insert(stream.end(), wire, wire + n);
    }
    return stream;
}
