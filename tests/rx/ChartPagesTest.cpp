// The chart pages built from a real database file: tabs, the "接收设置" menu, chart names and
// bounds, series titles, and a hand-edited file with bad values. Real widgets, offscreen.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "ChartDatabase.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"

namespace {

// SetUp only opens the database. Each test stores its own rows and then calls Build, so what is
// built is exactly what that test stored.
class ChartPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(data.Open(&error)) << error.toStdString();
        db = &data.Db();
        q = &data.Query();
    }

    // Division counts are passed as text so tests can store values a hand-edited file might hold,
    // such as "0" or "x".
    int64_t AddPage(const QString& name, const QString& across, const QString& down, int chartNum) {
        return data.AddPage(name, across, down, chartNum);
    }
    // Position and size are text for the same reason. Every chart gets the left axis name "值" and
    // the bottom axis name "点".
    int64_t AddChart(int64_t page, const QString& type, const QString& left, const QString& top,
                     const QString& width, const QString& height) {
        return data.AddChart(page,
                             {type, left, top, width, height, QStringLiteral("值"), QStringLiteral("点")});
    }
    // Every series reads x from id 00000001 and y from id 00000002, the id the feed test sends as
    // MsgID 2. Type, color and item default to "u8", "255" and "0".
    void AddSeries(int64_t page, int64_t chart, const QString& name, const QString& k, const QString& b,
                   const QString& type = QStringLiteral("u8"), const QString& color = QStringLiteral("255"),
                   const QString& item = QStringLiteral("0")) {
        ChartDatabase::Series s;
        s.name = name;
        s.xid = QStringLiteral("00000001");
        s.yid = QStringLiteral("00000002");
        s.xItem = s.yItem = item;
        s.xType = s.yType = type;
        s.k = k;
        s.b = b;
        s.color = color;
        data.AddSeries(page, chart, s);
    }

    // Builds a fresh area and menu from whatever is stored at that moment. The area is not shown,
    // so tests that read geometry show it first.
    void Build() {
        area = std::make_unique<RxArea>(handOver, pending, prompter);
        menu = std::make_unique<QMenu>();
        area->BuildRxPages(*db, menu.get());
    }
    QTabWidget* Tabs() { return area->PageControl(); }
    // Separators appear as "-" so their position in the menu is checked too.
    QStringList MenuTexts() {
        QStringList texts;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
    // Each entry's tag, with separators left out.
    QList<int> MenuTags() {
        QList<int> tags;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) tags << a->data().toInt();
        return tags;
    }

    ChartDatabase data;
    ConfigDatabase* db = nullptr;
    ConfigQuery* q = nullptr;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<RxArea> area;
    std::unique_ptr<QMenu> menu;
};

}  // namespace

// With no page stored there are only the text tab and the blank new-page tab, whose object name is
// "Rx" followed by the new entry's caption. The menu holds "新建" and a separator, and the new
// entry's tag is 0.
TEST_F(ChartPagesTest, NoPagesGiveTheTextTabAndTheNewPageTab) {
    Build();
    ASSERT_EQ(Tabs()->count(), 2);
    EXPECT_EQ(Tabs()->tabText(0), QStringLiteral("文本显示"));
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("     "));
    EXPECT_EQ(Tabs()->widget(1)->objectName(), QStringLiteral("Rx新建"));
    EXPECT_EQ(MenuTexts(), (QStringList{QStringLiteral("新建"), QStringLiteral("-")}));
    EXPECT_EQ(MenuTags(), QList<int>{0});
    EXPECT_EQ(area->ChartPages().RxNameCounter(), 0);
    EXPECT_TRUE(prompter.shown.empty());
}

