#pragma once
// A chart tab of the receive page control: it holds its TRxPageInfo (none once the page was
// deleted) and lays its charts out on their cells whenever it is resized or shown.
//
// Threads: user-interface thread only.

#include <QWidget>
#include <memory>

#include "RxPageInfo.h"

class RxChartPage : public QWidget {
    Q_OBJECT
public:
    explicit RxChartPage(QWidget* parent = nullptr);
    ~RxChartPage() override;

    // The tab's tag.
    std::unique_ptr<TRxPageInfo> Info;
    // Whether resizing lays the charts out (the tabs built by AddRxPageTab do).
    bool LayoutOnResize = true;
    // Marks the tab of a deleted page: it stays as a hidden tab so positions never shift.
    bool Hidden = false;

    // Bounds of one chart on a tab of the given client size.
    static QRect ChartBounds(const TRxPageInfo& page, const TRxChartInfo& chart, QSize client);
    // LayoutRxPage: every chart on its cells.
    void LayoutRxPage();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};
