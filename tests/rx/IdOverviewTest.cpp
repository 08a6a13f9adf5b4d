// The per-identifier overview without a window: counts, period and jitter, changed bytes and
// their fading, the row bound, clearing; the frame bit counts, the texts and filter terms; and
// the receive tick feeding it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "FrameBits.h"
#include "IdOverview.h"
#include "IdOverviewModel.h"
#include "OverviewText.h"
#include "RxArea.h"
#include "RxFrames.h"
#include "ScriptedPrompter.h"

namespace {

RxFrame At(const CanMessage& m, int64_t micros, bool fromLog = false) {
    return RxFrame{m, RxFrame::MakeStamp(micros, fromLog)};
}

const IdOverview::Row& RowOf(const IdOverview& o, uint32_t id, uint8_t format = 0, uint8_t type = 0) {
    const long index = o.Find(id, format, type);
    EXPECT_GE(index, 0) << std::hex << id;
    return o.At(size_t(index < 0 ? 0 : index));
}

TEST(IdOverview, CountsEachIdentifierFormatAndTypeInItsOwnRow) {
    IdOverview o;
    const std::vector<RxFrame> frames = {
        At(MakeFrame(0x123, 0, 0, 2, {1, 2}), 1000), At(MakeFrame(0x123, 1, 0, 2, {1, 2}), 2000),
        At(MakeFrame(0x123, 0, 1, 4), 3000),         At(MakeFrame(0x123, 0, 0, 3, {7, 8, 9}), 4000),
        At(MakeFrame(0x7FF, 0, 0, 0), 5000),         At(MakeFrame(0x1ABCDEF0, 1, 0, 1, {0xAA}), 6000, true),
    };
    o.Add(frames.data(), frames.size(), 1);
    const struct {
        uint32_t id;
        uint8_t format, type;
        uint64_t count;
        uint8_t len;
        const char* data;
        int64_t last;
        bool fromLog;
    } cases[] = {{0x123, 0, 0, 2, 3, "07 08 09", 4000, false},
                 {0x123, 1, 0, 1, 2, "01 02", 2000, false},
                 {0x123, 0, 1, 1, 4, "", 3000, false},
                 {0x7FF, 0, 0, 1, 0, "", 5000, false},
                 {0x1ABCDEF0, 1, 0, 1, 1, "AA", 6000, true}};
    EXPECT_EQ(o.RowCount(), std::size(cases));
    EXPECT_EQ(o.Total(), frames.size());
    for (const auto& c : cases) {
        const IdOverview::Row& r = RowOf(o, c.id, c.format, c.type);
        EXPECT_EQ(r.Count, c.count) << std::hex << c.id;
        EXPECT_EQ(r.Len, c.len);
        EXPECT_EQ(overviewtext::DataText(r), QString::fromLatin1(c.data));
        EXPECT_EQ(r.LastMicros, c.last);
        EXPECT_EQ(r.LastFromLog, c.fromLog);
    }
    // Rows keep the order their identifiers first came in.
    EXPECT_EQ(o.At(0).Format, 0);
    EXPECT_EQ(o.At(1).Format, 1);
    EXPECT_EQ(o.At(2).Type, 1);
}

TEST(IdOverview, PeriodAndJitterAreTheMeanAndStandardDeviationOfTheLast16Intervals) {
    const struct {
        const char* what;
        std::vector<int64_t> intervals;  // microseconds between consecutive frames
        double period, jitter;           // microseconds; -1: none
    } cases[] = {
        {"a single frame", {}, -1, -1},
        {"one interval", {10'000}, 10'000, 0},
        {"steady", {10'000, 10'000, 10'000, 10'000}, 10'000, 0},
        {"alternating 9 and 11 ms", {9'000, 11'000, 9'000, 11'000}, 10'000, 1'000},
        {"1, 2, 3, 4 ms", {1'000, 2'000, 3'000, 4'000}, 2'500, std::sqrt(1'250'000.0)},
        // Only the last 16 count: the first four long ones have left.
        {"seventeen and more",
         {100'000, 100'000, 100'000, 100'000, 5'000, 5'000, 5'000, 5'000, 5'000, 5'000,
          5'000,   5'000,   5'000,   5'000,   5'000, 5'000, 5'000, 5'000, 5'000, 5'000},
         5'000,
         0},
    };
    for (const auto& c : cases) {
        IdOverview o;
        int64_t t = kFirstArrival;
        o.Add(At(MakeFrame(0x10), t), 1);
        for (int64_t interval : c.intervals) {
            t += interval;
            o.Add(At(MakeFrame(0x10), t), 1);
        }
        const IdOverview::Row& r = RowOf(o, 0x10);
        EXPECT_NEAR(r.PeriodMicros(), c.period, 1e-6) << c.what;
        EXPECT_NEAR(r.JitterMicros(), c.jitter, 1e-6) << c.what;
        EXPECT_EQ(r.Count, c.intervals.size() + 1) << c.what;
    }
    // A frame without a time, or one earlier than the last, adds no interval.
    IdOverview o;
    o.Add(At(MakeFrame(0x10), 5'000), 1);
    o.Add(At(MakeFrame(0x10), 0), 1);
    o.Add(At(MakeFrame(0x10), 4'000), 1);
    EXPECT_EQ(RowOf(o, 0x10).IntervalCount, 0);
    EXPECT_EQ(overviewtext::MillisText(12'345.6), QStringLiteral("12.346"));
}

// What breaks a row's run of intervals: a reopened port, a frame from the other clock (received
// or from a log) and a frame older than the row's last; each run holds only its own intervals.
TEST(IdOverview, IntervalsStartAgainWhereTheFramesTimesStopBeingOneClock) {
    constexpr int64_t kLive = kFirstArrival;
    constexpr int64_t kLogged = kFirstArrival - 3'600'000'000;  // a log of an hour ago
    const struct {
        const char* what;
        std::vector<std::pair<int64_t, bool>> before;  // time and from a log
        bool reopen;
        std::vector<std::pair<int64_t, bool>> after;
        int intervals;
        double period;  // microseconds; -1: none
    } cases[] = {
        {"a pause of 4.1 s while the port was closed",
         {{kLive, false}, {kLive + 10'000, false}, {kLive + 20'000, false}},
         true,
         {{kLive + 4'123'000, false}, {kLive + 4'133'000, false}, {kLive + 4'143'000, false}},
         2,
         10'000},
        {"the first frame after a reopen holds no interval",
         {{kLive, false}, {kLive + 10'000, false}},
         true,
         {{kLive + 4'123'000, false}},
         0,
         -1},
        {"without a reopen the same pause is an interval",
         {{kLive, false}, {kLive + 10'000, false}},
         false,
         {{kLive + 4'110'000, false}},
         2,
         2'055'000},
        {"a log opened into a live session, then live frames again",
         {{kLive, false}, {kLive + 10'000, false}},
         false,
         {{kLogged, true},
          {kLogged + 50'000, true},
          {kLogged + 100'000, true},
          {kLive + 20'000, false},
          {kLive + 30'000, false}},
         1,
         10'000},
        {"a log's own intervals",
         {{kLive, false}, {kLive + 10'000, false}},
         false,
         {{kLogged, true}, {kLogged + 50'000, true}, {kLogged + 100'000, true}},
         2,
         50'000},
        {"a frame older than the row's last",
         {{kLive, false}, {kLive + 10'000, false}, {kLive + 20'000, false}},
         false,
         {{kLive + 5'000, false}, {kLive + 7'000, false}},
         1,
         2'000},
    };
    for (const auto& c : cases) {
        IdOverview o;
        for (const auto& [micros, fromLog] : c.before)
            o.Add(At(MakeFrame(0x10), micros, fromLog), 1);
        if (c.reopen) o.StartIntervalsAgain();
        for (const auto& [micros, fromLog] : c.after)
            o.Add(At(MakeFrame(0x10), micros, fromLog), 1);
        const IdOverview::Row& r = RowOf(o, 0x10);
        EXPECT_EQ(r.IntervalCount, c.intervals) << c.what;
        EXPECT_NEAR(r.PeriodMicros(), c.period, 1e-6) << c.what;
        EXPECT_EQ(r.Count, c.before.size() + c.after.size()) << c.what;
        EXPECT_EQ(r.LastMicros, c.after.back().first) << c.what;
    }
}

TEST(IdOverview, ChangedBytesAreMarkedAndTheirHighlightFadesOverTwoSeconds) {
    IdOverview o;
    o.Add(At(MakeFrame(0x20, 0, 0, 4, {1, 2, 3, 4}), 1), 1'000);
    // The first frame of a row has nothing to differ from.
    EXPECT_EQ(RowOf(o, 0x20).ChangedMask, 0);
    EXPECT_EQ(o.LastChangeSeen(), 0);
    o.Add(At(MakeFrame(0x20, 0, 0, 4, {1, 9, 3, 8}), 2), 10'000'000);
    o.Add(At(MakeFrame(0x20, 0, 0, 5, {1, 9, 3, 8, 0}), 3), 11'000'000);  // a new length: byte 4 came
    const IdOverview::Row& r = RowOf(o, 0x20);
    EXPECT_EQ(r.ChangedMask, 0b1'1010);
    EXPECT_EQ(o.LastChangeSeen(), 11'000'000);
    const struct {
        int byte;
        int64_t now;
        double level;
    } cases[] = {{1, 10'000'000, 1.0}, {1, 10'500'000, 0.75}, {1, 11'000'000, 0.5}, {3, 11'900'000, 0.05},
                 {1, 12'000'000, 0.0}, {1, 20'000'000, 0.0},  {4, 11'000'000, 1.0}, {4, 12'000'000, 0.5},
                 {0, 10'000'000, 0.0}, {2, 10'000'000, 0.0}};
    for (const auto& c : cases)
        EXPECT_NEAR(r.Highlight(c.byte, c.now), c.level, 1e-9) << "byte " << c.byte << " at " << c.now;
}

TEST(IdOverview, IdentifiersPastTheBoundAreCountedInTheOtherRow) {
    IdOverview o(4);
    std::vector<RxFrame> frames;
    for (uint32_t id = 1; id <= 6; ++id)
        frames.push_back(At(MakeFrame(id), 100 * id));
    frames.push_back(At(MakeFrame(2), 900));  // a row that exists still counts as its own
    frames.push_back(At(MakeFrame(6), 950));
    o.Add(frames.data(), frames.size(), 1);
    EXPECT_EQ(o.RowCount(), 4u);
    EXPECT_EQ(RowOf(o, 2).Count, 2u);
    EXPECT_EQ(o.Find(5, 0, 0), -1);
    EXPECT_EQ(o.OtherCount(), 3u);
    EXPECT_EQ(o.OtherLastMicros(), 950);
    EXPECT_EQ(o.Total(), frames.size());
    // Every row and its share of the hash table within 256 bytes, even at the full bound.
    IdOverview full;
    std::vector<RxFrame> many;
    for (uint32_t id = 0; id < IdOverview::kDefaultMaxRows + 10; ++id)
        many.push_back(At(MakeFrame(id, 1), 1));
    full.Add(many.data(), many.size(), 1);
    EXPECT_EQ(full.RowCount(), IdOverview::kDefaultMaxRows);
    EXPECT_EQ(full.OtherCount(), 10u);
    EXPECT_LE(full.MemoryBytes(), full.RowCount() * 256);
    EXPECT_EQ(RowOf(full, 65'535, 1).Count, 1u);
}

TEST(IdOverview, ClearStartsTheCountsAgain) {
    IdOverview o(2);
    for (uint32_t id = 1; id <= 3; ++id)
        o.Add(At(MakeFrame(id, 0, 0, 1, {uint8_t(id)}), 10), 5);
    o.Add(At(MakeFrame(1, 0, 0, 1, {9}), 20), 6);
    const uint64_t generation = o.Generation();
    o.Clear();
    EXPECT_EQ(o.RowCount(), 0u);
    EXPECT_EQ(o.OtherCount(), 0u);
    EXPECT_EQ(o.Total(), 0u);
    EXPECT_EQ(o.LastChangeSeen(), 0);
    EXPECT_EQ(o.Find(1, 0, 0), -1);
    EXPECT_GT(o.Generation(), generation);
    o.Add(At(MakeFrame(1, 0, 0, 1, {4}), 30), 7);
    EXPECT_EQ(RowOf(o, 1).Count, 1u);
    EXPECT_EQ(RowOf(o, 1).ChangedMask, 0);
}

TEST(FrameBits, WorstCaseStuffedBitsOfEachKindOfFrame) {
    const struct {
        CanMessage frame;
        uint32_t bits;
    } cases[] = {
        {MakeFrame(1, 0, 0, 0), 47 + 8},        // standard, no data: 47 + floor(33/4)
        {MakeFrame(1, 0, 0, 8), 47 + 64 + 24},  // standard, 8 bytes: floor(97/4) = 24
        {MakeFrame(1, 1, 0, 0), 67 + 13},       // extended, no data: floor(53/4)
        {MakeFrame(1, 1, 0, 8), 67 + 64 + 29},  // extended, 8 bytes: floor(117/4)
        {MakeFrame(1, 0, 1, 8), 47 + 8},        // a remote frame carries no data
        {MakeFrame(1, 0, 0, 3), 47 + 24 + 14},  // floor(57/4)
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanFrameBits(c.frame), c.bits)
            << int(c.frame.Format) << int(c.frame.Type) << int(c.frame.DataLen);
}

TEST(OverviewText, RowsAndFilterTermsAreWrittenAsTheOverviewShowsThem) {
    EXPECT_EQ(overviewtext::IdText(0x12, 0), QStringLiteral("012"));
    EXPECT_EQ(overviewtext::IdText(0x1ABCDEF, 1), QStringLiteral("01ABCDEF"));
    const struct {
        const char* filter;
        QStringList terms;
        const char* result;
    } cases[] = {{"", {"123"}, "123"},
                 {"456", {"!123", "!124"}, "456, !123, !124"},
                 // "仅显示此ID": the identifiers asked for and nothing else, whatever was there.
                 {"!123 456", {"123"}, "123"},
                 {"123", {"123"}, "123"},
                 {"456, 100-1FF", {"123", "18FF50E5"}, "123, 18FF50E5"},
                 {"!700-7FF", {"7DF"}, "7DF"},
                 {"  abc  ", {"!ABC"}, "!ABC"},
                 {"18FF50E5, 100 - 1FF，! 7DF", {"7DF"}, "7DF"},
                 // Items as the filter reads them: a spaced range and a spaced "!" stay whole.
                 {"18FF50E5, 100 - 1FF，! 7DF", {"!18FF50E5"}, "100-1FF, !7DF, !18FF50E5"},
                 {"100 -1FF 1FF", {"!1FF"}, "100-1FF, !1FF"}};
    for (const auto& c : cases)
        EXPECT_EQ(overviewtext::WithFilterTerms(QString::fromUtf8(c.filter), c.terms),
                  QString::fromLatin1(c.result))
            << c.filter;
}

// The receive tick hands every frame it takes to the overview, remote ones and those taken while
// the text display is off included; a log's frames come with their own times.
TEST(IdOverview, TheReceiveTickFeedsItWhateverTheTraceShows) {
    QTemporaryDir cache;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    TraceStore::Limits limits;
    limits.scratchFolder = cache.path().toStdString();
    RxArea area(handOver, pending, prompter, limits);
    area.SetTextDisplayOn(false);
    Receive(handOver, {MakeFrame(0x100), RemoteFrame(0x100), MakeFrame(0x100)});
    area.RxPackageTimerTimer();
    const IdOverview& o = area.Overview();
    EXPECT_EQ(area.LineCount(), 0u);
    EXPECT_EQ(RowOf(o, 0x100).Count, 2u);
    EXPECT_EQ(RowOf(o, 0x100, 0, 1).Count, 1u);
    EXPECT_EQ(RowOf(o, 0x100).LastMicros, kFirstArrival + 200);

    // The table shows them once refreshed while someone looks.
    IdOverviewModel& model = area.OverviewModel();
    model.SetActive(true);
    model.Refresh();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.RowLine(0).split(QLatin1Char('\t')).mid(0, 6),
              (QStringList{"100", "标准帧", "数据帧", "8", "00 00 00 00 00 00 00 00", "2"}));
    area.ClearOverview();
    EXPECT_EQ(model.rowCount(), 0);
    // Cleared and fed again while nobody looked: the table takes every row anew.
    model.SetActive(false);
    area.ClearOverview();
    Receive(handOver, {MakeFrame(0x200), MakeFrame(0x201)});
    area.RxPackageTimerTimer();
    model.SetActive(true);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, IdOverviewModel::kId).data().toString(), QStringLiteral("200"));
}

}  // namespace
