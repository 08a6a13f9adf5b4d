// The chart feeding without a display: which frames reach which series, decoding and scaling by
// K and B, the arrows of X-Y series, "清空", and what a bad record does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ChartCore.h"
#include "ChartFeeder.h"
#include "SeriesScale.h"

namespace {

// Builds a CAN frame. In these tests format 1 is extended and formats 0 and 2 are standard, and
// Type 1 is a remote frame. DataLen is taken from the vector's size, but at most 8 bytes are
// copied. Value-initialisation leaves every unused field and byte at zero.
CanMessage Frame(uint32_t id, uint8_t format, std::vector<uint8_t> bytes, uint8_t type = 0) {
    CanMessage m{};
    m.MsgID = id;
    m.Format = format;
    m.Type = type;
    m.DataLen = uint8_t(bytes.size());
    for (size_t i = 0; i < bytes.size() && i < 8; ++i)
        m.Data[i] = bytes[i];
    return m;
}

// Copies the float's four bytes into Data in the machine's byte order and leaves DataLen at 0. The
// float case below still expects a value, so decoding follows the item list and not DataLen.
CanMessage FloatFrame(uint32_t id, float v) {
    CanMessage m = Frame(id, 0, {});
    std::memcpy(m.Data, &v, sizeof v);
    return m;
}

// Items are turned into byte indices by StrToList, while K and B stay text that the chart parses
// when it compiles the series.
std::unique_ptr<TSeriesInfo> YtRecord(const QString& id, const QString& format, const QString& type,
                                      const QString& items, const QString& k, const QString& b) {
    auto r = std::make_unique<TSeriesInfo>();
    r->SeriesName = QStringLiteral("S");
    r->YID = id;
    r->YFormat = format;
    r->YDataType = type;
    r->YItems = StrToList(items.toStdString());
    r->K = k;
    r->B = b;
    return r;
}

// Both ends use standard frames and u8, with X read from byte 0, Y from byte 1, K 1 and B 0. When
// X and Y share an identifier, a frame {3, 4} therefore gives the pair (3, 4).
std::unique_ptr<TArrowSeriesInfo> XyRecord(const QString& xid, const QString& yid) {
    auto r = std::make_unique<TArrowSeriesInfo>();
    r->SeriesName = QStringLiteral("XY");
    r->XID = xid;
    r->YID = yid;
    r->XFormat = r->YFormat = QStringLiteral("标准帧");
    r->XDataType = r->YDataType = QStringLiteral("u8");
    r->XItems = ByteList{0};
    r->YItems = ByteList{1};
    r->K = QStringLiteral("1");
    r->B = QStringLiteral("0");
    return r;
}

// Collects the stored values in index order, dropping the indices.
std::vector<double> Points(const ChartSeries& s) {
    std::vector<double> v;
    s.ytPoints.ForEach([&](uint64_t, double y) { v.push_back(y); });
    return v;
}

// Collects the stored arrow points as (x, y) pairs in storage order.
std::vector<std::pair<float, float>> Arrows(const ChartSeries& s) {
    std::vector<std::pair<float, float>> v;
    s.xyPoints.ForEach([&](float x, float y) { v.emplace_back(x, y); });
    return v;
}

// These are the format texts that FormatText returns for standard and extended frames, as
// IdentifierAndFormatTexts checks.
const QString kStd = QStringLiteral("标准帧");
const QString kExt = QStringLiteral("扩展帧");

struct YtCase {
    const char* what;
    QString id, format, type, items, k, b;
    CanMessage frame;
    // An empty expected list means the frame must not plot at all.
    std::vector<double> expected;  // points after the frame
};

}  // namespace

