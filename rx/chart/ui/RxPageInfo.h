#pragma once
// The runtime records of the chart pages: TRxPageInfo per chart tab (and one for the new-page
// tab), TRxChartInfo per chart.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

class RxChart;

struct TRxChartInfo {
    RxChart* Chart = nullptr;
    int32_t ID = 0;
    int32_t Width = 1;
    int32_t Height = 1;
    int32_t Top = 0;
    int32_t Left = 0;
    bool IsXY = false;
};

struct TRxPageInfo {
    int32_t ID = -1;  // -1 for the new-page tab
    std::vector<std::unique_ptr<TRxChartInfo>> Charts;
    int32_t ChartWidthDivNum = 1;
    int32_t ChartHeightDivNum = 1;
    // Set from the page row's ChartNum when the pages are built: 1 makes the chart fill the tab.
    int32_t ChartNum = 0;
};
