#pragma once
// The display filter's expression: which received lines the text display shows. Items are
// separated by commas and/or spaces; an item is an identifier ("18FF50E5") or a range of them
// ("100-1FF"), and an item written after "!" hides instead of shows ("!7DF", "!700-7FF").
//
// An identifier of up to three hex digits names a standard frame, one of four to eight digits an
// extended frame (the overview writes 3 and 8 digits); a "0x" before the digits is allowed ("0x7DF",
// as the trace prints it), and both ends of a range are of the same kind. An identifier no frame
// of its kind can carry (above 7FF, above 1FFFFFFF) is an error, never a filter that silently
// matches nothing.
// A line is shown when no hide item matches it and, if there are show items, one of them does:
// hide wins over show, no show items show everything not hidden, an empty text shows everything.
//
// Matching is what every received line costs while a filter is on: standard identifiers are
// looked up in bitmaps, extended ones by binary search over sorted, merged ranges.
//
// Threads: a parsed filter is never changed; any thread may match with it.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "CanMessage.h"

class DisplayFilter {
public:
    // The filter the text means, or nothing with *error naming every part that does not parse,
    // one line each (e.g. "无法识别: 12G").
    static std::optional<DisplayFilter> Parse(const QString& text, QString* error = nullptr);

    // No item at all: every line is shown.
    bool Empty() const { return !hasShow_ && !hasHide_; }
    bool Shows(const CanMessage& m) const {
        if (m.Format == 0) {
            if (m.MsgID <= kStandardMax) {
                if (Bit(hideStd_, m.MsgID)) return false;
                return !hasShow_ || Bit(showStd_, m.MsgID);
            }
            return !hasShow_;
        }
        if (InRanges(hideExt_, m.MsgID)) return false;
        return !hasShow_ || InRanges(showExt_, m.MsgID);
    }

    // The largest identifier of a standard and of an extended frame.
    static constexpr uint32_t kStandardMax = 0x7FF;
    static constexpr uint32_t kExtendedMax = 0x1FFFFFFF;

private:
    using Bitmap = std::array<uint64_t, (kStandardMax + 1) / 64>;
    using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;  // inclusive, sorted, disjoint

    static bool Bit(const Bitmap& map, uint32_t id) { return (map[id >> 6] >> (id & 63)) & 1u; }
    static bool InRanges(const Ranges& ranges, uint32_t id);
    static void Merge(Ranges& ranges);

    Bitmap showStd_{};
    Bitmap hideStd_{};
    Ranges showExt_;
    Ranges hideExt_;
    bool hasShow_ = false;
    bool hasHide_ = false;
};
