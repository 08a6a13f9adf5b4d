#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "RxFrames.h"
#include "TraceStore.h"

namespace {

// A numbered frame with a time of its own, so that a record read back with another record's
// time shows.
RxFrame NumberedAt(uint32_t n) {
    return RxFrame{Numbered(n), RxFrame::MakeStamp(kFirstArrival + int64_t(n) * 100, n % 2 == 1)};
}

std::vector<RxFrame> NumberedRange(uint32_t first, uint32_t count) {
    std::vector<RxFrame> v;
    for (uint32_t i = 0; i < count; ++i)
        v.push_back(NumberedAt(first + i));
    return v;
}

bool SameFrame(const RxFrame& a, const RxFrame& b) {
    return SameRecord(a.Msg, b.Msg) && a.Stamp == b.Stamp;
}

// Open descriptors that point at an unlinked file in folder.
int UnlinkedFilesIn(const std::string& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (!ec && target.rfind(folder + "/", 0) == 0 && target.find("(deleted)") != std::string::npos) ++n;
    }
    return n;
}

TraceStore::Limits Small(const QString& folder, uint64_t scratchChunks) {
    TraceStore::Limits limits;
    limits.chunkRecords = 4;
    limits.memoryRecords = 8;  // two full chunks besides the one being filled
    limits.scratchBytes = scratchChunks * 4 * sizeof(RxFrame);
    limits.scratchFolder = folder.toStdString();
    return limits;
}

// Every record held reads back as the numbered frame it was, in one read across file and memory.
void ExpectRun(const TraceStore& store, uint32_t firstNumber) {
    std::vector<RxFrame> out(store.Count());
    ASSERT_EQ(store.Read(0, out.size(), out.data()), out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(SameFrame(out[i], NumberedAt(firstNumber + static_cast<uint32_t>(i)))) << "index " << i;
    }
    if (store.Count() > 0) {
        EXPECT_TRUE(SameFrame(store.At(store.Count() - 1).value(),
                              NumberedAt(firstNumber + static_cast<uint32_t>(store.Count()) - 1)));
    }
}

}  // namespace

TEST(TraceStore, HoldsDropsAndReadsBackByLimits) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    struct Case {
        const char* name;
        QString folder;
        uint64_t scratchChunks;
        uint32_t appended;
        uint64_t count;
        uint64_t dropped;
        uint64_t inScratch;
    };
    const Case cases[] = {
        // Chunks of 4, two full chunks in memory plus the one being filled.
        {"all in memory", dir.path(), 4, 10, 10, 0, 0},
        {"scratch file holds the older chunks", dir.path(), 16, 40, 40, 0, 28},
        {"full scratch file gives up its oldest chunks", dir.path(), 4, 40, 28, 12, 16},
        {"no scratch file allowed", dir.path(), 0, 40, 12, 28, 0},
        {"folder cannot be created", dir.filePath("file/sub"), 4, 40, 12, 28, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceStore store(Small(c.folder, c.scratchChunks));
        // Appended in uneven batches, as ticks do.
        std::vector<RxFrame> all = NumberedRange(0, c.appended);
        for (size_t at = 0; at < all.size(); at += 3)
            store.Append(all.data() + at, std::min<size_t>(3, all.size() - at));
        EXPECT_EQ(store.Count(), c.count);
        EXPECT_EQ(store.Dropped(), c.dropped);
        EXPECT_EQ(store.FirstSequence(), c.dropped);
        EXPECT_EQ(store.ScratchRecords(), c.inScratch);
        EXPECT_LE(store.MemoryRecords(), 12u);
        ExpectRun(store, static_cast<uint32_t>(c.dropped));
        EXPECT_EQ(store.Read(store.Count(), 1, all.data()), 0u);
    }
}

