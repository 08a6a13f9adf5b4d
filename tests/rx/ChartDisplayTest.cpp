// A chart on screen (offscreen platform): the scroll display, zooming and undoing it while frames
// arrive, the legend's check boxes, and the simulator's sine on a pseudo-terminal plotted end to
// end.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <thread>

#include "AdapterEngine.h"
#include "ChartDatabase.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "PtyPair.h"
#include "RtCan.h"
#include "RxArea.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxHandOver.h"
#include "ScriptedPrompter.h"
#include "WaitUntil.h"

namespace {

class ChartDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(data.Open(&error)) << error.toStdString();
        db = &data.Db();
    }

    // One page with one chart of the kind given and a series of each name (one "S" unless
    // named) on identifier 0x321, standard.
    void Build(const QString& chartType, const QString& type, const QString& items, const QString& k,
               ChartDatabase::Chart c = {}, const QStringList& names = {QStringLiteral("S")}) {
        const int64_t page = data.AddPage(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("1"), 1);
        c.type = chartType;
        const int64_t chart = data.AddChart(page, c);
        for (const QString& name : names) {
            ChartDatabase::Series series;
            series.name = name;
            series.xid = series.yid = QStringLiteral("00000321");
            series.xItem = series.yItem = items;
            series.xType = series.yType = type;
            series.k = k;
            series.color = QString();
            data.AddSeries(page, chart, series);
        }
        area = std::make_unique<RxArea>(handOver, pending, prompter);
        area->resize(800, 600);
        area->ChartPages().PortOpen = [this] { return portOpen; };
        area->BuildRxPages(*db, nullptr);
        area->show();
        area->PageControl()->setCurrentIndex(1);
        chart_ = area->ChartPages().Charts().at(0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    }

    // One receive tick's worth of frames of the series' identifier, byte 0 holding value.
    void Tick(int frames, uint8_t value = 1) {
        for (int i = 0; i < frames; ++i) {
            CanMessage m{};
            m.MsgID = 0x321;
            m.Data[0] = value;
            m.Data[1] = uint8_t(value + 1);
            RxHandOver::RxCallback(&handOver, reinterpret_cast<const uint8_t*>(&m), sizeof m,
                                   1'700'000'000'000'000);
        }
        area->RxPackageTimerTimer();
    }
    QCPRange X() {
        chart_->Refresh();
        return chart_->xAxis->range();
    }
    void Mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(type, pos, chart_->mapToGlobal(pos), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      Qt::NoModifier);
        QApplication::sendEvent(chart_, &e);
    }

    ChartDatabase data;
    ConfigDatabase* db = nullptr;
    RxHandOver handOver;
    int32_t pending = 0;
    ScriptedPrompter prompter;
    std::unique_ptr<RxArea> area;
    RxChart* chart_ = nullptr;
    bool portOpen = true;
};

}  // namespace

// The plot takes the chart's width whatever its legend holds: a layout column is as narrow as
// its narrowest row, and a legend row left alone squeezed the plot to the legend's width.
TEST_F(ChartDisplayTest, ThePlotTakesTheChartsWholeWidth) {
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    Tick(10);
    chart_->Refresh();
    QApplication::processEvents();
    ASSERT_GT(chart_->width(), 600);
    EXPECT_GT(chart_->axisRect()->width(), chart_->width() - 120);
}

TEST_F(ChartDisplayTest, ScrollDisplayFollowsTheNewestPoints) {
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    // Ticked while the port is open: the next fed frame applies it, 0 to the width while the
    // points fit in it.
    chart_->findChild<QCheckBox*>(chart_->objectName() + QStringLiteral("DisplayModeCheckBox"))->click();
    Tick(50);
    EXPECT_EQ(X().lower, 0);
    EXPECT_EQ(X().upper, 100);
    Tick(100);
    EXPECT_EQ(X().lower, 49);
    EXPECT_EQ(X().upper, 149);

    // With the port closed the width applies at once (from the largest x, at least 2).
    portOpen = false;
    chart_->findChild<QSpinBox*>(chart_->objectName() + QStringLiteral("DisplayModeWidthEdit"))->setValue(20);
    EXPECT_EQ(X().lower, 129);
    EXPECT_EQ(X().upper, 149);
    // Unticked with the port closed: automatic again.
    chart_->findChild<QCheckBox*>(chart_->objectName() + QStringLiteral("DisplayModeCheckBox"))->click();
    EXPECT_EQ(X().lower, 0);
    EXPECT_EQ(X().upper, 149);
    // "清空": nothing left, the next points start at 0.
    chart_->BtnClearClick();
    Tick(3);
    EXPECT_EQ(chart_->Core().Series(0).PointCount(), 3u);
    EXPECT_EQ(X().upper, 2);
}

