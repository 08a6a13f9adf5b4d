#pragma once
// The chart pages of the receive area: builds them from the database (BuildRxPages), keeps the
// "接收设置" menu (N22) in step with the tabs, feeds received data frames into their charts
// through one feeding index, and follows the active tab (cxPageControl2Change).
//
// Entry points for the editors: CreateChart (a chart with its look, tool strip and zoom events),
// AddRxPageTab, HidePage, RebuildFeedIndex (after any change of a page, chart or series), the
// charts' own AddSeries / SeriesEdited / RemoveSeries, and the signals of the tool strips.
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
    // A tab after the existing ones named "Rx" + name (the caption five blanks for "新建"), and
    // its menu item tagged number: appended for a page, first and followed by a separator for
    // "新建".
    RxChartPage* AddRxPageTab(const QString& name, int number);
    // A chart on a tab with the settings every chart gets, its tool strip and zoom events.
    RxChart* CreateChart(RxChartPage* tab, const QString& name, bool isXY);
    // A deleted page: its tab is hidden (and never made active), its menu item hidden by its
    // number (the tab's position - 1), and its charts receive no more frames.
    void HidePage(int tabIndex);
    // A page was added on the new-page tab at tabIndex: "新建" in the menu moves one on, the page's
    // entry is appended, and a new new-page tab follows as the last tab.
    void PageAdded(int tabIndex, const QString& name);
    // A deleted page: hidden as HidePage does, and the internal names of its tab, its charts and
    // everything they hold get "_DELETED", which frees the page's name.
    void DeletePage(int tabIndex);
    QTabWidget* PageControl() const { return pageControl_; }
    // Rebuilds the feeding index from the tabs; call after any change of a page, chart or series.
    void RebuildFeedIndex();

    // Feeding (the receive tick): every data frame, then the end of the drained batch.
    void FeedChartPages(const CanMessage& message);
    void EndBatch();

    // The active receive tab changed.
    void cxPageControl2Change(int index);

    RxChartPage* Page(int tabIndex) const;
    std::vector<RxChart*> Charts() const;
    const ChartFeeder& Feeder() const { return feeder_; }

    int32_t RxNameCounter = 0;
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
    QTabWidget* pageControl_;
    Prompter& prompter_;
    QMenu* n22_ = nullptr;
    ChartFeeder feeder_;
    std::vector<RxChart*> fedCharts_;
    // Every chart's redraws are spaced against the others'.
    RedrawSpacer redrawSpacer_;
};
