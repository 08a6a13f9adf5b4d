// The overview in the window: its rows after frames from the adapter, its row actions (the basic
// page's new row stored in the database, the filter terms, the copied rows), the stored menu
// switch, and the status bar's rates.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "DisplayFilter.h"
#include "IdOverview.h"
#include "IdOverviewModel.h"
#include "IdOverviewPanel.h"
#include "LinkRates.h"
#include "OverviewDock.h"
#include "PtyPair.h"
#include "RxArea.h"
#include "SettingsStore.h"
#include "TestFrames.h"
#include "TxArea.h"
#include "TxGridModel.h"
#include "TxPage.h"
#include "TxStore.h"

namespace {

class OverviewWindowTest : public AppFixture {
protected:
    static QStringList ShownRow(QTableView* table, int row) {
        QStringList cells;
        for (int c = 0; c < IdOverviewModel::kColumns; ++c)
            cells << table->model()->index(row, c).data().toString();
        return cells;
    }
    static bool StoredSwitch(TMainForm& form) {
        ConfigQuery q(*form.Database());
        const auto stored = ReadViewFilterSettings(q);
        return stored && stored->ShowOverview;
    }
    PtyPair pty;
};

TEST_F(OverviewWindowTest, RowsFromTheAdapterTheirActionsAndTheStoredSwitch) {
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    QAction* menuSwitch = Action(*form, "MenuShowOverview");
    auto* dock = Find<QDockWidget>(form.get(), "IdOverviewDock");
    ASSERT_TRUE(menuSwitch && dock);
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("ID概览"));
    EXPECT_EQ(menuSwitch->text(), QStringLiteral("显示ID概览"));
    // A new workspace starts with the overview hidden.
    EXPECT_FALSE(menuSwitch->isChecked());
    EXPECT_FALSE(dock->isVisibleTo(form.get()));
    form->show();
    menuSwitch->trigger();
    EXPECT_TRUE(menuSwitch->isChecked());
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(StoredSwitch(*form));

    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    const CanMessage frames[] = {MakeFrame(0x321, 0, 0, 2, {0x10, 0x20}),
                                 MakeFrame(0x1ABCDEF0, 1, 0, 1, {0xAA}),
                                 MakeFrame(0x321, 0, 0, 2, {0x10, 0x21}), MakeFrame(0x05, 0, 1, 4)};
    for (const CanMessage& m : frames)
        ASSERT_TRUE(pty.WriteFrame(m));
    ASSERT_TRUE(WaitFor([&] { return form->CanLink().GetRxPackages() == std::size(frames); }));
    form->RxPackageTimerTimer();
    IdOverviewPanel* panel = form->Rx().OverviewPanel();
    QTableView* table = panel->Table();
    EXPECT_EQ(table->accessibleName(), QStringLiteral("ID概览"));
    // The table refreshes from its own timer.
    ASSERT_TRUE(WaitFor([&] { return table->model()->rowCount() == 3; }, 5000, true));
    // Sorted by ID.
    const QStringList first = ShownRow(table, 0), second = ShownRow(table, 1), third = ShownRow(table, 2);
    EXPECT_EQ(first.mid(0, 6), (QStringList{"005", "标准帧", "远程帧", "4", "", "1"}));
    EXPECT_EQ(second.mid(0, 6), (QStringList{"321", "标准帧", "数据帧", "2", "10 21", "2"}));
    EXPECT_EQ(third.mid(0, 6), (QStringList{"1ABCDEF0", "扩展帧", "数据帧", "1", "AA", "1"}));
    EXPECT_FALSE(second.at(IdOverviewModel::kPeriod).isEmpty());
    EXPECT_TRUE(first.at(IdOverviewModel::kPeriod).isEmpty());
    EXPECT_EQ(second.at(IdOverviewModel::kLast).size(), int(std::strlen("12:34:56.789012")));
    // The changed byte is highlighted, the unchanged one not.
    const QByteArray levels =
        table->model()->index(1, IdOverviewModel::kData).data(IdOverviewModel::kHighlightRole).toByteArray();
    ASSERT_EQ(levels.size(), 8);
    EXPECT_EQ(uint8_t(levels[0]), 0);
    EXPECT_GT(uint8_t(levels[1]), 0);
    // The same in words for accessibility tools, read as a client reads the cell.
    QAccessibleTableInterface* cells = QAccessible::queryAccessibleInterface(table)->tableInterface();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->cellAt(1, IdOverviewModel::kData)->text(QAccessible::Name), QStringLiteral("10 21"));
    EXPECT_EQ(cells->cellAt(1, IdOverviewModel::kData)->text(QAccessible::Description),
              QStringLiteral("变化的字节: 1"));
    EXPECT_EQ(cells->cellAt(2, IdOverviewModel::kData)->text(QAccessible::Description), QString());

    // The row actions on the rows of 0x321 and 0x1ABCDEF0.
    table->selectRow(1);
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QSignalSpy terms(&form->Rx(), &RxArea::DisplayFilterTermsRequested);
    std::unique_ptr<QMenu> menu(panel->BuildMenu(nullptr));
    auto item = [&](const char* name) { return menu->findChild<QAction*>(QLatin1String(name)); };
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{"仅显示此ID", "隐藏此ID", "复制", "添加到基本数据发送", "清空概览"}));
    // "仅显示此ID" shows those identifiers only: nothing shown before, and no hide range over them.
    form->Rx().SetDisplayFilterText(QStringLiteral("005, !300-3FF"));
    item("OverviewShowOnly")->trigger();
    EXPECT_EQ(form->Rx().DisplayFilterText(), QStringLiteral("321, 1ABCDEF0"));
    {
        const std::optional<DisplayFilter> applied = DisplayFilter::Parse(form->Rx().DisplayFilterText());
        ASSERT_TRUE(applied);
        for (const CanMessage& m : frames)
            EXPECT_EQ(applied->Shows(m), m.MsgID != 0x05) << std::hex << m.MsgID;
    }
    item("OverviewHide")->trigger();
    // Hiding replaces the same identifiers' show items: the filter line holds what was asked last.
    EXPECT_EQ(form->Rx().DisplayFilterText(), QStringLiteral("!321, !1ABCDEF0"));
    ASSERT_EQ(terms.size(), 2);
    EXPECT_EQ(terms.at(0).at(0).toStringList(), (QStringList{"321", "1ABCDEF0"}));
    EXPECT_EQ(terms.at(1).at(0).toStringList(), (QStringList{"!321", "!1ABCDEF0"}));
    item("OverviewCopy")->trigger();
    const QStringList copied = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied.at(0).split(QLatin1Char('\t')), second);

    TxGridModel* basic = form->Tx().Page(0)->Model();
    const int rowsBefore = basic->RowCount();
    table->clearSelection();
    table->selectRow(1);
    item("OverviewAddToBasic")->trigger();
    ASSERT_EQ(basic->RowCount(), rowsBefore + 1);
    {
        ConfigQuery q(*form->Database());
        const std::vector<StoredTxRecord> stored = LoadTxRecords(q, kBasicTxPageId);
        ASSERT_EQ(int(stored.size()), rowsBefore + 1);
        const StoredTxRecord& added = stored.back();
        EXPECT_EQ(added.MsgID.toString(), QStringLiteral("321"));
        EXPECT_EQ(added.DataLen.toString(), QStringLiteral("2"));
        EXPECT_EQ(added.Data[0].toString(), QStringLiteral("10"));
        EXPECT_EQ(added.Data[1].toString(), QStringLiteral("21"));
        EXPECT_EQ(added.Format.toString(), QStringLiteral("标准帧"));
        EXPECT_EQ(added.Type.toString(), QStringLiteral("数据帧"));
        EXPECT_EQ(added.Checked.toString(), QStringLiteral("0"));
        EXPECT_EQ(added.TxInterval.toString(), QStringLiteral("0"));
    }

    // "清空计数" starts the overview again too.
    Action(*form, "MenuClearCounters")->trigger();
    EXPECT_EQ(table->model()->rowCount(), 0);
    EXPECT_EQ(form->Rx().Overview().Total(), 0u);

    // The switch comes back with the workspace.
    form.reset();
    auto again = MakeForm();
    ASSERT_TRUE(again);
    EXPECT_TRUE(Action(*again, "MenuShowOverview")->isChecked());
    EXPECT_TRUE(Find<QDockWidget>(again.get(), "IdOverviewDock")->isVisibleTo(again.get()));
    Action(*again, "MenuShowOverview")->trigger();
    EXPECT_FALSE(StoredSwitch(*again));
    EXPECT_FALSE(Find<QDockWidget>(again.get(), "IdOverviewDock")->isVisibleTo(again.get()));
}

