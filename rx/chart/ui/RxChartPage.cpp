#include "RxChartPage.h"

#include <algorithm>

#include "RxChart.h"

RxChartPage::RxChartPage(QWidget* parent) : QWidget(parent) {}

RxChartPage::~RxChartPage() = default;

QRect RxChartPage::ChartBounds(const TRxPageInfo& page, const TRxChartInfo& chart, QSize client) {
    if (page.ChartNum == 1) return QRect(QPoint(0, 0), client);
    // Division counts of 0 or less count as 1.
    const int across = std::max(1, page.ChartWidthDivNum);
    const int down = std::max(1, page.ChartHeightDivNum);
    const int cellW = client.width() / across;
    const int cellH = client.height() / down;
    return QRect(cellW * chart.Left, cellH * chart.Top, cellW * chart.Width, cellH * chart.Height);
}

void RxChartPage::LayoutRxPage() {
    if (!Info || Hidden || Info->Charts.size() < 2) {
        // A single chart fills the tab.
        if (Info && !Hidden && Info->Charts.size() == 1 && Info->Charts[0]->Chart) {
            TRxChartInfo& only = *Info->Charts[0];
            only.Chart->setGeometry(Info->ChartNum == 1 ? rect() : ChartBounds(*Info, only, size()));
        }
        return;
    }
    for (const auto& chart : Info->Charts)
        if (chart->Chart) chart->Chart->setGeometry(ChartBounds(*Info, *chart, size()));
}

void RxChartPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (LayoutOnResize) LayoutRxPage();
}

void RxChartPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A tab has no real size while the pages are built; it is laid out when first shown.
    if (LayoutOnResize) LayoutRxPage();
}