TEST(ChartFeed, YtMatchingDecodingAndScaling) {
    const std::vector<YtCase> cases = {
        {"standard 0x123 matches 00000123", "00000123", kStd, "u8", "0", "1", "0", Frame(0x123, 0, {9}), {9}},
        {"the extended frame with the same identifier does not",
         "00000123",
         kStd,
         "u8",
         "0",
         "1",
         "0",
         Frame(0x123, 1, {9}),
         {}},
        {"extended 0xABC matches 00000abc", "00000abc", kExt, "u8", "0", "1", "0", Frame(0xABC, 1, {4}), {4}},
        {"extended 0xABC matches 00000ABC", "00000ABC", kExt, "u8", "0", "1", "0", Frame(0xABC, 1, {4}), {4}},
        {"a standard identifier is masked to 11 bits",
         "00000123",
         kStd,
         "u8",
         "0",
         "1",
         "0",
         Frame(0x1123, 0, {5}),
         {5}},
        {"an extended identifier is masked to 29 bits",
         "00000123",
         kExt,
         "u8",
         "0",
         "1",
         "0",
         Frame(0xE0000123, 1, {6}),
         {6}},
        {"format 2 counts as standard", "00000123", kStd, "u8", "0", "1", "0", Frame(0x123, 2, {3}), {3}},
        {"a short identifier text never matches", "123", kStd, "u8", "0", "1", "0", Frame(0x123, 0, {9}), {}},
        {"remote frames never plot", "00000123", kStd, "u8", "0", "1", "0", Frame(0x123, 0, {9}, 1), {}},
        {"u8, K 0.5: 7 gives 3", "00000001", kStd, "u8", "0", "0.5", "0", Frame(1, 0, {7}), {3}},
        {"u8, K 0.5: 0xFF gives 127", "00000001", kStd, "u8", "0", "0.5", "0", Frame(1, 0, {0xFF}), {127}},
        {"K -1: 7 gives -7", "00000001", kStd, "u8", "0", "-1", "0", Frame(1, 0, {7}), {-7}},
        {"float 2.75 with K 2 gives 4",
         "00000001",
         kStd,
         "float",
         "0,1,2,3",
         "2",
         "0",
         FloatFrame(1, 2.75f),
         {4}},
        {"K 0.57 with 100 gives 57", "00000001", kStd, "u8", "0", "0.57", "0", Frame(1, 0, {100}), {57}},
        {"B is added after scaling", "00000001", kStd, "s8", "0", "1", "-0.5", Frame(1, 0, {0xFE}), {-2}},
        {"a plus sign and blanks are allowed",
         "00000001",
         kStd,
         "u8",
         "0",
         " +2 ",
         "1e0",
         Frame(1, 0, {3}),
         {7}},
        {"big-endian u16", "00000001", kStd, "u16", "1,0", "1", "0", Frame(1, 0, {0x12, 0x34}), {0x1234}},
    };
    for (const YtCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new chart and feeder, so no points carry over between cases. Rebuild
        // indexes the chart's series, and it must run before any frame is fed.
        ChartCore chart(false);
        chart.AddSeries(YtRecord(c.id, c.format, c.type, c.items, c.k, c.b));
        ChartFeeder feeder;
        feeder.Rebuild({&chart});
        // The receive tick hands only data frames to the feeding.
        if (c.frame.Type == 0) feeder.FeedChartPages(c.frame);
        feeder.EndBatch();
        EXPECT_EQ(Points(chart.Series(0)), c.expected);
    }
}

// Identifier text is always 8 lowercase hex digits of the masked identifier. 0xFFFFFFFF becomes
// 000007ff as a standard frame and 1fffffff as an extended one.
TEST(ChartFeed, IdentifierAndFormatTexts) {
    EXPECT_EQ(ChartFeeder::IdentifierText(Frame(0xABC, 1, {})), QStringLiteral("00000abc"));
    EXPECT_EQ(ChartFeeder::IdentifierText(Frame(0xFFFFFFFF, 0, {})), QStringLiteral("000007ff"));
    EXPECT_EQ(ChartFeeder::IdentifierText(Frame(0xFFFFFFFF, 1, {})), QStringLiteral("1fffffff"));
    EXPECT_EQ(ChartFeeder::FormatText(Frame(1, 1, {})), kExt);
    EXPECT_EQ(ChartFeeder::FormatText(Frame(1, 0, {})), kStd);
}

// In double arithmetic 0.57 × 100 ends just under 57 and would truncate to 56. The expected 57
// therefore needs the extended-precision path. Results saturate at the int64 limits instead of
// wrapping, and -3.5 truncates to -3. The rejected texts cover empty and blank text, hex, inf and
// nan, a decimal comma, doubled signs and an exponent without digits.
TEST(ChartFeed, ScalingInExtendedPrecisionSaturates) {
    EXPECT_EQ(ScaleValue(100, *ParseScaleText(QStringLiteral("0.57")), 0), 57);
    EXPECT_EQ(ScaleValue(INT64_MAX, 2, 0), INT64_MAX);
    EXPECT_EQ(ScaleValue(INT64_MIN, 2, 0), INT64_MIN);
    EXPECT_EQ(ScaleValue(-7, 0.5L, 0), -3);
    for (const char* bad : {"abc", "", " ", "0x10", "inf", "nan", "1,5", "--1", "+-1", "1e"})
        EXPECT_FALSE(ParseScaleText(QString::fromLatin1(bad))) << bad;
}

