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
