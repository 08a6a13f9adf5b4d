// A workspace written by an earlier version of the program: opened, it is upgraded in one
// transaction with every row kept, step by step from whichever version it holds; an upgrade that
// fails leaves the file exactly as it was.

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTestSupport.h"

namespace {

// The tables as the first version of the program created them, kept here as that program wrote
// them: what the current program's schema says must not change what an old file looks like.
const char* const kVersion1Tables[] = {
    "CREATE TABLE VLConfig (ID INTEGER PRIMARY KEY AUTOINCREMENT, COM TEXT, BaudRate TEXT, Kind TEXT, "
    "NativeStyle TEXT, SkinName TEXT, UseSkins TEXT)",
    "CREATE TABLE VLTxPage (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageName TEXT, MsgID TEXT)",
    "CREATE TABLE VLTxDataGroup (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageID INTEGER, DataGroupType TEXT, "
    "DataGroupName TEXT, DataGroupItem TEXT)",
    "CREATE TABLE VLTxRecord (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageID INTEGER, Checked TEXT, MsgID "
    "TEXT, "
    "DataLen TEXT, Data0 TEXT, Data1 TEXT, Data2 TEXT, Data3 TEXT, Data4 TEXT, Data5 TEXT, Data6 TEXT, "
    "Data7 TEXT, Format TEXT, Type TEXT, Remark TEXT, TxInterval TEXT)",
    "CREATE TABLE VLRxPage (ID INTEGER PRIMARY KEY AUTOINCREMENT, ChartWidthDivNum TEXT, "
    "ChartHeightDivNum TEXT, PageName TEXT, ChartNum INTEGER)",
    "CREATE TABLE VLRxChart (ID INTEGER PRIMARY KEY AUTOINCREMENT, PageID INTEGER, ChartType TEXT, "
    "LeftAxisName TEXT, BottomAxisName TEXT, SeriesNum TEXT, [Top] TEXT, [Left] TEXT, [Width] TEXT, "
    "[Height] TEXT)",
    "CREATE TABLE VLRxSeries (ID INTEGER PRIMARY KEY AUTOINCREMENT, ChartID INTEGER, PageID INTEGER, "
    "SeriesName TEXT, XID TEXT, XItem TEXT, XDataType TEXT, XFormat TEXT, YID TEXT, YItem TEXT, "
    "YDataType TEXT, YFormat TEXT, K TEXT, B TEXT, Color TEXT)",
};

const char* const kTables[] = {"VLConfig", "VLTxPage",  "VLTxDataGroup", "VLTxRecord",
                               "VLRxPage", "VLRxChart", "VLRxSeries"};

// A first-version workspace in use: its own port and look, the basic page's rows, a data-group
// page with its fields and rows, a chart page with two charts and their series; values with
// quotes and Chinese text, as users type them.
void WriteVersion1Workspace(const QString& path, int version) {
    PlainSql sql(path);
    for (const char* statement : kVersion1Tables)
        sql.Exec(statement);
    sql.Exec(
        "INSERT INTO VLConfig (COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins) VALUES (?, ?, ?, ?, ?, "
        "?)",
        {"ttyUSB0", "921600", "2", "0", "Pumpkin", "1"});
    const QString record =
        "INSERT INTO VLTxRecord (PageID, Checked, MsgID, DataLen, Data0, Data1, Data2, Data3, Data4, Data5, "
        "Data6, Data7, Format, Type, Remark, TxInterval) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?)";
    sql.Exec(record, {-1, "1", "123", "8", "11", "22", "33", "44", "55", "66", "77", "88", "标准帧", "数据帧",
                      "它's 基本", "10"});
    sql.Exec(record,
             {-1, "0", "18FF50E5", "2", "A", "B", "", "", "", "", "", "", "扩展帧", "远程帧", "", "0"});
    sql.Exec("INSERT INTO VLTxPage (PageName, MsgID) VALUES (?, ?)", {"电机", "18FF0001"});
    const QVariant txPage = sql.Value("SELECT MAX(ID) FROM VLTxPage");
    const QString field =
        "INSERT INTO VLTxDataGroup (PageID, DataGroupType, DataGroupName, DataGroupItem) VALUES (?, ?, ?, ?)";
    sql.Exec(field, {txPage, "u16", "转速", "0,1"});
    sql.Exec(field, {txPage, "float", "温度 'C'", "2,3,4,5"});
    sql.Exec(record, {txPage, "1", "18FF0001", "8", "1500", "36.5", "", "", "", "", "", "", "扩展帧",
                      "数据帧", "运行", "100"});
    sql.Exec(
        "INSERT INTO VLRxPage (ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) VALUES (?, ?, ?, ?)",
        {"2", "1", "曲线", 2});
    const QVariant rxPage = sql.Value("SELECT MAX(ID) FROM VLRxPage");
    const QString chart =
        "INSERT INTO VLRxChart (PageID, ChartType, LeftAxisName, BottomAxisName, SeriesNum, [Top], [Left], "
        "[Width], [Height]) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";
    const QString series =
        "INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, XID, XItem, XDataType, XFormat, YID, YItem, "
        "YDataType, YFormat, K, B, Color) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    sql.Exec(chart, {rxPage, "Y-T", "速度", "时间", "2", "0", "0", "1", "1"});
    QVariant chartId = sql.Value("SELECT MAX(ID) FROM VLRxChart");
    sql.Exec(series,
             {chartId, rxPage, "a", "", "", "", "", "100", "0,1", "u16", "扩展帧", "0.57", "0", "255"});
    sql.Exec(series, {chartId, rxPage, "b", "", "", "", "", "100", "2", "u8", "扩展帧", "1", "-40", "65280"});
    sql.Exec(chart, {rxPage, "X-Y", "y", "x", "1", "0", "1", "1", "1"});
    chartId = sql.Value("SELECT MAX(ID) FROM VLRxChart");
    sql.Exec(series, {chartId, rxPage, "轨迹", "200", "0,1", "s16", "标准帧", "200", "2,3", "s16", "标准帧",
                      "1", "0", ""});
    sql.Exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

// The columns a later version added, as that version's program wrote them: a version-2 file
// holds the time column switch (on), a version-3 file also the adapter (SLCAN at 250 kbit/s), a
// version-4 file also the overview (shown) and a display filter.
void AddLaterColumns(PlainSql& sql, int version) {
    if (version >= 2) {
        sql.Exec("ALTER TABLE VLConfig ADD COLUMN ShowRxTime TEXT");
        sql.Exec("UPDATE VLConfig SET ShowRxTime='1'");
    }
    if (version >= 3) {
        for (const char* column : {"Adapter", "CanBitrate", "ListenOnly", "CanInterface"})
            sql.Exec(QStringLiteral("ALTER TABLE VLConfig ADD COLUMN %1 TEXT").arg(QLatin1String(column)));
        sql.Exec("UPDATE VLConfig SET Adapter='1', CanBitrate='250000', ListenOnly='1', CanInterface=''");
    }
    if (version >= 4) {
        sql.Exec("ALTER TABLE VLConfig ADD COLUMN ShowOverview TEXT");
        sql.Exec("ALTER TABLE VLConfig ADD COLUMN DisplayFilter TEXT");
        sql.Exec("UPDATE VLConfig SET ShowOverview='1', DisplayFilter='100-1FF'");
    }
    sql.Exec(QStringLiteral("PRAGMA user_version=%1").arg(version));
}

// The copy of a signal's definition a series axis (prefix X or Y) or a transmit field (no prefix)
// holds, and what an existing row reads in it: its own bytes, as before.
const std::pair<const char*, const char*> kSignalColumns[] = {
    {"Source", "0"},       {"StartBit", "0"}, {"BitLength", "0"}, {"ByteOrder", "1"},   {"ValueType", "0"},
    {"Factor", "1"},       {"Offset", "0"},   {"Muxed", "0"},     {"MuxStartBit", "0"}, {"MuxBitLength", "0"},
    {"MuxByteOrder", "1"}, {"MuxValue", "0"}, {"MsgLength", "0"}, {"MsgName", ""},      {"SignalName", ""},
};

// Columns added after the first version: AllRows compares the first version's columns only.
bool AddedLater(const QString& column) {
    static const QStringList added = [] {
        QStringList names = {"ShowRxTime",   "Adapter",       "CanBitrate",  "ListenOnly",  "CanInterface",
                             "ShowOverview", "DisplayFilter", "ShowSignals", "ShowMsgNames"};
        for (const char* prefix : {"", "X", "Y"})
            for (const auto& signalColumn : kSignalColumns)
                names << QLatin1String(prefix) + QLatin1String(signalColumn.first);
        return names;
    }();
    return added.contains(column);
}

using TableRows = std::map<QString, std::vector<QVariantList>>;

// Every row of every table, each with the columns of the first version in their order.
TableRows AllRows(const QString& path) {
    PlainSql sql(path);
    TableRows rows;
    for (const char* table : kTables) {
        QStringList columns;
        for (const auto& column : sql.Rows("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table}))
            if (!AddedLater(column[0].toString())) columns << "[" + column[0].toString() + "]";
        rows[table] = sql.Rows("SELECT " + columns.join(", ") + " FROM " + table + " ORDER BY ID");
    }
    return rows;
}

int UserVersion(const QString& path) {
    PlainSql sql(path);
    return sql.Value("PRAGMA user_version").toInt();
}

class ConfigUpgradeTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ConfigUpgradeTest, AnOlderWorkspaceOpensAtTheCurrentVersionWithEveryRowKept) {
    const struct {
        const char* Name;
        int Version;
        std::function<void(PlainSql&)> Edit;
        std::optional<bool> ShowRxTime;
    } cases[] = {
        {"version 1", 1, [](PlainSql&) {}, false},
        // A file that holds the first version's tables without a version number, as one made by
        // hand with them, was taken as a workspace before: it is upgraded the same way.
        {"no version number", 0, [](PlainSql&) {}, false},
        {"version 1 with the settings row deleted by hand", 1,
         [](PlainSql& sql) { sql.Exec("DELETE FROM VLConfig"); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = PathOf(QStringLiteral("case-%1.mdb").arg(&c - cases));
        WriteVersion1Workspace(path, c.Version);
        {
            PlainSql sql(path);
            c.Edit(sql);
        }
        const TableRows before = AllRows(path);
        ASSERT_EQ(before.at("VLTxRecord").size(), 3u);
        ASSERT_EQ(before.at("VLRxSeries").size(), 3u);

        QString error;
        auto db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_EQ(AllRows(path), before);
        EXPECT_EQ(UserVersion(path), ConfigDatabase::kSchemaVersion);
        {
            PlainSql sql(path);
            // No row holds a null in a column an upgrade added.
            EXPECT_EQ(
                sql.Value("SELECT COUNT(*) FROM VLConfig WHERE ShowRxTime IS NULL OR Adapter IS NULL OR "
                          "CanBitrate IS NULL OR ListenOnly IS NULL OR CanInterface IS NULL OR "
                          "ShowOverview IS NULL OR DisplayFilter IS NULL")
                    .toInt(),
                0);
        }
        ConfigQuery q(*db);
        EXPECT_EQ(ReadShowRxTime(q), c.ShowRxTime);
        // An earlier workspace opens on the package adapter, overview hidden and display unfiltered.
        const std::optional<AdapterSettings> adapter = ReadAdapterSettings(q);
        const std::optional<ViewFilterSettings> view = ReadViewFilterSettings(q);
        ASSERT_EQ(adapter.has_value(), c.ShowRxTime.has_value());
        if (adapter) {
            EXPECT_EQ(adapter->Adapter, 0);
            EXPECT_EQ(adapter->CanBitrate, 0u);
            EXPECT_FALSE(adapter->ListenOnly);
            EXPECT_EQ(adapter->CanInterface, QString());
            ASSERT_TRUE(view);
            EXPECT_FALSE(view->ShowOverview);
            EXPECT_EQ(view->DisplayFilter, QString());
        }
        // The operations work on the upgraded file as on a new one, the old rows included.
        EXPECT_EQ(LoadTxRecords(q, kBasicTxPageId).size(), 2u);
        WriteShowRxTime(q, true);
        EXPECT_EQ(ReadShowRxTime(q), true);
        db.reset();

        // Opened again, it is a file of the current version and is left as it is.
        const QByteArray upgraded = FileBytes(path);
        db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery again(*db);
        EXPECT_EQ(ReadShowRxTime(again), true);
        db.reset();
        EXPECT_EQ(FileBytes(path), upgraded);
        EXPECT_EQ(QDir(dir_.path()).entryList({"*-journal", "*-wal"}, QDir::Files | QDir::Hidden),
                  QStringList{});
    }
}

// The upgrade's second statement fails after its first has changed the table: the rollback takes
// the first back too, and the file is refused with the reason, byte for byte as it was.
TEST_F(ConfigUpgradeTest, AFailedUpgradeLeavesTheFileAsItWasAndRefusesIt) {
    const QString path = PathOf("data.mdb");
    WriteVersion1Workspace(path, 1);
    {
        PlainSql sql(path);
        sql.Exec(
            "CREATE TRIGGER refuse_update BEFORE UPDATE ON VLConfig BEGIN SELECT RAISE(ABORT, 'kept by "
            "test'); END");
    }
    const QByteArray before = FileBytes(path);

    QString error;
    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(path, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("升级到结构版本 %1").arg(ConfigDatabase::kSchemaVersion)))
        << error.toStdString();
    EXPECT_TRUE(error.contains("kept by test")) << error.toStdString();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_TRUE(error.contains("文件保持原样")) << error.toStdString();
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(UserVersion(path), 1);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});

    // Nothing was half-done: a second try fails the same way, and once the obstacle is gone the
    // upgrade goes through.
    QString again;
    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(path, &again));
    EXPECT_EQ(again, error);
    EXPECT_EQ(FileBytes(path), before);
    {
        PlainSql sql(path);
        sql.Exec("DROP TRIGGER refuse_update");
    }
    auto db = ConfigDatabase::OpenConfigDatabase(path, &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_EQ(UserVersion(path), ConfigDatabase::kSchemaVersion);
}

// Each later version goes up the rest of the chain: its own settings are kept, the columns the
// following versions added start as a new workspace's.
TEST_F(ConfigUpgradeTest, EachLaterVersionKeepsItsSettingsAndTakesTheRestOfTheChain) {
    for (const int version : {2, 3, 4}) {
        SCOPED_TRACE(version);
        const QString path = PathOf(QStringLiteral("v%1.mdb").arg(version));
        WriteVersion1Workspace(path, 1);
        {
            PlainSql sql(path);
            AddLaterColumns(sql, version);
        }
        const TableRows before = AllRows(path);

        QString error;
        auto db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_EQ(AllRows(path), before);
        EXPECT_EQ(UserVersion(path), ConfigDatabase::kSchemaVersion);
        ConfigQuery q(*db);
        EXPECT_EQ(ReadShowRxTime(q), true);
        const std::optional<AdapterSettings> adapter = ReadAdapterSettings(q);
        ASSERT_TRUE(adapter);
        EXPECT_EQ(adapter->Adapter, version >= 3 ? 1 : 0);
        EXPECT_EQ(adapter->CanBitrate, version >= 3 ? 250000u : 0u);
        EXPECT_EQ(adapter->ListenOnly, version >= 3);
        const std::optional<ViewFilterSettings> view = ReadViewFilterSettings(q);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->ShowOverview, version >= 4);
        EXPECT_EQ(view->DisplayFilter, version >= 4 ? QStringLiteral("100-1FF") : QString());

        // The new settings are stored exactly as given, quotes and Chinese text included.
        WriteAdapterSettings(q, {2, 500000, false, QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can0")});
        WriteShowOverview(q, true);
        WriteDisplayFilter(q, QStringLiteral("18FF50E5, 100-1FF, !7DF '过滤'"));
        const std::optional<AdapterSettings> stored = ReadAdapterSettings(q);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->Adapter, 2);
        EXPECT_EQ(stored->CanBitrate, 500000u);
        EXPECT_EQ(stored->CanInterface, QStringLiteral("virtualcan:tcp://127.0.0.1:35468/can0"));
        const std::optional<ViewFilterSettings> shown = ReadViewFilterSettings(q);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->ShowOverview);
        EXPECT_EQ(shown->DisplayFilter, QStringLiteral("18FF50E5, 100-1FF, !7DF '过滤'"));
    }
}

// The tables' columns as SQLite reports them: name, declared type and default, in order.
std::map<QString, std::vector<QVariantList>> Columns(const QString& path) {
    PlainSql sql(path);
    std::map<QString, std::vector<QVariantList>> columns;
    for (const auto& table :
         sql.Rows("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"))
        columns[table[0].toString()] =
            sql.Rows("SELECT name, type, dflt_value, pk FROM pragma_table_info(?) ORDER BY cid", {table[0]});
    return columns;
}

// A version-4 workspace full of rows (and one of version 1, up the whole chain) gains the DBC
// file table, the view switches and the signal definition columns: every row kept, every
// series and field reading its own bytes as before, and the result the same tables a new
// workspace has, so that no later statement can tell an upgraded file from a new one.
TEST_F(ConfigUpgradeTest, TheDbcStepKeepsEveryRowAndEndsAsANewWorkspace) {
    QString error;
    const QString fresh = PathOf("fresh.mdb");
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(fresh, &error)) << error.toStdString();
    const auto freshColumns = Columns(fresh);
    ASSERT_TRUE(freshColumns.count("VLDbc"));

