/*
 * Writes one chart page into the configuration database through ConfigQuery: a page row, four
 * chart rows pointing at it, then ten series rows per chart. Each row's id is read with
 * LastInsertId straight after its insert, so each insert and that read must stay together and in
 * order.
 */
#include "BenchChartPage.h"

#include <QLatin1Char>
#include <QString>

#include "ConfigQuery.h"

void WriteBenchChartPage(ConfigQuery& q) {
    q.ExecuteSql(QStringLiteral("INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, "
                                "ChartNum) VALUES ('2', '2', ?, 4)"),
                 {QStringLiteral("Bench")});
    const qint64 page = q.LastInsertId();
    for (int c = 0; c < 4; ++c) {
        // Top is c / 2 and Left is c % 2, so c = 3 gives Top 1, Left 1, the lower right cell.
        q.ExecuteSql(QStringLiteral("INSERT INTO VLRxChart (PageID, ChartType, [Top], [Left], [Width], "
                                    "[Height]) VALUES (?, 'Y-T', ?, ?, '1', '1')"),
                     {page, QString::number(c / 2), QString::number(c % 2)});
        const qint64 chart = q.LastInsertId();
        // Series c * 10 + s is named and identified by that number; c = 2, s = 5 gives "S25" and
        // YID "00000019".
        for (int s = 0; s < 10; ++s)
            q.ExecuteSql(QStringLiteral("INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, YID, YItem, "
                                        "YDataType, YFormat, K, B, Color) VALUES (?, ?, ?, ?, '0,1', "
                                        "'u16', '标准帧', '1', '0', '')"),
                         {chart, page, QStringLiteral("S%1").arg(c * 10 + s),
                          QStringLiteral("%1").arg(c * 10 + s, 8, 16, QLatin1Char('0'))});
    }
}
