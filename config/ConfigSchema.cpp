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
  Adapter TEXT, CanBitrate TEXT, ListenOnly TEXT, CanInterface TEXT, ShowOverview TEXT, DisplayFilter TEXT,
  ShowSignals TEXT DEFAULT '0', ShowMsgNames TEXT DEFAULT '0');
CREATE TABLE VLTxPage (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageName TEXT, MsgID TEXT);
CREATE TABLE VLTxDataGroup (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageID INTEGER, DataGroupType TEXT, DataGroupName TEXT, DataGroupItem TEXT,
  %SIGNAL_COLUMNS%);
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
  K TEXT, B TEXT, Color TEXT,
  %X_SIGNAL_COLUMNS%,
  %Y_SIGNAL_COLUMNS%);
CREATE TABLE VLDbc (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  FileName TEXT, Content BLOB, Encoding TEXT, ImportedAt TEXT, InUse TEXT);
CREATE TABLE VLTxSignalValue (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PageID INTEGER, RecordID INTEGER, SignalName TEXT, SignalValue TEXT);
INSERT INTO VLConfig (COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins, ShowRxTime,
  Adapter, CanBitrate, ListenOnly, CanInterface, ShowOverview, DisplayFilter, ShowSignals, ShowMsgNames)
  VALUES ('1', '115200', '0', '1', 'MoneyTwins', '1', '0', '0', '0', '0', '', '0', '', '0', '0');
)sql";

// The copy of a DBC signal's definition a chart series (once for X, once for Y) or a transmit
// field holds, so that it never depends on the file staying imported. Each column has a default
// that an existing row reads as the byte field it always was: Source 0 reads the row's own byte
// columns, 1 the signal described here. ByteOrder 1 is Intel and 0 Motorola, as a DBC file
// writes them; ValueType 0 unsigned, 1 signed, 2 float, 3 double; Muxed 1 when the signal is
// present only for the multiplexor value MuxValue.
struct SignalColumn {
    const char* Name;
    const char* Default;
};
const SignalColumn kSignalColumns[] = {
    {"Source", "0"},       {"StartBit", "0"}, {"BitLength", "0"}, {"ByteOrder", "1"},   {"ValueType", "0"},
    {"Factor", "1"},       {"Offset", "0"},   {"Muxed", "0"},     {"MuxStartBit", "0"}, {"MuxBitLength", "0"},
    {"MuxByteOrder", "1"}, {"MuxValue", "0"}, {"MsgLength", "0"}, {"MsgName", ""},      {"SignalName", ""},
};

QStringList SignalColumnNames(const char* prefix) {
    QStringList names;
    for (const SignalColumn& column : kSignalColumns)
        names << QLatin1String(prefix) + QLatin1String(column.Name);
    return names;
}

// "name TEXT DEFAULT 'value'" for each column: a default, so that a row inserted without them
// (every insert that predates them) never holds a null.
QString SignalColumnDefinition(const QString& name, const char* value) {
    return name + QStringLiteral(" TEXT DEFAULT '") + QLatin1String(value) + QLatin1Char('\'');
}

QString SignalColumnDefinitions(const char* prefix) {
    QStringList definitions;
    for (const SignalColumn& column : kSignalColumns)
        definitions << SignalColumnDefinition(QLatin1String(prefix) + QLatin1String(column.Name),
                                              column.Default);
    return definitions.join(QStringLiteral(", "));
}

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
    // The signal browser's and the text display's message name switches.
    {5, "VLConfig", "ShowSignals"},
    {5, "VLConfig", "ShowMsgNames"},
};

// The signal definition columns version 5 added to the series and transmit field tables.
bool AddedSignalColumn(const QString& table, const QString& column, int schemaVersion) {
    if (schemaVersion >= 5) return false;
    if (table == QLatin1String("VLTxDataGroup")) return SignalColumnNames("").contains(column);
    if (table == QLatin1String("VLRxSeries"))
        return SignalColumnNames("X").contains(column) || SignalColumnNames("Y").contains(column);
    return false;
}

// The creation script with the signal definition columns written out.
QString CreationScript() {
    QString script = QString::fromUtf8(kCreationScript);
    script.replace(QStringLiteral("%SIGNAL_COLUMNS%"), SignalColumnDefinitions(""));
    script.replace(QStringLiteral("%X_SIGNAL_COLUMNS%"), SignalColumnDefinitions("X"));
    script.replace(QStringLiteral("%Y_SIGNAL_COLUMNS%"), SignalColumnDefinitions("Y"));
    return script;
}

