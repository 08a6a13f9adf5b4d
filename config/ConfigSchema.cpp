#include "ConfigSchema.h"

namespace configschema {

namespace {

// Every table keys on an increasing ID that is never reused after a delete (AUTOINCREMENT);
// only the link columns and the chart count are integers, every other value is text.
// "Left" and "Top" are words of the SQL language, hence the brackets.
const char* const kCreationScript = R"sql(
CREATE TABLE VLConfig (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  COM TEXT, BaudRate TEXT, Kind TEXT, NativeStyle TEXT, SkinName TEXT, UseSkins TEXT, ShowRxTime TEXT,
  Adapter TEXT, CanBitrate TEXT, ListenOnly TEXT, CanInterface TEXT, ShowOverview TEXT, DisplayFilter TEXT);
CREATE TABLE VLTxPage (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageName TEXT, MsgID TEXT);
CREATE TABLE VLTxDataGroup (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageID INTEGER, DataGroupType TEXT, DataGroupName TEXT, DataGroupItem TEXT);
CREATE TABLE VLTxRecord (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageID INTEGER, Checked TEXT, MsgID TEXT, DataLen TEXT,
  Data0 TEXT, Data1 TEXT, Data2 TEXT, Data3 TEXT, Data4 TEXT, Data5 TEXT, Data6 TEXT, Data7 TEXT,
  Format TEXT, Type TEXT, Remark TEXT, TxInterval TEXT);
CREATE TABLE VLRxPage (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ChartWidthDivNum TEXT, ChartHeightDivNum TEXT, PageName TEXT, ChartNum INTEGER);
CREATE TABLE VLRxChart (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageID INTEGER, ChartType TEXT, LeftAxisName TEXT, BottomAxisName TEXT, SeriesNum TEXT,
  [Top] TEXT, [Left] TEXT, [Width] TEXT, [Height] TEXT);
CREATE TABLE VLRxSeries (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  ChartID INTEGER, PageID INTEGER, SeriesName TEXT,
  XID TEXT, XItem TEXT, XDataType TEXT, XFormat TEXT,
  YID TEXT, YItem TEXT, YDataType TEXT, YFormat TEXT,
  K TEXT, B TEXT, Color TEXT);
INSERT INTO VLConfig (COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins, ShowRxTime,
  Adapter, CanBitrate, ListenOnly, CanInterface, ShowOverview, DisplayFilter)
  VALUES ('1', '115200', '0', '1', 'MoneyTwins', '1', '0', '0', '0', '0', '', '0', '');
)sql";

// A column a schema version added to a table that existed before it.
struct AddedColumn {
    int Version;
    const char* Table;
    const char* Column;
};
const AddedColumn kAddedColumns[] = {
    // The receive display's time column switch, kept with the look.
    {2, "VLConfig", "ShowRxTime"},
    // The adapter's kind and its CAN settings; the serial port and its rate stay in COM and
    // BaudRate.
    {3, "VLConfig", "Adapter"},
    {3, "VLConfig", "CanBitrate"},
    {3, "VLConfig", "ListenOnly"},
    {3, "VLConfig", "CanInterface"},
    // The per-identifier overview's switch and the text display's filter.
    {4, "VLConfig", "ShowOverview"},
    {4, "VLConfig", "DisplayFilter"},
};

}  // namespace

const std::vector<TableColumns>& ConfigTables() {
    static const std::vector<TableColumns> tables = {
        {"VLConfig",
         {"ID", "COM", "BaudRate", "Kind", "NativeStyle", "SkinName", "UseSkins", "ShowRxTime", "Adapter",
          "CanBitrate", "ListenOnly", "CanInterface", "ShowOverview", "DisplayFilter"}},
        {"VLTxPage", {"ID", "PageName", "MsgID"}},
        {"VLTxDataGroup", {"ID", "PageID", "DataGroupType", "DataGroupName", "DataGroupItem"}},
        {"VLTxRecord",
         {"ID", "PageID", "Checked", "MsgID", "DataLen", "Data0", "Data1", "Data2", "Data3", "Data4", "Data5",
          "Data6", "Data7", "Format", "Type", "Remark", "TxInterval"}},
        {"VLRxPage", {"ID", "ChartWidthDivNum", "ChartHeightDivNum", "PageName", "ChartNum"}},
        {"VLRxChart",
         {"ID", "PageID", "ChartType", "LeftAxisName", "BottomAxisName", "SeriesNum", "Top", "Left", "Width",
          "Height"}},
        {"VLRxSeries",
         {"ID", "ChartID", "PageID", "SeriesName", "XID", "XItem", "XDataType", "XFormat", "YID", "YItem",
          "YDataType", "YFormat", "K", "B", "Color"}},
    };
    return tables;
}

QStringList RequiredColumns(const TableColumns& table, int schemaVersion) {
    QStringList columns = table.Columns;
    for (const AddedColumn& added : kAddedColumns) {
        if (added.Version > schemaVersion && table.Table == QLatin1String(added.Table))
            columns.removeAll(QLatin1String(added.Column));
    }
    return columns;
}

std::vector<UpgradeStatement> UpgradeStatements(int toVersion) {
    switch (toVersion) {
        case 2:
            // Adding a column rewrites no row. Every existing row then holds the switch as a new
            // workspace's row does, off, so that no row the program reads holds a null.
            return {{QStringLiteral("ALTER TABLE VLConfig ADD COLUMN ShowRxTime TEXT"), {}},
                    {QStringLiteral("UPDATE VLConfig SET ShowRxTime=?"), {QStringLiteral("0")}}};
        case 3:
            // Every earlier workspace used the package adapter, with its own CAN bit rate.
            return {
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN Adapter TEXT"), {}},
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN CanBitrate TEXT"), {}},
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN ListenOnly TEXT"), {}},
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN CanInterface TEXT"), {}},
                {QStringLiteral("UPDATE VLConfig SET Adapter=?, CanBitrate=?, ListenOnly=?, CanInterface=?"),
                 {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                  QString(QLatin1String(""))}}};
        case 4:
            // The overview starts hidden and the display unfiltered, as in a new workspace.
            return {{QStringLiteral("ALTER TABLE VLConfig ADD COLUMN ShowOverview TEXT"), {}},
                    {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN DisplayFilter TEXT"), {}},
                    {QStringLiteral("UPDATE VLConfig SET ShowOverview=?, DisplayFilter=?"),
                     {QStringLiteral("0"), QString(QLatin1String(""))}}};
        default:
            return {};
    }
}

QStringList DefaultDatabaseStatements() {
    QStringList statements;
    // The script holds no ';' inside a text, so a statement ends at each ';'.
    for (const QString& part : QString::fromUtf8(kCreationScript).split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty()) statements << statement;
    }
    return statements;
}

}  // namespace configschema