// Page 速度 holds one Y-T chart. Page 温度 holds an X-Y chart with one series and a chart typed "x-y"
// in lower case.
TEST_F(ChartPagesTest, TwoPagesNumberTheMenuAndNameTheCharts) {
    const int64_t p1 = AddPage(QStringLiteral("速度"), QStringLiteral("1"), QStringLiteral("1"), 1);
    const int64_t p2 = AddPage(QStringLiteral("温度"), QStringLiteral("2"), QStringLiteral("1"), 2);
    AddChart(p1, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
             QStringLiteral("1"));
    const int64_t c2 = AddChart(p2, QStringLiteral("X-Y"), QStringLiteral("0"), QStringLiteral("0"),
                                QStringLiteral("1"), QStringLiteral("1"));
    AddChart(p2, QStringLiteral("x-y"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
             QStringLiteral("1"));
    AddSeries(p2, c2, QStringLiteral("Speed"), QStringLiteral("0.5"), QStringLiteral("0"));
    Build();

    ASSERT_EQ(Tabs()->count(), 4);
    EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("速度"));
    EXPECT_EQ(Tabs()->widget(2)->objectName(), QStringLiteral("Rx温度"));
    EXPECT_EQ(MenuTexts(), (QStringList{QStringLiteral("新建"), QStringLiteral("-"), QStringLiteral("速度"),
                                        QStringLiteral("温度")}));
    // The new entry's tag is the page count, 2. Each page entry's tag is its tab index less one:
    // 速度 at tab 1 gets 0 and 温度 at tab 2 gets 1.
    EXPECT_EQ(MenuTags(), (QList<int>{2, 0, 1}));
    EXPECT_EQ(area->ChartPages().RxNameCounter(), 2);

    auto* page2 = area->ChartPages().Page(2);
    ASSERT_TRUE(page2 && page2->Info);
    ASSERT_EQ(page2->Info->Charts.size(), 2u);
    // Chart names join the page's tab index with a chart number that runs on across pages: 1 on
    // page 1, then 2 and 3 on page 2.
    EXPECT_EQ(area->ChartPages().Page(1)->Info->Charts[0]->Chart->objectName(),
              QStringLiteral("RxPage1Chart1"));
    RxChart* xy = page2->Info->Charts[0]->Chart;
    RxChart* lower = page2->Info->Charts[1]->Chart;
    EXPECT_EQ(xy->objectName(), QStringLiteral("RxPage2Chart2"));
    EXPECT_EQ(lower->objectName(), QStringLiteral("RxPage2Chart3"));
    EXPECT_TRUE(page2->Info->Charts[0]->IsXY);
    // Only "X-Y" exactly makes an X-Y chart.
    EXPECT_FALSE(page2->Info->Charts[1]->IsXY);
    EXPECT_FALSE(lower->Core().IsXY());
    // The chart points back at the info record that holds it.
    EXPECT_EQ(xy->Info, page2->Info->Charts[0].get());

    // Titles are concatenated; a chart without series has the blank top title of size 22.
    ASSERT_EQ(xy->Core().SeriesCount(), 1u);
    // The series title is its name with K and B appended as stored.
    EXPECT_EQ(xy->Curve(0)->name(), QStringLiteral("Speed(K=0.5, B=0)"));
    // The stored color 255 comes out as pure red, so its lowest byte is the red channel.
    EXPECT_EQ(xy->Curve(0)->pen().color(), QColor(255, 0, 0));
    EXPECT_FALSE(xy->xAxis2->visible());
    EXPECT_TRUE(lower->xAxis2->visible());
    EXPECT_EQ(lower->xAxis2->label(), QStringLiteral(" "));
    EXPECT_EQ(lower->xAxis2->labelFont().pointSize(), 22);
    EXPECT_EQ(lower->yAxis->label(), QStringLiteral("值"));
    EXPECT_EQ(lower->xAxis->label(), QStringLiteral("点"));
    EXPECT_TRUE(prompter.shown.empty());
}