// When X and Y share an identifier, one frame supplies both halves, giving one arrow per frame.
// PrevX and PrevY keep the last point, and both ready flags are cleared once the arrow is made.
TEST(ChartFeed, XySameIdentifierGivesOneArrowPerFrame) {
    ChartCore chart(true);
    chart.AddSeries(XyRecord(QStringLiteral("00000010"), QStringLiteral("00000010")));
    ChartFeeder feeder;
    feeder.Rebuild({&chart});
    feeder.FeedChartPages(Frame(0x10, 0, {3, 4}));
    feeder.FeedChartPages(Frame(0x10, 0, {5, 6}));
    const auto arrows = Arrows(chart.Series(0));
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0], std::make_pair(3.0f, 4.0f));
    EXPECT_EQ(arrows[1], std::make_pair(5.0f, 6.0f));
    const TArrowSeriesInfo& r = *chart.Series(0).arrow;
    EXPECT_EQ(r.PrevX, 5);
    EXPECT_EQ(r.PrevY, 6);
    EXPECT_FALSE(r.XReady);
    EXPECT_FALSE(r.YReady);
}

TEST(ChartFeed, XyXXYUsesTheSecondXAndClearStartsAtOrigin) {
    ChartCore chart(true);
    chart.AddSeries(XyRecord(QStringLiteral("00000001"), QStringLiteral("00000002")));
    ChartFeeder feeder;
    feeder.Rebuild({&chart});
    // Two X frames arrive without a Y, so the second X (20) replaces the pending first one, and no
    // arrow exists until the Y frame brings 30.
    feeder.FeedChartPages(Frame(1, 0, {10}));
    feeder.FeedChartPages(Frame(1, 0, {20}));
    EXPECT_TRUE(Arrows(chart.Series(0)).empty());
    feeder.FeedChartPages(Frame(2, 0, {0, 30}));
    ASSERT_EQ(Arrows(chart.Series(0)).size(), 1u);
    EXPECT_EQ(Arrows(chart.Series(0))[0], std::make_pair(20.0f, 30.0f));
    EXPECT_EQ(chart.Series(0).LargestX(), 20);

    // A pending X, then "清空": nothing half-made survives and the next arrow starts at (0, 0).
    feeder.FeedChartPages(Frame(1, 0, {40}));
    chart.Clear();
    EXPECT_TRUE(Arrows(chart.Series(0)).empty());
    const TArrowSeriesInfo& r = *chart.Series(0).arrow;
    EXPECT_EQ(r.PrevX, 0);
    EXPECT_EQ(r.PrevY, 0);
    EXPECT_FALSE(r.XReady);
    // After the clear, a lone Y (7) waits, and the next X (8) completes (8, 7). Either half may
    // therefore arrive first, and the X of 40 pending before the clear is not used.
    feeder.FeedChartPages(Frame(2, 0, {0, 7}));
    EXPECT_TRUE(Arrows(chart.Series(0)).empty());
    feeder.FeedChartPages(Frame(1, 0, {8}));
    ASSERT_EQ(Arrows(chart.Series(0)).size(), 1u);
    EXPECT_EQ(Arrows(chart.Series(0))[0], std::make_pair(8.0f, 7.0f));
    EXPECT_EQ(chart.Series(0).xyPoints.XRange().min, 0.0f);  // the path starts at the origin
}

