/*
 * Exercises the transmit grid model on its own: the seventeen basic-page captions and delay column
 * indexes, the defaults and RowPosted signal for inserted rows, how check-cell text maps to
 * ticked, and which user edits setData accepts and posts. Rows are seeded through LoadRows, and
 * QSignalSpy counts RowPosted to tell user edits apart from loading.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "TxGridModel.h"
#include "TxTestSupport.h"

namespace {
TEST(TxGridModel, HasTheSeventeenColumnsOfTheBasicPage) {
    TxGridModel grid(BasicTxColumns());
    ASSERT_EQ(grid.columnCount(), 17);
    const QStringList captions = {"",       "选中",  "ID",    "Len",   "DATA0",   "DATA1",
                                  "DATA2",  "DATA3", "DATA4", "DATA5", "DATA6",   "DATA7",
                                  "Format", "Type",  "备注",  "延时",  "剩余时间"};
    for (int c = 0; c < 17; ++c)
        EXPECT_EQ(grid.headerData(c, Qt::Horizontal).toString(), captions[c]) << c;
    EXPECT_EQ(grid.DelayColumn(), 15);
    EXPECT_EQ(grid.DelayLeftColumn(), 16);
}

// A fresh row with no handler set still gets the defaults checked below, and one RowPosted.
TEST(TxGridModel, NewRowsTakeTheDefaultsAndArePosted) {
    TxGridModel grid(BasicTxColumns());
    QSignalSpy posted(&grid, &TxGridModel::RowPosted);
    ASSERT_TRUE(grid.insertRows(0, 1));
    ASSERT_EQ(posted.count(), 1);
    const TxRecordTexts t = grid.RowTexts(0);
    EXPECT_EQ(t.Checked, "0");
    EXPECT_EQ(t.Format, "扩展帧");
    EXPECT_EQ(t.Type, "数据帧");
    EXPECT_EQ(t.TxInterval, "0");
    EXPECT_TRUE(t.MsgID.isEmpty());
    EXPECT_TRUE(t.Remark.isEmpty());
    EXPECT_EQ(grid.DelayLeft(0), 0);
    EXPECT_TRUE(grid.CellText(0, 0).isEmpty());

    // The grid's owner fills new rows through its new-row handler; several rows post once.
    std::vector<int> filled;
    // The handler is called once per inserted row with that row's index, and must fill the row
    // itself through FillNewRecord.
    grid.SetNewRecordHandler([&](int row) {
        filled.push_back(row);
        grid.FillNewRecord(row);
    });
    ASSERT_TRUE(grid.insertRows(1, 3));
    EXPECT_EQ(filled, (std::vector<int>{1, 2, 3}));
    // One post per insertRows call, not per row: the first insert gave 1, the three-row insert
    // adds one more, for 2.
    EXPECT_EQ(posted.count(), 2);
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ(grid.RowTexts(r).Format, "扩展帧") << r;
}

TEST(TxGridModel, EmptyCheckCellIsUntickedAndStoredAsZero) {
    TxGridModel grid(BasicTxColumns());
    // Check cells "" and "0" read as unticked, "1" and "7" as ticked.
    LoadRows(grid, {{"", "1", "0"}, {"0", "2", "0"}, {"1", "3", "0"}, {"7", "4", "0"}});
    const bool ticked[] = {false, false, true, true};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(grid.IsTicked(r), ticked[r]) << r;
        EXPECT_EQ(grid.data(grid.index(r, 1), Qt::CheckStateRole).toInt(),
                  ticked[r] ? Qt::Checked : Qt::Unchecked);
    }
    EXPECT_EQ(grid.RowTexts(0).Checked, "0");
}

TEST(TxGridModel, UserEditsPostOnlyWhenTheValueChangesAndPassesTheMask) {
    TxGridModel grid(BasicTxColumns());
    LoadRows(grid, {{"0", "1", "0"}});
    QSignalSpy posted(&grid, &TxGridModel::RowPosted);
    struct Edit {
        int column;
        QString text;
        bool accepted;
        bool posts;
    };
    // Each entry gives the column, the text written, whether setData returns true and whether
    // exactly one RowPosted follows. For example, DATA0 rejects "05" but takes "A5", the delay
    // column rejects "01" but takes "", and columns 0 and 16 reject any write.
    const Edit edits[] = {
        {2, "1", true, false},  // same value: nothing to store
        {2, "18FF50E5", true, true}, {2, "XYZ", false, false},
        {3, "9", false, false},      {4, "05", false, false},
        {4, "A5", true, true},       {12, "标准帧", true, true},
        {13, "其他", false, false},  {14, "it's \"备注\"", true, true},
        {15, "01", false, false},    {15, "", true, true},
        {0, "99", false, false},     {16, "3", false, false},
    };
    for (const Edit& e : edits) {
        const int before = posted.count();
        EXPECT_EQ(grid.setData(grid.index(0, e.column), e.text), e.accepted)
            << e.column << " " << e.text.toStdString();
        EXPECT_EQ(posted.count() - before, e.posts ? 1 : 0) << e.column << " " << e.text.toStdString();
    }
    // A CheckStateRole write is stored as the cell text "1".
    EXPECT_TRUE(grid.setData(grid.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(grid.CellText(0, 1), "1");
    // Loading and new IDs are not user edits.
    const int before = posted.count();
    // Neither SetRowIds nor LoadRows emits RowPosted.
    grid.SetRowIds({42});
    LoadRows(grid, {{"1", "5", "0"}});
    EXPECT_EQ(posted.count(), before);
}
}  // namespace
