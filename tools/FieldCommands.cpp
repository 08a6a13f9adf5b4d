/*
 * Runs the typed field forms of encode and decode and returns output, error text and status in a
 * FieldCommandResult instead of writing to streams. Encode packs each TYPE LIST VALUE triple into
 * one shared zeroed 8-byte buffer with EncodeField, then prints all eight bytes and a len from
 * PackedDataLen of the summed lengths. Decode parses one frame and reads one typed field from its
 * data. Argument faults give status 2 through Bad.
 */
#include "FieldCommands.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "CanFrameSyntax.h"
#include "FieldCodec.h"

namespace {

// Status 2 with the prefixed message in err and nothing in out.
FieldCommandResult Bad(const std::string& what) {
    FieldCommandResult r;
    r.status = 2;
    r.err = "varnel-cli: " + what + "\n";
    return r;
}

// Joins FieldTypeNames with ", " for the unknown-type messages.
std::string TypeChoices() {
    std::string s;
    for (std::string_view name : FieldTypeNames()) {
        if (!s.empty()) s += ", ";
        s += name;
    }
    return s;
}

// The text form the editors accept: 1 to 8 positions 0-7 as single digits separated by single
// commas (0,1,2,3). The width rule is the editors' business; any such list is packed as given.
bool IsListText(std::string_view text) {
    // n positions take 2n-1 characters, so only odd lengths up to 15 can fit. Even indexes must be
    // digits 0-7 and odd ones commas, e.g. "0,1,2" passes and "0,,1" fails; repeated positions
    // like "1,1" are accepted.
    if (text.empty() || text.size() > 15 || text.size() % 2 == 0) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i % 2 == 0 ? (c < '0' || c > '7') : c != ',') return false;
    }
    return true;
}

std::string BadListMessage(const std::string& list) {
    return "bad list '" + list + "': 1 to 8 positions 0-7 separated by commas, e.g. 0,1,2,3";
}

}  // namespace

// Needs a nonzero multiple of three arguments; each triple packs into the same data buffer and
// adds its length.
FieldCommandResult EncodeCommand(const std::vector<std::string>& args) {
    if (args.empty() || args.size() % 3 != 0)
        return Bad("encode needs TYPE LIST VALUE, one triple or more (" + std::to_string(args.size()) +
                   " arguments given)");
    FieldCommandResult result;
    uint8_t data[8] = {};
    uint64_t length = 0;
    for (size_t i = 0; i < args.size(); i += 3) {
        const std::string& name = args[i];
        const std::string& list = args[i + 1];
        const std::string& value = args[i + 2];
        const std::optional<FieldType> type = FieldTypeForEncode(name);
        if (!type) return Bad("unknown type '" + name + "' (" + TypeChoices() + "; lower case)");
        if (!IsListText(list)) return Bad(BadListMessage(list));
        const bool real = *type == FieldType::Float || *type == FieldType::Double;
        // An integer value that FieldIntegerTextConverts rejects only adds a note to err; the
        // triple is still packed and status stays 0.
        if (!real && !value.empty() && !FieldIntegerTextConverts(value, *type))
            result.err += "varnel-cli: note: '" + value + "' is not a whole number that fits 64 bits; " +
                          name + " packs it as 0\n";
        try {
            // The data-group page's DataLen: the lengths added up.
            length += static_cast<uint64_t>(EncodeField(value, name, StrToList(list), data));
        } catch (const FieldConversionError&) {
            return Bad("value '" + value + "' is not a number for " + name +
                       " (a decimal number with a point, e.g. -2.75)");
        }
    }
    char text[40];
    std::snprintf(text, sizeof text, "%02X %02X %02X %02X %02X %02X %02X %02X len=%u\n", data[0], data[1],
                  data[2], data[3], data[4], data[5], data[6], data[7], unsigned(PackedDataLen(length)));
    result.out = text;
    return result;
}

// Needs exactly TYPE LIST FRAME; the type is looked up with FieldTypeForDecode, and the field is
// read from the parsed frame's data bytes.
FieldCommandResult DecodeCommand(const std::vector<std::string>& args) {
    if (args.size() != 3)
        return Bad("decode needs TYPE LIST FRAME (" + std::to_string(args.size()) + " arguments given)");
    const std::optional<FieldType> type = FieldTypeForDecode(args[0]);
    if (!type) return Bad("unknown type '" + args[0] + "' (" + TypeChoices() + ")");
    if (!IsListText(args[1])) return Bad(BadListMessage(args[1]));
    CanMessage m;
    std::string error;
    if (ParseCanFrame(args[2], m, error) != CanFrameParse::Ok)
        return Bad("bad frame '" + args[2] + "': " + error);
    FieldCommandResult result;
    result.out = std::to_string(DecodeField(m.Data, StrToList(args[1]), *type)) + "\n";
    return result;
}
