/*
 * Builds the chart tests' database and fills it through one shared ConfigQuery: Open must run
 * first, as it creates data.mdb and binds q_ to it. Each Add method inserts one row and returns
 * its key, which the next level takes (a page's for its charts, a chart's for its series). Stored
 * and Count read through a query of their own and do not use q_.
 */
#include "ChartDatabase.h"

bool ChartDatabase::Open(QString* error) {
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    db_ = ConfigDatabase::OpenConfigDatabase(dir_.filePath(QStringLiteral("data.mdb")), error);
    if (!db_) return false;
    // q_ refers to *db_, so it is made only after the database opened; being declared after db_,
    // it is also destroyed before it.
    q_ = std::make_unique<ConfigQuery>(*db_);
    return true;
}

int64_t ChartDatabase::AddPage(const QString& name, const QString& across, const QString& down,
                               const QVariant& chartNum) {
    // across fills ChartWidthDivNum and down fills ChartHeightDivNum; the id returned comes from
    // the same q_ that ran this insert.
    q_->ExecuteSql(
        QStringLiteral("INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) "
                       "VALUES (?, ?, ?, ?)"),
        {across, down, name, chartNum});
    return q_->LastInsertId();
}

int64_t ChartDatabase::AddChart(int64_t page, const Chart& c) {
    q_->ExecuteSql(
        QStringLiteral("INSERT INTO VLRxChart (PageID, ChartType, LeftAxisName, BottomAxisName, "
                       "SeriesNum, [Top], [Left], [Width], [Height]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {qint64(page), c.type, c.leftAxis, c.bottomAxis, c.seriesNum, c.top, c.left, c.width, c.height});
    return q_->LastInsertId();
}

int64_t ChartDatabase::AddSeries(int64_t page, int64_t chart, const Series& s) {
    q_->ExecuteSql(
        QStringLiteral("INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, XID, XItem, XDataType, "
                       "XFormat, YID, YItem, YDataType, YFormat, K, B, Color) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {qint64(chart), qint64(page), s.name, s.xid, s.xItem, s.xType, s.xFormat, s.yid, s.yItem, s.yType,
         s.yFormat, s.k, s.b, s.color});
    return q_->LastInsertId();
}

QString ChartDatabase::Stored(const QString& sql, const QVariantList& values) {
    ConfigQuery r(*db_);
    r.OpenSql(sql, values);
    const QString text = r.Eof() ? QStringLiteral("<none>") : r.FieldText(QStringLiteral("v"));
    r.CloseSql();
    return text;
}

int ChartDatabase::Count(const QString& sql) {
    ConfigQuery r(*db_);
    r.OpenSql(sql);
    const int n = r.FieldInt(QStringLiteral("n"));
    r.CloseSql();
    return n;
}
