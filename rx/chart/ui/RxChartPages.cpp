/*
 * Builds the receive page control's chart tabs from the stored configuration and keeps tabs, chart
 * records and the n22_ menu items in step as pages, charts and series are added, edited or
 * deleted. BuildRxPages loads pages, charts and series, makes one tab per page plus a trailing
 * new-page tab, and gathers every problem into one error report. Each change to the set of charts
 * or series ends in RebuildFeedIndex, which lists the charts of the visible tabs from tab 1 on and
 * rebuilds the feeder over their cores. FeedChartPages then passes messages to that feeder, and
 * EndBatch lets only the charts whose cores changed schedule a redraw.
 */
#include "RxChartPages.h"

#include <QAction>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "Prompter.h"
#include "RxChart.h"
#include "RxChartPage.h"
#include "RxStore.h"
#include "SeriesStore.h"

namespace {
// A stored whole number; a text that is not one gives fallback and a problem line.
int32_t StoredInt(const QString& text, int32_t fallback, const QString& what, QStringList& problems) {
    // Parsed in base 10 after trimming, as a 64-bit value, so that a value such as "3000000000"
    // can be caught by the range check and given the fallback instead of wrapping.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < INT32_MIN || v > INT32_MAX) {
        problems << what + QStringLiteral("不是整数：“") + text + QStringLiteral("”");
        return fallback;
    }
    return int32_t(v);
}
// A series record made from its row, added to its chart; gives the problems of a series that
// cannot be fed as set.
template <class Row>
QStringList AddStoredSeries(RxChart& chart, int32_t id, const Row& row, uint32_t color) {
    // An X-Y chart takes an arrow record and a Y-T chart a plain one; the record type picks the
    // matching AddSeries overload.
    if (chart.Core().IsXY()) {
        auto r = std::make_unique<TArrowSeriesInfo>();
        r->ID = id;
        FillSeriesRecord(*r, row);
        return chart.AddSeries(std::move(r), color);
    }
    auto r = std::make_unique<TSeriesInfo>();
    r->ID = id;
    FillSeriesRecord(*r, row);
    return chart.AddSeries(std::move(r), color);
}

// Matches by record address, not by ID, so only the record object held by this chart counts; a
// null record gives -1 without looping, and callers skip -1.
int SeriesIndexOf(const RxChart& chart, const TSeriesInfo* record) {
    const ChartCore& core = chart.Core();
    for (size_t i = 0; record && i < core.SeriesCount(); ++i)
        if (&core.Series(i).Base() == record) return int(i);
    return -1;
}
}  // namespace

RxChartPages::RxChartPages(QTabWidget* pageControl, Prompter& prompter, QObject* parent)
    : QObject(parent), pageControl_(pageControl), prompter_(prompter) {
    connect(pageControl_, &QTabWidget::currentChanged, this, &RxChartPages::cxPageControl2Change);
}

RxChartPages::~RxChartPages() = default;

// number becomes the menu item's data and is what N22ChildClicked emits when the item is chosen.
RxChartPage* RxChartPages::AddRxPageTab(const QString& name, int number) {
    auto* tab = new RxChartPage;
    tab->setObjectName(QStringLiteral("Rx") + name);
    const bool isNew = name == QStringLiteral("新建");
    const int tabIndex = pageControl_->addTab(tab, isNew ? QStringLiteral("     ") : name);
    // The blank caption of the new-page tab is read out by the page's name.
    if (isNew) pageControl_->tabBar()->setAccessibleTabName(tabIndex, name);
    if (n22_) {
        auto* item = new QAction(name, n22_);
        item->setData(number);
        connect(item, &QAction::triggered, this,
                [this, item] { emit N22ChildClicked(item->data().toInt()); });
        // The new-page item goes first in the menu, followed by a separator; every other page's
        // item is appended in load order.
        if (isNew) {
            const QList<QAction*> existing = n22_->actions();
            QAction* before = existing.isEmpty() ? nullptr : existing.first();
            n22_->insertAction(before, item);
            auto* separator = new QAction(n22_);
            separator->setSeparator(true);
            n22_->insertAction(before, separator);
        } else {
            n22_->addAction(item);
        }
    }
    return tab;
}

