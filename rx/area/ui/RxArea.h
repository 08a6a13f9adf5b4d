#pragma once
// The receive area inside the main window's "接收区域" box: the page control cxPageControl2
// whose first tab "文本显示" holds the filter line ("过滤:"), the header bar and the text display
// of received frames.
// Its tick drains the received-frame queue.
//
// Threads: user-interface thread only (the queue is shared with the adapter's receiving thread
// through RxHandOver's lock).

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "CanMessage.h"
#include "RxDrainer.h"
#include "TraceStore.h"

struct RxHandOver;
class CaptureCommands;
class DbcCatalog;
class IdOverview;
class IdOverviewModel;
class IdOverviewPanel;
class Prompter;
class ConfigDatabase;
class QMenu;
class QTabWidget;
class RxChart;
class RxChartPages;

class TEditChartSeriesForm;
class TEditRxChartForm;
class TraceView;

class RxArea : public QWidget {
    Q_OBJECT
public:
    RxArea(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& prompter, QWidget* parent = nullptr);
    // With the trace's memory window, scratch-file cap and folder given (tests, benchmarks).
    RxArea(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& prompter,
           const TraceStore::Limits& limits, QWidget* parent = nullptr);
    ~RxArea() override;

    // One tick of RxPackageTimer (1 ms): take every queued record, store its line, reset
    // PendingRemoteCount on a data frame, hand data frames to FeedChartPages.
    void RxPackageTimerTimer();

    // "显示文本数据": only the lines of later ticks are affected.
    void SetTextDisplayOn(bool on);
    bool TextDisplayOn() const;
    // "清空文本".
    void ClearText();

    // "保存接收记录…": every line of the trace as a capture log. "打开接收记录…": a capture log's
    // frames shown and fed like received ones, with their own times; received frames wait until
    // it is in.
    void SaveRxLogClick();
    void OpenRxLogClick();
    CaptureCommands& Capture() const;
    // The port frames come from (a path or a name), given each time a port opens: the interface
    // column of a saved log; the overview's intervals start again.
    void SetPortName(const QString& path);
    // "显示接收时间": every line starts with its frame's time of day, and the header bar gets
    // its "Time" section. Off, the lines are the frame's line alone.
    void SetShowRxTime(bool on);
    bool ShowRxTime() const;

    // Lines held by the display (all of them, in memory and in the scratch file).
    uint64_t LineCount() const;
    // The display filter's text: shown in the filter line and applied as if typed there (and
    // kept in the database when it parses). A text that does not parse leaves the filter in force.
    void SetDisplayFilterText(const QString& text);
    QString DisplayFilterText() const;
    // Lines of the trace the display filter hides (0 without one), as of the view's last refresh.
    uint64_t HiddenLines() const;
    // Lines dropped because the scratch file could not take them, or because the held buffer was
    // full while the series editor was open (shown in the status bar).
    uint64_t DroppedLines() const;

    // FeedChartPages: called with each data frame taken from the queue, inside the tick's guard
    // (a throw shows "发生错误！" once). The chart pages' own feeding unless replaced here.
    using Feed = std::function<void(const CanMessage&)>;
    void SetFeedChartPages(Feed feed);

    // cxPageControl2Change, run for the active page also when the look changes: a chart page on
    // show takes its colours from the look now drawn.
    void cxPageControl2Change();

    // Builds the chart pages from the database after "文本显示", with their entries in the menu
    // "接收设置".
    void BuildRxPages(ConfigDatabase& db, QMenu* n22);
    // The chart pages: their tabs, charts, menu and feeding (the editors work through it).
    RxChartPages& ChartPages() const;

    // "设置" of a chart's tool strip: holds the drain (frames are kept, not shown or fed), opens
    // the series editor on the chart; its FormClose releases the hold. Nothing while one is open.
    void BtnConfigClick(RxChart* chart);
    // The open series editor, or nullptr.
    TEditChartSeriesForm* EditChartSeriesForm() const;
    RxDrainer& Drainer() const;

    // The chart page editor's openers: a double click on a page's tab edits it, a click on the
    // new-page tab adds a page (both with the tab that was clicked), an entry of "接收设置" makes
    // its tab active and opens the editor on it. Nothing on "文本显示".
    void cxPageControl2DblClick(int index);
    void cxPageControl2Click(int index);
    void N22ChildClick(int tag);
    // The open chart page editor, or nullptr.
    TEditRxChartForm* EditRxChartForm() const;

    // The page control cxPageControl2 (chart pages are added after "文本显示").
    QTabWidget* PageControl() const;
    TraceView* View() const;
    const TraceStore& Trace() const;

    // The per-identifier overview, fed with every frame the trace is given (received ones and
    // those of an opened log), its table and its panel "ID概览" (the window places the panel; the
    // area deletes it with itself).
    IdOverview& Overview() const;
    IdOverviewModel& OverviewModel() const;
    IdOverviewPanel* OverviewPanel() const;
    // "清空概览" and "清空计数": the overview counts from nothing again.
    void ClearOverview();
    // The DBC files the overview names and decodes rows with (the column "报文" and the panel
    // "信号值"), looked up again whenever they change. The catalog must outlive the area.
    void UseCatalog(const DbcCatalog& catalog);
    // The clock the overview stamps byte changes with and fades their highlight by
    // (microseconds, monotonic); tests give their own.
    void SetOverviewClock(std::function<int64_t()> clock);

signals:
    // An open of a capture log has ended: the frames it brought.
    void LogOpened(quint64 frames);
    // The overview's row actions: terms to add to the display filter ("123" shows an identifier,
    // "!123" hides it), and a frame to append to the basic transmit page.
    void DisplayFilterTermsRequested(const QStringList& terms);
    void AddToBasicPageRequested(const CanMessage& frame);

private:
    void FitHeader();
    void AfterTick(const RxDrainer::TickResult& result);
    void DeliverLog(std::vector<RxFrame>& batch);
    void OpenPageEditor(int index, const QString& caption);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};