// At the window's first size the panel shows ID to 周期; scrolled to its last column, the ID
// column stays at the left edge, and the keyboard still reaches every column.
TEST_F(OverviewWindowTest, TheFirstSizeShowsCountAndPeriodAndTheIdStaysInViewScrolledSideways) {
    auto form = MakeForm();
    ASSERT_TRUE(form);
    form->show();
    Action(*form, "MenuShowOverview")->trigger();
    const int64_t now = 1'700'000'000'000'000;
    std::vector<RxFrame> frames;
    for (uint32_t id = 0x100; id < 0x140; ++id)
        frames.push_back(RxFrame{MakeFrame(id), RxFrame::MakeStamp(now + id, false)});
    form->Rx().Overview().Add(frames.data(), frames.size(), 1);
    form->Rx().OverviewModel().Refresh();
    QCoreApplication::processEvents();
    QTableView* table = form->Rx().OverviewPanel()->Table();
    QTableView* held = form->Rx().OverviewPanel()->HeldIdView();
    ASSERT_TRUE(held);
    ASSERT_EQ(table->model()->rowCount(), int(frames.size()));
    const int shown = table->viewport()->width();
    for (int c : {IdOverviewModel::kId, IdOverviewModel::kCount, IdOverviewModel::kPeriod})
        EXPECT_LE(table->columnViewportPosition(c) + table->columnWidth(c), shown) << c;

    // The last column comes in; the ID column's caption and cells stay over the left edge.
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_GT(table->horizontalScrollBar()->value(), 0);
    EXPECT_LE(
        table->columnViewportPosition(IdOverviewModel::kLast) + table->columnWidth(IdOverviewModel::kLast),
        shown);
    EXPECT_LT(table->columnViewportPosition(IdOverviewModel::kId), 0);
    EXPECT_TRUE(held->isVisible());
    const QPoint heldAt = held->mapTo(table, QPoint(0, 0));
    const QPoint cellsAt = table->viewport()->mapTo(table, QPoint(0, 0));
    EXPECT_EQ(heldAt.x(), cellsAt.x());
    EXPECT_EQ(held->viewport()->mapTo(table, QPoint(0, 0)).y(), cellsAt.y());
    EXPECT_EQ(held->width(), table->columnWidth(IdOverviewModel::kId));
    for (int c = 0; c < IdOverviewModel::kColumns; ++c)
        EXPECT_EQ(held->isColumnHidden(c), c != IdOverviewModel::kId) << c;
    // Scrolled down too, the held column shows the same rows as the table beside it.
    table->verticalScrollBar()->setValue(20);
    QCoreApplication::processEvents();
    const int top = table->rowAt(0);
    ASSERT_GT(top, 0);
    EXPECT_EQ(held->rowAt(0), top);
    EXPECT_EQ(held->indexAt(QPoint(2, 2)).data().toString(),
              table->model()->index(top, IdOverviewModel::kId).data().toString());

    // The keyboard: Home goes to the ID cell without scrolling the rest away; Right moves to the
    // next column and brings it out from under the held one.
    table->setFocus();
    table->setCurrentIndex(table->model()->index(top, IdOverviewModel::kLast));
    const int across = table->horizontalScrollBar()->value();
    QTest::keyClick(table, Qt::Key_Home);
    EXPECT_EQ(table->currentIndex().column(), IdOverviewModel::kId);
    EXPECT_EQ(table->horizontalScrollBar()->value(), across);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->currentIndex().column(), IdOverviewModel::kFormat);
    EXPECT_GE(table->columnViewportPosition(IdOverviewModel::kFormat),
              table->columnWidth(IdOverviewModel::kId));
    // A click on the held column selects that row in the table.
    QTest::mouseClick(held->viewport(), Qt::LeftButton, {},
                      held->visualRect(held->model()->index(top + 1, 0)).center());
    EXPECT_EQ(form->Rx().OverviewPanel()->SelectedRows().size(), 1);
    EXPECT_EQ(table->currentIndex().row(), top + 1);
    EXPECT_TRUE(table->hasFocus());
    // Its caption sorts by ID as the table's own would: a click turns the order round.
    QHeaderView* caption = held->horizontalHeader();
    QTest::mouseClick(
        caption->viewport(), Qt::LeftButton, {},
        QPoint(caption->sectionViewportPosition(IdOverviewModel::kId) + 5, caption->height() / 2));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), IdOverviewModel::kId);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(table->model()->index(0, IdOverviewModel::kId).data().toString(), QStringLiteral("13F"));
    EXPECT_EQ(caption->sortIndicatorOrder(), Qt::DescendingOrder);
}

