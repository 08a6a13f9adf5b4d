// The chart page editor on a real database file with real widgets (offscreen): its openers, the
// messages of its checks with nothing stored, adding, changing and deleting pages and charts,
// and a save the database refuses.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include <QStandardItemModel>
#include "ChartDatabase.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "EditRxChartForm.h"
#include "GridView.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"

using namespace chart_page_editor;

namespace {

// Each test starts from one stored page "P", two divisions across and one down, holding two charts
// side by side with one series each. The window then has three tabs: the text tab at 0, "P" at 1
// and the new-page tab at 2. The checks on counts of 1 page, 2 charts and 3 tabs all refer to this
// start.
class ChartPageEditorTest : public ::testing::Test {
protected:
    // An ASSERT failing here only leaves SetUp, and gtest then skips the test body, so a database
    // that will not open is reported with its error text instead of failing later on a null
    // pointer.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(data.Open(&error)) << error.toStdString();
        db = &data.Db();
        q = &data.Query();
        page =
            data.AddPage(QStringLiteral("P"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2"));
        // The lefts 0 and 1 put the two charts in the two columns of the 2-across page; every
        // other field of c keeps its default.
        for (const char* left : {"0", "1"}) {
            ChartDatabase::Chart c;
            c.left = QString::fromLatin1(left);
            c.leftAxis = QStringLiteral("值");
            c.bottomAxis = QStringLiteral("点");
            c.seriesNum = QStringLiteral("1");
            ChartDatabase::Series series;
            series.name = QStringLiteral("s");
            series.xid = QStringLiteral("0");
            series.yid = QStringLiteral("00000001");
            data.AddSeries(page, data.AddChart(page, c), series);
        }
        // The prompter records each message instead of showing a dialog and answers questions from
        // its questionAnswers queue; the tests read the messages back through prompter.shown.
        area = std::make_unique<RxArea>(handOver, pending, prompter);
        menu = std::make_unique<QMenu>();
        area->BuildRxPages(*db, menu.get());
        // The window is shown at a fixed size and events are run so the tabs have real sizes
        // before any test reads a chart geometry.
        area->resize(800, 400);
        area->show();
        QApplication::processEvents();
    }
    // Members are destroyed in reverse order of declaration, which would delete the menu before
    // the area that filled it. Resetting here removes the area first, while its menu, prompter and
    // other inputs still exist.
    void TearDown() override { area.reset(); }

    QTabWidget* Tabs() { return area->PageControl(); }
    int Count(const QString& sql) { return data.Count(sql); }
    QString Stored(const QString& sql) { return data.Stored(sql); }
    // Hidden entries are skipped, so after a page is deleted and a new one of the same name added,
    // only the live entry is found. Returns nullptr when no visible entry has the text.
    QAction* MenuItem(const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text && a->isVisible()) return a;
        return nullptr;
    }
    QStringList VisibleMenu() {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible()) texts << a->text();
        return texts;
    }
    // Null whenever no editor is open, which is how the tests check that a save or cancel closed
    // it.
    TEditRxChartForm* Form() { return area->EditRxChartForm(); }
    // Pending events are run after the cancel so the form is gone before the next Form() check.
    void Close() {
        if (Form()) Form()->cxButtonCancelClick();
        QApplication::processEvents();
    }
    // A single click on the last tab, the new-page tab, opens the editor in add mode, as the
    // opener table below shows.
    TEditRxChartForm* OpenAdd() {
        area->cxPageControl2Click(Tabs()->count() - 1);
        return Form();
    }
    QLineEdit* Field(const char* name) { return Form()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // The grid's columns run chart type, left axis name, bottom axis name, start x, start y, width
    // and height, as the check messages below show. A row is appended only when row is at or past
    // the current count, so rows must be filled in order 0, 1, ... and an existing row is
    // overwritten.
    void Row(int row, const QStringList& cells) {
        GridView* grid = Form()->Grid();
        if (row >= grid->model()->rowCount()) Form()->Grid()->AppendRow();
        for (int c = 0; c < cells.size(); ++c)
            Form()->Cells()->setItem(row, c, new QStandardItem(cells[c]));
    }
    // Width and height are the page's division counts across and down.
    void Page(const QString& name, const QString& w, const QString& h) {
        Field("cxTextEditName")->setText(name);
        Field("cxMaskEditWidth")->setText(w);
        Field("cxMaskEditHeight")->setText(h);
    }
    void Save() {
        Form()->findChild<QPushButton*>(QStringLiteral("cxButtonSave"))->click();
        QApplication::processEvents();
    }

    ChartDatabase data;
    ConfigDatabase* db = nullptr;
    ConfigQuery* q = nullptr;
    int64_t page = 0;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<RxArea> area;
    std::unique_ptr<QMenu> menu;
};

// The text tab never opens the editor. A page tab opens it only on a double click or through its
// menu entry. The new-page tab opens it on a single click or through "新建", but not on a double
// click.
TEST_F(ChartPageEditorTest, OpenersByTabAndGesture) {
    enum Gesture { Click, DoubleClick, Menu };
    struct Case {
        int tab;  // -1: the new-page tab
        Gesture gesture;
        const char* caption;  // nullptr: nothing opens
        bool adding;
    } cases[] = {
        {0, Click, nullptr, false},        {0, DoubleClick, nullptr, false},
        {1, Click, nullptr, false},        {1, DoubleClick, "修改 [P] 页面", false},
        {1, Menu, "修改 [P] 页面", false}, {-1, Click, "添加新页面", true},
        {-1, DoubleClick, nullptr, false}, {-1, Menu, "添加新页面", true},
    };
    for (const Case& c : cases) {
        // -1 stands for the last tab, which is 2 with the start data.
        const int tab = c.tab < 0 ? Tabs()->count() - 1 : c.tab;
        SCOPED_TRACE(std::to_string(tab) + " / " + std::to_string(int(c.gesture)));
        if (c.gesture == Click) area->cxPageControl2Click(tab);
        if (c.gesture == DoubleClick) area->cxPageControl2DblClick(tab);
        if (c.gesture == Menu) {
            QAction* item = MenuItem(c.tab < 0 ? QStringLiteral("新建") : QStringLiteral("P"));
            ASSERT_TRUE(item);
            item->trigger();
        }
        // A null caption means the gesture must open nothing, and continue skips the Close since
        // there is nothing to close.
        if (!c.caption) {
            EXPECT_FALSE(Form());
            continue;
        }
        ASSERT_TRUE(Form());
        EXPECT_EQ(Form()->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(Form()->NewPageMode(), c.adding);
        EXPECT_EQ(Tabs()->currentIndex(), tab);
        // Editing an existing page shows its name locked and one grid row per stored chart, two
        // here.
        if (!c.adding) {
            EXPECT_EQ(Field("cxTextEditName")->text(), QStringLiteral("P"));
            EXPECT_FALSE(Field("cxTextEditName")->isEnabled());
            EXPECT_EQ(Form()->Grid()->model()->rowCount(), 2);
        }
        Close();
        EXPECT_FALSE(Form());
    }
}

// Row 0 is a Y-T chart in column 0 and row 1 an X-Y chart in column 1, each one column wide and
// two rows high on a 2×2 page. The left axis name mixes a single quote, a double quote and a
// character outside the basic plane, and it must be stored unchanged.
TEST_F(ChartPageEditorTest, AddingAPageOfTwoChartsSideBySide) {
    ASSERT_TRUE(OpenAdd());
    Page(QStringLiteral("Engine"), QStringLiteral("2"), QStringLiteral("2"));
    Row(0, {"Y-T", "速度'\"𠀀", "时间", "0", "0", "1", "2"});
    Row(1, {"X-Y", "y", "x", "1", "0", "1", "2"});
    Save();
    EXPECT_TRUE(prompter.shown.empty()) << prompter.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form());
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT PageName || '/' || ChartWidthDivNum || '/' || ChartHeightDivNum || '/' "
                              "|| ChartNum AS v FROM VLRxPage WHERE PageName='Engine'")),
        QStringLiteral("Engine/2/2/2"));
    EXPECT_EQ(Stored(QStringLiteral(
                  "SELECT LeftAxisName AS v FROM VLRxChart WHERE ChartType='Y-T' ORDER BY ID DESC")),
              QStringLiteral("速度'\"𠀀"));
    // Four charts: the two of "P" plus the two just added.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxChart")), 4);
    // The new page's tab goes in before the new-page tab, which moves from index 2 to 3.
    ASSERT_EQ(Tabs()->count(), 4);
    EXPECT_EQ(Tabs()->tabText(2), QStringLiteral("Engine"));
    EXPECT_EQ(Tabs()->tabText(3).trimmed(), QString());
    EXPECT_EQ(VisibleMenu(), (QStringList{"新建", "P", "Engine"}));

    RxChartPage* tab = area->ChartPages().Page(2);
    Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_EQ(tab->Info->Charts.size(), 2u);
    RxChart* first = tab->Info->Charts[0]->Chart;
    RxChart* second = tab->Info->Charts[1]->Chart;
    EXPECT_EQ(first->objectName(), QStringLiteral("RxPage2Chart1"));
    // Every new chart takes the next number of the name counter.
    EXPECT_EQ(second->objectName(), QStringLiteral("RxPage3Chart2"));
    EXPECT_TRUE(second->Core().IsXY());
    // Width 1 of 2 divisions and height 2 of 2 give half the tab's width and all its height; on a
    // tab w wide the second chart starts at x = w/2.
    EXPECT_EQ(first->geometry(), QRect(0, 0, tab->width() / 2, tab->height()));
    EXPECT_EQ(second->geometry(), QRect(tab->width() / 2, 0, tab->width() / 2, tab->height()));
    EXPECT_TRUE(second->findChild<QPushButton*>(second->objectName() + QStringLiteral("BtnConfig")));

    // The "新建" entry opens the add on the new-page tab again.
    MenuItem(QStringLiteral("新建"))->trigger();
    ASSERT_TRUE(Form());
    EXPECT_TRUE(Form()->NewPageMode());
    // Index 3, because the new-page tab moved there when "Engine" took index 2.
    EXPECT_EQ(Form()->EditedTabIndex(), 3);
}