RxChart* RxChartPages::CreateChart(RxChartPage* tab, const QString& name, bool isXY) {
    auto* chart = new RxChart(isXY, name, tab);
    // All charts share the host's spacer, so their redraws are spaced together rather than each on
    // its own.
    chart->SetRedrawSpacer(redrawSpacer_);
    chart->ApplyChartLook();
    chart->AttachZoomEvents();
    chart->CreateChartToolStrip();
    // The lambda reads the host's PortOpen at call time, so it counts as closed while that is
    // unset and follows any later assignment.
    chart->PortOpen = [this] { return PortOpen && PortOpen(); };
    if (SampleSkinColor) chart->SetGradientEnd(SampleSkinColor());
    connect(chart, &RxChart::ConfigClicked, this, [this, chart] { emit ConfigRequested(chart); });
    connect(chart, &RxChart::SaveDataClicked, this, [this, chart] { emit SaveDataRequested(chart); });
    connect(chart, &RxChart::SavePicClicked, this, [this, chart] { emit SavePicRequested(chart); });
    chart->show();
    return chart;
}

void RxChartPages::BuildRxPages(ConfigDatabase& db) {
    // Each level of the nested page, chart and series loops runs on its own query.
    ConfigQuery pageQuery(db), chartQuery(db), seriesQuery(db);
    QStringList problems;
    const std::vector<StoredRxPage> pages = LoadRxPages(pageQuery);
    // Counts charts across all pages, not per page: with two charts on page 1, the first chart of
    // page 2 is named RxPage2Chart3.
    int chartCounter = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const StoredRxPage& row = pages[p];
        const QString pageWho = QStringLiteral("接收页“") + row.PageName + QStringLiteral("”");
        RxChartPage* tab = AddRxPageTab(row.PageName, int(p));
        auto info = std::make_unique<TRxPageInfo>();
        info->ID = int32_t(row.ID);
        info->ChartWidthDivNum =
            StoredInt(row.ChartWidthDivNum, 1, pageWho + QStringLiteral("的横向分格数"), problems);
        info->ChartHeightDivNum =
            StoredInt(row.ChartHeightDivNum, 1, pageWho + QStringLiteral("的纵向分格数"), problems);
        // The fallback is 0, not 1, so a bad count never makes the page a one-chart page that
        // fills the tab.
        info->ChartNum = StoredInt(row.ChartNum, 0, pageWho + QStringLiteral("的图表数"), problems);
        if (info->ChartWidthDivNum <= 0 || info->ChartHeightDivNum <= 0)
            problems << pageWho + QStringLiteral("的分格数不大于 0，按 1 处理");
        // Clamped the same way ChartBounds clamps, so the cell check below matches the layout.
        const int across = std::max(1, info->ChartWidthDivNum);
        const int down = std::max(1, info->ChartHeightDivNum);
        // The reference stays valid after the move because moving the unique_ptr keeps the same
        // object.
        TRxPageInfo& page = *info;
        tab->Info = std::move(info);

        for (const StoredRxChart& c : LoadRxCharts(chartQuery, row.ID)) {
            ++chartCounter;
            const QString name = QStringLiteral("RxPage%1Chart%2").arg(p + 1).arg(chartCounter);
            const QString chartWho = pageWho + QStringLiteral("的图表 ") + QString::number(c.ID);
            auto chartInfo = std::make_unique<TRxChartInfo>();
            chartInfo->ID = int32_t(c.ID);
            chartInfo->IsXY = c.ChartType == QStringLiteral("X-Y");
            chartInfo->Width = StoredInt(c.Width, 1, chartWho + QStringLiteral("的宽度"), problems);
            chartInfo->Height = StoredInt(c.Height, 1, chartWho + QStringLiteral("的高度"), problems);
            chartInfo->Top = StoredInt(c.Top, 0, chartWho + QStringLiteral("的上边"), problems);
            chartInfo->Left = StoredInt(c.Left, 0, chartWho + QStringLiteral("的左边"), problems);
            // Skipped for a one-chart page, whose chart ignores its cells. A chart outside the
            // cells is still created; only a problem is noted. Example: across 2, Left 1, Width 2
            // gives 3 > 2.
            if (page.ChartNum != 1 &&
                (chartInfo->Left < 0 || chartInfo->Top < 0 || chartInfo->Width <= 0 ||
                 chartInfo->Height <= 0 || chartInfo->Left + chartInfo->Width > across ||
                 chartInfo->Top + chartInfo->Height > down))
                problems << chartWho + QStringLiteral("不在本页的分格之内");
            RxChart* chart = CreateChart(tab, name, chartInfo->IsXY);
            chartInfo->Chart = chart;
            chart->Info = chartInfo.get();
            // The tab may not have its real size yet; RxChartPage lays the charts out again when
            // it is shown.
            chart->setGeometry(RxChartPage::ChartBounds(page, *chartInfo, tab->size()));
            chart->yAxis->setLabel(c.LeftAxisName);
            chart->xAxis->setLabel(c.BottomAxisName);
            page.Charts.push_back(std::move(chartInfo));

            for (const StoredRxSeries& s : LoadRxSeries(seriesQuery, c.ID)) {
                auto color = ParseSeriesColor(s.Color);
                if (!color) {
                    problems << QStringLiteral("曲线“") + s.SeriesName +
                                    QStringLiteral("”的颜色不是颜色值：“") + s.Color + QStringLiteral("”");
                    // A series with an unreadable colour is still added, with kNoColor.
                    color = ChartSeries::kNoColor;
                }
                problems << AddStoredSeries(*chart, int32_t(s.ID), s, *color);
            }
        }
    }
    // Its number, the page count, is above every page's number, which HidePage relies on.
    RxChartPage* newTab = AddRxPageTab(QStringLiteral("新建"), int(pages.size()));
    newTab->Info = std::make_unique<TRxPageInfo>();
    // Seeds the page number used in the names of charts created later by ApplyPage.
    nameCounter_ = int32_t(pages.size());
    RebuildFeedIndex();
    if (!problems.isEmpty())
        prompter_.ErrorReport(QStringLiteral("接收图表的配置有误，有问题的设置已跳过"),
                              problems.join(QLatin1Char('\n')));
}

