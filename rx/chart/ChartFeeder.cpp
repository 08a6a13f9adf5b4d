#include "ChartFeeder.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {
// A stored identifier matches the eight-digit identifier text, ignoring letter case: only a text
// of exactly eight hexadecimal digits can.
std::optional<uint32_t> StoredId(const QString& text) {
    if (text.size() != 8) return std::nullopt;
    bool ok = false;
    const uint32_t id = text.toUInt(&ok, 16);
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            return std::nullopt;
    if (!ok) return std::nullopt;
    return id;
}

std::optional<bool> StoredExtended(const QString& format) {
    if (format == QStringLiteral("扩展帧")) return true;
    if (format == QStringLiteral("标准帧")) return false;
    return std::nullopt;
}
}  // namespace

QString ChartFeeder::IdentifierText(const CanMessage& m) {
    const uint32_t id = m.Format == 1 ? (m.MsgID & 0x1FFFFFFFu) : (m.MsgID & 0x7FFu);
    return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0'));
}

QString ChartFeeder::FormatText(const CanMessage& m) {
    return m.Format == 1 ? QStringLiteral("扩展帧") : QStringLiteral("标准帧");
}

void ChartFeeder::Rebuild(const std::vector<ChartCore*>& charts) {
    charts_.clear();
    targets_.clear();
    index_.clear();
    // Key -> targets in walk order.
    std::map<uint64_t, std::vector<Target>> byKey;
    for (uint32_t c = 0; c < charts.size(); ++c) {
        charts_.push_back(charts[c]);
        ChartCore& chart = *charts[c];
        for (uint32_t s = 0; s < chart.SeriesCount(); ++s) {
            const ChartSeries& series = chart.Series(s);
            if (!series.usable) continue;
            auto add = [&](const QString& id, const QString& format, ChartCore::Side side) {
                const auto i = StoredId(id);
                const auto e = StoredExtended(format);
                // An identifier beyond the format's mask can never equal a frame's text.
                if (!i || !e || *i > (*e ? 0x1FFFFFFFu : 0x7FFu)) return;
                byKey[Key(*e, *i)].push_back({c, s, side});
            };
            if (chart.IsXY()) {
                add(series.arrow->XID, series.arrow->XFormat, ChartCore::Side::X);
                add(series.arrow->YID, series.arrow->YFormat, ChartCore::Side::Y);
            } else {
                add(series.yt->YID, series.yt->YFormat, ChartCore::Side::Y);
            }
        }
    }
    for (auto& [key, list] : byKey) {
        // X before Y within a series: both sides of one series were added X first.
        index_[key] = Span{uint32_t(targets_.size()), uint32_t(list.size())};
        targets_.insert(targets_.end(), list.begin(), list.end());
    }
}

void ChartFeeder::FeedChartPages(const CanMessage& m) {
    ++seq_;
    const bool extended = m.Format == 1;
    const uint32_t id = extended ? (m.MsgID & 0x1FFFFFFFu) : (m.MsgID & 0x7FFu);
    const auto it = index_.find(Key(extended, id));
    if (it == index_.end()) return;
    const Target* t = targets_.data() + it->second.first;
    const Target* end = t + it->second.count;
    for (; t != end; ++t) {
        ChartCore& chart = *charts_[t->chart];
        ChartSeries& series = chart.Series(t->series);
        if (chart.IsXY())
            chart.UpdateXYSeries(series, m.Data, t->side);
        else
            chart.AddYTPoint(series, m.Data);
    }
}

void ChartFeeder::EndBatch() {
    if (seq_ == batchStart_) return;
    // Every fed frame applies the scroll display of every chart with the chart's largest x,
    // which only grows while frames are fed: the batch's last frame decides, and it applies
    // what the chart holds now.
    for (ChartCore* chart : charts_)
        chart->ApplyScrollDisplay(chart->LargestX());
    batchStart_ = seq_;
}
