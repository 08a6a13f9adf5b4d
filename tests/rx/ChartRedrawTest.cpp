/*
 * Exercises two chart-drawing helpers against fixed expectations. YtColumns fills a YtStore with
 * one value per index and reduces the points between xLo and xHi into at most the given number of
 * columns, writing the result into the caller's vector. RedrawSpacer decides from an injected
 * millisecond clock whether a redraw would follow the previous one too closely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RedrawSpacer.h"
#include "YtColumns.h"

namespace {

// One table row: the store holds value(i) for each i below points, keyed by i, and expected lists
// the plot points in output order.
struct ColumnsCase {
    std::string name;
    uint64_t points;
    std::function<double(uint64_t)> value;
    double xLo, xHi;
    int columns;
    std::vector<PlotPoint> expected;
};

double Number(uint64_t i) {
    return double(i);
}

TEST(YtColumns, PointsHandedToThePlot) {
    // In every tenth point a low one at 3 and a high one at 7.
    auto spikes = [](uint64_t i) { return i % 10 == 3 ? -double(i) : i % 10 == 7 ? 100.0 + double(i) : 0.0; };
    // With 40 spike points and 4 columns, the first column spans keys 0 to 9, so its low -3 and
    // high 107 are both placed at the middle key 4.5.
    const std::vector<ColumnsCase> cases = {
        {"empty store", 0, Number, 0, 10, 4, {}},
        {"range left of the points", 10, Number, -20, -1, 4, {}},
        {"range right of the points", 10, Number, 9.5, 20, 4, {}},
        {"fewer points than columns: every point",
         5,
         [](uint64_t i) { return 10.0 * double(i); },
         0,
         4,
         10,
         {{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}}},
        {"one point beyond each end", 10, Number, 4.2, 5.5, 10, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        {"two points per column: still every point",
         8,
         Number,
         0,
         7,
         4,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        {"minimum and maximum per column, at its middle key",
         40,
         spikes,
         0,
         39,
         4,
         {{4.5, -3},
          {4.5, 107},
          {14.5, -13},
          {14.5, 117},
          {24.5, -23},
          {24.5, 127},
          {34.5, -33},
          {34.5, 137}}},
        {"the last column takes the rest",
         43,
         Number,
         0,
         42,
         4,
         {{4.5, 0}, {4.5, 9}, {15, 10}, {15, 20}, {26, 21}, {26, 31}, {37, 32}, {37, 42}}},
        {"wide columns start on summary blocks",
         8192,
         Number,
         0,
         8191,
         3,
         {{1279.5, 0}, {1279.5, 2559}, {3967.5, 2560}, {3967.5, 5375}, {6783.5, 5376}, {6783.5, 8191}}},
    };
    std::vector<PlotPoint> out = {{-1, -1}};  // replaced, not appended to
    for (const ColumnsCase& c : cases) {
        YtStore store;
        for (uint64_t i = 0; i < c.points; ++i)
            store.Append(c.value(i));
        YtColumns(store, c.xLo, c.xHi, c.columns, out);
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].key, c.expected[i].key) << c.name << " point " << i;
            EXPECT_EQ(out[i].value, c.expected[i].value) << c.name << " point " << i;
        }
    }
}

TEST(RedrawSpacer, ARedrawWaitsWhileAnotherHasJustEnded) {
    int64_t now = 1000;
    // The clock lambda reads now by reference, so each step moves time just by assigning to now.
    RedrawSpacer spacer([&now] { return now; });
    EXPECT_FALSE(spacer.TooSoon()) << "no redraw yet";
    spacer.Redrawn();
    const std::vector<std::pair<int64_t, bool>> steps = {
        {1000, true}, {1002, true}, {1000 + RedrawSpacer::kSpacingMs, false}, {1500, false}};
    for (auto [at, tooSoon] : steps) {
        now = at;
        EXPECT_EQ(spacer.TooSoon(), tooSoon) << "at " << at;
    }
    spacer.Redrawn();
    EXPECT_TRUE(spacer.TooSoon()) << "the next redraw is spaced from the latest one";
}

}  // namespace