TEST_F(ChartDisplayTest, ZoomSurvivesTrafficAndUndoingItScalesAgain) {
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    Tick(100);
    const QRect plot = chart_->axisRect()->rect();
    ASSERT_GT(plot.width(), 100);
    const QPoint from = plot.center() - QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint to = plot.center();
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, to, Qt::NoButton);
    Mouse(QEvent::MouseButtonRelease, to);
    EXPECT_EQ(chart_->Core().ZoomMark(), 1);
    auto* check = chart_->findChild<QCheckBox*>(chart_->objectName() + QStringLiteral("DisplayModeCheckBox"));
    EXPECT_EQ(check->property("ZoomMark").toInt(), 1);
    const QCPRange zoomed = X();
    EXPECT_GT(zoomed.lower, 0);
    EXPECT_LT(zoomed.upper, 99);

    Tick(100);
    EXPECT_EQ(X(), zoomed);

    // A double click undoes it; the next frames scale automatically.
    Mouse(QEvent::MouseButtonDblClick, to);
    EXPECT_EQ(chart_->Core().ZoomMark(), 0);
    Tick(1);
    EXPECT_EQ(X().lower, 0);
    EXPECT_EQ(X().upper, 200);

    // The keyboard zooms and undoes the same way.
    chart_->setFocus();
    QTest::keyClick(chart_, Qt::Key_Plus);
    EXPECT_EQ(chart_->Core().ZoomMark(), 1);
    Tick(5);
    EXPECT_LT(X().upper, 200);
    QTest::keyClick(chart_, Qt::Key_Home);
    Tick(1);
    EXPECT_EQ(chart_->Core().ZoomMark(), 0);
    EXPECT_EQ(X().upper, 206);
}

TEST_F(ChartDisplayTest, LegendCheckBoxHidesTheSeriesWhileTheZoomIsArmed) {
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    Tick(10);
    chart_->Refresh();
    QCPAbstractLegendItem* item = chart_->legend->item(0);
    const QPoint on = item->outerRect().center();
    Mouse(QEvent::MouseButtonPress, on);
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_FALSE(chart_->Core().Series(0).visible);
    EXPECT_FALSE(chart_->Graph(0)->visible());
    EXPECT_EQ(chart_->Core().ZoomMark(), 0);
    // Hidden, it still receives points.
    Tick(5);
    EXPECT_EQ(chart_->Core().Series(0).PointCount(), 15u);
    Mouse(QEvent::MouseButtonPress, on);
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_TRUE(chart_->Graph(0)->visible());
}