// Every chart carries a strip of controls named after the chart plus a suffix, at fixed positions
// in its top left corner. The scroll check starts off with ZoomMark 0, and the width box starts at
// 100.
TEST_F(ChartPagesTest, ToolStripControls) {
    const int64_t p = AddPage(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("1"), 1);
    AddChart(p, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
             QStringLiteral("1"));
    Build();
    RxChart* chart = area->ChartPages().Charts().at(0);
    struct Control {
        const char* suffix;
        const char* caption;
        QRect geometry;
    };
    const Control controls[] = {{"BtnConfig", "设置", {2, 2, 40, 25}},
                                {"BtnClear", "清空", {44, 2, 40, 25}},
                                {"BtnSaveData", "保存数据", {86, 2, 60, 25}},
                                {"BtnSavePic", "保存图片", {148, 2, 60, 25}},
                                {"DisplayModeCheckBox", "滚动显示", {2, 31, 70, 25}},
                                {"DisplayModeWidthLabel", "显示宽度", {75, 32, 50, 25}},
                                {"DisplayModeWidthEdit", "", {130, 30, 60, 25}}};
    for (const Control& c : controls) {
        SCOPED_TRACE(c.suffix);
        auto* w = chart->findChild<QWidget*>(QStringLiteral("RxPage1Chart1") + QLatin1String(c.suffix));
        ASSERT_TRUE(w);
        EXPECT_EQ(w->geometry(), c.geometry);
        QString caption;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
        if (auto* l = qobject_cast<QLabel*>(w)) caption = l->text();
        EXPECT_EQ(caption, QString::fromUtf8(c.caption));
    }
    auto* check = chart->findChild<QCheckBox*>(QStringLiteral("RxPage1Chart1DisplayModeCheckBox"));
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->property("ZoomMark").toInt(), 0);
    EXPECT_EQ(chart->findChild<QSpinBox*>(QStringLiteral("RxPage1Chart1DisplayModeWidthEdit"))->value(), 100);
}

