// Feeds arbitrary bytes to the package parser and checks what it promises: it stays inside its
// buffer, the lost-packages count never falls, and every payload it delivers survives another
// trip through the encoder and a fresh parser unchanged.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FrameCodec.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "parser invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckRoundTrip(const uint8_t* payload, uint32_t length) {
    std::vector<uint8_t> wire(MaxEncodedLength(length));
    const size_t n = EncodePackage(payload, length, wire.data());
    Check(n <= wire.size(), "encoder exceeded its worst case");
    std::atomic<uint64_t> lost{0};
    PackageParser again(lost, 2 * static_cast<size_t>(length) + 2);
    int delivered = 0;
    for (size_t i = 0; i < n; ++i) {
        if (again.ParseByte(wire[i])) {
            ++delivered;
            Check(again.PackageLength() == length, "re-encoded payload changed length");
            Check(std::memcmp(again.Payload(), payload, length) == 0, "re-encoded payload changed bytes");
        }
    }
    Check(delivered == 1, "re-encoded payload not delivered exactly once");
    Check(lost.load() == 0, "re-encoded payload counted as lost");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks a buffer size, so small buffers overflow often.
    static const size_t kSizes[] = {8194, 34, 18, 4};
    const size_t bufferSize = kSizes[data[0] % 4];
    std::atomic<uint64_t> lost{0};
    PackageParser parser(lost, bufferSize);
    uint64_t lastLost = 0;
    for (size_t i = 1; i < size; ++i) {
        const bool done = parser.ParseByte(data[i]);
        Check(parser.storedCount() <= bufferSize, "stored past the buffer");
        const uint64_t nowLost = lost.load();
        Check(nowLost >= lastLost && nowLost - lastLost <= 1, "lost count moved by more than one");
        lastLost = nowLost;
        if (done) {
            Check(parser.PackageLength() < bufferSize, "payload longer than the buffer");
            Check(!parser.inPackage(), "a delivered package left the frame open");
            CheckRoundTrip(parser.Payload(), parser.PackageLength());
        }
    }
    return 0;
}
