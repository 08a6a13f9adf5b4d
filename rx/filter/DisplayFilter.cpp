#include "DisplayFilter.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

struct Id {
    uint32_t value;
    bool extended;
};

// Hex digits, 1 to 8 of them after an optional "0x" (the form the trace prints); the count of
// digits says the kind.
std::optional<Id> ParseId(QString text) {
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) text = text.mid(2);
    if (text.isEmpty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        uint32_t digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else
            return std::nullopt;
        value = value << 4 | digit;
    }
    return Id{value, text.size() > 3};
}

// The largest identifier a frame of the kind can carry.
uint32_t Largest(const Id& id) {
    return id.extended ? DisplayFilter::kExtendedMax : DisplayFilter::kStandardMax;
}

}  // namespace

bool DisplayFilter::InRanges(const Ranges& ranges, uint32_t id) {
    // The first range that ends at or after id is the only one that can hold it.
    auto it =
        std::lower_bound(ranges.begin(), ranges.end(), id,
                         [](const std::pair<uint32_t, uint32_t>& r, uint32_t v) { return r.second < v; });
    return it != ranges.end() && it->first <= id;
}

void DisplayFilter::Merge(Ranges& ranges) {
    std::sort(ranges.begin(), ranges.end());
    Ranges merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && uint64_t(r.first) <= uint64_t(merged.back().second) + 1)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    ranges.swap(merged);
}

std::optional<DisplayFilter> DisplayFilter::Parse(const QString& text, QString* error) {
    // "100 - 1FF" and "! 7DF" are one item each, as they read.
    static const QRegularExpression aroundDash(QStringLiteral("\\s*-\\s*"));
    static const QRegularExpression afterBang(QStringLiteral("!\\s+"));
    static const QRegularExpression separators(QStringLiteral("[\\s,，]+"));
    QString normal = text;
    normal.replace(aroundDash, QStringLiteral("-")).replace(afterBang, QStringLiteral("!"));

    // Every bad item is named, so that one look at the tool tip says all there is to mend.
    QStringList problems;
    DisplayFilter f;
    for (const QString& item : normal.split(separators, Qt::SkipEmptyParts)) {
        const bool hide = item.startsWith(QLatin1Char('!'));
        const QString body = hide ? item.mid(1) : item;
        const qsizetype dash = body.indexOf(QLatin1Char('-'));
        std::optional<Id> low = ParseId(dash < 0 ? body : body.left(dash));
        std::optional<Id> high = dash < 0 ? low : ParseId(body.mid(dash + 1));
        if (!low || !high) {
            problems.append(QStringLiteral("无法识别: ") + item);
            continue;
        }
        if (low->extended != high->extended) {
            problems.append(QStringLiteral("范围两端须同为标准帧或扩展帧: ") + item);
            continue;
        }
        if (low->value > Largest(*low) || high->value > Largest(*high)) {
            problems.append((low->extended ? QStringLiteral("扩展帧ID最大为1FFFFFFF: ")
                                           : QStringLiteral("标准帧ID最大为7FF: ")) +
                            item);
            continue;
        }
        if (low->value > high->value) {
            problems.append(QStringLiteral("范围起点大于终点: ") + item);
            continue;
        }
        if (low->extended) {
            (hide ? f.hideExt_ : f.showExt_).push_back({low->value, high->value});
        } else {
            Bitmap& map = hide ? f.hideStd_ : f.showStd_;
            for (uint32_t id = low->value; id <= high->value; ++id)
                map[id >> 6] |= uint64_t(1) << (id & 63);
        }
        (hide ? f.hasHide_ : f.hasShow_) = true;
    }
    if (!problems.isEmpty()) {
        if (error != nullptr) *error = problems.join(QLatin1Char('\n'));
        return std::nullopt;
    }
    Merge(f.showExt_);
    Merge(f.hideExt_);
    return f;
}
