#pragma once
// What a chart is without its widget: its kind, its series (record, decoding, scaling, points),
// the scroll display and the zoom state, and the axis ranges these ask for. The chart widget
// draws from here; the feeding and the tool strip's handlers change it.
//
// Axis requests: while an axis is automatic the widget scales it from the series' running minima
// and maxima (hidden series left out); otherwise it shows the range held here.
//
// Threads: user-interface thread only.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "FieldCodec.h"
#include "PointStore.h"
#include "SeriesRecords.h"

struct CanMessage;

// One series: its record (Y-T or X-Y, by the chart's kind), what its texts mean once parsed,
// and its points.
struct ChartSeries {
    std::unique_ptr<TSeriesInfo> yt;          // Y-T chart
    std::unique_ptr<TArrowSeriesInfo> arrow;  // X-Y chart
    bool visible = true;                      // the legend's check box
    uint32_t color = 0;                       // r | g << 8 | b << 16; kNoColor for the default
    // Filled by Compile; a series that cannot be fed (a K or B that is not a number, no byte
    // list) is skipped by the feeding until it is compiled again.
    bool usable = false;
    long double k = 1, b = 0;
    // None for a type name that is none of the ten: the codec reads such a side as 0.
    std::optional<FieldType> yType = FieldType::U8, xType = FieldType::U8;
    YtStore ytPoints;
    XyStore xyPoints;

    static constexpr uint32_t kNoColor = 0xFFFFFFFFu;

    TSeriesInfo& Base() { return yt ? *yt : static_cast<TSeriesInfo&>(*arrow); }
    const TSeriesInfo& Base() const { return yt ? *yt : static_cast<const TSeriesInfo&>(*arrow); }
    const QString& Name() const { return arrow ? arrow->SeriesName : yt->SeriesName; }
    const QString& KText() const { return arrow ? arrow->K : yt->K; }
    const QString& BText() const { return arrow ? arrow->B : yt->B; }
    QString Title() const { return SeriesTitle(Name(), KText(), BText()); }
    uint64_t PointCount() const { return arrow ? xyPoints.Size() : ytPoints.Size(); }
    int64_t LargestX() const { return arrow ? xyPoints.LargestX() : ytPoints.LargestX(); }
};

class ChartCore {
public:
    explicit ChartCore(bool isXY) : isXY_(isXY) {}

    bool IsXY() const { return isXY_; }

    // Series, in the chart's order. The records are the caller's texts; Compile reads them.
    ChartSeries& AddSeries(std::unique_ptr<TSeriesInfo> record, uint32_t color = ChartSeries::kNoColor);
    ChartSeries& AddSeries(std::unique_ptr<TArrowSeriesInfo> record, uint32_t color = ChartSeries::kNoColor);
    void RemoveSeries(size_t index);
    size_t SeriesCount() const { return series_.size(); }
    ChartSeries& Series(size_t index) { return *series_[index]; }
    const ChartSeries& Series(size_t index) const { return *series_[index]; }
    // Parses a series' record (K and B into extended precision, the type names, the lists) and
    // gives what is wrong with it, one line per problem, each naming the series.
    QStringList Compile(size_t index);

    // The feeding of one series; both give the series' largest x afterwards.
    int64_t AddYTPoint(ChartSeries& series, const uint8_t (&data)[8]);
    enum class Side { X, Y };
    int64_t UpdateXYSeries(ChartSeries& series, const uint8_t (&data)[8], Side side);
    // Keeps the last part of the x range in view, or re-arms automatic scaling. A fed frame
    // applies the largest x of the whole chart (LargestX), so series fed at different rates do
    // not pull the axis back and forth.
    void ApplyScrollDisplay(int64_t largestX);
    // The largest x of every series, 0 for a chart without points.
    int64_t LargestX() const;
    // "清空": every series emptied; the next arrow of an X-Y series starts at (0, 0).
    void Clear();

    // The largest x of every series, at least 2 (the tool strip's handlers).
    double LargestXForStrip() const;
    // "滚动显示" clicked (already toggled to checked); portOpen: the next fed frame decides.
    void ScrollCheckClicked(bool checked, bool portOpen);
    // "显示宽度" changed.
    void DisplayWidthChanged(double width, bool portOpen);

    // ZoomMark: 1 while the user has zoomed the chart.
    int ZoomMark() const { return zoomMark_; }
    void Zoomed(double xMin, double xMax, double yMin, double yMax);
    void ZoomUndone();

    struct Axes {
        bool bottomAuto = true;
        double bottomMin = 0, bottomMax = 0;
        bool leftAuto = true;
        double leftMin = 0, leftMax = 0;
    };
    const Axes& AxisRequest() const { return axes_; }

    // Something the widget shows changed since the last TakeChanged.
    bool TakeChanged() {
        const bool changed = changed_;
        changed_ = false;
        return changed;
    }
    void NoteChanged() { changed_ = true; }

private:
    void SetBottom(double a, double b);
    // A checked box: the last width of x up to largestX, or 0 to the width while largestX is at
    // most a positive width, so the first points are in view.
    void ScrollTo(double largestX);
    bool isXY_;
    std::vector<std::unique_ptr<ChartSeries>> series_;
    bool scrollChecked_ = false;
    double displayWidth_ = 100;
    int zoomMark_ = 0;
    Axes axes_;
    bool changed_ = true;
};
