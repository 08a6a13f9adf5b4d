#pragma once
// The chart pages of the receive area: builds them from the database (BuildRxPages), keeps the
// "接收设置" menu (N22) in step with the tabs, feeds received data frames into their charts
// through one feeding index, and follows the active tab (cxPageControl2Change).
//
// The editors store first and then hand what they stored to the entry points here, which change
// the tabs, charts, series and menu to match: ApplyPage (a page's cells and its charts added or
// changed), RemoveChart, DeletePage, SetAxisTitles, ApplySeries and RemoveSeries. Each rebuilds
// the feeding index itself, so no change of a page, chart or series leaves it stale.
//
// Threads: user-interface thread only.

#include <QColor>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "ChartFeeder.h"
#include "RedrawSpacer.h"
#include "RxPageInfo.h"
#include "SeriesStore.h"

class ConfigDatabase;
class Prompter;
class QAction;
class QMenu;
class QTabWidget;
class QWidget;
class RxChart;
class RxChartPage;
struct CanMessage;

class RxChartPages : public QObject {
    Q_OBJECT
public:
    RxChartPages(QTabWidget* pageControl, Prompter& prompter, QObject* parent = nullptr);
    ~RxChartPages() override;

    // The menu "接收设置"; its items are made by AddRxPageTab.
    void SetMenu(QMenu* n22) { n22_ = n22; }
    QMenu* Menu() const { return n22_; }

    // Builds every chart page, chart and series from the database. Problems of a hand-edited
    // file (a K that is not a number, an unknown type, a chart outside its cells...) are gathered
    // and reported once, in one standard error report; the pages are built all the same.
    void BuildRxPages(ConfigDatabase& db);
    // A deleted page: its tab is hidden (and never made active), its menu item hidden by its
    // number (the tab's position - 1), and its charts receive no more frames.
    void HidePage(int tabIndex);
    // A deleted page: hidden as HidePage does, and the internal names of its tab, its charts and
    // everything they hold get "_DELETED", which frees the page's name.
    void DeletePage(int tabIndex);
    QTabWidget* PageControl() const { return pageControl_; }

    // One chart row of a page the chart page editor stored.
    struct ChartEdit {
        int action = 0;                  // 0 unchanged, 1 added, 2 changed
        TRxChartInfo* record = nullptr;  // the chart of an unchanged or changed row
        int32_t id = 0;                  // the stored ID of an added chart
        bool isXY = false;
        QString leftAxis, bottomAxis;
        int32_t left = 0, top = 0, width = 1, height = 1;
    };
    struct PageEdit {
        int32_t id = 0;
        QString name;
        int32_t across = 1, down = 1;  // division counts, 1 or more
        std::vector<ChartEdit> charts;
    };
    // A stored page: the tab's caption and name, its cells, its charts added, placed and titled
    // (a page alone on its tab fills it). A page saved on the new-page tab becomes a page of its
    // own with a menu entry, and a new new-page tab follows.
    void ApplyPage(int tabIndex, const PageEdit& edit, bool added);
    // A deleted chart of the page at tabIndex leaves its tab.
    void RemoveChart(int tabIndex, const TRxChartInfo* record);
    // The chart's axis titles.
    void SetAxisTitles(RxChart* chart, const QString& bottom, const QString& left);

    // One series row the series editor stored: a new series, or a change of record.
    struct SeriesEdit {
        bool added = false;
        TSeriesInfo* record = nullptr;  // the series of a changed row
        int32_t id = 0;                 // the stored ID of a new series
        RxSeriesRow values;
    };
    // The stored series of a chart added or changed; gives the problems of series that cannot be
    // fed as set (they wait until edited).
    QStringList ApplySeries(RxChart* chart, const std::vector<SeriesEdit>& edits);
    // A deleted series leaves its chart.
    void RemoveSeries(RxChart* chart, const TSeriesInfo* record);

    // Feeding (the receive tick): every data frame, then the end of the drained batch.
    void FeedChartPages(const CanMessage& message);
    void EndBatch();

    // The active receive tab changed.
    void cxPageControl2Change(int index);

    RxChartPage* Page(int tabIndex) const;
    std::vector<RxChart*> Charts() const;
    const ChartFeeder& Feeder() const { return feeder_; }

    // How many pages have been made, the built ones and those added since: new charts are named
    // after it.
    int32_t RxNameCounter() const { return nameCounter_; }
    int32_t LastRxPageIndex = 0;

    // The look's colour for the charts' gradient end (the Window colour of the default send group
    // box) and where the tool bar takes it; the port's state for the tool strips.
    std::function<QColor()> SampleSkinColor;
    std::function<void(const QColor&)> ToolBarColor;
    std::function<bool()> PortOpen;

signals:
    void N22ChildClicked(int tag);
    void ConfigRequested(RxChart* chart);
    void SaveDataRequested(RxChart* chart);
    void SavePicRequested(RxChart* chart);

private:
    // A tab after the existing ones named "Rx" + name (the caption five blanks for "新建"), and
    // its menu item tagged number: appended for a page, first and followed by a separator for
    // "新建".
    RxChartPage* AddRxPageTab(const QString& name, int number);
    // A chart on a tab with the settings every chart gets, its tool strip and zoom events.
    RxChart* CreateChart(RxChartPage* tab, const QString& name, bool isXY);
    // A page was added on the new-page tab at tabIndex: "新建" in the menu moves one on, the page's
    // entry is appended, and a new new-page tab follows as the last tab.
    void PageAdded(int tabIndex, const QString& name);
    // The look's colour on a chart's gradient and the tool bar.
    void ApplyLookColor(RxChart* chart, const QColor& color);
    // Rebuilds the feeding index from the tabs: the last step of every change of a page, chart
    // or series.
    void RebuildFeedIndex();

    QTabWidget* pageControl_;
    Prompter& prompter_;
    QMenu* n22_ = nullptr;
    ChartFeeder feeder_;
    std::vector<RxChart*> fedCharts_;
    int32_t nameCounter_ = 0;
    // Every chart's redraws are spaced against the others'.
    RedrawSpacer redrawSpacer_;
};
