// The series editor's checks without widgets (masks, identifiers, the width rule, the order of
// the messages) and the receive drain's hold mode.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ChartPageChecks.h"
#include "RxDrainer.h"
#include "RxFrames.h"
#include "RxHandOver.h"
#include "SeriesChecks.h"
#include "TraceStore.h"

using namespace series_editor;

namespace {

// NormalizeId left-pads with zeros to eight characters and keeps letter case as typed, so "1A5"
// gains five zeros and "abc" stays lower case. An id that already has eight characters is
// unchanged, and an empty id becomes eight zeros.
TEST(SeriesChecks, NormalizeIdPadsToEightAndKeepsCase) {
    EXPECT_EQ(NormalizeId(QStringLiteral("1A5")), QStringLiteral("000001A5"));
    EXPECT_EQ(NormalizeId(QStringLiteral("abc")), QStringLiteral("00000abc"));
    EXPECT_EQ(NormalizeId(QStringLiteral("1FFFFFFF")), QStringLiteral("1FFFFFFF"));
    EXPECT_EQ(NormalizeId(QString()), QStringLiteral("00000000"));
}

// Each case pairs a data type with the comma-separated byte list of its items cell. The table
// shows that the number of entries must equal the type's size: u8 needs 1, u16 needs 2, s32 and
// float need 4, u64 and double need 8. So "0,1" fails for u8 even though it has more bytes than
// needed, and an empty list counts as zero bytes.
TEST(SeriesChecks, WidthRuleMessages) {
    struct Case {
        const char* type;
        const char* list;
        const char* message;  // nullptr: passes
    } cases[] = {
        {"u8", "0", nullptr},
        {"u8", "0,1", "\"u8类型需要占用1个字节!\""},
        {"u16", "0", "\"u16类型需要占用2个字节!\""},
        {"u16", "0,1", nullptr},
        {"s32", "0,1", "\"s32类型需要占用4个字节!\""},
        {"s32", "4,5,6,7", nullptr},
        {"u64", "0,1,2,3,4,5,6,7", nullptr},
        {"float", "0,1", "\"float类型需要占用4个字节!\""},
        {"float", "0,1,2,3", nullptr},
        {"double", "0,1,2,3", "\"double类型需要占用8个字节!\""},
        {"double", "0,1,2,3,4,5,6,7", nullptr},
        {"u16", "", "\"u16类型需要占用2个字节!\""},
    };
    // WidthRuleMessage returns an empty optional when the rule passes, or the quoted message
    // otherwise. Streaming the type and list into each expectation names the failing case in the
    // output.
    for (const Case& c : cases) {
        const auto message = WidthRuleMessage(QString::fromUtf8(c.type), QString::fromUtf8(c.list));
        if (!c.message)
            EXPECT_FALSE(message) << c.type << " " << c.list;
        else
            EXPECT_EQ(message.value_or(QString()), QString::fromUtf8(c.message)) << c.type << " " << c.list;
    }
}

// CheckSeriesForm takes the bottom and left titles, the rows and a per-column mask of the cells to
// check, and returns only the first failure. That failure carries its message and the focus: a row
// and a column, or row -1 for a title.
TEST(SeriesChecks, FirstFailureInOrderWithItsFocus) {
    using Row = std::array<QString, ColColor + 1>;
    // The cells follow the column order: Name, four X cells left empty, then YID, YItems,
    // YDataType, YFormat, K, B and the colour. So this row passes only while the X columns are
    // unchecked.
    const Row good = {QStringLiteral("rpm"),
                      {},
                      {},
                      {},
                      {},
                      QStringLiteral("123"),
                      QStringLiteral("0,1"),
                      QStringLiteral("u16"),
                      QStringLiteral("标准帧"),
                      QStringLiteral("1"),
                      QStringLiteral("0"),
                      QStringLiteral("255")};
    // The Y-T mask checks every column except the X columns, ColSeriesInfo and ColAction.
    std::array<bool, ColumnCount> yt{};
    yt.fill(true);
    for (int c = ColXID; c <= ColXFormat; ++c)
        yt[size_t(c)] = false;
    yt[ColSeriesInfo] = yt[ColAction] = false;
    // The X-Y mask is the Y-T mask with the X columns switched back on.
    std::array<bool, ColumnCount> xy = yt;
    for (int c = ColXID; c <= ColXFormat; ++c)
        xy[size_t(c)] = true;

    // Two good rows pass, and so does an empty row list: having no rows is not a failure.
    EXPECT_FALSE(CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {good, good}, yt));
    EXPECT_FALSE(CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {}, yt));

    // The titles are checked before any row. An empty bottom title focuses column 0, and an empty
    // left title that follows it focuses column 1, both with row -1.
    auto failure = CheckSeriesForm(QString(), QString(), {good}, yt);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, QStringLiteral("横坐标不能为空!"));
    EXPECT_EQ(failure->row, -1);
    EXPECT_EQ(failure->column, 0);
    failure = CheckSeriesForm(QStringLiteral("t"), QString(), {good}, yt);
    EXPECT_EQ(failure->message, QStringLiteral("纵坐标不能为空!"));
    EXPECT_EQ(failure->column, 1);

    // Row 1 has both K and B emptied, but only K is reported, at row 1 and column ColK. Row 0
    // passes first, and within a row the first failing column wins.
    Row second = good;
    second[ColK].clear();
    second[ColB].clear();
    failure = CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {good, second}, yt);
    EXPECT_EQ(failure->message, QStringLiteral("\"K\"字段不能为空!"));
    EXPECT_EQ(failure->row, 1);
    EXPECT_EQ(failure->column, int(ColK));

    // The X columns of an X-Y chart are tested, with the width rule on the X pair.
    failure = CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {good}, xy);
    // Under the X-Y mask the good row fails first at its empty XID cell.
    EXPECT_EQ(failure->message, QStringLiteral("\"XID\"字段不能为空!"));
    // With the X cells filled, an s32 given a single byte breaks the width rule of the X pair, and
    // the focus lands on ColXItems.
    Row xyRow = good;
    xyRow[ColXID] = QStringLiteral("1");
    xyRow[ColXItems] = QStringLiteral("0");
    xyRow[ColXDataType] = QStringLiteral("s32");
    xyRow[ColXFormat] = QStringLiteral("扩展帧");
    failure = CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {xyRow}, xy);
    EXPECT_EQ(failure->message, QStringLiteral("\"s32类型需要占用4个字节!\""));
    EXPECT_EQ(failure->column, int(ColXItems));
    // A row's width rule comes before an empty cell to its right.
    Row narrow = good;
    // A one-byte list for u16 is reported even though the colour cell further right is also empty.
    narrow[ColYItems] = QStringLiteral("0");
    narrow[ColColor].clear();
    failure = CheckSeriesForm(QStringLiteral("t"), QStringLiteral("v"), {narrow}, yt);
    EXPECT_EQ(failure->message, QStringLiteral("\"u16类型需要占用2个字节!\""));
}

