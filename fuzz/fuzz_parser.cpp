// Feeds arbitrary bytes to the package parser and checks what it promises: it stays inside its
// buffer, the lost-packages count never falls, and every payload it delivers survives another
// trip through the encoder and a fresh parser unchanged. The same bytes, cut into lines, go
// through the capture log parser: every frame it reads is a record the link can carry, and
// writing it out and reading it again gives the same record.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "CaptureLog.h"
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

void CheckCaptureLine(std::string_view text) {
    CaptureLine line;
    const char* why = nullptr;
    const CaptureParse result = ParseCaptureLine(text, line, &why);
    if (result != CaptureParse::Ok) {
        Check(result == CaptureParse::Blank || (why != nullptr && why[0] != 0),
              "a refused line without a reason");
        return;
    }
    const CanMessage& m = line.message;
    Check(!line.iface.empty() && line.iface.data() >= text.data() &&
              line.iface.data() + line.iface.size() <= text.data() + text.size(),
          "interface outside the line");
    Check(m.Format <= 1 && m.Type <= 1 && m.DataLen <= 8 && m.ReplyFlag == 0, "record fields out of range");
    Check(m.MsgID <= (m.Format != 0 ? kCanExtendedIdMax : kCanStandardIdMax), "identifier out of range");
    for (int i = m.Type != 0 ? 0 : m.DataLen; i < 8; ++i)
        Check(m.Data[i] == 0, "data beyond the length");
    Check(!line.hasTime || line.micros >= 0, "negative time");
    char again[kCaptureLineMax];
    const size_t n = FormatCaptureLine(line.hasTime ? line.micros : 0, line.iface, m, again);
    Check(n <= kCaptureLineMax && again[n - 1] == '\n', "written line too long or unterminated");
    CaptureLine reread;
    Check(ParseCaptureLine(std::string_view(again, n), reread, nullptr) == CaptureParse::Ok,
          "written line unreadable");
    Check(std::memcmp(&reread.message, &m, sizeof m) == 0, "written line reads back another record");
    Check(!line.hasTime || reread.micros == line.micros, "written line reads back another time");
}

void CheckCaptureLines(const uint8_t* data, size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    size_t begin = 0;
    while (begin <= all.size()) {
        size_t end = all.find('\n', begin);
        if (end == std::string_view::npos) end = all.size();
        CheckCaptureLine(all.substr(begin, end - begin));
        begin = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    CheckCaptureLines(data, size);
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