// Visibility does not filter the feeding: the hidden series 0 of chart a still stores byte 0 (1).
// Series 0 of chart b reads byte 1 of the same frame (2). Series 1 of chart a, on identifier 6,
// gets nothing.
TEST(ChartFeed, HiddenSeriesStillReceivesAndEveryMatchingSeriesOfEveryChartDoes) {
    ChartCore a(false), b(false);
    a.AddSeries(YtRecord(QStringLiteral("00000005"), kStd, QStringLiteral("u8"), QStringLiteral("0"),
                         QStringLiteral("1"), QStringLiteral("0")));
    a.AddSeries(YtRecord(QStringLiteral("00000006"), kStd, QStringLiteral("u8"), QStringLiteral("0"),
                         QStringLiteral("1"), QStringLiteral("0")));
    b.AddSeries(YtRecord(QStringLiteral("00000005"), kStd, QStringLiteral("u8"), QStringLiteral("1"),
                         QStringLiteral("1"), QStringLiteral("0")));
    a.Series(0).visible = false;
    ChartFeeder feeder;
    feeder.Rebuild({&a, &b});
    feeder.FeedChartPages(Frame(5, 0, {1, 2}));
    EXPECT_EQ(Points(a.Series(0)), std::vector<double>{1});
    EXPECT_TRUE(Points(a.Series(1)).empty());
    EXPECT_EQ(Points(b.Series(0)), std::vector<double>{2});
}

TEST(ChartFeed, ASeriesOfUnknownTypeIsReportedAndPlotsB) {
    // The codec reads a type it does not know as 0; K and B then scale it.
    ChartCore yt(false);
    yt.AddSeries(YtRecord(QStringLiteral("00000001"), kStd, QStringLiteral("int"), QStringLiteral("0"),
                          QStringLiteral("3"), QStringLiteral("7")));
    // Compile reports one problem for the series, naming the unknown type in quotes.
    const QStringList problems = yt.Compile(0);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("“int”"))) << problems[0].toStdString();
    ChartFeeder feeder;
    feeder.Rebuild({&yt});
    feeder.FeedChartPages(Frame(1, 0, {5}));
    feeder.FeedChartPages(Frame(1, 0, {200}));
    // Both 5 and 200 decode as 0, so every point is 0 × 3 + 7 = 7.
    EXPECT_EQ(Points(yt.Series(0)), (std::vector<double>{7, 7}));

    // An X-Y series: an unknown X type gives x 0 (unscaled), an unknown Y type gives B.
    ChartCore xy(true);
    auto unknownX = XyRecord(QStringLiteral("00000001"), QStringLiteral("00000001"));
    unknownX->XDataType = QStringLiteral("U9");
    xy.AddSeries(std::move(unknownX));
    auto unknownY = XyRecord(QStringLiteral("00000001"), QStringLiteral("00000001"));
    unknownY->YDataType = QString();
    unknownY->B = QStringLiteral("-4");
    xy.AddSeries(std::move(unknownY));
    EXPECT_EQ(xy.Compile(0).size(), 1);
    EXPECT_EQ(xy.Compile(1).size(), 1);
    // Rebuild replaces the index with the X-Y chart alone, so the Y-T chart above receives nothing
    // more.
    feeder.Rebuild({&xy});
    feeder.FeedChartPages(Frame(1, 0, {5, 6}));
    EXPECT_EQ(Arrows(xy.Series(0)), (std::vector<std::pair<float, float>>{{0, 6}}));
    // Series 0 reads x as 0 and y 6 from byte 1. Series 1 reads x 5 from byte 0 and y as B, -4.
    EXPECT_EQ(Arrows(xy.Series(1)), (std::vector<std::pair<float, float>>{{5, -4}}));
}