// The fixture gives the TraceStore a temporary scratch folder. It builds an RxDrainer over the
// hand-over queue, the pending counter and that store, and records the MsgID of each frame the
// drainer feeds, so that order can be checked.
class DrainHold : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        limits.scratchFolder = dir.path().toStdString();
        trace = std::make_unique<TraceStore>(limits);
        drainer = std::make_unique<RxDrainer>(handOver, pending, *trace);
        // The lambda captures this; it is safe because the drainer and `fed` both belong to the
        // fixture, so the lambda can append to `fed` for as long as the drainer lives.
        drainer->SetFeed([this](const CanMessage& m) { fed.push_back(m.MsgID); });
    }
    QTemporaryDir dir;
    TraceStore::Limits limits;
    RxHandOver handOver;
    int32_t pending = 0;
    std::unique_ptr<TraceStore> trace;
    std::unique_ptr<RxDrainer> drainer;
    std::vector<uint32_t> fed;
};

// While on hold, a Tick moves every queued frame into the drainer's held buffer, without adding
// anything to the trace or the feed. Once released, the first Tick takes exactly kSlice frames.
// The second Tick delivers the remaining 2500 held frames and the one that arrived late, so `fed`
// ends as 0..total with the late frame last.
TEST_F(DrainHold, HeldFramesLeaveTheQueueAndAreShownAndFedInOrderInSlices) {
    drainer->SetHold(true);
    std::vector<CanMessage> frames;
    const uint32_t total = uint32_t(RxDrainer::kSlice) + 2500;
    for (uint32_t i = 0; i < total; ++i)
        frames.push_back(Numbered(i));
    Receive(handOver, frames);
    drainer->Tick();
    EXPECT_EQ(handOver.Size(), 0u);
    EXPECT_EQ(trace->Count(), 0u);
    EXPECT_TRUE(fed.empty());
    EXPECT_EQ(drainer->Held(), total);

    drainer->SetHold(false);
    // The late frame carries the number `total`, so the order check proves it comes after the
    // whole backlog.
    Receive(handOver, {Numbered(total)});  // arrives after the release: shown after the backlog
    // Tick reports in `taken` how many frames it consumed.
    EXPECT_EQ(drainer->Tick().taken, RxDrainer::kSlice);
    EXPECT_EQ(trace->Count(), RxDrainer::kSlice);
    drainer->Tick();
    ASSERT_EQ(fed.size(), size_t(total) + 1);
    for (uint32_t i = 0; i <= total; ++i)
        ASSERT_EQ(fed[i], i) << "out of order at " << i;
    EXPECT_EQ(trace->Count(), uint64_t(total) + 1);
    EXPECT_EQ(drainer->Held(), 0u);
}

