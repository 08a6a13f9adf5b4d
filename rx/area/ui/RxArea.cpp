#include "RxArea.h"

#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <chrono>

#include "CaptureCommands.h"
#include "CaptureLog.h"
#include "ChartExport.h"
#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "DbcCatalog.h"
#include "DisplayFilterBar.h"
#include "EditChartSeriesForm.h"
#include "EditRxChartForm.h"
#include "IdOverview.h"
#include "IdOverviewModel.h"
#include "IdOverviewPanel.h"
#include "OverviewText.h"
#include "Prompter.h"
#include "ReportFailure.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxChartPages.h"
#include "RxDrainer.h"
#include "RxHandOver.h"
#include "SettingsStore.h"
#include "TabBarAccessible.h"
#include "TraceHeader.h"
#include "TraceStore.h"
#include "TraceView.h"

struct RxArea::Impl {
    Impl(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& p, const TraceStore::Limits& limits)
        : prompter(p),
          trace(limits),
          drainer(handOver, pendingRemoteCount, trace),
          logDrainer(logHandOver, logPendingRemoteCount, trace) {}

    Prompter& prompter;
    TraceStore trace;
    RxDrainer drainer;
    // Frames of an opened capture log take the same way as received ones, through a queue of
    // their own; a log's remote frames answer nothing that was sent.
    RxHandOver logHandOver;
    int32_t logPendingRemoteCount = 0;
    RxDrainer logDrainer;
    bool loading = false;
    // Until a port is opened (frames only come from one) the interface column says "port".
    std::string portName = "port";
    CaptureCommands* capture = nullptr;
    QTabWidget* pageControl = nullptr;
    DisplayFilterBar* filterBar = nullptr;
    bool loadingFilter = false;  // the stored filter is being applied: nothing to store
    TraceHeader* header = nullptr;
    TraceView* view = nullptr;
    RxChartPages* chartPages = nullptr;
    ChartExport chartExport{prompter};
    ConfigDatabase* db = nullptr;
    TEditChartSeriesForm* seriesEditor = nullptr;
    TEditRxChartForm* pageEditor = nullptr;
    bool errorShowing = false;  // our "发生错误！" box is on screen
    bool errorPending = false;  // a failure waits for another box to close before it is shown
    uint64_t lastDropped = 0;
    uint64_t heldDroppedCleared = 0;  // frames the held buffer dropped before the last "清空文本"
    IdOverview overview;
    std::function<int64_t()> clock = [] {
        return int64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    IdOverviewModel* overviewModel = nullptr;
    IdOverviewPanel* overviewPanel = nullptr;
};

RxArea::RxArea(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& prompter, QWidget* parent)
    : RxArea(handOver, pendingRemoteCount, prompter, TraceStore::Limits{}, parent) {}

RxArea::RxArea(RxHandOver& handOver, int32_t& pendingRemoteCount, Prompter& prompter,
               const TraceStore::Limits& limits, QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(handOver, pendingRemoteCount, prompter, limits)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    InstallTabBarAccessible();
    impl_->pageControl = new QTabWidget(this);
    impl_->pageControl->setObjectName(QStringLiteral("cxPageControl2"));
    layout->addWidget(impl_->pageControl);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheetRxText"));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    impl_->filterBar = new DisplayFilterBar(page);
    impl_->header = new TraceHeader(page);
    impl_->view = new TraceView(impl_->trace, page);
    FitHeader();
    pageLayout->addWidget(impl_->filterBar);
    pageLayout->addWidget(impl_->header);
    pageLayout->addWidget(impl_->view);
    impl_->pageControl->addTab(page, QStringLiteral("文本显示"));
    // Read out by the name of its tab.
    impl_->view->setAccessibleName(QStringLiteral("文本显示"));

    impl_->chartPages = new RxChartPages(impl_->pageControl, impl_->prompter, this);
    RxChartPages* pages = impl_->chartPages;
    impl_->drainer.SetFeed([pages](const CanMessage& m) { pages->FeedChartPages(m); });
    impl_->logDrainer.SetFeed([pages](const CanMessage& m) { pages->FeedChartPages(m); });
    impl_->capture = new CaptureCommands(
        {impl_->trace, impl_->prompter, this, [this] { return impl_->portName; },
         [this](bool on) { impl_->loading = on; }, [this](std::vector<RxFrame>& batch) { DeliverLog(batch); },
         [this] { return impl_->trace.Backlogged(); },
         [this]() -> std::pair<std::shared_ptr<const DisplayFilter>, uint64_t> {
             // What the view shows now, with the records of the last tick.
             impl_->view->Refresh();
             const TraceFilter& lines = impl_->view->Lines();
             if (!lines.Active() || (lines.Hidden() == 0 && !lines.Scanning())) return {};
             return {lines.Filter(), lines.Count()};
         }},
        this);
    connect(impl_->filterBar, &DisplayFilterBar::Applied, this,
            [this](std::shared_ptr<const DisplayFilter> filter, const QString& text) {
                impl_->view->SetFilter(std::move(filter));
                ConfigDatabase* db = impl_->db;
                if (impl_->loadingFilter || !db || !db->IsOpen()) return;
                ReportFailure(impl_->prompter, QStringLiteral("保存显示过滤设置失败"), [&] {
                    ConfigQuery query(*db);
                    WriteDisplayFilter(query, text);
                });
            });
    connect(impl_->capture, &CaptureCommands::LogOpened, this, &RxArea::LogOpened);

    // The overview reads what each tick hands on; the seen time is read once per run of frames.
    impl_->overviewModel = new IdOverviewModel(
        impl_->overview, [this] { return impl_->clock(); }, this);
    // Frames opened from a log feed the overview too.
    const auto observe = [this](const RxFrame* frames, size_t count) {
        impl_->overview.Add(frames, count, impl_->clock());
        impl_->overviewModel->NoteChanged();
    };
    impl_->drainer.SetObserve(observe);
    impl_->logDrainer.SetObserve(observe);
    impl_->overviewPanel = new IdOverviewPanel(*impl_->overviewModel);
    connect(impl_->overviewPanel, &IdOverviewPanel::FilterTermsRequested, this,
            &RxArea::DisplayFilterTermsRequested);
    // "仅显示此ID" and "隐藏此ID" edit the filter line's text and apply it as if typed.
    connect(this, &RxArea::DisplayFilterTermsRequested, this, [this](const QStringList& terms) {
        SetDisplayFilterText(overviewtext::WithFilterTerms(DisplayFilterText(), terms));
    });
    connect(impl_->overviewPanel, &IdOverviewPanel::AddToBasicPageRequested, this,
            &RxArea::AddToBasicPageRequested);
    connect(impl_->overviewPanel, &IdOverviewPanel::ClearRequested, this, &RxArea::ClearOverview);
    // A file that cannot be written ends the export with the standard error report.
    connect(pages, &RxChartPages::SaveDataRequested, this, [this](RxChart* chart) {
        ReportFailure(impl_->prompter, QStringLiteral("保存曲线数据失败"),
                      [&] { impl_->chartExport.SaveChartData(*chart); });
    });
    connect(pages, &RxChartPages::SavePicRequested, this, [this](RxChart* chart) {
        ReportFailure(impl_->prompter, QStringLiteral("保存图片失败"),
                      [&] { impl_->chartExport.SaveChartPicture(*chart); });
    });
    connect(pages, &RxChartPages::ConfigRequested, this, &RxArea::BtnConfigClick);
    connect(pages, &RxChartPages::N22ChildClicked, this, &RxArea::N22ChildClick);
    // The tab bar reports a click before the active tab changes: the editor opens afterwards,
    // on the tab that was clicked.
    QTabBar* bar = impl_->pageControl->tabBar();
    connect(bar, &QTabBar::tabBarClicked, this, [this](int index) {
        QMetaObject::invokeMethod(
            this, [this, index] { cxPageControl2Click(index); }, Qt::QueuedConnection);
    });
    connect(bar, &QTabBar::tabBarDoubleClicked, this, [this](int index) {
        QMetaObject::invokeMethod(
            this, [this, index] { cxPageControl2DblClick(index); }, Qt::QueuedConnection);
    });

    connect(impl_->view, &TraceView::StyleChanged, this, &RxArea::FitHeader);
    connect(impl_->view, &TraceView::HorizontalOffsetChanged, impl_->header, &QHeaderView::setOffset);
    connect(impl_->view, &TraceView::CopyTruncated, this, [this](uint64_t copied, uint64_t selected) {
        impl_->prompter.Message(QStringLiteral("警告"),
                                QStringLiteral("选中了 %1 行，只复制了前 %2 行。").arg(selected).arg(copied),
                                Prompter::Icon::Information);
    });
}

RxArea::~RxArea() {
    // The panel shows the overview that impl_ owns, wherever the window placed it.
    delete impl_->overviewPanel;
    impl_->overviewPanel = nullptr;
    // A save or an open still running stops first: it works on the trace and the loading switch.
    delete impl_->capture;
    impl_->capture = nullptr;
    // An open editor works on the charts: it goes before them.
    if (TEditChartSeriesForm* editor = impl_->seriesEditor) {
        impl_->seriesEditor = nullptr;
        editor->disconnect(this);
        delete editor;
    }
    if (TEditRxChartForm* editor = impl_->pageEditor) {
        impl_->pageEditor = nullptr;
        editor->disconnect(this);
        delete editor;
    }
    // The view shows the trace that impl_ owns: it goes first, not later with ~QWidget.
    delete impl_->pageControl;
    impl_->pageControl = nullptr;
    impl_->header = nullptr;
    impl_->view = nullptr;
}

void RxArea::FitHeader() {
    // The text starts after the view's frame and the text margin; the header starts at the edge.
    const TraceView* view = impl_->view;
    impl_->header->FitTo(view->CourierNew() && view->CharAdvance() == 7.0, view->CharAdvance(),
                         view->frameWidth() + view->TextMargin(), view->ShowTime());
}

void RxArea::SetShowRxTime(bool on) {
    impl_->view->SetShowTime(on);
}

bool RxArea::ShowRxTime() const {
    return impl_->view->ShowTime();
}

void RxArea::RxPackageTimerTimer() {
    // While a capture log is opened, received frames wait in the queue: they come after it.
    if (impl_->loading) return;
    AfterTick(impl_->drainer.Tick());
}

void RxArea::DeliverLog(std::vector<RxFrame>& batch) {
    impl_->logHandOver.PutAll(batch.data(), batch.size());
    batch.clear();
    // A failing chart feed ends a tick at its frame; the next tick goes on after it.
    while (impl_->logHandOver.Size() > 0 || impl_->logDrainer.Held() > 0)
        AfterTick(impl_->logDrainer.Tick());
}

void RxArea::AfterTick(const RxDrainer::TickResult& result) {
    // What the frames of this tick did to every chart, once per tick.
    if (result.taken > 0) impl_->chartPages->EndBatch();
    // Dropped records change what the view shows even in a tick that stored nothing.
    const uint64_t dropped = impl_->trace.Dropped();
    if (result.shown > 0 || dropped != impl_->lastDropped) {
        impl_->lastDropped = dropped;
        impl_->view->NoteChanged();
    }
    if (result.failed) {
        // While our own box is open a second failure shows nothing; under another box it waits.
        if (impl_->errorShowing) return;
        impl_->errorPending = true;
    }
    if (!impl_->errorPending || impl_->errorShowing || impl_->prompter.Showing()) return;
    // Everything of this tick is in place before the box opens: its event loop keeps ticking.
    impl_->errorPending = false;
    const QScopedValueRollback<bool> showing(impl_->errorShowing, true);
    impl_->prompter.Message(QStringLiteral("警告"), QStringLiteral("发生错误！"),
                            Prompter::Icon::Information);
}

void RxArea::SetTextDisplayOn(bool on) {
    impl_->drainer.SetTextOn(on);
    impl_->logDrainer.SetTextOn(on);
}

void RxArea::SetPortName(const QString& path) {
    impl_->portName = CaptureInterfaceName(path.toStdString());
    // A port was opened: the time it was closed is no interval of any identifier.
    impl_->overview.StartIntervalsAgain();
}

void RxArea::SaveRxLogClick() {
    impl_->capture->SaveRxLogClick();
}

void RxArea::OpenRxLogClick() {
    impl_->capture->OpenRxLogClick();
}

CaptureCommands& RxArea::Capture() const {
    return *impl_->capture;
}

bool RxArea::TextDisplayOn() const {
    return impl_->drainer.TextOn();
}

void RxArea::ClearText() {
    impl_->trace.Clear();
    impl_->lastDropped = 0;
    impl_->heldDroppedCleared = impl_->drainer.HeldDropped();
    impl_->view->NoteCleared();
}

uint64_t RxArea::LineCount() const {
    return impl_->trace.Count();
}

void RxArea::SetDisplayFilterText(const QString& text) {
    impl_->filterBar->SetText(text);
}

QString RxArea::DisplayFilterText() const {
    return impl_->filterBar->Text();
}

uint64_t RxArea::HiddenLines() const {
    return impl_->view->Lines().Hidden();
}

uint64_t RxArea::DroppedLines() const {
    // Frames the full held buffer dropped while the series editor was open were never shown either.
    return impl_->trace.Dropped() + impl_->drainer.HeldDropped() - impl_->heldDroppedCleared;
}

void RxArea::SetFeedChartPages(Feed feed) {
    impl_->logDrainer.SetFeed(feed);
    impl_->drainer.SetFeed(std::move(feed));
}

void RxArea::cxPageControl2Change() {
    // The text display draws with the window's palette as it is: only chart pages take colours here.
    if (impl_->pageControl->currentIndex() <= 0) return;
    impl_->chartPages->cxPageControl2Change(impl_->pageControl->currentIndex());
}

void RxArea::BuildRxPages(ConfigDatabase& db, QMenu* n22) {
    impl_->db = &db;
    ReportFailure(impl_->prompter, QStringLiteral("读取显示过滤设置失败"), [&] {
        ConfigQuery query(db);
        const std::optional<ViewFilterSettings> stored = ReadViewFilterSettings(query);
        if (!stored) return;
        const QScopedValueRollback<bool> loading(impl_->loadingFilter, true);
        impl_->filterBar->SetText(stored->DisplayFilter);
    });
    impl_->chartPages->SetMenu(n22);
    impl_->chartPages->BuildRxPages(db);
}

void RxArea::BtnConfigClick(RxChart* chart) {
    if (!chart || !impl_->db || impl_->seriesEditor) return;
    impl_->drainer.SetHold(true);
    auto* editor = new TEditChartSeriesForm(*impl_->db, impl_->prompter, *impl_->chartPages, window());
    impl_->seriesEditor = editor;
    // FormClose: the editor goes, and the held frames are shown and fed from the next tick on.
    connect(editor, &QDialog::finished, this, [this, editor] {
        if (impl_->seriesEditor == editor) impl_->seriesEditor = nullptr;
        impl_->drainer.SetHold(false);
        editor->deleteLater();
    });
    editor->LoadChart(chart);
    editor->open();
}

void RxArea::OpenPageEditor(int index, const QString& caption) {
    auto* editor = new TEditRxChartForm(*impl_->db, impl_->prompter, *impl_->chartPages, window());
    impl_->pageEditor = editor;
    connect(editor, &QDialog::finished, this, [this, editor] {
        // FormClose: an abandoned add goes back to the page shown before.
        if (editor->NewPageMode()) {
            QTabWidget* c = impl_->pageControl;
            const int last = impl_->chartPages->LastRxPageIndex;
            c->setCurrentIndex(last >= 0 && last < c->count() && c->isTabVisible(last) ? last : 0);
        }
        if (impl_->pageEditor == editor) impl_->pageEditor = nullptr;
        editor->deleteLater();
    });
    editor->setWindowTitle(caption);
    editor->SetPage(index);
    editor->open();
}

void RxArea::cxPageControl2DblClick(int index) {
    QTabWidget* control = impl_->pageControl;
    if (!impl_->db || impl_->pageEditor || index <= 0 || index >= control->count() - 1) return;
    if (!control->isTabVisible(index)) return;
    control->setCurrentIndex(index);
    OpenPageEditor(index, QStringLiteral("修改 [") + control->tabText(index) + QStringLiteral("] 页面"));
}

void RxArea::cxPageControl2Click(int index) {
    QTabWidget* control = impl_->pageControl;
    if (!impl_->db || impl_->pageEditor || index <= 0 || index != control->count() - 1) return;
    control->setCurrentIndex(index);
    OpenPageEditor(index, QStringLiteral("添加新页面"));
}

void RxArea::N22ChildClick(int tag) {
    QTabWidget* control = impl_->pageControl;
    const int index = tag + 1;
    if (index <= 0 || index >= control->count() || !control->isTabVisible(index)) return;
    control->setCurrentIndex(index);
    if (control->count() == tag + 2)
        cxPageControl2Click(index);
    else
        cxPageControl2DblClick(index);
}

TEditRxChartForm* RxArea::EditRxChartForm() const {
    return impl_->pageEditor;
}

TEditChartSeriesForm* RxArea::EditChartSeriesForm() const {
    return impl_->seriesEditor;
}

RxDrainer& RxArea::Drainer() const {
    return impl_->drainer;
}

RxChartPages& RxArea::ChartPages() const {
    return *impl_->chartPages;
}

QTabWidget* RxArea::PageControl() const {
    return impl_->pageControl;
}

TraceView* RxArea::View() const {
    return impl_->view;
}

const TraceStore& RxArea::Trace() const {
    return impl_->trace;
}

IdOverview& RxArea::Overview() const {
    return impl_->overview;
}

IdOverviewModel& RxArea::OverviewModel() const {
    return *impl_->overviewModel;
}

IdOverviewPanel* RxArea::OverviewPanel() const {
    return impl_->overviewPanel;
}

void RxArea::ClearOverview() {
    impl_->overview.Clear();
    impl_->overviewModel->Refresh();
}

void RxArea::UseCatalog(const DbcCatalog& catalog) {
    impl_->overviewModel->SetMessageLookup(
        [&catalog](uint32_t id, bool extended) { return catalog.Find(id, extended); });
    connect(&catalog, &DbcCatalog::Changed, impl_->overviewModel, &IdOverviewModel::MessagesChanged,
            Qt::UniqueConnection);
}

void RxArea::SetOverviewClock(std::function<int64_t()> clock) {
    impl_->clock = std::move(clock);
}
