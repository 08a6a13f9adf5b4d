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