// Null for an index outside the control or a tab that is not an RxChartPage.
RxChartPage* RxChartPages::Page(int tabIndex) const {
    return qobject_cast<RxChartPage*>(pageControl_->widget(tabIndex));
}

std::vector<RxChart*> RxChartPages::Charts() const {
    std::vector<RxChart*> charts;
    // Tab 0 is skipped; the trailing new-page tab is visited but its empty Info adds no charts.
    for (int i = 1; i < pageControl_->count(); ++i) {
        RxChartPage* page = Page(i);
        if (!page || !page->Info || page->Hidden) continue;
        for (const auto& c : page->Info->Charts)
            if (c->Chart) charts.push_back(c->Chart);
    }
    return charts;
}

void RxChartPages::HidePage(int tabIndex) {
    RxChartPage* page = Page(tabIndex);
    if (!page) return;
    // Clearing Info and setting Hidden keeps Charts() from listing this tab, so the rebuilt feed
    // index stops feeding its charts.
    page->Hidden = true;
    page->Info.reset();
    pageControl_->setTabVisible(tabIndex, false);
    if (n22_) {
        for (QAction* item : n22_->actions())
            // The "新建" item's number is the page count, above every page's number.
            if (!item->isSeparator() && item->data().toInt() == tabIndex - 1) item->setVisible(false);
    }
    RebuildFeedIndex();
}

