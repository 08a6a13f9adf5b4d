#pragma once
// How the overview writes its rows: the identifier (3 hexadecimal digits for a standard frame,
// 8 for an extended one), the data bytes, the time of day of the last frame, and a row as one line
// of tab-separated columns for copying. Also the display filter terms the row actions add.
//
// Threads: any (pure functions).

#include <QString>
#include <QStringList>
#include <cstdint>

#include "IdOverview.h"

namespace overviewtext {
// The row of "其他ID" in texts and filters.
inline const QString kOtherIds = QStringLiteral("其他ID");

QString IdText(uint32_t id, uint8_t format);
QString FormatText(uint8_t format);
QString TypeText(uint8_t type);
// "11 22 33": the data bytes the row's length covers; empty for a remote frame.
QString DataText(const IdOverview::Row& row);
// Milliseconds with three decimals ("10.000"); empty for a negative value (nothing known).
QString MillisText(double micros);
// The local time of day with microseconds ("12:34:56.789012"); empty when the time is unknown.
QString TimeOfDayText(int64_t micros);
// The row's columns as the panel shows them, joined by tabs.
QString RowLine(const IdOverview::Row& row);
QString OtherRowLine(uint64_t count, int64_t lastMicros);

// The display filter with terms added. Show terms ("123", from "仅显示此ID") replace the whole
// filter: the result shows those identifiers and nothing else. A hide term ("!123") replaces an
// equal item and its opposite already there, and goes to the end. The filter's items are read as
// the filter reads them (separated by commas and/or spaces, "100 - 1FF" and "! 7DF" one item
// each) and written back separated by ", ".
QString WithFilterTerms(const QString& filter, const QStringList& terms);
}  // namespace overviewtext