// Read by an accessibility client: the chart is named by its axis titles and its series as the
// legend shows them; each legend entry is a check box named by its series that shows and hides
// it, by its action as by a click; the tool strip keeps its captions.
TEST_F(ChartDisplayTest, AnAccessibilityClientReadsAndTogglesTheLegend) {
    ChartDatabase::Chart c;
    c.leftAxis = QStringLiteral("转速");
    c.bottomAxis = QStringLiteral("时间");
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"), c,
          {QStringLiteral("发动机"), QStringLiteral("电机")});
    Tick(3);
    chart_->Refresh();
    QAccessibleInterface* chart = QAccessible::queryAccessibleInterface(chart_);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    const QString first = chart_->Graph(0)->name();
    const QString second = chart_->Graph(1)->name();
    EXPECT_TRUE(first.startsWith(QStringLiteral("发动机")));
    EXPECT_EQ(chart->text(QAccessible::Name), "转速 / 时间: " + first + ", " + second);

    QStringList captions;
    std::vector<QAccessibleInterface*> checks;
    for (int i = 0; i < chart->childCount(); ++i) {
        QAccessibleInterface* part = chart->child(i);
        ASSERT_TRUE(part) << i;
        EXPECT_EQ(chart->indexOfChild(part), i);
        if (part->object()) {
            if (part->role() != QAccessible::StaticText) captions << part->text(QAccessible::Name);
        } else {
            checks.push_back(part);
        }
    }
    EXPECT_EQ(captions, (QStringList{"设置", "清空", "保存数据", "保存图片", "滚动显示", "显示宽度"}));
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_EQ(checks[0]->role(), QAccessible::CheckBox);
    EXPECT_EQ(checks[0]->text(QAccessible::Name), first);
    EXPECT_EQ(checks[1]->text(QAccessible::Name), second);
    EXPECT_TRUE(checks[0]->state().checkable);
    EXPECT_TRUE(checks[0]->state().checked);
    EXPECT_EQ(checks[0]->rect().center(), chart_->mapToGlobal(chart_->legend->item(0)->outerRect().center()));

    // The toggle action hides the series as a click does; a click then shows it again.
    QAccessibleActionInterface* action = checks[0]->actionInterface();
    ASSERT_TRUE(action);
    action->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_FALSE(checks[0]->state().checked);
    EXPECT_FALSE(chart_->Core().Series(0).visible);
    EXPECT_FALSE(chart_->Graph(0)->visible());
    EXPECT_TRUE(checks[1]->state().checked);
    const QPoint on = chart_->legend->item(0)->outerRect().center();
    Mouse(QEvent::MouseButtonPress, on);
    Mouse(QEvent::MouseButtonRelease, on);
    EXPECT_TRUE(checks[0]->state().checked);
    action->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(chart_->Graph(0)->visible());

    // A removed series takes its check box along; the other keeps its own.
    chart_->RemoveSeries(0);
    EXPECT_FALSE(checks[0]->isValid());
    EXPECT_EQ(chart->text(QAccessible::Name), "转速 / 时间: " + second);
    EXPECT_EQ(chart->child(chart->childCount() - 1)->text(QAccessible::Name), second);
}

