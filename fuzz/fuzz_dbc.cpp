// Feeds arbitrary bytes to the DBC reader as a file and decodes frames made of the same bytes
// with what it read. Checks what the reader promises: a file is read exactly when it describes a
// message, every text comes out as UTF-8, every message and signal it keeps can be decoded as
// written (identifiers in range, 1 to 64 bits inside the message's length, floats of 32 bits and
// doubles of 64), warnings name lines of the file, and decoding any frame of any length reads
// nothing past its data.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "DbcCodec.h"
#include "DbcReader.h"
#include "DbcText.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "DBC reader invariant broken: %s\n", what);
        std::abort();
    }
}

uint32_t EndBit(const DbcSignal& s) {
    if (s.Order == DbcByteOrder::Intel) return uint32_t{s.StartBit} + s.Length;
    return (s.StartBit / 8u) * 8u + (7u - s.StartBit % 8u) + s.Length;
}

void CheckSignal(const DbcMessage& m, const DbcSignal& s) {
    Check(s.Length >= 1 && s.Length <= 64, "signal length not 1 to 64");
    Check(EndBit(s) <= m.Length * 8u, "signal beyond its message");
    Check(s.Type != DbcValueType::Float || s.Length == 32, "float not of 32 bits");
    Check(s.Type != DbcValueType::Double || s.Length == 64, "double not of 64 bits");
    Check(DbcIsUtf8(s.Name) && DbcIsUtf8(s.Unit) && DbcIsUtf8(s.Comment), "signal text not UTF-8");
    for (const auto& [raw, text] : s.Values)
        Check(DbcIsUtf8(text), "value text not UTF-8");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static const char* const kEncodings[] = {"", "Windows-1252", "UTF-8"};
    const DbcReadResult r = ReadDbc(bytes, kEncodings[size % 3]);
    Check(r.Ok == !r.Database.Messages.empty(), "read a file without messages, or refused one with messages");
    Check(r.Ok || !r.Error.empty(), "refused without a reason");
    if (!r.Ok) return 0;

    const DbcDatabase& db = r.Database;
    Check(db.Encoding == "UTF-8" || db.Encoding == "GB18030" || db.Encoding == "Windows-1252",
          "unknown encoding");
    size_t lines = 1;
    for (char c : bytes)
        lines += c == '\n';
    for (const DbcWarning& w : db.Warnings)
        Check(w.Line >= 1 && w.Line <= lines, "warning names no line of the file");
    for (const DbcNode& n : db.Nodes)
        Check(DbcIsUtf8(n.Name) && DbcIsUtf8(n.Comment), "node text not UTF-8");
    for (const DbcMessage& m : db.Messages) {
        Check(m.Id <= (m.Extended ? 0x1FFFFFFFu : 0x7FFu), "identifier out of range");
        Check(m.Length <= 64, "message longer than 64 bytes");
        Check(!m.J1939 || m.Extended, "J1939 message with a standard identifier");
        Check(m.Line >= 1 && m.Line <= lines, "message names no line of the file");
        Check(DbcIsUtf8(m.Name) && DbcIsUtf8(m.Comment) && DbcIsUtf8(m.Transmitter),
              "message text not UTF-8");
        for (const DbcSignal& s : m.Signals)
            CheckSignal(m, s);
    }

    // Frames of every length up to 8, their bytes taken from the input, for every message; the
    // data lives in a buffer of exactly the frame's length so AddressSanitizer sees any read past it.
    const DbcFrameDecoder decoder(db);
    std::vector<DbcSignalValue> values;
    for (const DbcMessageCodec& codec : decoder.Codecs()) {
        values.assign(codec.SignalCount(), DbcSignalValue{});
        for (size_t length = 0; length <= 8; ++length) {
            std::vector<uint8_t> frame(data, data + std::min(length, size));
            frame.resize(length, 0xA5);
            codec.Decode(frame.data(), frame.size(), values.data());
            for (const DbcSignalValue& v : values)
                Check(v.Present || (v.Value == 0 && v.Text == nullptr), "absent signal carries a value");
        }
        Check(decoder.Find(codec.Message().Id, codec.Message().Extended) != nullptr,
              "message not found by its identifier");
    }
    return 0;
}
