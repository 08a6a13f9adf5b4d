// The per-identifier overview's feeding without a window: 2,000 identifiers (standard and
// extended), every frame's data changing, in runs of 50 frames as a 1 ms receive tick hands them
// on at 50,000 frames/s. Items/s is frames/s; the share of one core at 50,000 frames/s is
// 50,000 / (items/s). Also the table's refresh over the same rows (10 times a second).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstring>
#include <vector>

#include "IdOverview.h"
#include "IdOverviewModel.h"

namespace {

constexpr uint32_t kIds = 2000;

std::vector<RxFrame> Frames(size_t count) {
    std::vector<RxFrame> frames(count);
    for (size_t i = 0; i < count; ++i) {
        CanMessage& m = frames[i].Msg;
        const uint32_t n = uint32_t(i);
        // Identifiers spread over the range, half of them extended.
        m.MsgID = (n % kIds) * 0x10001u & 0x1FFFFFFF;
        m.Format = (n % kIds) & 1;
        if (!m.Format) m.MsgID &= 0x7FF;
        std::memcpy(m.Data, &n, sizeof n);
        m.DataLen = 8;
        frames[i].Stamp = RxFrame::MakeStamp(1'700'000'000'000'000 + int64_t(i) * 20, false);
    }
    return frames;
}

void BM_OverviewAdd(benchmark::State& state) {
    const std::vector<RxFrame> frames = Frames(1 << 16);
    IdOverview overview;
    overview.Add(frames.data(), frames.size(), 1);
    size_t at = 0;
    int64_t seen = 2;
    for (auto _ : state) {
        overview.Add(frames.data() + at, 50, seen++);
        at = (at + 50) % (frames.size() - 50);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 50);
    state.counters["rows"] = double(overview.RowCount());
    state.counters["bytes/row"] = double(overview.MemoryBytes()) / double(overview.RowCount());
}
BENCHMARK(BM_OverviewAdd);

// One refresh of the table: the values of every row announced as changed, and the visible
// rows' cells formatted (40 rows of 9 columns) as a view would paint them.
void BM_OverviewRefresh(benchmark::State& state) {
    const std::vector<RxFrame> frames = Frames(1 << 16);
    IdOverview overview;
    overview.Add(frames.data(), frames.size(), 1);
    IdOverviewModel model(overview, [] { return int64_t(2); });
    model.Refresh();
    for (auto _ : state) {
        overview.Add(frames.data(), 50, 2);
        model.Refresh();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < IdOverviewModel::kColumns; ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
    }
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_OverviewRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
