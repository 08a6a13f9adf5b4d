#pragma once
// Feeding received data frames into the charts. Every series of every chart is indexed once by
// the identifier and frame format it waits for (rebuilt whenever a page, chart or series
// changes), so a frame touches only the series that match it, in the order of the pages, their
// charts, the series and X before Y.
//
// What the user sees is what feeding the charts frame by frame gives: every fed frame applies
// the scroll display of every chart, matched or not, with the largest x of the whole chart; that
// is applied once at the end of each drained batch (EndBatch).
//
// Threads: user-interface thread only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "CanMessage.h"
#include "ChartCore.h"

class ChartFeeder {
public:
    // The charts in feeding order: pages in tab order (deleted ones left out), their charts in
    // order. Reads every series' identifiers and formats; call again after any edit.
    void Rebuild(const std::vector<ChartCore*>& charts);

    // One received data frame (remote frames are never fed).
    void FeedChartPages(const CanMessage& message);
    // The end of a drained batch: the per-chart effect of the frames fed since the last call.
    void EndBatch();

    // "%08x" of the identifier masked by the frame's format; "扩展帧" for Format 1, else "标准帧".
    static QString IdentifierText(const CanMessage& message);
    static QString FormatText(const CanMessage& message);

    size_t IndexedTargets() const { return targets_.size(); }

private:
    struct Target {
        uint32_t chart;  // position in charts_
        uint32_t series;
        ChartCore::Side side;
    };
    struct Span {
        uint32_t first = 0, count = 0;
    };
    static uint64_t Key(bool extended, uint32_t id) { return (uint64_t(extended) << 32) | id; }

    std::vector<ChartCore*> charts_;
    std::vector<Target> targets_;
    std::unordered_map<uint64_t, Span> index_;
    uint64_t seq_ = 0;         // frames fed so far
    uint64_t batchStart_ = 0;  // seq_ at the last EndBatch
};
