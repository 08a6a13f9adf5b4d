/*
 * Picks the points a Y-T graph draws for its visible key range. The range is widened by one key on
 * each side. Raw points are handed when they fit two per column; otherwise each column gets one
 * min/max pair from store.Range.
 */
#include "YtColumns.h"

#include <algorithm>
#include <cmath>

void YtColumns(const YtStore& store, double xLo, double xHi, int columns, std::vector<PlotPoint>& out) {
    out.clear();
    columns = std::max(columns, 1);
    const uint64_t n = store.Size();
    // Nothing is handed when the store is empty or the view lies wholly outside keys 0 to n-1.
    if (n == 0 || xHi < 0 || xLo > double(n - 1)) return;
    const uint64_t first = uint64_t(std::max(0.0, std::floor(xLo) - 1));
    const uint64_t last = std::min<uint64_t>(n - 1, uint64_t(std::ceil(std::max(0.0, xHi))) + 1);
    const uint64_t count = last - first + 1;
    // Example: keys 0 to 999 on 800 columns give count 1000, which is no more than 1600, so all
    // 1000 raw points are handed.
    if (count <= uint64_t(columns) * 2) {
        out.resize(count);
        for (uint64_t i = 0; i < count; ++i)
            out[i] = {double(first + i), store.At(first + i)};
        return;
    }
    // Columns that start on block boundaries read no raw points at their edges.
    out.reserve(size_t(columns) * 2 + 2);
    // Keys per column: 10000 keys on 100 columns give per = 100.
    const double per = double(count) / columns;
    uint64_t from = first;
    for (int c = 0; c < columns && from <= last; ++c) {
        uint64_t to = first + uint64_t(per * (c + 1));
        // The mask rounds the column's end down to a multiple of kBlock, so Range can serve it
        // from whole block summaries.
        if (per >= 2.0 * YtStore::kBlock && c + 1 < columns) to &= ~uint64_t(YtStore::kBlock - 1);
        if (c + 1 == columns || to > last + 1) to = last + 1;
        // A column emptied by that rounding is skipped; from stays put, so its keys fall into the
        // next column.
        if (to <= from) continue;
        const ValueRange r = store.Range(from, to);
        const double key = double(from) + double(to - from - 1) / 2;
        out.push_back({key, r.min});
        out.push_back({key, r.max});
        from = to;
    }
}