// Page P has 3 divisions across and 2 down, so a 600×400 tab gives 200×200 cells. The chart at
// (1,0) spanning 2×1 sits at x 200 and is 400 wide and 200 high; the chart at (0,0) spanning 1×2
// is 200 wide and 400 high. At 900×300 the cells become 300×150.
TEST_F(ChartPagesTest, CellsOnA600x400TabAndResizing) {
    const int64_t p = AddPage(QStringLiteral("P"), QStringLiteral("3"), QStringLiteral("2"), 2);
    AddChart(p, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
             QStringLiteral("2"));
    AddChart(p, QStringLiteral("Y-T"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("2"),
             QStringLiteral("1"));
    const int64_t single = AddPage(QStringLiteral("S"), QStringLiteral("3"), QStringLiteral("2"), 1);
    AddChart(single, QStringLiteral("Y-T"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("1"));
    Build();
    area->show();
    Tabs()->setCurrentIndex(1);
    RxChartPage* page = area->ChartPages().Page(1);
    page->resize(600, 400);
    EXPECT_EQ(page->Info->Charts[1]->Chart->geometry(), QRect(200, 0, 400, 200));
    EXPECT_EQ(page->Info->Charts[0]->Chart->geometry(), QRect(0, 0, 200, 400));
    page->resize(900, 300);
    EXPECT_EQ(page->Info->Charts[1]->Chart->geometry(), QRect(300, 0, 600, 150));
    EXPECT_EQ(page->Info->Charts[0]->Chart->geometry(), QRect(0, 0, 300, 300));

    // ChartNum 1: the chart fills the tab whatever its cells.
    Tabs()->setCurrentIndex(2);
    RxChartPage* full = area->ChartPages().Page(2);
    full->resize(640, 480);
    EXPECT_EQ(full->Info->Charts[0]->Chart->geometry(), QRect(0, 0, 640, 480));
}

// The page has counts "0" and "x", and the first chart starts at column 5. The five series have,
// in turn, a K of "abc", a color of "x", the type "int9", an empty item and the item "0,". All
// problems come in one message, each named and none twice.
TEST_F(ChartPagesTest, HandEditedFileLoadsAndReportsEachProblemOnce) {
    const int64_t p = AddPage(QStringLiteral("坏"), QStringLiteral("0"), QStringLiteral("x"), 2);
    const int64_t c = AddChart(p, QStringLiteral("Y-T"), QStringLiteral("5"), QStringLiteral("0"),
                               QStringLiteral("1"), QStringLiteral("1"));
    AddChart(p, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
             QStringLiteral("1"));
    AddSeries(p, c, QStringLiteral("K坏"), QStringLiteral("abc"), QStringLiteral("0"));
    AddSeries(p, c, QStringLiteral("色坏"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("u8"),
              QStringLiteral("x"));
    AddSeries(p, c, QStringLiteral("类型坏"), QStringLiteral("3"), QStringLiteral("7"),
              QStringLiteral("int9"));
    AddSeries(p, c, QStringLiteral("空"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("u8"),
              QStringLiteral("255"), QString());
    AddSeries(p, c, QStringLiteral("奇"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("u16"),
              QStringLiteral("255"), QStringLiteral("0,"));
    Build();
    ASSERT_EQ(prompter.shown.size(), 1u);
    // A problem may land in either the text or the detail of the message, so both are searched
    // together.
    const QString text = prompter.shown[0].detail + prompter.shown[0].text;
    for (const char* part : {"分格数", "“x”", "不在本页的分格之内", "K坏", "色坏", "类型坏", "“空”", "“奇”"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("类型坏")), 1) << text.toStdString();

    // The page still works: division counts of 0 count as 1 and the tab lays out without a crash.
    area->show();
    Tabs()->setCurrentIndex(1);
    RxChartPage* page = area->ChartPages().Page(1);
    page->resize(300, 200);
    // With "0" across and "x" down both taken as 1 division, the second chart, at (0,0) and 1×1,
    // fills the 300×200 tab.
    EXPECT_EQ(page->Info->Charts[1]->Chart->geometry(), QRect(0, 0, 300, 200));
    // All five series are kept despite their bad values.
    EXPECT_EQ(area->ChartPages().Charts().at(0)->Core().SeriesCount(), 5u);

    // The series of an unknown type is fed as the codec reads it: 0, scaled, so it plots B.
    CanMessage frame{};
    frame.MsgID = 2;
    frame.Data[0] = 9;
    // Frame id 2 matches the series' y id. EndBatch is called before the points are read back.
    area->ChartPages().FeedChartPages(frame);
    area->ChartPages().EndBatch();
    EXPECT_EQ(area->ChartPages().Charts().at(0)->Core().Series(2).ytPoints.Size(), 1u);
    // For the "int9" series K is 3 and B is 7, so a raw value of 0 plots as 3·0 + 7 = 7, though
    // the frame's first byte is 9.
    EXPECT_EQ(area->ChartPages().Charts().at(0)->Core().Series(2).ytPoints.At(0), 7);
}

TEST_F(ChartPagesTest, HidingADeletedPageHidesItsTabAndItsMenuItemByNumber) {
    // Two pages of the same name: the menu item is found by its number, never by its caption.
    const int64_t p1 = AddPage(QStringLiteral("同名"), QStringLiteral("1"), QStringLiteral("1"), 1);
    const int64_t p2 = AddPage(QStringLiteral("同名"), QStringLiteral("1"), QStringLiteral("1"), 1);
    AddSeries(p1,
              AddChart(p1, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("1"), QStringLiteral("1")),
              QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    AddSeries(p2,
              AddChart(p2, QStringLiteral("Y-T"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("1"), QStringLiteral("1")),
              QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("0"));
    Build();
    RxChartPages& pages = area->ChartPages();
    // One indexed feed target per chart with a series, two here.
    EXPECT_EQ(pages.Feeder().IndexedTargets(), 2u);
    pages.HidePage(1);
    EXPECT_FALSE(Tabs()->isTabVisible(1));
    EXPECT_TRUE(Tabs()->isTabVisible(2));
    QList<bool> visible;
    for (QAction* a : menu->actions())
        visible << a->isVisible();
    // The entries in order are "新建", the separator, the first 同名 and the second 同名; only the
    // hidden page's entry is hidden.
    EXPECT_EQ(visible, (QList<bool>{true, true, false, true}));
    // The hidden page drops its info record.
    EXPECT_FALSE(pages.Page(1)->Info);
    // Its chart receives no more frames.
    EXPECT_EQ(pages.Feeder().IndexedTargets(), 1u);
    EXPECT_EQ(pages.Charts().size(), 1u);
}