// Each case breaks one rule. The save must show exactly one warning with that rule's text, keep
// the form open, and leave the database and tabs as SetUp made them.
TEST_F(ChartPageEditorTest, EveryCheckShowsItsMessageAndStoresNothing) {
    struct Case {
        const char* name;
        const char* w;
        const char* h;
        std::vector<QStringList> rows;
        const char* message;
    };
    // A 1×1 chart at (0,0), which fits the 2×2 page used by every case.
    const QStringList ok = {"Y-T", "v", "t", "0", "0", "1", "1"};
    // On a 2×2 page start positions run 0 and 1, so an x or y of 2 is out of range. A second row
    // at x 1 with width 2 ends at 3, past the 2 divisions, and likewise for y 1 with height 2. The
    // names "文本显示" and "新建", the text tab's caption and the menu's new entry, count as taken.
    const std::vector<Case> cases = {
        {"", "2", "2", {ok}, "名称不能为空!"},
        {"   ", "2", "2", {ok}, "名称不能为空!"},
        {"My Page", "2", "2", {ok}, "名称包含非法字符!"},
        {"P", "2", "2", {ok}, "名称包含非法字符!"},
        {"Good", "2", "2", {}, "请至少添加一个Chart!"},
        {"Good", "", "2", {ok}, "宽度份数不能为空!"},
        {"Good", "2", "", {ok}, "高度份数不能为空!"},
        {"文本显示", "2", "2", {ok}, "页名称不能相同!"},
        {"新建", "2", "2", {ok}, "页名称不能相同!"},
        {"Good", "2", "2", {{"Y-T", "", "t", "0", "0", "1", "1"}}, "\"纵坐标名称\"字段不能为空!"},
        {"Good", "2", "2", {{"Y-T", "v", "t", "2", "0", "1", "1"}}, "起始位置(x)超出范围!"},
        {"Good", "2", "2", {{"Y-T", "v", "t", "0", "2", "1", "1"}}, "起始位置(y)超出范围!"},
        {"Good", "2", "2", {ok, {"Y-T", "v", "t", "1", "0", "2", "1"}}, "Chart横坐标位置超出范围!"},
        {"Good", "2", "2", {ok, {"Y-T", "v", "t", "0", "1", "1", "2"}}, "Chart纵坐标位置超出范围!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(OpenAdd());
        Page(QString::fromUtf8(c.name), QString::fromUtf8(c.w), QString::fromUtf8(c.h));
        for (size_t r = 0; r < c.rows.size(); ++r)
            Row(int(r), c.rows[r]);
        // Cleared before each save so only that save's messages are counted.
        prompter.shown.clear();
        Save();
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, QStringLiteral("警告"));
        EXPECT_EQ(prompter.shown[0].text, QString::fromUtf8(c.message));
        EXPECT_TRUE(Form());
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxPage")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxChart")), 2);
        EXPECT_EQ(Tabs()->count(), 3);
        // Closed so the next case opens a fresh add form.
        Close();
    }
}