    for (const int version : {1, 4}) {
        SCOPED_TRACE(version);
        const QString path = PathOf(QStringLiteral("full-v%1.mdb").arg(version));
        WriteVersion1Workspace(path, 1);
        {
            PlainSql sql(path);
            AddLaterColumns(sql, version);
            // More rows than the first version's sample: a hundred series on the chart page and
            // a hundred fields on the data-group page.
            const QVariant chartId = sql.Value("SELECT MIN(ID) FROM VLRxChart");
            const QVariant rxPage = sql.Value("SELECT MIN(ID) FROM VLRxPage");
            const QVariant txPage = sql.Value("SELECT MIN(ID) FROM VLTxPage");
            sql.Exec("BEGIN");
            for (int i = 0; i < 100; ++i) {
                sql.Exec(
                    "INSERT INTO VLRxSeries (ChartID, PageID, SeriesName, XID, XItem, XDataType, XFormat, "
                    "YID, "
                    "YItem, YDataType, YFormat, K, B, Color) VALUES (?, ?, ?, '', '', '', '', ?, ?, 'u8', "
                    "'标准帧', '1', '0', '255')",
                    {chartId, rxPage, QStringLiteral("序列 %1").arg(i), QString::number(0x100 + i, 16),
                     QString::number(i % 8)});
                sql.Exec(
                    "INSERT INTO VLTxDataGroup (PageID, DataGroupType, DataGroupName, DataGroupItem) VALUES "
                    "(?, 'u8', ?, ?)",
                    {txPage, QStringLiteral("字段 %1").arg(i), QString::number(i % 8)});
            }
            sql.Exec("COMMIT");
        }
        const TableRows before = AllRows(path);
        ASSERT_EQ(before.at("VLRxSeries").size(), 103u);
        ASSERT_EQ(before.at("VLTxDataGroup").size(), 102u);

        auto db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        db.reset();
        EXPECT_EQ(UserVersion(path), ConfigDatabase::kSchemaVersion);
        EXPECT_EQ(AllRows(path), before);
        EXPECT_EQ(Columns(path), freshColumns);

        PlainSql sql(path);
        EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLDbc").toInt(), 0);
        EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxSignalValue").toInt(), 0);
        EXPECT_EQ(sql.Rows("SELECT ShowSignals, ShowMsgNames FROM VLConfig"),
                  (std::vector<QVariantList>{{"0", "0"}}));
        // Every existing series axis and field reads as the byte field it was.
        for (const auto& [table, prefixes] : std::vector<std::pair<QString, QStringList>>{
                 {"VLRxSeries", {"X", "Y"}}, {"VLTxDataGroup", {""}}}) {
            const int rows = sql.Value("SELECT COUNT(*) FROM " + table).toInt();
            for (const QString& prefix : prefixes) {
                for (const auto& [column, value] : kSignalColumns) {
                    SCOPED_TRACE((table + "." + prefix + column).toStdString());
                    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM " + table + " WHERE " + prefix + column + "=?",
                                        {QString::fromLatin1(value)})
                                  .toInt(),
                              rows);
                }
            }
        }
    }
}

}  // namespace
