/*
 * Turns overview rows into the text the table and the clipboard use, and merges row actions into
 * the display filter's text. Each column formatter returns an empty string for an unknown value.
 * RowLine and OtherRowLine join the same nine columns with tabs. WithFilterTerms first rewrites
 * the filter into one spelling per item, then replaces or adds the new terms.
 */
#include "OverviewText.h"

#include <QRegularExpression>
#include <algorithm>
#include <ctime>

namespace overviewtext {

QString IdText(uint32_t id, uint8_t format) {
    // Width is a minimum with zero padding: id 0x1A gives "01A" for a standard frame and
    // "0000001A" for an extended one. A larger value is never cut.
    return QStringLiteral("%1").arg(id, format ? 8 : 3, 16, QLatin1Char('0')).toUpper();
}

QString FormatText(uint8_t format) {
    return format ? QStringLiteral("扩展帧") : QStringLiteral("标准帧");
}

QString TypeText(uint8_t type) {
    return type ? QStringLiteral("远程帧") : QStringLiteral("数据帧");
}

QString DataText(const IdOverview::Row& row) {
    if (row.Type != 0) return {};
    static const char kHex[] = "0123456789ABCDEF";
    // Len is capped at 8, so a row claiming 12 bytes shows only its first eight.
    const int n = row.Len < 8 ? row.Len : 8;
    QString text;
    text.reserve(n * 3);
    for (int i = 0; i < n; ++i) {
        if (i) text += QLatin1Char(' ');
        // High nibble first, then low: byte 0x3C gives "3C".
        text += QLatin1Char(kHex[row.Data[i] >> 4]);
        text += QLatin1Char(kHex[row.Data[i] & 0xF]);
    }
    return text;
}

QString MillisText(double micros) {
    if (micros < 0) return {};
    // For example, 10000 microseconds gives "10.000".
    return QString::number(micros / 1000.0, 'f', 3);
}

QString TimeOfDayText(int64_t micros) {
    // Zero or a negative time counts as unknown.
    if (micros <= 0) return {};
    // The whole seconds become local hours, minutes and seconds. The remainder, micros % 1000000,
    // is padded to six digits, so a time ending in 123456 microseconds prints as ".123456".
    const time_t t = static_cast<time_t>(micros / 1000000);
    tm local{};
    localtime_r(&t, &local);
    return QStringLiteral("%1:%2:%3.%4")
        .arg(local.tm_hour, 2, 10, QLatin1Char('0'))
        .arg(local.tm_min, 2, 10, QLatin1Char('0'))
        .arg(local.tm_sec, 2, 10, QLatin1Char('0'))
        .arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

QString RowLine(const IdOverview::Row& row) {
    return QStringList{IdText(row.Id, row.Format),
                       FormatText(row.Format),
                       TypeText(row.Type),
                       QString::number(row.Len),
                       DataText(row),
                       QString::number(row.Count),
                       MillisText(row.PeriodMicros()),
                       MillisText(row.JitterMicros()),
                       TimeOfDayText(row.LastMicros)}
        .join(QLatin1Char('\t'));
}

QString OtherRowLine(uint64_t count, int64_t lastMicros) {
    // Only the name, count and last time are filled. The empty strings keep the tab positions of
    // RowLine.
    return QStringList{kOtherIds, {}, {}, {}, {}, QString::number(count), {}, {}, TimeOfDayText(lastMicros)}
        .join(QLatin1Char('\t'));
}

QString WithFilterTerms(const QString& filter, const QStringList& terms) {
    // Spaces around a range's dash and after a "!" belong to the item; every other comma or
    // space separates items.
    QString items = filter;
    // The fullwidth comma is read as a plain comma.
    items.replace(QChar(0xFF0C), QLatin1Char(','));
    static const QRegularExpression dash(QStringLiteral("\\s*-\\s*"));
    static const QRegularExpression bang(QStringLiteral("!\\s+"));
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    // Dashes and bangs are collapsed before splitting, so "100 - 1FF" stays one item "100-1FF" and
    // "! 7DF" becomes "!7DF".
    items.replace(dash, QStringLiteral("-"));
    items.replace(bang, QStringLiteral("!"));
    QStringList kept = items.split(separators, Qt::SkipEmptyParts);
    // "仅显示此ID" shows those identifiers only: any other show item would show more, and a hide
    // item (a range, say) could hide the very identifier asked for.
    if (std::any_of(terms.begin(), terms.end(),
                    [](const QString& t) { return !t.startsWith(QLatin1Char('!')); }))
        kept.clear();
    for (const QString& term : terms) {
        const QString bare = term.startsWith(QLatin1Char('!')) ? term.mid(1) : term;
        // Drops any item equal to the term or to its "!" form, ignoring case, then appends the
        // term. Example: filter "7df, 200" with term "!7DF" gives "200, !7DF".
        kept.removeIf([&](const QString& t) {
            return t.compare(bare, Qt::CaseInsensitive) == 0 ||
                   t.compare(QLatin1Char('!') + bare, Qt::CaseInsensitive) == 0;
        });
        kept.append(term);
    }
    return kept.join(QStringLiteral(", "));
}

}  // namespace overviewtext