// The page has 3×3 divisions and one chart placed at (1,1) with size 1×1. The stored cell becomes
// (0,0,1,1) and the chart covers the whole tab.
TEST_F(ChartPageEditorTest, ASingleRowFillsTheTab) {
    ASSERT_TRUE(OpenAdd());
    Page(QStringLiteral("Solo"), QStringLiteral("3"), QStringLiteral("3"));
    Row(0, {"Y-T", "v", "t", "1", "1", "1", "1"});
    Save();
    ASSERT_FALSE(Form());
    RxChartPage* tab = area->ChartPages().Page(2);
    Tabs()->setCurrentIndex(2);
    QApplication::processEvents();
    const TRxChartInfo& r = *tab->Info->Charts.at(0);
    EXPECT_EQ((std::array<int, 4>{r.Left, r.Top, r.Width, r.Height}), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(r.Chart->geometry(), tab->rect());
}

// Deleting a grid row removes the chart and its series from the database at once, and Cancel does
// not bring them back. Charts go from 2 to 1, series from 2 to 1, and the page's chart list and
// the area's list shrink with them.
TEST_F(ChartPageEditorTest, ADeletedChartStaysDeletedAfterCancel) {
    area->cxPageControl2DblClick(1);
    ASSERT_TRUE(Form());
    Form()->Grid()->setCurrentIndex(Form()->Grid()->model()->index(0, 0));
    Form()->Grid()->DeleteRow();
    Close();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxChart")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxSeries")), 1);
    EXPECT_EQ(area->ChartPages().Page(1)->Info->Charts.size(), 1u);
    EXPECT_EQ(area->ChartPages().Charts().size(), 1u);
}