// Series 0 has an unparsable K and series 1 has no item list; both are reported and never fed.
// Series 2 has the type "int" and plots B, 2. Series 3 lists byte 9, beyond the eight data bytes,
// which reads as 0, so {5, 1} gives 5 with byte 0 as the low byte. Each fed series gets one point
// per frame, three in all.
TEST(ChartFeed, BadRecordsAreReportedOnceAndSkippedUntilEdited) {
    ChartCore chart(false);
    chart.AddSeries(YtRecord(QStringLiteral("00000001"), kStd, QStringLiteral("u8"), QStringLiteral("0"),
                             QStringLiteral("abc"), QStringLiteral("0")));
    auto noList = YtRecord(QStringLiteral("00000001"), kStd, QStringLiteral("u8"), QString(),
                           QStringLiteral("1"), QStringLiteral("0"));
    noList->YItems.reset();
    chart.AddSeries(std::move(noList));
    // A type that is none of the ten is fed (the codec reads 0, so it plots B) but still reported.
    chart.AddSeries(YtRecord(QStringLiteral("00000001"), kStd, QStringLiteral("int"), QStringLiteral("0"),
                             QStringLiteral("1"), QStringLiteral("2")));
    // An odd list is fed (the codec reads 0 where the list does not reach) but still reported.
    chart.AddSeries(YtRecord(QStringLiteral("00000001"), kStd, QStringLiteral("u16"), QStringLiteral("0,9"),
                             QStringLiteral("1"), QStringLiteral("0")));
    EXPECT_EQ(chart.Compile(0).size(), 1);
    EXPECT_EQ(chart.Compile(1).size(), 1);
    EXPECT_EQ(chart.Compile(2).size(), 1);
    EXPECT_EQ(chart.Compile(3).size(), 1);
    ChartFeeder feeder;
    feeder.Rebuild({&chart});
    for (int i = 0; i < 3; ++i)
        feeder.FeedChartPages(Frame(1, 0, {5, 1}));
    EXPECT_TRUE(Points(chart.Series(0)).empty());
    EXPECT_TRUE(Points(chart.Series(1)).empty());
    EXPECT_EQ(Points(chart.Series(2)), (std::vector<double>{2, 2, 2}));
    EXPECT_EQ(Points(chart.Series(3)), (std::vector<double>{5, 5, 5}));

    // Edited: fed again once the index is rebuilt.
    chart.Series(0).yt->K = QStringLiteral("2");
    // After the edit Compile reports nothing. The feeder still has to be rebuilt before this
    // series is fed.
    EXPECT_TRUE(chart.Compile(0).isEmpty());
    feeder.Rebuild({&chart});
    feeder.FeedChartPages(Frame(1, 0, {5}));
    // 5 × K 2 gives 10. The three earlier frames left no point, so this is the only one.
    EXPECT_EQ(Points(chart.Series(0)), std::vector<double>{10});
}

namespace {

// A Y-T chart with a series on identifier 1 and one on identifier 2; its display width set and
// its box ticked while the port is open, so only fed frames move its axis.
std::unique_ptr<ChartCore> ScrollChart(double width, bool checked) {
    auto chart = std::make_unique<ChartCore>(false);
    for (const char* id : {"00000001", "00000002"})
        chart->AddSeries(YtRecord(QString::fromLatin1(id), kStd, QStringLiteral("u8"), QStringLiteral("0"),
                                  QStringLiteral("1"), QStringLiteral("0")));
    chart->DisplayWidthChanged(width, true);
    // While the port is open, ticking the box only arms scrolling. The axis stays automatic until
    // fed frames end a batch.
    if (checked) chart->ScrollCheckClicked(true, true);
    return chart;
}

// The identifiers of frames: `ratio1` frames for series 1, then `ratio2` for series 2, `rounds`
// times, as two series fed at different rates arrive.
std::vector<uint32_t> Interleaved(int rounds, int ratio1, int ratio2) {
    std::vector<uint32_t> ids;
    for (int r = 0; r < rounds; ++r) {
        ids.insert(ids.end(), size_t(ratio1), 1u);
        ids.insert(ids.end(), size_t(ratio2), 2u);
    }
    return ids;
}

// Feeds the identifiers in batches of `batch` frames and gives the axis request at the end.
ChartCore::Axes FeedInBatches(ChartCore& chart, const std::vector<uint32_t>& ids, size_t batch) {
    ChartFeeder feeder;
    feeder.Rebuild({&chart});
    for (size_t i = 0; i < ids.size(); ++i) {
        feeder.FeedChartPages(Frame(ids[i], 0, {1}));
        // A batch ends after every `batch` frames, and once more after the loop for the remainder.
        // When the count divides evenly, that last batch is empty and must change nothing.
        if ((i + 1) % batch == 0) feeder.EndBatch();
    }
    feeder.EndBatch();
    return chart.AxisRequest();
}

struct ScrollFeedCase {
    const char* what;
    double width;
    bool checked;
    // With bottomAuto true, the expected bottomMin and bottomMax are not compared.
    std::vector<uint32_t> ids;  // identifier 7 matches no series
    bool bottomAuto;
    double bottomMin, bottomMax;
};

}  // namespace