// A deleted chart page's tab is hidden: read out as not showing, it cannot be made current.
TEST_F(ChartDisplayTest, ADeletedPagesTabIsNotShowingAndCannotBeActivated) {
    Build(QStringLiteral("Y-T"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(area->PageControl()->tabBar());
    ASSERT_TRUE(bar);
    QAccessibleInterface* tab = bar->child(1);
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->role(), QAccessible::PageTab);
    EXPECT_EQ(tab->text(QAccessible::Name), "P");
    EXPECT_FALSE(tab->state().invisible);
    EXPECT_EQ(bar->child(2)->text(QAccessible::Name), "新建");

    // Shown, its action makes it current as a click does.
    bar->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(area->PageControl()->currentIndex(), 0);
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(area->PageControl()->currentIndex(), 1);
    EXPECT_TRUE(tab->state().selected);

    area->ChartPages().DeletePage(1);
    EXPECT_EQ(area->PageControl()->currentIndex(), 0);
    EXPECT_TRUE(tab->state().invisible);
    EXPECT_TRUE(tab->rect().isEmpty());
    EXPECT_TRUE(tab->actionInterface()->actionNames().isEmpty());
    tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(area->PageControl()->currentIndex(), 0);
    QApplication::processEvents();
    EXPECT_EQ(area->PageControl()->currentIndex(), 0);
}

TEST_F(ChartDisplayTest, XyArrowHeadsOnTheNewestSegments) {
    Build(QStringLiteral("X-Y"), QStringLiteral("u8"), QStringLiteral("0"), QStringLiteral("1"));
    Tick(3, 5);
    chart_->Refresh();
    EXPECT_EQ(chart_->ArrowHeads(0), 3);
    // The path starts at the origin.
    ASSERT_EQ(chart_->Curve(0)->data()->size(), 4);
    EXPECT_EQ(chart_->Curve(0)->data()->at(0)->key, 0);
    Tick(100, 7);
    chart_->Refresh();
    EXPECT_EQ(chart_->ArrowHeads(0), RxChart::kArrowHeads);
}

TEST_F(ChartDisplayTest, SimulatorSineOnAPseudoTerminalIsPlottedAsDecoded) {
    Build(QStringLiteral("Y-T"), QStringLiteral("s16"), QStringLiteral("0,1"), QStringLiteral("1"));
    PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    AdapterConfig config;
    config.generators.push_back({0x321, 0, 1, GeneratorPattern::Sine});
    AdapterEngine engine(pty.Master(), config);
    std::thread sim([&] { engine.Run(); });
    RT_CAN link;
    handOver.Attach(link);
    ASSERT_TRUE(link.Open(pty.SlavePath(), 115200));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < until) {
        area->RxPackageTimerTimer();
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.RequestStop();
    sim.join();
    link.Close();
    area->RxPackageTimerTimer();

    const TraceStore& trace = area->Trace();
    const ChartSeries& series = area->ChartPages().Charts().at(0)->Core().Series(0);
    ASSERT_GT(trace.Count(), 100u);
    ASSERT_EQ(series.PointCount(), trace.Count());
    uint64_t same = 0;
    bool swings = false;
    series.ytPoints.ForEach([&](uint64_t i, double y) {
        const CanMessage m = trace.At(i)->Msg;
        const int16_t v = int16_t(uint16_t(m.Data[0]) | uint16_t(m.Data[1]) << 8);
        if (y == double(v)) ++same;
        if (v > 500) swings = true;
    });
    EXPECT_EQ(same, series.PointCount());
    EXPECT_TRUE(swings);
}

// Each legend entry shows its whole title with K and B: on a narrow chart the entries go on as
// many rows as they need, on a wide one they share one row. A chart without series shows no
// legend and gives the plot the legend's room.
TEST(ChartLegend, TitlesWrapOntoMoreRowsAndAChartWithoutSeriesShowsNone) {
    RxChart chart(false, QStringLiteral("RxPage1Chart1"));
    chart.ApplyChartLook();
    chart.CreateChartToolStrip();
    chart.resize(800, 360);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    chart.replot();
    EXPECT_FALSE(chart.legend->visible());
    const int emptyPlotTop = chart.axisRect()->top();

    for (const char* name : {"Speed", "Torque", "Temperature"}) {
        auto r = std::make_unique<TSeriesInfo>();
        r->SeriesName = QString::fromLatin1(name);
        r->YID = QStringLiteral("00000001");
        r->YFormat = QStringLiteral("标准帧");
        r->YDataType = QStringLiteral("u8");
        r->YItems = ByteList{0};
        r->K = QStringLiteral("0.5");
        r->B = QStringLiteral("-40");
        EXPECT_TRUE(chart.AddSeries(std::move(r), ChartSeries::kNoColor).isEmpty());
    }
    struct Case {
        int width;
        int rows;
    } cases[] = {{800, 1}, {600, 2}, {260, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        chart.resize(c.width, 360);
        QApplication::processEvents();
        chart.replot();
        ASSERT_TRUE(chart.legend->visible());
        std::set<int> tops;
        for (size_t i = 0; i < chart.Core().SeriesCount(); ++i) {
            QCPPlottableLegendItem* item = chart.legend->itemWithPlottable(chart.Graph(i));
            ASSERT_TRUE(item) << i;
            EXPECT_TRUE(item->plottable()->name().endsWith(QStringLiteral("(K=0.5, B=-40)")));
            EXPECT_GE(item->outerRect().width(),
                      static_cast<QCPLayoutElement*>(item)->minimumOuterSizeHint().width())
                << i;
            EXPECT_TRUE(chart.rect().contains(item->outerRect())) << i;
            tops.insert(item->outerRect().top());
        }
        EXPECT_EQ(int(tops.size()), c.rows);
        // The plot starts below the legend.
        EXPECT_GE(chart.axisRect()->top(), chart.legend->outerRect().bottom());
    }
    // A press on an entry of the last row toggles that entry's series.
    const QPoint on = chart.legend->itemWithPlottable(chart.Graph(2))->outerRect().center();
    QMouseEvent press(QEvent::MouseButtonPress, on, chart.mapToGlobal(on), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&chart, &press);
    EXPECT_FALSE(chart.Core().Series(2).visible);
    EXPECT_TRUE(chart.Core().Series(0).visible);

    while (chart.Core().SeriesCount() > 0)
        chart.RemoveSeries(0);
    chart.Refresh();
    EXPECT_FALSE(chart.legend->visible());
    EXPECT_EQ(chart.axisRect()->top(), emptyPlotTop);
}