// The page filled in took the old new-page tab, so the new-page item's number rises by one.
// Example with three pages: the new-page tab 4 had item 3; after the add it has 4, the new page's
// item gets 3 and a fresh new-page tab is appended at 5.
void RxChartPages::PageAdded(int tabIndex, const QString& name) {
    if (n22_) {
        for (QAction* item : n22_->actions()) {
            if (!item->isSeparator() && item->text() == QStringLiteral("新建")) {
                item->setData(item->data().toInt() + 1);
                break;
            }
        }
        auto* item = new QAction(name, n22_);
        item->setData(tabIndex - 1);
        connect(item, &QAction::triggered, this,
                [this, item] { emit N22ChildClicked(item->data().toInt()); });
        n22_->addAction(item);
    }
    auto* tab = new RxChartPage;
    tab->setObjectName(QStringLiteral("TxNew"));
    tab->Info = std::make_unique<TRxPageInfo>();
    const int newTab = pageControl_->addTab(tab, QStringLiteral("      "));
    pageControl_->tabBar()->setAccessibleTabName(newTab, QStringLiteral("新建"));
}

void RxChartPages::DeletePage(int tabIndex) {
    RxChartPage* page = Page(tabIndex);
    if (!page) return;
    const QString suffix = QStringLiteral("_DELETED");
    // The suffix goes on the tab and every named descendant, so none of them keeps its live name.
    page->setObjectName(page->objectName() + suffix);
    for (QObject* child : page->findChildren<QObject*>())
        if (!child->objectName().isEmpty()) child->setObjectName(child->objectName() + suffix);
    // A deleted tab is never shown: the user goes to the text display.
    if (pageControl_->currentIndex() == tabIndex) pageControl_->setCurrentIndex(0);
    HidePage(tabIndex);
}

void RxChartPages::RebuildFeedIndex() {
    // Kept so that EndBatch visits exactly the charts the feeder was built over.
    fedCharts_ = Charts();
    std::vector<ChartCore*> cores;
    cores.reserve(fedCharts_.size());
    for (RxChart* chart : fedCharts_)
        cores.push_back(&chart->Core());
    feeder_.Rebuild(cores);
}

void RxChartPages::FeedChartPages(const CanMessage& message) {
    feeder_.FeedChartPages(message);
}

void RxChartPages::EndBatch() {
    feeder_.EndBatch();
    // Only charts whose cores report a change schedule a redraw, one per chart per batch at most.
    for (RxChart* chart : fedCharts_)
        if (chart->Core().TakeChanged()) chart->NoteChanged();
}

void RxChartPages::cxPageControl2Change(int index) {
    // -1 arrives when the control has no current tab.
    if (index < 0) return;
    if (index != 0) {
        RxChartPage* page = Page(index);
        if (page && page->Info && SampleSkinColor) {
            const QColor color = SampleSkinColor();
            for (const auto& c : page->Info->Charts)
                if (c->Chart) ApplyLookColor(c->Chart, color);
        }
    }
    // The last tab is the new-page tab, so choosing it leaves LastRxPageIndex on the previous
    // page.
    if (index != pageControl_->count() - 1) LastRxPageIndex = index;
}

void RxChartPages::ApplyLookColor(RxChart* chart, const QColor& color) {
    chart->SetGradientEnd(color);
    if (ToolBarColor) ToolBarColor(color);
}

