// Feeds arbitrary bytes to the SLCAN parser and checks what it promises: the count of unreadable
// lines never falls and moves by at most one a byte, every frame it reads is a record the link
// can carry, and every such frame written as a line and read by a fresh parser comes back the
// same, once, with nothing counted as unreadable.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SlcanCodec.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "SLCAN parser invariant broken: %s\n", what);
        std::abort();
    }
}

void CheckFrame(const CanMessage& m) {
    Check(m.Format <= 1 && m.Type <= 1 && m.DataLen <= 8 && m.ReplyFlag == 0, "record fields out of range");
    Check(m.MsgID <= (m.Format != 0 ? 0x1FFFFFFFu : 0x7FFu), "identifier out of range");
    for (int i = m.Type != 0 ? 0 : m.DataLen; i < 8; ++i)
        Check(m.Data[i] == 0, "data beyond the length");

    uint8_t line[kSlcanFrameMax];
    const size_t n = EncodeSlcanFrame(m, line);
    Check(n <= kSlcanFrameMax && line[n - 1] == '\r', "written line too long or unterminated");
    SlcanParser again;
    int frames = 0;
    for (size_t i = 0; i < n; ++i) {
        const SlcanEvent e = again.ParseByte(line[i]);
        if (e == SlcanEvent::Frame) {
            ++frames;
            Check(std::memcmp(&again.Frame(), &m, sizeof m) == 0, "written line reads back another record");
        } else {
            Check(e == SlcanEvent::None, "written line read as something else");
        }
    }
    Check(frames == 1 && again.Unreadable() == 0, "written line not read exactly once");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SlcanParser parser;
    uint64_t lastUnreadable = 0;
    for (size_t i = 0; i < size; ++i) {
        const SlcanEvent e = parser.ParseByte(data[i]);
        const uint64_t unreadable = parser.Unreadable();
        Check(unreadable >= lastUnreadable && unreadable - lastUnreadable <= 1,
              "unreadable count moved by more than one");
        Check((e == SlcanEvent::Unreadable) == (unreadable != lastUnreadable) || e == SlcanEvent::Refused,
              "an unreadable line not told, or told and not counted");
        Check(e == SlcanEvent::None || data[i] == '\r' || data[i] == '\a', "a line ended without CR or BEL");
        lastUnreadable = unreadable;
        if (e == SlcanEvent::Frame) CheckFrame(parser.Frame());
    }
    return 0;
}
