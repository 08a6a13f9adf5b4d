#pragma once
// The chart tests' database: a real data.mdb in a temporary folder, with writers for the chart
// pages, their charts and their series as a user's earlier sessions left them, and readers of
// what an editor stored.

#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"

class ChartDatabase {
public:
    // Creates the database with its default contents; false, with the reason, when it cannot.
    bool Open(QString* error);
    ConfigDatabase& Db() { return *db_; }
    ConfigQuery& Query() { return *q_; }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }

    int64_t AddPage(const QString& name, const QString& across, const QString& down,
                    const QVariant& chartNum);
    struct Chart {
        QString type = QStringLiteral("Y-T");
        QString left = QStringLiteral("0"), top = QStringLiteral("0");
        QString width = QStringLiteral("1"), height = QStringLiteral("1");
        QString leftAxis, bottomAxis;
        QString seriesNum = QStringLiteral("0");
    };
    int64_t AddChart(int64_t page, const Chart& chart);
    struct Series {
        QString name = QStringLiteral("S");
        QString xid = QStringLiteral("00000000"), xItem = QStringLiteral("0"), xType = QStringLiteral("u8"),
                xFormat = QStringLiteral("标准帧");
        QString yid = QStringLiteral("00000000"), yItem = QStringLiteral("0"), yType = QStringLiteral("u8"),
                yFormat = QStringLiteral("标准帧");
        QString k = QStringLiteral("1"), b = QStringLiteral("0"), color = QStringLiteral("255");
    };
    int64_t AddSeries(int64_t page, int64_t chart, const Series& series);

    // Column v of the first row the query gives, "<none>" when it gives none.
    QString Stored(const QString& sql, const QVariantList& values = {});
    // Column n of the query's row.
    int Count(const QString& sql);

private:
    QTemporaryDir dir_;
    std::unique_ptr<ConfigDatabase> db_;
    std::unique_ptr<ConfigQuery> q_;
};