// Editing is started before the cell is changed. Afterwards the changed row's RowAction reads 2
// and the untouched row's reads 0.
TEST_F(ChartPageEditorTest, ChangingAChartRowStoresIt) {
    area->cxPageControl2DblClick(1);
    ASSERT_TRUE(Form());
    Form()->cxGridRxConfigTableView1Editing();
    Form()->Cells()->setItem(1, ColLeftAxis, new QStandardItem(QStringLiteral("转速")));
    EXPECT_EQ(Form()->RowAction(1), 2);
    EXPECT_EQ(Form()->RowAction(0), 0);
    Save();
    EXPECT_FALSE(Form());
    // Ordered by ID, the first chart keeps "值" and the second now has "转速".
    EXPECT_EQ(
        Stored(QStringLiteral("SELECT group_concat(LeftAxisName, ',') AS v FROM (SELECT LeftAxisName FROM "
                              "VLRxChart ORDER BY ID)")),
        QStringLiteral("值,转速"));
    RxChart* changed = area->ChartPages().Page(1)->Info->Charts[1]->Chart;
    EXPECT_EQ(changed->yAxis->label(), QStringLiteral("转速"));
    // A changed chart gets the blank top title, series or not; an unchanged one keeps its own.
    ASSERT_EQ(changed->Core().SeriesCount(), 1u);
    EXPECT_TRUE(changed->xAxis2->visible());
    EXPECT_EQ(changed->xAxis2->label(), QStringLiteral(" "));
    EXPECT_EQ(changed->xAxis2->labelFont().pointSize(), 22);
    EXPECT_FALSE(area->ChartPages().Page(1)->Info->Charts[0]->Chart->xAxis2->visible());
}

