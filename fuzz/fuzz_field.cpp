// Feeds arbitrary list texts, type names and values to the typed field codec and checks what it
// promises: no crash and no undefined behaviour on any input, EncodeField gives the list's
// length and writes only listed positions 0-7, a list that places every byte of the value once
// reads back what was packed, and reading never depends on bytes the list does not name.

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "FieldCodec.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "field codec invariant broken: %s\n", what);
        std::abort();
    }
}

bool Listed(const ByteList& list, int position) {
    for (int p : list)
        if (p == position) return true;
    return false;
}

// Every entry is a position 0..7 and none repeats, so every byte of the value lands once.
bool DistinctInRange(const ByteList& list) {
    bool seen[8] = {};
    for (int p : list) {
        if (p < 0 || p > 7 || seen[p]) return false;
        seen[p] = true;
    }
    return true;
}

// The bytes a list that places every byte once received read back as the packed value: an
// absent or empty value as 0, an integer text as its value when the type holds it and a double
// carries it exactly.
void CheckRoundTrip(FieldType type, std::string_view text, const uint8_t (&data)[8], const ByteList& list) {
    const std::string name(FieldTypeNames()[static_cast<size_t>(type)]);
    const int64_t got = DecodeField(data, list, name);
    Check(got == DecodeField(data, list, type), "decoding by name and by type differ");
    if (text.empty()) {
        Check(got == 0, "an empty value did not read back as 0");
        return;
    }
    if (type == FieldType::Float || type == FieldType::Double) return;
    char* end = nullptr;
    const std::string terminated(text);
    if (terminated.empty() ||
        !(std::isdigit(static_cast<unsigned char>(terminated[0])) || terminated[0] == '-'))
        return;
    errno = 0;
    const long long v = std::strtoll(terminated.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return;
    const int width = FieldTypeWidth(type);
    const bool isSigned = static_cast<int>(type) % 2 == 1;
    const long double low = isSigned ? std::max(-std::ldexp(1.0L, 8 * width - 1), -std::ldexp(1.0L, 53)) : 0;
    const long double high = std::min(
        isSigned ? std::ldexp(1.0L, 8 * width - 1) : std::ldexp(1.0L, 8 * width), std::ldexp(1.0L, 53));
    if (v < low || v >= high) return;
    Check(got == v, "a value the type holds did not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Layout: one byte of choices, then the list text, the type name and the value text
    // separated by 0 bytes; missing pieces are empty.
    if (size == 0) return 0;
    const uint8_t choice = bytes[0];
    const std::string_view rest(reinterpret_cast<const char*>(bytes + 1), size - 1);
    std::string_view pieces[3];
    size_t start = 0;
    for (int i = 0; i < 3 && start <= rest.size(); ++i) {
        const size_t zero = rest.find('\0', start);
        const size_t end = zero == std::string_view::npos ? rest.size() : zero;
        pieces[i] = rest.substr(start, end - start);
        start = end + 1;
    }
    const ByteList list = StrToList(pieces[0]);
    // Half the inputs use one of the ten names, so the packing paths are reached often.
    const std::string_view typeName = (choice & 0x10) ? FieldTypeNames()[(choice & 0x0F) % 10] : pieces[1];
    const std::optional<std::string_view> value =
        (choice & 0x20) ? std::nullopt : std::optional<std::string_view>(pieces[2]);

    // The text form of a list of positions 0..7 gives the same list back.
    if (std::all_of(list.begin(), list.end(), [](int p) { return p >= 0 && p <= 7; }))
        Check(StrToList(ListToStr(list)) == list, "a list of positions did not survive its text form");

    uint8_t before[8];
    for (int i = 0; i < 8; ++i)
        before[i] = static_cast<uint8_t>(choice * 37 + i * 101);
    uint8_t data[8];
    std::memcpy(data, before, sizeof data);
    bool threw = false;
    try {
        const int n = EncodeField(value, typeName, list, data);
        Check(n == static_cast<int>(list.size()), "EncodeField did not give the list's length");
    } catch (const FieldConversionError&) {
        threw = true;
        const std::optional<FieldType> t = FieldTypeForEncode(typeName);
        Check(t == FieldType::Float || t == FieldType::Double, "only a real field may fail");
        Check(std::memcmp(data, before, sizeof data) == 0, "a failed field changed the data");
    }
    for (int p = 0; p < 8; ++p)
        if (!Listed(list, p)) Check(data[p] == before[p], "a position outside the list changed");
    if (!FieldTypeForEncode(typeName))
        Check(std::memcmp(data, before, sizeof data) == 0, "unknown type packed");

    // Reading gives the same for any content of the bytes the list does not name.
    uint8_t other[8];
    for (int p = 0; p < 8; ++p)
        other[p] = Listed(list, p) ? data[p] : static_cast<uint8_t>(~data[p]);
    const int64_t read = DecodeField(data, list, typeName);
    Check(read == DecodeField(other, list, typeName), "reading depends on unlisted bytes");
    if (!FieldTypeForDecode(typeName)) Check(read == 0, "an unknown type read something");

    const std::optional<FieldType> type = FieldTypeForEncode(typeName);
    if (!threw && type && static_cast<int>(list.size()) == FieldTypeWidth(*type) && DistinctInRange(list))
        CheckRoundTrip(*type, value.value_or(std::string_view()), data, list);
    return 0;
}