// Interleaved(100, 5, 2) gives series 1 500 points (x 0 to 499) and series 2 200 points (x 0 to
// 199). The axis is [largest − width, largest] = [399, 499] even though series 2 was fed last. 30
// points end at x 29 and 101 points at x 100, both within the width, so the axis stays [0, 100].
// 102 points end at x 101, giving [1, 101]. A width of -10 counts beyond x 29, giving [29, 39].
TEST(ChartFeed, ScrollDisplayAppliesTheWholeChartsLargestX) {
    std::vector<uint32_t> missLast = Interleaved(100, 5, 2);
    missLast.push_back(7);
    std::vector<uint32_t> negative(30, 1u);
    negative.push_back(7);
    const std::vector<ScrollFeedCase> cases = {
        // Series 1 ends at x 499, series 2 at 199; the last frame fed series 2.
        {"two series at different rates: the chart's largest x", 100, true, Interleaved(100, 5, 2), false,
         399, 499},
        {"a last frame that misses the chart keeps its largest x", 100, true, missLast, false, 399, 499},
        {"the first points: 0 to the width", 100, true, std::vector<uint32_t>(30, 1u), false, 0, 100},
        {"exactly the width of points: still 0 to the width", 100, true, std::vector<uint32_t>(101, 1u),
         false, 0, 100},
        {"one point past the width: the last width", 100, true, std::vector<uint32_t>(102, 1u), false, 1,
         101},
        {"a negative width: the width beyond the largest x", -10, true, negative, false, 29, 39},
        {"width 0 on a chart without points: nothing changes", 0, true, {7, 7}, true, 0, 0},
        {"unchecked: automatic scaling", 100, false, Interleaved(100, 5, 2), true, 0, 0},
    };
    for (const ScrollFeedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ChartCore::Axes> results;
        // Once per batch of any size is what feeding frame by frame gives.
        for (size_t batch : {size_t(1), size_t(3), size_t(64), c.ids.size()}) {
            auto chart = ScrollChart(c.width, c.checked);
            results.push_back(FeedInBatches(*chart, c.ids, batch));
        }
        for (const ChartCore::Axes& axes : results) {
            EXPECT_EQ(axes.bottomAuto, c.bottomAuto);
            if (c.bottomAuto) continue;
            EXPECT_EQ(axes.bottomMin, c.bottomMin);
            EXPECT_EQ(axes.bottomMax, c.bottomMax);
        }
    }
}

// 400 rounds give series 1 2000 points, so the last largest x is 1999.
TEST(ChartFeed, ScrollDisplayHoldsStillWhileSeriesArriveAtDifferentRates) {
    // 50 and 20 frames a second, drained in batches of uneven size: after every batch the axis
    // ends at the chart's largest x (or shows 0 to the width before that), never further back.
    auto chart = ScrollChart(100, true);
    ChartFeeder feeder;
    feeder.Rebuild({chart.get()});
    const std::vector<uint32_t> ids = Interleaved(400, 5, 2);
    double lastMax = 0;
    size_t i = 0;
    // Batch sizes cycle 1, 2, …, 7, 1, so batches end at uneven points in the 5-to-2 pattern.
    for (size_t batch = 1; i < ids.size(); batch = batch % 7 + 1) {
        for (size_t n = 0; n < batch && i < ids.size(); ++n, ++i)
            feeder.FeedChartPages(Frame(ids[i], 0, {1}));
        feeder.EndBatch();
        const double lx = double(chart->LargestX());
        const ChartCore::Axes& axes = chart->AxisRequest();
        ASSERT_FALSE(axes.bottomAuto);
        // The expected end is the chart's largest x, or 100 before the points reach the width. The
        // start is always 100 before the end.
        ASSERT_EQ(axes.bottomMax, std::max(lx, 100.0)) << "after frame " << i;
        ASSERT_EQ(axes.bottomMin, axes.bottomMax - 100);
        ASSERT_GE(axes.bottomMax, lastMax);
        lastMax = axes.bottomMax;
    }
    EXPECT_EQ(lastMax, 1999);
}