void RxChartPages::SetAxisTitles(RxChart* chart, const QString& bottom, const QString& left) {
    chart->yAxis->setLabel(left);
    chart->xAxis->setLabel(bottom);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

void RxChartPages::ApplyPage(int tabIndex, const PageEdit& edit, bool added) {
    RxChartPage* tab = Page(tabIndex);
    if (!tab || !tab->Info) return;
    TRxPageInfo& page = *tab->Info;
    pageControl_->setTabText(tabIndex, edit.name);
    // The caption is real now, so the accessible name given to the blank new-page caption is
    // cleared.
    pageControl_->tabBar()->setAccessibleTabName(tabIndex, {});
    tab->setObjectName(QStringLiteral("Rx") + edit.name);
    page.ID = edit.id;
    page.ChartWidthDivNum = edit.across;
    page.ChartHeightDivNum = edit.down;
    const int n = int(edit.charts.size());
    page.ChartNum = n;
    const QColor sampled = SampleSkinColor ? SampleSkinColor() : QColor();
    for (int r = 0; r < n; ++r) {
        const ChartEdit& row = edit.charts[size_t(r)];
        TRxChartInfo* record = row.record;
        // Action 1 creates a chart; action 0 only moves the chart's cells; any other action also
        // sets titles and colour. Each created chart advances nameCounter_: from 3, two new rows
        // give RxPage4Chart1 and RxPage5Chart2.
        if (row.action == 1) {
            const QString chartName = QStringLiteral("RxPage") + QString::number(nameCounter_ + 1) +
                                      QStringLiteral("Chart") + QString::number(r + 1);
            auto info = std::make_unique<TRxChartInfo>();
            info->ID = row.id;
            info->IsXY = row.isXY;
            info->Chart = CreateChart(tab, chartName, info->IsXY);
            info->Chart->Info = info.get();
            record = info.get();
            page.Charts.push_back(std::move(info));
            ++nameCounter_;
        }
        // A row with no record and no new chart has nothing to place.
        if (!record) continue;
        // A page of one chart: the chart fills the tab.
        record->Left = n == 1 ? 0 : row.left;
        record->Top = n == 1 ? 0 : row.top;
        record->Width = n == 1 ? 1 : row.width;
        record->Height = n == 1 ? 1 : row.height;
        // Nothing is restyled for a row that only moves or has no widget.
        if (row.action == 0 || !record->Chart) continue;
        RxChart* chart = record->Chart;
        SetAxisTitles(chart, row.bottomAxis, row.leftAxis);
        chart->ShowBlankTopTitle();
        if (sampled.isValid()) ApplyLookColor(chart, sampled);
    }
    // Layout runs after all records are set, then the menu and new-page tab are added, then the
    // feed index is rebuilt over the new charts.
    tab->LayoutRxPage();
    if (added) PageAdded(tabIndex, edit.name);
    RebuildFeedIndex();
}

void RxChartPages::RemoveChart(int tabIndex, const TRxChartInfo* record) {
    RxChartPage* tab = Page(tabIndex);
    if (!tab || !tab->Info) return;
    auto& charts = tab->Info->Charts;
    for (auto it = charts.begin(); it != charts.end(); ++it) {
        if (it->get() != record) continue;
        // The widget pointer is read before erase destroys the record that holds it.
        RxChart* chart = (*it)->Chart;
        charts.erase(it);
        delete chart;
        break;
    }
    // Rebuilt even when no record matched.
    RebuildFeedIndex();
}

QStringList RxChartPages::ApplySeries(RxChart* chart, const std::vector<SeriesEdit>& edits) {
    QStringList problems;
    for (const SeriesEdit& e : edits) {
        // toUInt gives 0 for a text that is not a number, and the colour is not checked the way
        // BuildRxPages checks it.
        const uint32_t color = e.values.Color.toUInt();
        if (e.added) {
            problems << AddStoredSeries(*chart, e.id, e.values, color);
            continue;
        }
        const int index = SeriesIndexOf(*chart, e.record);
        if (index < 0) continue;
        // The record is refilled in place before SeriesEdited parses it again for the new title
        // and colour.
        ChartSeries& s = chart->Core().Series(size_t(index));
        if (s.arrow)
            FillSeriesRecord(*s.arrow, e.values);
        else
            FillSeriesRecord(*s.yt, e.values);
        problems << chart->SeriesEdited(size_t(index), color);
    }
    chart->UpdateTopAxisTitle();
    RebuildFeedIndex();
    return problems;
}

void RxChartPages::RemoveSeries(RxChart* chart, const TSeriesInfo* record) {
    // A record this chart no longer holds is ignored, and the feed index is then left as it is.
    const int index = SeriesIndexOf(*chart, record);
    if (index < 0) return;
    chart->RemoveSeries(size_t(index));
    RebuildFeedIndex();
}
