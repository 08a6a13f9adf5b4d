/*
 * Holds a chart's series and axis requests apart from the widget. AddSeries stores a record and
 * compiles it, and Compile parses K, B, the type names and the byte lists into the series' fields
 * and sets usable. The feeding then calls AddYTPoint or UpdateXYSeries with eight data bytes,
 * which decode, scale and append a point. ApplyScrollDisplay, the tool strip handlers and the zoom
 * calls rewrite axes_, either pinning the bottom range to the last displayWidth_ of x or re-arming
 * automatic scaling. Each change the widget must show sets changed_, which TakeChanged reads and
 * clears.
 */
#include "ChartCore.h"

#include <algorithm>

#include "SeriesScale.h"

namespace {
// The frame format texts a series may ask for.
bool IsFormatText(const QString& t) {
    return t == QStringLiteral("标准帧") || t == QStringLiteral("扩展帧");
}
}  // namespace

ChartSeries& ChartCore::AddSeries(std::unique_ptr<TSeriesInfo> record, uint32_t color) {
    auto s = std::make_unique<ChartSeries>();
    s->yt = std::move(record);
    s->color = color;
    series_.push_back(std::move(s));
    // The problem lines are dropped here, but usable, k, b and the types are still set from the
    // record.
    Compile(series_.size() - 1);
    changed_ = true;
    return *series_.back();
}

ChartSeries& ChartCore::AddSeries(std::unique_ptr<TArrowSeriesInfo> record, uint32_t color) {
    auto s = std::make_unique<ChartSeries>();
    s->arrow = std::move(record);
    s->color = color;
    series_.push_back(std::move(s));
    Compile(series_.size() - 1);
    changed_ = true;
    return *series_.back();
}

void ChartCore::RemoveSeries(size_t index) {
    series_.erase(series_.begin() + ptrdiff_t(index));
    changed_ = true;
}

// Collects every problem instead of stopping at the first. An unknown type name, a mismatched byte
// list or an unknown format is only reported; usable turns false only for a K or B that does not
// parse or a side without byte positions.
QStringList ChartCore::Compile(size_t index) {
    ChartSeries& s = *series_[index];
    QStringList problems;
    const QString who = QStringLiteral("曲线“") + s.Name() + QStringLiteral("”");
    const auto k = ParseScaleText(s.KText());
    const auto b = ParseScaleText(s.BText());
    if (!k) problems << who + QStringLiteral("的 K 不是数字：“") + s.KText() + QStringLiteral("”");
    if (!b) problems << who + QStringLiteral("的 B 不是数字：“") + s.BText() + QStringLiteral("”");
    auto side = [&](const QString& label, const QString& typeName, const std::optional<ByteList>& items,
                    const QString& format, std::optional<FieldType>& type) {
        bool ok = true;
        const auto t = FieldTypeForDecode(typeName.toStdString());
        // Still fed: the codec reads a type it does not know as 0, which K and B then scale.
        if (!t)
            problems << who + QStringLiteral("的") + label + QStringLiteral("数据类型未知：“") + typeName +
                            QStringLiteral("”，数值按 0 读取");
        type = t;
        if (!items || items->empty()) {
            problems << who + QStringLiteral("没有") + label + QStringLiteral("字节位置");
            ok = false;
        } else if (t) {
            // Positions index the eight data bytes, so each must be 0 to 7, and their count must
            // equal the type's width; a four-byte type with positions 0,1,2 is reported.
            const bool inRange =
                std::all_of(items->begin(), items->end(), [](int p) { return p >= 0 && p <= 7; });
            // Still fed: the codec reads 0 for what the list does not cover.
            if (!inRange || int(items->size()) != FieldTypeWidth(*t))
                problems << who + QStringLiteral("的") + label + QStringLiteral("字节位置与数据类型不符：“") +
                                QString::fromStdString(ListToStr(*items)) + QStringLiteral("”");
        }
        // ChartFeeder::Rebuild indexes no side with such a format, so that side gets no frames,
        // yet ok is left as it is.
        if (!IsFormatText(format))
            problems << who + QStringLiteral("的") + label + QStringLiteral("帧格式未知：“") + format +
                            QStringLiteral("”");
        return ok;
    };
    const TSeriesInfo& base = s.Base();
    bool ok =
        side(s.arrow ? QStringLiteral(" Y ") : QString(), base.YDataType, base.YItems, base.YFormat, s.yType);
    if (s.arrow)
        ok =
            side(QStringLiteral(" X "), s.arrow->XDataType, s.arrow->XItems, s.arrow->XFormat, s.xType) && ok;
    s.usable = ok && k && b;
    // A K or B that does not parse keeps the previous value; usable false keeps the feeding off
    // the series.
    if (k) s.k = *k;
    if (b) s.b = *b;
    return problems;
}

int64_t ChartCore::AddYTPoint(ChartSeries& series, const uint8_t (&data)[8]) {
    // An unknown type decodes as 0 and is still scaled and appended, so the point count keeps step
    // with the matched frames.
    const int64_t v = series.yType ? DecodeField(data, *series.yt->YItems, *series.yType) : 0;
    series.ytPoints.Append(double(ScaleValue(v, series.k, series.b)));
    changed_ = true;
    return series.ytPoints.LargestX();
}

