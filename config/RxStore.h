#pragma once
// The named operations on the receive tables VLRxPage and VLRxChart, with the cascades that take
// a page's or a chart's series along. Every operation throws DatabaseError; a cascade runs in one
// transaction (joining the caller's) and leaves the file as it was when it fails.

#include <QString>
#include <cstdint>
#include <vector>

class ConfigDatabase;
class ConfigQuery;

// A chart page row as stored. Division counts and cell values are kept as their stored texts:
// a hand-edited file may hold anything there, and the builder decides what a bad value means.
struct StoredRxPage {
    int64_t ID = 0;
    QString PageName, ChartWidthDivNum, ChartHeightDivNum, ChartNum;
};
struct StoredRxChart {
    int64_t ID = 0;
    QString ChartType, LeftAxisName, BottomAxisName, Top, Left, Width, Height;
};

// The chart pages in stored order (ORDER BY ID).
std::vector<StoredRxPage> LoadRxPages(ConfigQuery& q);
// The charts of one page in stored order.
std::vector<StoredRxChart> LoadRxCharts(ConfigQuery& q, int64_t pageId);

void DeleteRxPage(ConfigDatabase& db, ConfigQuery& q, int32_t pageId);
void DeleteRxChart(ConfigDatabase& db, ConfigQuery& q, int32_t chartId);

// What the chart page editor writes: a page row and a chart row, their values as the dialog's
// texts.
struct RxPageRow {
    QString ChartWidthDivNum, ChartHeightDivNum, PageName;
    int64_t ChartNum = 0;
};
struct RxChartRow {
    QString ChartType, BottomAxisName, LeftAxisName, Left, Top, Width, Height;
};

// A new page; gives its ID.
int64_t InsertRxPage(ConfigQuery& q, const RxPageRow& row);
void UpdateRxPage(ConfigQuery& q, int64_t pageId, const RxPageRow& row);
// A new chart of a page (no series yet); gives its ID.
int64_t InsertRxChart(ConfigQuery& q, int64_t pageId, const RxChartRow& row);
void UpdateRxChart(ConfigQuery& q, int64_t chartId, const RxChartRow& row);
