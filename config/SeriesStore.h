#pragma once
// The named operations on VLRxSeries, the series of the receive charts. Every operation throws
// DatabaseError.

#include <QString>
#include <cstdint>
#include <vector>

class ConfigQuery;

// A series row as stored, every value as its text.
struct StoredRxSeries {
    int64_t ID = 0;
    QString SeriesName, XID, XItem, XDataType, XFormat, YID, YItem, YDataType, YFormat, K, B, Color;
};

// The series of one chart in stored order (ORDER BY ID).
std::vector<StoredRxSeries> LoadRxSeries(ConfigQuery& q, int64_t chartId);

void DeleteRxSeries(ConfigQuery& q, int64_t seriesId);

// What the series editor writes for one series. A Y-T series stores only its Y side; its X
// columns get the fixed "00000000", "0", "u8", "标准帧".
struct RxSeriesRow {
    QString SeriesName, XID, XItem, XDataType, XFormat, YID, YItem, YDataType, YFormat, K, B, Color;
};

// The series count of a chart (VLRxChart.SeriesNum).
void UpdateRxChartSeriesNum(ConfigQuery& q, int64_t chartId, int64_t seriesNum);
// A new series of a Y-T or an X-Y chart; gives the new row's ID.
int64_t InsertRxSeriesYT(ConfigQuery& q, int64_t chartId, int64_t pageId, const RxSeriesRow& row);
int64_t InsertRxSeriesXY(ConfigQuery& q, int64_t chartId, int64_t pageId, const RxSeriesRow& row);
// A changed series: the Y-T form leaves the X columns as they are.
void UpdateRxSeriesYT(ConfigQuery& q, int64_t seriesId, const RxSeriesRow& row);
void UpdateRxSeriesXY(ConfigQuery& q, int64_t seriesId, const RxSeriesRow& row);
