#pragma once
// The series records of the chart pages, as plain records: TSeriesInfo for a series of a Y-T
// chart, TArrowSeriesInfo for a series of an X-Y chart. An X-Y record keeps its name, K and B in
// its own fields (the base ones stay empty); its Y side uses the base identifier, type, format
// and list.
//
// Threads: user-interface thread only.

#include <QString>
#include <cstdint>
#include <optional>

#include "FieldCodec.h"

struct TSeriesInfo {
    int32_t ID = 0;
    QString YID;
    QString SeriesName;
    QString YDataType;
    QString YFormat;
    std::optional<ByteList> YItems;  // absent until set
    QString K;
    QString B;
};

struct TArrowSeriesInfo : TSeriesInfo {
    QString XID;
    QString SeriesName;
    QString XDataType;
    QString XFormat;
    std::optional<ByteList> XItems;
    bool XReady = false;
    bool YReady = false;
    int64_t CurX = 0;
    int64_t CurY = 0;
    int64_t PrevX = 0;
    int64_t PrevY = 0;
    QString K;
    QString B;
};

// The title a series shows in its chart's legend: name, K and B joined as typed (no text of the
// user's is ever read as a pattern).
inline QString SeriesTitle(const QString& name, const QString& k, const QString& b) {
    return name + QStringLiteral("(K=") + k + QStringLiteral(", B=") + b + QStringLiteral(")");
}
