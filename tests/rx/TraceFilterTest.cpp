#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <vector>

#include "RxFrames.h"
#include "TraceFilter.h"
#include "TraceStore.h"
#include "WaitUntil.h"

namespace {

// Identifiers 0..F over and over: the filter "3, 5" shows two lines of every sixteen.
std::vector<RxFrame> Cycling(uint64_t first, size_t count) {
    std::vector<RxFrame> v;
    for (uint64_t n = first; n < first + count; ++n) {
        CanMessage m = MakeFrame(static_cast<uint32_t>(n % 16), 0, 0);
        std::memcpy(m.Data, &n, sizeof n);
        v.push_back({m, RxFrame::MakeStamp(kFirstArrival + int64_t(n), false)});
    }
    return v;
}

// The sequence of the k-th line "3, 5" shows, counting from sequence 0.
uint64_t ShownSeq(uint64_t k) {
    return 16 * (k / 2) + (k % 2 == 1 ? 5 : 3);
}

std::shared_ptr<const DisplayFilter> Filter(const char* text) {
    return std::make_shared<const DisplayFilter>(*DisplayFilter::Parse(QString::fromUtf8(text)));
}

void UpdateUntilScanned(TraceFilter& lines) {
    ASSERT_TRUE(WaitUntil([&] {
        lines.Update();
        return !lines.Scanning();
    }));
}

struct TraceFiltering : ::testing::Test {
    // A tiny memory window: most records are in the scratch file.
    TraceStore::Limits Small(uint64_t scratchChunks) {
        TraceStore::Limits limits;
        limits.chunkRecords = 64;
        limits.memoryRecords = 128;
        limits.scratchBytes = scratchChunks * 64 * sizeof(RxFrame);
        limits.scratchFolder = cache.path().toStdString();
        return limits;
    }
    QTemporaryDir cache;
};

}  // namespace

TEST_F(TraceFiltering, ShowsTheMatchingLinesFromTheScratchFileAndMemoryAndFollowsNewOnes) {
    TraceStore store(Small(1000));
    const std::vector<RxFrame> frames = Cycling(0, 16 * 640);
    store.Append(frames.data(), frames.size());
    store.Settle();
    ASSERT_GT(store.ScratchRecords(), store.MemoryRecords());

    TraceFilter lines(store);
    EXPECT_FALSE(lines.Active());
    EXPECT_EQ(lines.Count(), store.Count());
    lines.SetFilter(Filter("3, 5"));
    ASSERT_TRUE(lines.Active());
    UpdateUntilScanned(lines);
    ASSERT_EQ(lines.Count(), 2u * 640);
    for (uint64_t k = 0; k < lines.Count(); ++k)
        ASSERT_EQ(lines.SequenceAt(k), ShownSeq(k)) << k;
    EXPECT_EQ(lines.Hidden(), 14u * 640);
    EXPECT_EQ(lines.RowOf(ShownSeq(7)), 7u);
    EXPECT_EQ(lines.RowOf(ShownSeq(7) + 1), 8u);
    // 4 bytes a line, and the room the newest block of each part keeps.
    EXPECT_LE(lines.IndexBytes(), 4 * lines.Count() + 2 * (4 * ShownLines::kBlockLines + 64));

    // Lines appended later follow the scanned ones.
    const std::vector<RxFrame> more = Cycling(frames.size(), 160);
    store.Append(more.data(), more.size());
    lines.Update();
    ASSERT_EQ(lines.Count(), 2u * 650);
    EXPECT_EQ(lines.SequenceAt(lines.Count() - 1), ShownSeq(2 * 650 - 1));
    EXPECT_EQ(lines.Hidden(), 14u * 650);

    // An empty filter shows every line again and keeps nothing.
    lines.SetFilter(Filter(" "));
    EXPECT_FALSE(lines.Active());
    EXPECT_EQ(lines.Count(), store.Count());
    EXPECT_EQ(lines.Hidden(), 0u);
    EXPECT_EQ(lines.IndexBytes(), 0u);
}

TEST_F(TraceFiltering, DroppedAndClearedLinesLeaveTheViewAndAreNoLongerCounted) {
    // The scratch file holds 10 chunks: older ones are dropped as new ones come.
    TraceStore store(Small(10));
    TraceFilter lines(store);
    std::vector<RxFrame> frames = Cycling(0, 64 * 8);
    store.Append(frames.data(), frames.size());
    lines.SetFilter(Filter("!3-F"));  // shows identifiers 0, 1, 2
    UpdateUntilScanned(lines);
    ASSERT_EQ(lines.Count(), 3u * 64 * 8 / 16);
    const uint64_t resets = lines.Resets();

    frames = Cycling(64 * 8, 64 * 16);
    store.Append(frames.data(), frames.size());
    store.Settle();
    lines.Update();
    ASSERT_GT(store.FirstSequence(), 0u);
    const uint64_t held = store.Count();
    EXPECT_EQ(lines.Count(), 3 * held / 16);
    EXPECT_EQ(lines.Hidden(), 13 * held / 16);
    // Records dropped before an update looked at them were never lines of the view.
    EXPECT_EQ(lines.FrontRemoved(), 3u * 64 * 8 / 16);
    EXPECT_GE(lines.SequenceAt(0), store.FirstSequence());
    EXPECT_EQ(lines.Resets(), resets);

    // A scan that starts over a full ring keeps only what is still held when its finds arrive.
    lines.SetFilter(Filter("2"));
    for (int i = 0; i < 4; ++i) {
        frames = Cycling(store.FirstSequence() + store.Count(), 64 * 4);
        store.Append(frames.data(), frames.size());
    }
    UpdateUntilScanned(lines);
    store.Settle();
    lines.Update();
    EXPECT_EQ(lines.Count(), store.Count() / 16);
    for (uint64_t k = 0; k < lines.Count(); ++k)
        ASSERT_EQ(lines.SequenceAt(k) % 16, 2u);

    store.Clear();
    lines.Update();
    EXPECT_EQ(lines.Count(), 0u);
    EXPECT_EQ(lines.Hidden(), 0u);
    EXPECT_NE(lines.Resets(), resets);
}

TEST_F(TraceFiltering, RecordsTheScratchFileCannotGiveBackAreShownNotHidden) {
    TraceStore store(Small(1000));
    const std::vector<RxFrame> frames = Cycling(0, 64 * 10);
    store.Append(frames.data(), frames.size());
    store.Settle();
    const uint64_t inFile = store.ScratchRecords();
    ASSERT_GT(inFile, 0u);
    ASSERT_EQ(TruncateScratchFiles(QDir(cache.path()).canonicalPath().toStdString()), 1);
    TraceFilter lines(store);
    lines.SetFilter(Filter("3"));
    UpdateUntilScanned(lines);
    EXPECT_EQ(lines.Count(), inFile + store.MemoryRecords() / 16);
    EXPECT_EQ(lines.Hidden(), store.MemoryRecords() * 15 / 16);
}