// With a hold limit of 800 and 1000 frames ticked in one at a time, Held never exceeds 800. Every
// frame is either held or counted in HeldDropped. The dropped ones are the oldest, so if 200 were
// dropped, the feed after release runs from 200 to 999.
TEST_F(DrainHold, AFullHeldBufferDropsTheOldestAndCountsThem) {
    drainer->SetHoldLimit(800);
    drainer->SetHold(true);
    for (uint32_t i = 0; i < 1000; ++i) {
        Receive(handOver, {Numbered(i)});
        drainer->Tick();
    }
    EXPECT_LE(drainer->Held(), 800u);
    EXPECT_EQ(drainer->Held() + drainer->HeldDropped(), 1000u);
    drainer->SetHold(false);
    drainer->Tick();
    EXPECT_EQ(drainer->Held(), 0u);
    // What is left is the newest, in order.
    ASSERT_EQ(fed.size(), 1000u - drainer->HeldDropped());
    for (size_t i = 0; i < fed.size(); ++i)
        ASSERT_EQ(fed[i], uint32_t(drainer->HeldDropped() + i));
}

}  // namespace

namespace {

// ValidRxName accepts letters, digits and underscores, including a letter that needs a surrogate
// pair. It rejects spaces, dots and quotes.
TEST(ChartPageChecks, InternalNamesAndCellNumbers) {
    using namespace chart_page_editor;
    EXPECT_TRUE(ValidRxName(QStringLiteral("Engine_2")));
    EXPECT_TRUE(ValidRxName(QStringLiteral("发动机𠀀")));  // a letter beyond the 16-bit range
    EXPECT_FALSE(ValidRxName(QStringLiteral("My Page")));
    EXPECT_FALSE(ValidRxName(QStringLiteral("a.b")));
    EXPECT_FALSE(ValidRxName(QStringLiteral("x'")));
    EXPECT_EQ(CellNumber(QStringLiteral("007")), 7);
    // CellNumber ignores leading zeros and clamps an overflowing number to the largest int,
    // 2147483647.
    EXPECT_EQ(CellNumber(QStringLiteral("99999999999")), 2147483647);
}

}  // namespace