TEST(TraceStore, ScratchFileIsUnlinkedAndGoesAwayWithClear) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath("cache/varnel");  // created on first use
    TraceStore store(Small(folder, 8));
    EXPECT_FALSE(store.ScratchOpen());  // nothing is created while memory suffices
    std::vector<RxFrame> all = NumberedRange(0, 30);
    store.Append(all.data(), all.size());
    ASSERT_TRUE(store.ScratchOpen());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder)
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_EQ(UnlinkedFilesIn(QDir(folder).canonicalPath().toStdString()), 1);

    store.Clear();
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Dropped(), 0u);
    EXPECT_EQ(store.FirstSequence(), 0u);
    EXPECT_FALSE(store.ScratchOpen());
    // The trace's writer closes the file once the write it may be in the middle of is done.
    store.Settle();
    EXPECT_EQ(UnlinkedFilesIn(QDir(folder).canonicalPath().toStdString()), 0);

    // New lines start again at index 0, and the file comes back when needed.
    store.Append(all.data() + 5, 20);
    EXPECT_EQ(store.Count(), 20u);
    ExpectRun(store, 5);
}

TEST(TraceStore, DropsAndCountsWhenScratchWritesFail) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes beyond two chunk slots fail: the size limit of the process stands in for a full
    // disk.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 2 * 4 * sizeof(RxFrame);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TraceStore store(Small(dir.path(), 8));
    std::vector<RxFrame> all = NumberedRange(0, 48);
    store.Append(all.data(), all.size());
    // The file is written by the store's own thread: its writes must meet the limit too.
    store.Settle();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // Chunks 0 and 1 went to slots 0 and 1; chunks 2 to 7 could not be written (slots 2 to 7),
    // each taking everything older with it; chunk 8 went to slot 0 again.
    EXPECT_EQ(store.Dropped(), 32u);
    EXPECT_EQ(store.Count(), 16u);
    EXPECT_EQ(store.ScratchRecords(), 4u);
    ExpectRun(store, 32);
}

TEST(TraceStore, ScratchFolderFollowsTheCacheHome) {
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_CACHE_HOME", "/srv/cache");
    EXPECT_EQ(TraceStore().ScratchFolder(), "/srv/cache/varnel");
    qputenv("XDG_CACHE_HOME", "relative/is/ignored");
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(TraceStore().ScratchFolder(), "/home/someone/.cache/varnel");
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(TraceStore().ScratchFolder(), "/home/someone/.cache/varnel");
    if (oldCache.isNull()) {
        qunsetenv("XDG_CACHE_HOME");
    } else {
        qputenv("XDG_CACHE_HOME", oldCache);
    }
    qputenv("HOME", oldHome);
}

TEST(TraceStore, RecordsTheScratchFileCannotGiveBackAreMarkedNotMadeUp) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TraceStore store(Small(dir.path(), 16));
    std::vector<RxFrame> all = NumberedRange(0, 40);
    store.Append(all.data(), all.size());
    store.Settle();
    ASSERT_EQ(store.ScratchRecords(), 28u);
    ASSERT_EQ(TruncateScratchFiles(QDir(dir.path()).canonicalPath().toStdString()), 1);

    std::vector<RxFrame> out(40);
    bool readable[40];
    std::fill(std::begin(readable), std::end(readable), true);
    EXPECT_EQ(store.Read(0, out.size(), out.data(), readable), 12u);
    for (size_t i = 0; i < out.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(readable[i], i >= 28);
        if (i >= 28) {
            EXPECT_TRUE(SameFrame(out[i], NumberedAt(static_cast<uint32_t>(i))));
        }
    }
    EXPECT_FALSE(store.At(0).has_value());
    ASSERT_TRUE(store.At(39).has_value());
    EXPECT_TRUE(SameFrame(*store.At(39), NumberedAt(39)));
    EXPECT_FALSE(store.At(40).has_value());
    // The records are still held: nothing was dropped.
    EXPECT_EQ(store.Count(), 40u);
    EXPECT_EQ(store.Dropped(), 0u);
}

TEST(TraceStore, RecordsThatGetNoMemoryAreCountedAsDropped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TraceStore::Limits limits = Small(dir.path(), 4);
    // A chunk no allocator can give.
    limits.chunkRecords = std::numeric_limits<size_t>::max() / 8;
    TraceStore store(limits);
    static_assert(noexcept(store.Append(nullptr, 0)));
    std::vector<RxFrame> all = NumberedRange(0, 5);
    store.Append(all.data(), 3);
    store.Append(all.data() + 3, 2);
    EXPECT_EQ(store.Count(), 0u);
    EXPECT_EQ(store.Dropped(), 5u);
    EXPECT_EQ(store.FirstSequence(), 0u);
    EXPECT_EQ(store.Read(0, 1, all.data()), 0u);
}