// A table's CREATE statement as the creation script holds it: an upgrade makes a new table
// exactly as a new workspace has it.
QString CreateStatement(const QString& table) {
    const QString head = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (");
    for (const QString& part : CreationScript().split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (statement.startsWith(head)) return statement;
    }
    return {};
}

}  // namespace

const std::vector<TableColumns>& ConfigTables() {
    static const std::vector<TableColumns> tables = {
        {"VLConfig",
         {"ID", "COM", "BaudRate", "Kind", "NativeStyle", "SkinName", "UseSkins", "ShowRxTime", "Adapter",
          "CanBitrate", "ListenOnly", "CanInterface", "ShowOverview", "DisplayFilter", "ShowSignals",
          "ShowMsgNames"}},
        {"VLTxPage", {"ID", "PageName", "MsgID"}},
        {"VLTxDataGroup", QStringList{"ID", "PageID", "DataGroupType", "DataGroupName", "DataGroupItem"} +
                              SignalColumnNames("")},
        {"VLTxRecord",
         {"ID", "PageID", "Checked", "MsgID", "DataLen", "Data0", "Data1", "Data2", "Data3", "Data4", "Data5",
          "Data6", "Data7", "Format", "Type", "Remark", "TxInterval"}},
        {"VLRxPage", {"ID", "ChartWidthDivNum", "ChartHeightDivNum", "PageName", "ChartNum"}},
        {"VLRxChart",
         {"ID", "PageID", "ChartType", "LeftAxisName", "BottomAxisName", "SeriesNum", "Top", "Left", "Width",
          "Height"}},
        {"VLRxSeries", QStringList{"ID", "ChartID", "PageID", "SeriesName", "XID", "XItem", "XDataType",
                                   "XFormat", "YID", "YItem", "YDataType", "YFormat", "K", "B", "Color"} +
                           SignalColumnNames("X") + SignalColumnNames("Y")},
        {"VLDbc", {"ID", "FileName", "Content", "Encoding", "ImportedAt", "InUse"}, 5},
        {"VLTxSignalValue", {"ID", "PageID", "RecordID", "SignalName", "SignalValue"}, 5},
    };
    return tables;
}

QStringList RequiredColumns(const TableColumns& table, int schemaVersion) {
    QStringList columns = table.Columns;
    for (const AddedColumn& added : kAddedColumns) {
        if (added.Version > schemaVersion && table.Table == QLatin1String(added.Table))
            columns.removeAll(QLatin1String(added.Column));
    }
    columns.removeIf(
        [&](const QString& column) { return AddedSignalColumn(table.Table, column, schemaVersion); });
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
        case 5: {
            // Adding a column with a default rewrites no row: every existing row reads the
            // views hidden and its series and fields as the byte fields they were.
            std::vector<UpgradeStatement> statements = {
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN ") +
                     SignalColumnDefinition(QStringLiteral("ShowSignals"), "0"),
                 {}},
                {QStringLiteral("ALTER TABLE VLConfig ADD COLUMN ") +
                     SignalColumnDefinition(QStringLiteral("ShowMsgNames"), "0"),
                 {}},
            };
            const auto addAll = [&](const char* table, const char* prefix) {
                for (const SignalColumn& column : kSignalColumns)
                    statements.push_back(
                        {QStringLiteral("ALTER TABLE ") + QLatin1String(table) +
                             QStringLiteral(" ADD COLUMN ") +
                             SignalColumnDefinition(QLatin1String(prefix) + QLatin1String(column.Name),
                                                    column.Default),
                         {}});
            };
            addAll("VLTxDataGroup", "");
            addAll("VLRxSeries", "X");
            addAll("VLRxSeries", "Y");
            for (const TableColumns& table : ConfigTables()) {
                if (table.Since == 5) statements.push_back({CreateStatement(table.Table), {}});
            }
            return statements;
        }
        default:
            return {};
    }
}

QStringList DefaultDatabaseStatements() {
    QStringList statements;
    // The script holds no ';' inside a text, so a statement ends at each ';'.
    for (const QString& part : CreationScript().split(QLatin1Char(';'))) {
        const QString statement = part.trimmed();
        if (!statement.isEmpty()) statements << statement;
    }
    return statements;
}

}  // namespace configschema
