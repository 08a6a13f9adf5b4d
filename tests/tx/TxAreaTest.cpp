/*
 * Drives the basic transmit page through its real widgets and named handlers, with frames caught
 * by a RecordingSender instead of a link. Each test gets a fresh AreaRig built in SetUp on a
 * temporary directory, so whatever one rig stores is what the next rig built on that directory
 * loads; the restart test relies on this. Clicks go through the rig and QTest, and each check
 * compares the grid on screen with the rows read back through Stored. Messages go to the rig's
 * ScriptedPrompter, and most tests finish by asserting that it showed nothing.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QToolButton>

#include "SendEngine.h"
#include "TxPage.h"
#include "TxTestSupport.h"
#include "TxUiSupport.h"

namespace {
class TxAreaTest : public ::testing::Test {
protected:
    // A fatal ASSERT here only leaves SetUp, but gtest then skips the test body, so no test
    // dereferences a missing widget of the rig.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        rig = std::make_unique<AreaRig>(dir, sender);
        ASSERT_TRUE(rig->db);
        ASSERT_TRUE(rig->view && rig->model && rig->sendButton && rig->autoSend && rig->interval &&
                    rig->timer);
    }
    // Declared before rig so they are destroyed after it: the rig is built from dir and sender and
    // must not outlive them.
    QTemporaryDir dir;
    RecordingSender sender;
    std::unique_ptr<AreaRig> rig;
};

TEST_F(TxAreaTest, ShowsTheDesignedPageAndSendBox) {
    TxArea& area = *rig->area;
    auto* pages = area.findChild<QTabWidget*>("cxPageControl1");
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->tabText(0), "基本数据发送");
    EXPECT_EQ(pages->widget(0)->objectName(), "cxTabSheet1");
    EXPECT_EQ(rig->model->objectName(), "cxGrid1TableView1");

    auto* box = area.findChild<QGroupBox*>("cxGroupBoxDefault");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title(), "发送控制");
    EXPECT_EQ(box->width(), 158);
    EXPECT_GE(box->x(), rig->view->geometry().right());  // docked at the grid's right
    EXPECT_EQ(rig->sendButton->text(), "发送");
    EXPECT_EQ(rig->autoSend->text(), "定时发送");
    EXPECT_FALSE(rig->sendButton->isEnabled());
    EXPECT_FALSE(rig->autoSend->isEnabled());
    // The interval starts at 1000, and its validator rejects a letter outright (Invalid, not
    // Intermediate), so "12a" can never be typed.
    EXPECT_EQ(rig->interval->text(), "1000");
    // validate takes the text and cursor by non-const reference, so both need named locals.
    int pos = 0;
    QString typed = "12a";
    EXPECT_EQ(rig->interval->validator()->validate(typed, pos), QValidator::Invalid);
    EXPECT_EQ(area.findChild<QLabel*>("cxLabelSendIntervalDefault")->text(), "发送间隔");
    EXPECT_EQ(area.findChild<QLabel*>("cxLabelSendIntervalUnit")->text(), "ms");
    EXPECT_FALSE(rig->timer->isActive());

    // Columns: names, captions, widths and the two hidden ones.
    const auto& columns = rig->model->Columns();
    const QStringList names = {"Column1",     "ColumnCheckBox", "ColumnID",    "ColumnLen",    "ColumnData0",
                               "ColumnData1", "ColumnData2",    "ColumnData3", "ColumnData4",  "ColumnData5",
                               "ColumnData6", "ColumnData7",    "ColumnType",  "ColumnFormat", "ColumnRemark",
                               "Column2",     "Column3"};
    // Only positive widths are compared: the two hidden columns (0, 16) and the remark and Column2
    // (-1) are skipped.
    const int widths[] = {0, 29, 93, 36, 40, 40, 40, 40, 40, 40, 40, 40, 63, 66, -1, -1, 0};
    for (int c = 0; c < 17; ++c) {
        EXPECT_EQ(columns[size_t(c)].componentName, "cxGrid1TableView1" + names[c]);
        EXPECT_EQ(rig->view->isColumnHidden(c), c == 0 || c == 16) << c;
        if (widths[c] > 0) {
            EXPECT_EQ(rig->view->columnWidth(c), widths[c]) << c;
        }
    }
    EXPECT_FALSE(rig->view->isSortingEnabled());
    EXPECT_FALSE(rig->view->horizontalHeader()->sectionsMovable());
    EXPECT_TRUE(rig->view->verticalHeader()->isVisible());
    for (const char* button : {"Insert", "Append", "Delete", "Post"}) {
        EXPECT_TRUE(area.findChild<QToolButton*>(QString("cxGrid1Navigator") + button)) << button;
    }
    EXPECT_EQ(area.findChild<QToolButton*>("cxGrid1NavigatorAppend")->text(), "+");
    EXPECT_EQ(rig->view->EmptyText(), "请点击左下角\"+\"号添加数据");
    EXPECT_TRUE(rig->view->ShowsEmptyText());
}

// SetUp still builds a rig, but this area is built with a null database. Appending a row must
// still put it in the grid without any message, so every database path has to cope with null.
TEST_F(TxAreaTest, WorksWithoutADatabase) {
    int32_t pending = 0;
    ScriptedPrompter prompter;
    TxArea area(nullptr, sender, pending, prompter);
    area.BuildTxPages();
    QTest::mouseClick(area.findChild<QWidget*>("cxGrid1NavigatorAppend"), Qt::LeftButton);
    EXPECT_EQ(area.findChild<GridView*>("cxGrid1")->model()->rowCount(), 1);
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TxAreaTest, NavigatorAddsStoresAndDeletesRows) {
    rig->Click("cxGrid1NavigatorAppend");
    ASSERT_EQ(rig->model->RowCount(), 1);
    EXPECT_FALSE(rig->view->ShowsEmptyText());
    EXPECT_EQ(rig->view->currentIndex(), rig->model->index(0, 1));  // first visible cell
    auto stored = rig->Stored();
    ASSERT_EQ(stored.size(), 1u);
    // A new row is stored at once, carrying the default frame format.
    EXPECT_EQ(stored[0].Format.toString(), "扩展帧");

    rig->model->setData(rig->model->index(0, 2), "AAA");
    rig->Click("cxGrid1NavigatorInsert");  // before the current row
    ASSERT_EQ(rig->model->RowCount(), 2);
    EXPECT_EQ(rig->view->currentIndex(), rig->model->index(0, 1));
    stored = rig->Stored();
    ASSERT_EQ(stored.size(), 2u);
    // Insert put the new row at index 0, so the row typed "AAA" is now second, in the store as
    // well as on screen.
    EXPECT_EQ(stored[1].MsgID.toString(), "AAA");

    // Column 0 holds the stored ID. Delete removes the current row, which Insert left at row 0, so
    // row 1's ID is the one expected to survive.
    const int64_t keptId = rig->model->CellText(1, 0).toLongLong();
    rig->Click("cxGrid1NavigatorDelete");  // no confirmation
    EXPECT_TRUE(rig->prompter.shown.empty());
    ASSERT_EQ(rig->model->RowCount(), 1);
    stored = rig->Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].ID, keptId);

    rig->Click("cxGrid1NavigatorPost");
    // Post rewrites the row under a new, larger ID, and hidden column 0 is updated to match.
    EXPECT_GT(rig->Stored()[0].ID, keptId);
    EXPECT_EQ(rig->model->CellText(0, 0).toLongLong(), rig->Stored()[0].ID);
}

TEST_F(TxAreaTest, PostStoresThePageOnceWhetherOrNotAnEditorIsOpen) {
    rig->AddRow("1", false);
    struct PostCase {
        const char* name;
        const char* typed;  // nullptr: no cell editor is open
        const char* stored;
    };
    const PostCase cases[] = {
        {"no open editor", nullptr, "1"},
        {"an open editor left as it was", "1", "1"},
        {"an open editor with a change", "2AB", "2AB"},
    };
    for (const PostCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case posts the same row, so the expected ID is taken relative to the one before
        // this post.
        const int64_t before = rig->Stored()[0].ID;
        if (c.typed) {
            // The editor is opened on the identifier cell (column 2), which makes it the open
            // editor that Post must commit before it stores.
            rig->view->setCurrentIndex(rig->model->index(0, 2));
            rig->view->edit(rig->model->index(0, 2));
            auto* editor = qobject_cast<QLineEdit*>(rig->view->indexWidget(rig->model->index(0, 2)));
            ASSERT_TRUE(editor);
            editor->setText(c.typed);
        }
        rig->Click("cxGrid1NavigatorPost");
        const auto stored = rig->Stored();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].MsgID.toString(), c.stored);
        EXPECT_EQ(stored[0].ID, before + 1);  // rewritten exactly once
        EXPECT_EQ(rig->model->CellText(0, 0).toLongLong(), stored[0].ID);
    }
    EXPECT_TRUE(rig->prompter.shown.empty());
}

TEST_F(TxAreaTest, TheNamedHandlersAreThePagesEntryPoints) {
    TxArea& area = *rig->area;
    SendControl& basic = *area.Engine().SendControls[0];
    FakeClock clock;
    // With the engine on a FakeClock, ticks become due only through Advance, so the count of rows
    // sent below is exact.
    area.Engine().SetClock(clock.Fn());
    rig->AddRow("100", true);
    rig->AddRow("200", true, "5");

    // LoadBasicTxRecords reads the stored page again; its rows count their delay from 0.
    QSqlQuery q(rig->db->Connection());
    // The remarks are changed behind the model's back and a countdown is left on row 1. The reload
    // then has to show the database's text and reset the countdown.
    ASSERT_TRUE(q.exec("UPDATE VLTxRecord SET Remark='外部'"));
    rig->model->SetDelayLeft(1, 3);
    ASSERT_TRUE(area.LoadBasicTxRecords());
    EXPECT_EQ(rig->model->CellText(1, 14), "外部");
    EXPECT_EQ(rig->model->DelayLeft(1), 0);

    // The new-row handler gives a row the defaults; the after-post handler stores the grid's page.
    area.cxGrid1TableView1DataControllerNewRecord(*area.Page(0), 0);
    EXPECT_EQ(rig->model->CellText(0, 2), "");
    EXPECT_EQ(rig->model->CellText(0, 1), "0");
    EXPECT_EQ(rig->model->CellText(0, 12), "扩展帧");
    area.cxGrid1TableViewDataControllerAfterPost(*area.Page(0));
    auto stored = rig->Stored();
    ASSERT_EQ(stored.size(), 2u);
    // After-post wrote row 0's new empty identifier over the stored 100. Row 200 is still stored.
    EXPECT_EQ(stored[0].MsgID.toString(), "");
    EXPECT_EQ(stored[1].MsgID.toString(), "200");

    // The before-delete handler takes the row out of the database; the grid removes it after.
    EXPECT_TRUE(area.cxGrid1TableView1DataControllerBeforeDelete(*area.Page(0), 0));
    EXPECT_EQ(rig->Stored().size(), 1u);
    EXPECT_EQ(rig->model->RowCount(), 2);
    ASSERT_TRUE(rig->model->removeRows(0, 1));

    // Only Enter sends, and only while the port is open; the timer handler runs the due ticks.
    area.cxGrid1TableView1KeyPress(QChar(13));
    EXPECT_FALSE(rig->timer->isActive());
    area.SetPortOpen(true);
    area.cxGrid1TableView1KeyPress(QChar('a'));
    EXPECT_FALSE(rig->timer->isActive());
    area.cxGrid1TableView1KeyPress(QChar(13));
    EXPECT_TRUE(rig->timer->isActive());
    clock.Advance(std::chrono::milliseconds(6));  // row 200 is counted down 5 ticks, sent on the 6th
    area.AutoSendTimerDefaultTimer(basic);
    // Only 0x200 goes out, because the new-row handler left row 0 unchecked. With timed sending
    // off, the pass ends and the timer stops.
    ASSERT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(sender.frames[0].MsgID, 0x200u);
    EXPECT_FALSE(rig->timer->isActive());

    // The send button's handler starts a fresh one-shot pass over the checked rows.
    area.cxButtonSendDefaultClick(basic);
    EXPECT_TRUE(rig->timer->isActive());
    // The box's handler runs on every toggle, not only on a click.
    rig->autoSend->setChecked(true);
    rig->autoSend->setChecked(false);  // unticked: timed sending stops
    EXPECT_FALSE(rig->timer->isActive());
    rig->autoSend->setChecked(true);
    EXPECT_TRUE(rig->timer->isActive());
    EXPECT_TRUE(rig->prompter.shown.empty());
}

TEST_F(TxAreaTest, CheckClickPostsAndEditorsFollowTheMasks) {
    rig->AddRow("", false);
    // A click on the check cell toggles it and stores the row immediately; the second click stores
    // "0".
    rig->ClickCell(0, 1);
    EXPECT_EQ(rig->model->CellText(0, 1), "1");
    EXPECT_EQ(rig->Stored()[0].Checked.toString(), "1");
    rig->ClickCell(0, 1);
    EXPECT_EQ(rig->Stored()[0].Checked.toString(), "0");

    // Typing into the identifier cell: the mask drops what it refuses; Tab commits and moves on.
    rig->view->setCurrentIndex(rig->model->index(0, 2));
    rig->view->setFocus();
    rig->view->edit(rig->model->index(0, 2));
    auto* editor = qobject_cast<QLineEdit*>(rig->view->indexWidget(rig->model->index(0, 2)));
    ASSERT_TRUE(editor);
    editor->clear();
    // G and x are not hexadecimal digits, so the mask drops them and "18" remains.
    QTest::keyClicks(editor, "1G8x");
    EXPECT_EQ(editor->text(), "18");
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(rig->Stored()[0].MsgID.toString(), "18");
    // Tab moves on to the length cell, column 3.
    EXPECT_EQ(rig->view->currentIndex().column(), 3);
}

TEST_F(TxAreaTest, TabWrapsToTheNextRow) {
    rig->AddRow("1", false);
    rig->AddRow("2", false);
    rig->view->setFocus();
    rig->view->setCurrentIndex(rig->model->index(0, 15));  // last visible cell of row 0
    // Columns 0 and 16 are hidden, so Tab from column 15 wraps to column 1 of the next row, and
    // Backtab returns.
    QTest::keyClick(rig->view, Qt::Key_Tab);
    EXPECT_EQ(rig->view->currentIndex(), rig->model->index(1, 1));
    QTest::keyClick(rig->view, Qt::Key_Backtab);
    EXPECT_EQ(rig->view->currentIndex(), rig->model->index(0, 15));
}

TEST_F(TxAreaTest, EnterSendsOnlyWhileThePortIsOpenAndCommitsTheOpenEditor) {
    rig->AddRow("", true);
    rig->view->setFocus();
    // With the port closed, Enter is ignored and no send pass starts.
    QTest::keyClick(rig->view, Qt::Key_Return);
    EXPECT_FALSE(rig->timer->isActive());  // port closed

    rig->area->SetPortOpen(true);
    // Opening the port enables both send controls.
    EXPECT_TRUE(rig->sendButton->isEnabled());
    EXPECT_TRUE(rig->autoSend->isEnabled());
    rig->view->setCurrentIndex(rig->model->index(0, 2));
    rig->view->edit(rig->model->index(0, 2));
    auto* editor = qobject_cast<QLineEdit*>(rig->view->indexWidget(rig->model->index(0, 2)));
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "7E5");
    // A single Return both commits "7E5" and sends. The frame is awaited because sending runs from
    // the timer, not within the key press.
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return !sender.frames.empty(); }));
    EXPECT_EQ(sender.frames[0].MsgID, 0x7E5u);
    EXPECT_EQ(rig->Stored()[0].MsgID.toString(), "7E5");
    EXPECT_TRUE(rig->prompter.shown.empty());
}

TEST_F(TxAreaTest, EmptyIdShowsItsMessageAndFocusesTheIdentifierCell) {
    rig->AddRow("1", true);
    rig->AddRow("", true);
    rig->area->SetPortOpen(true);
    // The current cell is away from the identifier column, so the check below shows that focus
    // moves there.
    rig->view->setCurrentIndex(rig->model->index(0, 5));
    QTest::mouseClick(rig->sendButton, Qt::LeftButton);
    // Row 0 is sent, then the pass stops at row 1's empty identifier: one frame, one message, and
    // the current cell on that row's identifier.
    ASSERT_TRUE(WaitFor([&] { return !rig->timer->isActive(); }));
    EXPECT_EQ(rig->prompter.Texts(), QStringList{"ID不能为空"});
    EXPECT_EQ(sender.frames.size(), 1u);
    EXPECT_EQ(rig->view->currentIndex(), rig->model->index(1, 2));
}

TEST_F(TxAreaTest, TimedSendingRunsAcrossAPortClose) {
    rig->AddRow("1", true);
    rig->area->SetPortOpen(true);
    rig->interval->setText("5");
    QTest::mouseClick(rig->autoSend, Qt::LeftButton);
    ASSERT_TRUE(rig->autoSend->isChecked());
    ASSERT_TRUE(WaitFor([&] { return sender.frames.size() >= 2; }));
    // Closing the port disables both controls, but the running timed send keeps going; two more
    // frames must arrive after the close.
    rig->area->SetPortOpen(false);
    EXPECT_FALSE(rig->autoSend->isEnabled());
    EXPECT_FALSE(rig->sendButton->isEnabled());
    const size_t before = sender.frames.size();
    ASSERT_TRUE(WaitFor([&] { return sender.frames.size() >= before + 2; }));
    EXPECT_TRUE(rig->timer->isActive());
}

TEST_F(TxAreaTest, RowsComeBackInOrderAfterARestart) {
    rig->AddRow("100", true, "5");
    rig->AddRow("200", false);
    rig->AddRow("300", true);
    // The remark has a quote and non-ASCII text, so a restart shows that both are stored and read
    // back as typed.
    rig->model->setData(rig->model->index(1, 14), "第二行 'x'");
    rig->model->setData(rig->model->index(2, 12), "标准帧");
    rig->view->setCurrentIndex(rig->model->index(0, 13));
    rig->view->edit(rig->model->index(0, 14));
    auto* editor = qobject_cast<QLineEdit*>(rig->view->indexWidget(rig->model->index(0, 14)));
    ASSERT_TRUE(editor);
    editor->setText("typed, not yet committed");
    rig->area->CommitOpenEditors();  // as the main window does before it closes the database

    // Columns 1 to 15 are snapshotted; the hidden stored ID in column 0 and column 16 are left out
    // of the comparison.
    std::vector<std::vector<QString>> before;
    for (int r = 0; r < rig->model->RowCount(); ++r) {
        std::vector<QString> cells;
        for (int c = 1; c < 16; ++c)
            cells.push_back(rig->model->CellText(r, c));
        before.push_back(cells);
    }
    // Destroying the rig first releases its database, so the new rig on the same directory loads
    // only what was stored.
    rig.reset();
    AreaRig again(dir, sender);
    ASSERT_EQ(again.model->RowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        for (int c = 1; c < 16; ++c)
            EXPECT_EQ(again.model->CellText(r, c), before[size_t(r)][size_t(c - 1)]) << r << "," << c;
        // Every reloaded row starts its countdown at 0, including row 0, which was given a delay
        // of 5.
        EXPECT_EQ(again.model->DelayLeft(r), 0);
    }
    EXPECT_EQ(again.model->CellText(0, 14), "typed, not yet committed");
}
}  // namespace