// With the port closed, ticking or changing the width moves the axis at once. In these cases an
// empty chart counts as ending at x 2. Width 1 gives [1, 2], width -10 gives [2, 12], and changing
// the width to 100 while unchecked gives [-98, 2]. The chart with 30 points and width 10 gives
// [19, 29]. A negative width changed while checked leaves the axis automatic.
TEST(ChartFeed, ScrollToolStripWithThePortClosed) {
    struct Case {
        const char* what;
        double width;
        int points;          // fed to series 1 first
        bool tick;           // the box ticked, else only the width changed
        bool checkedBefore;  // the box was ticked (port open) before the width changed
        bool bottomAuto;
        double bottomMin, bottomMax;
    };
    const std::vector<Case> cases = {
        {"ticked on an empty chart: 0 to the width", 100, 0, true, false, false, 0, 100},
        {"ticked on a chart past the width: the last width", 10, 30, true, false, false, 19, 29},
        {"ticked with a width below 2: up to 2", 1, 0, true, false, false, 1, 2},
        {"ticked with a negative width: the width beyond 2", -10, 0, true, false, false, 2, 12},
        {"width changed while checked, empty chart: 0 to the width", 50, 0, false, true, false, 0, 50},
        {"width changed while unchecked: up to the largest x", 100, 0, false, false, false, -98, 2},
        {"a negative width changed: nothing changes", -10, 0, false, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts unchecked at width 100 with its points already fed and the batch ended.
        // The assertion below shows that none of this sets the axis yet.
        auto chart = ScrollChart(100, false);
        ChartFeeder feeder;
        feeder.Rebuild({chart.get()});
        for (int p = 0; p < c.points; ++p)
            feeder.FeedChartPages(Frame(1, 0, {1}));
        feeder.EndBatch();
        // Ticked while the port was open: nothing moved yet.
        if (c.checkedBefore) chart->ScrollCheckClicked(true, true);
        ASSERT_TRUE(chart->AxisRequest().bottomAuto);
        if (c.tick) {
            chart->DisplayWidthChanged(c.width, true);
            chart->ScrollCheckClicked(true, false);
        } else {
            chart->DisplayWidthChanged(c.width, false);
        }
        EXPECT_EQ(chart->AxisRequest().bottomAuto, c.bottomAuto);
        if (c.bottomAuto) continue;
        EXPECT_EQ(chart->AxisRequest().bottomMin, c.bottomMin);
        EXPECT_EQ(chart->AxisRequest().bottomMax, c.bottomMax);
    }
}

// The store holds three full chunks plus 123 points, cycling through whole values -500 to 499,
// then 5e12. At(1234) is 1234 % 1000 − 500 = -266. Range covers the half-open [a, b) and must
// match a point-by-point minimum and maximum, including spans across chunk boundaries and the
// final double chunk.
TEST(ChartFeed, StoragePointsAndRangesAcrossChunks) {
    YtStore store;
    const uint64_t n = 3 * YtStore::kChunk + 123;
    for (uint64_t i = 0; i < n; ++i)
        store.Append(double(int64_t(i % 1000) - 500));
    store.Append(5e12);  // beyond 32 bits: the last chunk turns to doubles
    ASSERT_EQ(store.Size(), n + 1);
    EXPECT_EQ(store.At(n), 5e12);
    EXPECT_EQ(store.At(1234), double(234 - 500));
    for (auto [a, b] : std::vector<std::pair<uint64_t, uint64_t>>{{0, 1},
                                                                  {0, 1000},
                                                                  {10, 300},
                                                                  {255, 257},
                                                                  {1000, YtStore::kChunk + 700},
                                                                  {0, n},
                                                                  {n - 5, n + 1}}) {
        ValueRange expected;
        for (uint64_t i = a; i < b; ++i)
            expected.Add(store.At(i));
        const ValueRange got = store.Range(a, b);
        EXPECT_EQ(got.min, expected.min) << a << ".." << b;
        EXPECT_EQ(got.max, expected.max) << a << ".." << b;
    }
    std::vector<double> read(300);
    // The read starts 100 points before the first chunk boundary, so read[100] is the first point
    // of chunk 2.
    ASSERT_EQ(store.Read(YtStore::kChunk - 100, read.data(), 300), 300u);
    EXPECT_EQ(read[100], store.At(YtStore::kChunk));
    uint64_t seen = 0;
    // seen grows only while indices arrive in order from 0 with values matching At. It therefore
    // reaches n + 1 only if ForEach visits every point once, in order.
    store.ForEach([&](uint64_t i, double v) {
        if (i == seen && v == store.At(i)) ++seen;
    });
    EXPECT_EQ(seen, n + 1);
    // Whole numbers within 32 bits take four bytes each, plus the summaries.
    EXPECT_LT(double(store.MemoryBytes()) / double(store.Size()), 8.0);
}