int64_t ChartCore::UpdateXYSeries(ChartSeries& series, const uint8_t (&data)[8], Side side) {
    TArrowSeriesInfo& r = *series.arrow;
    if (side == Side::X) {
        // Only Y is scaled by K and B; X is the raw decoded value.
        r.CurX = series.xType ? DecodeField(data, *r.XItems, *series.xType) : 0;
        r.XReady = true;
    } else {
        r.CurY =
            ScaleValue(series.yType ? DecodeField(data, *r.YItems, *series.yType) : 0, series.k, series.b);
        r.YReady = true;
    }
    // An arrow needs a fresh X and a fresh Y; a side that arrives twice before the other
    // overwrites its Cur, so only the latest of each pairs up.
    if (r.XReady && r.YReady) {
        r.XReady = r.YReady = false;
        series.xyPoints.Append(r.CurX, r.CurY);
        r.PrevX = r.CurX;
        r.PrevY = r.CurY;
        changed_ = true;
    }
    // Unchanged when no arrow was completed by this frame.
    return series.xyPoints.LargestX();
}

void ChartCore::SetBottom(double a, double b) {
    // Either argument order gives the same range.
    if (a > b) std::swap(a, b);
    // Every batch applies the scroll display to every chart: only a new range is a change.
    if (!axes_.bottomAuto && axes_.bottomMin == a && axes_.bottomMax == b) return;
    axes_.bottomAuto = false;
    axes_.bottomMin = a;
    axes_.bottomMax = b;
    changed_ = true;
}

void ChartCore::ScrollTo(double largestX) {
    // With width 100, largestX 40 gives 0..100 and largestX 250 gives 150..250; a width of 0 or
    // less always takes the second branch.
    if (displayWidth_ > 0 && largestX <= displayWidth_)
        SetBottom(0, displayWidth_);
    else
        SetBottom(largestX - displayWidth_, largestX);
}

void ChartCore::ApplyScrollDisplay(int64_t largestX) {
    if (scrollChecked_) {
        const double lx = double(largestX);
        // With a width of 0 or less and x not past it, the axis is left as it is.
        if (lx > displayWidth_ || displayWidth_ > 0) ScrollTo(lx);
    } else if (zoomMark_ == 0) {
        // Runs every batch, so changed_ is set only when an axis was fixed before.
        if (!axes_.bottomAuto || !axes_.leftAuto) changed_ = true;
        axes_.bottomAuto = true;
        axes_.leftAuto = true;
    }
}

void ChartCore::Clear() {
    for (auto& s : series_) {
        s->ytPoints.Clear();
        s->xyPoints.Clear();
        if (s->arrow) {
            TArrowSeriesInfo& r = *s->arrow;
            // Drops a half-received pair, so the next arrow pairs only new frames.
            r.CurX = r.CurY = r.PrevX = r.PrevY = 0;
            r.XReady = r.YReady = false;
        }
    }
    changed_ = true;
}

int64_t ChartCore::LargestX() const {
    int64_t lx = 0;
    for (const auto& s : series_)
        lx = std::max(lx, s->LargestX());
    return lx;
}

double ChartCore::LargestXForStrip() const {
    // e.g. a chart whose series each hold one point gives 2, not 0.
    double lx = 2.0;
    for (const auto& s : series_)
        lx = std::max(lx, double(s->LargestX()));
    return lx;
}

void ChartCore::ScrollCheckClicked(bool checked, bool portOpen) {
    scrollChecked_ = checked;
    // With the port open only the flag is stored; the next batch's ApplyScrollDisplay applies it.
    if (series_.empty() || portOpen) return;
    const double lx = LargestXForStrip();
    if (!checked) {
        // Only the bottom axis returns to automatic; a zoomed left range stays.
        axes_.bottomAuto = true;
        changed_ = true;
    } else {
        ScrollTo(lx);
    }
}

void ChartCore::DisplayWidthChanged(double width, bool portOpen) {
    displayWidth_ = width;
    if (portOpen) return;
    const double lx = LargestXForStrip();
    // The width is stored before this return, so a later ScrollTo uses it.
    if (width <= 0) return;
    if (scrollChecked_)
        ScrollTo(lx);
    else
        SetBottom(lx - width, lx);
}

void ChartCore::Zoomed(double xMin, double xMax, double yMin, double yMax) {
    // While zoomMark_ is 1, an unchecked ApplyScrollDisplay leaves both axes alone.
    zoomMark_ = 1;
    changed_ = true;
    SetBottom(xMin, xMax);
    axes_.leftAuto = false;
    axes_.leftMin = std::min(yMin, yMax);
    axes_.leftMax = std::max(yMin, yMax);
}

void ChartCore::ZoomUndone() {
    zoomMark_ = 0;
    axes_.bottomAuto = true;
    axes_.leftAuto = true;
    changed_ = true;
}