// The delete asks a question, answered yes from the queue. The page and its series leave the
// database, while its tab stays at index 1, hidden and renamed, so the page re-added below lands
// at tab 2.
TEST_F(ChartPageEditorTest, ADeletedPagesNameCanBeReusedAndItsOwnEntryHides) {
    area->cxPageControl2DblClick(1);
    ASSERT_TRUE(Form());
    prompter.questionAnswers.push_back(true);
    Form()->findChild<QPushButton*>(QStringLiteral("cxButtonDelete"))->click();
    QApplication::processEvents();
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::Question);
    EXPECT_EQ(prompter.shown.back().title, QStringLiteral("警告"));
    EXPECT_EQ(prompter.shown.back().text, QStringLiteral("确定删除该页面？"));
    EXPECT_EQ(prompter.shown.back().icon, Prompter::Icon::Information);
    EXPECT_FALSE(Form());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxPage")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxSeries")), 0);
    EXPECT_FALSE(Tabs()->isTabVisible(1));
    EXPECT_EQ(Tabs()->widget(1)->objectName(), QStringLiteral("RxP_DELETED"));
    EXPECT_EQ(VisibleMenu(), (QStringList{"新建"}));

    ASSERT_TRUE(OpenAdd());
    Page(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("1"));
    Row(0, {"Y-T", "v", "t", "0", "0", "1", "1"});
    Save();
    // The only message is the delete question from before, so the new "P" was not refused as a
    // duplicate of the deleted page.
    EXPECT_TRUE(prompter.shown.size() == 1u) << prompter.Texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form());
    EXPECT_EQ(VisibleMenu(), (QStringList{"新建", "P"}));
    // The entry's data is 1 while its tab is 2: page entries carry the tab index less one,
    // counting the hidden tab.
    EXPECT_EQ(MenuItem(QStringLiteral("P"))->data().toInt(), 1);
    MenuItem(QStringLiteral("P"))->trigger();
    ASSERT_TRUE(Form());
    EXPECT_EQ(Form()->EditedTabIndex(), 2);
}

// The trigger refuses every insert into VLRxChart, so the save fails on its chart rows.
TEST_F(ChartPageEditorTest, AFailedSaveLeavesDatabaseAndWindowAsTheyWere) {
    q->ExecuteSql(
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON VLRxChart BEGIN SELECT RAISE(ABORT, "
                       "'refused'); END"));
    ASSERT_TRUE(OpenAdd());
    Page(QStringLiteral("Engine"), QStringLiteral("1"), QStringLiteral("1"));
    Row(0, {"Y-T", "v", "t", "0", "0", "1", "1"});
    Save();
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(Form());
    // Still one page, as at the start: the new page row is not kept once its chart insert fails.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) AS n FROM VLRxPage")), 1);
    EXPECT_EQ(Tabs()->count(), 3);
    // The last tab is still the blank new-page tab, and no tab was added for "Engine".
    EXPECT_EQ(Tabs()->tabText(2).trimmed(), QString());
    EXPECT_EQ(VisibleMenu(), (QStringList{"新建", "P"}));
}

// All columns before ColRecord must be shown and lie fully inside the viewport without a
// horizontal scroll bar. The form may grow freely but never shrinks below 552×351.
TEST_F(ChartPageEditorTest, OpensWideEnoughForEveryColumnAndResizesNoSmallerThanDesigned) {
    area->cxPageControl2DblClick(1);
    TEditRxChartForm* form = Form();
    ASSERT_TRUE(form);
    QApplication::processEvents();
    GridView* grid = form->Grid();
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    for (int c = 0; c < ColRecord; ++c) {
        EXPECT_FALSE(grid->isColumnHidden(c)) << c;
        const QRect cell = grid->visualRect(grid->model()->index(0, c));
        EXPECT_TRUE(grid->viewport()->rect().contains(cell)) << c;
    }
    EXPECT_GE(form->width(), 552);
    EXPECT_EQ(form->minimumSize(), QSize(552, 351));
    const QSize opened = form->size();
    form->resize(opened + QSize(120, 80));
    EXPECT_EQ(form->size(), opened + QSize(120, 80));
    // A request smaller than the minimum size is clamped to it.
    form->resize(200, 150);
    EXPECT_EQ(form->size(), QSize(552, 351));
    Close();
}

}  // namespace