// A port closed and opened again: the time it was closed is no interval of any row.
TEST_F(OverviewWindowTest, AReopenedPortStartsEachRowsIntervalsAgain) {
    ASSERT_TRUE(pty.Ok());
    StorePort(QString::fromStdString(pty.SlavePath()), 115200);
    auto form = MakeForm();
    ASSERT_TRUE(form);
    const IdOverview& overview = form->Rx().Overview();
    auto sendThree = [&](uint64_t countAfter) {
        for (int i = 0; i < 3; ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_TRUE(pty.WriteFrame(MakeFrame(0x100, 0, 0, 1, {uint8_t(i)})));
        }
        ASSERT_TRUE(WaitFor([&] {
            form->RxPackageTimerTimer();
            const long row = overview.Find(0x100, 0, 0);
            return row >= 0 && overview.At(size_t(row)).Count == countAfter;
        }));
    };
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    sendThree(3);
    form->ClosePortClick();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    form->OpenPortClick();
    ASSERT_TRUE(form->CanLink().IsOpen());
    sendThree(6);
    const IdOverview::Row& row = overview.At(size_t(overview.Find(0x100, 0, 0)));
    // Only the two intervals since the port opened again, none spanning the closed time.
    EXPECT_EQ(row.IntervalCount, 2);
    for (int i = 0; i < row.IntervalCount; ++i)
        EXPECT_LT(row.Intervals[size_t(i)], 500'000u) << i;
    form->ClosePortClick();
}

TEST(LinkRates, FramesPerSecondAndBusLoadOverTheLastSecond) {
    LinkRates rates;
    // 10 ticks of 100 ms, 50 frames received and 10 sent per tick, each 135 bits (8-byte
    // standard data frames).
    LinkRates::Shown shown;
    for (int i = 0; i <= 10; ++i)
        shown = rates.Tick(
            {i * 100'000, uint64_t(50 * i), uint64_t(10 * i), uint64_t(50 * 135 * i), uint64_t(10 * 135 * i)},
            500'000);
    EXPECT_DOUBLE_EQ(shown.RxPerSecond, 500);
    EXPECT_DOUBLE_EQ(shown.TxPerSecond, 100);
    ASSERT_TRUE(shown.BusLoadPercent);
    EXPECT_DOUBLE_EQ(*shown.BusLoadPercent, 100.0 * 600 * 135 / 500'000);
    EXPECT_EQ(shown.Text, QStringLiteral("接收: 500 帧/秒  发送: 100 帧/秒  总线负载: 16.2%"));
    // Only the last second counts: traffic stops, and the rates fall to 0 within a second.
    for (int i = 11; i <= 21; ++i)
        shown = rates.Tick({i * 100'000, 500, 100, 500 * 135, 100 * 135}, 0);
    EXPECT_DOUBLE_EQ(shown.RxPerSecond, 0);
    EXPECT_FALSE(shown.BusLoadPercent);
    EXPECT_EQ(shown.Text, QStringLiteral("接收: 0 帧/秒  发送: 0 帧/秒"));
    // Cleared counters start the window again instead of giving a negative rate.
    shown = rates.Tick({2'200'000, 0, 0, 0, 0}, 0);
    EXPECT_DOUBLE_EQ(shown.RxPerSecond, 0);
    shown = rates.Tick({2'300'000, 30, 0, 0, 0}, 0);
    EXPECT_DOUBLE_EQ(shown.RxPerSecond, 300);
}

}  // namespace
