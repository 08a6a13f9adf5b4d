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

// A byte list in its text form; an empty text is no list (it is never parsed).
inline std::optional<ByteList> ListFromText(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    return StrToList(text.toStdString());
}

// The one way a series record is filled from the texts of its row, whether stored or just
// edited (any row with the series columns' names): the Y side in the base fields; the name, K
// and B in the base fields of a Y-T record and in the own fields of an X-Y record, with its X side.
template <class Record, class Row>
void FillSeriesYSideAndName(Record& record, const Row& row) {
    record.YID = row.YID;
    record.YItems = ListFromText(row.YItem);
    record.YDataType = row.YDataType;
    record.YFormat = row.YFormat;
    // An X-Y record's own name, K and B hide the base ones.
    record.SeriesName = row.SeriesName;
    record.K = row.K;
    record.B = row.B;
}
template <class Row>
void FillSeriesRecord(TSeriesInfo& record, const Row& row) {
    FillSeriesYSideAndName(record, row);
}
template <class Row>
void FillSeriesRecord(TArrowSeriesInfo& record, const Row& row) {
    FillSeriesYSideAndName(record, row);
    record.XID = row.XID;
    record.XItems = ListFromText(row.XItem);
    record.XDataType = row.XDataType;
    record.XFormat = row.XFormat;
}

// The title a series shows in its chart's legend: name, K and B joined as typed (no text of the
// user's is ever read as a pattern).
inline QString SeriesTitle(const QString& name, const QString& k, const QString& b) {
    return name + QStringLiteral("(K=") + k + QStringLiteral(", B=") + b + QStringLiteral(")");
}
