// Opening data.mdb: the built-in default, proving an existing file, the single-instance lock,
// permissions, and a commit surviving a killed process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigFiles.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTestSupport.h"

namespace {

struct ExpectedTable {
    const char* Name;
    std::vector<std::pair<const char*, const char*>> Columns;  // name, declared type
};

// The copy of a signal's definition a series axis or a transmit field holds, each column text.
#define SIGNAL_COLUMNS(prefix)                                                                         \
    {prefix "Source", "TEXT"}, {prefix "StartBit", "TEXT"}, {prefix "BitLength", "TEXT"},              \
        {prefix "ByteOrder", "TEXT"}, {prefix "ValueType", "TEXT"}, {prefix "Factor", "TEXT"},         \
        {prefix "Offset", "TEXT"}, {prefix "Muxed", "TEXT"}, {prefix "MuxStartBit", "TEXT"},           \
        {prefix "MuxBitLength", "TEXT"}, {prefix "MuxByteOrder", "TEXT"}, {prefix "MuxValue", "TEXT"}, \
        {prefix "MsgLength", "TEXT"}, {prefix "MsgName", "TEXT"}, {                                    \
        prefix "SignalName", "TEXT"                                                                    \
    }

const std::vector<ExpectedTable>& ExpectedSchema() {
    static const std::vector<ExpectedTable> tables = {
        {"VLConfig",
         {{"ID", "INTEGER"},
          {"COM", "TEXT"},
          {"BaudRate", "TEXT"},
          {"Kind", "TEXT"},
          {"NativeStyle", "TEXT"},
          {"SkinName", "TEXT"},
          {"UseSkins", "TEXT"},
          {"ShowRxTime", "TEXT"},
          {"Adapter", "TEXT"},
          {"CanBitrate", "TEXT"},
          {"ListenOnly", "TEXT"},
          {"CanInterface", "TEXT"},
          {"ShowOverview", "TEXT"},
          {"DisplayFilter", "TEXT"},
          {"ShowSignals", "TEXT"},
          {"ShowMsgNames", "TEXT"}}},
        {"VLTxPage", {{"ID", "INTEGER"}, {"PageName", "TEXT"}, {"MsgID", "TEXT"}}},
        {"VLTxDataGroup",
         {{"ID", "INTEGER"},
          {"PageID", "INTEGER"},
          {"DataGroupType", "TEXT"},
          {"DataGroupName", "TEXT"},
          {"DataGroupItem", "TEXT"},
          SIGNAL_COLUMNS("")}},
        {"VLTxRecord",
         {{"ID", "INTEGER"},
          {"PageID", "INTEGER"},
          {"Checked", "TEXT"},
          {"MsgID", "TEXT"},
          {"DataLen", "TEXT"},
          {"Data0", "TEXT"},
          {"Data1", "TEXT"},
          {"Data2", "TEXT"},
          {"Data3", "TEXT"},
          {"Data4", "TEXT"},
          {"Data5", "TEXT"},
          {"Data6", "TEXT"},
          {"Data7", "TEXT"},
          {"Format", "TEXT"},
          {"Type", "TEXT"},
          {"Remark", "TEXT"},
          {"TxInterval", "TEXT"}}},
        {"VLRxPage",
         {{"ID", "INTEGER"},
          {"ChartWidthDivNum", "TEXT"},
          {"ChartHeightDivNum", "TEXT"},
          {"PageName", "TEXT"},
          {"ChartNum", "INTEGER"}}},
        {"VLRxChart",
         {{"ID", "INTEGER"},
          {"PageID", "INTEGER"},
          {"ChartType", "TEXT"},
          {"LeftAxisName", "TEXT"},
          {"BottomAxisName", "TEXT"},
          {"SeriesNum", "TEXT"},
          {"Top", "TEXT"},
          {"Left", "TEXT"},
          {"Width", "TEXT"},
          {"Height", "TEXT"}}},
        {"VLRxSeries",
         {{"ID", "INTEGER"},
          {"ChartID", "INTEGER"},
          {"PageID", "INTEGER"},
          {"SeriesName", "TEXT"},
          {"XID", "TEXT"},
          {"XItem", "TEXT"},
          {"XDataType", "TEXT"},
          {"XFormat", "TEXT"},
          {"YID", "TEXT"},
          {"YItem", "TEXT"},
          {"YDataType", "TEXT"},
          {"YFormat", "TEXT"},
          {"K", "TEXT"},
          {"B", "TEXT"},
          {"Color", "TEXT"},
          SIGNAL_COLUMNS("X"),
          SIGNAL_COLUMNS("Y")}},
        {"VLDbc",
         {{"ID", "INTEGER"},
          {"FileName", "TEXT"},
          {"Content", "BLOB"},
          {"Encoding", "TEXT"},
          {"ImportedAt", "TEXT"},
          {"InUse", "TEXT"}}},
        {"VLTxSignalValue",
         {{"ID", "INTEGER"},
          {"PageID", "INTEGER"},
          {"RecordID", "INTEGER"},
          {"SignalName", "TEXT"},
          {"SignalValue", "TEXT"}}},
    };
    return tables;
}

QString JournalMode(const QSqlDatabase& connection) {
    QSqlQuery q(connection);
    return q.exec("PRAGMA journal_mode") && q.next() ? q.value(0).toString() : QString();
}

// The rows of the basic transmit page in a copy of the file made on its own, as a user copies
// data.mdb while the program runs: what that copy has is what the file alone holds.
QStringList RemarksInACopyOf(const QString& path) {
    const QString copy = path + ".copy";
    QFile::remove(copy);
    WriteFileBytes(copy, FileBytes(path));
    QStringList remarks;
    {
        PlainSql sql(copy);
        for (const auto& row : sql.Rows("SELECT Remark FROM VLTxRecord WHERE PageID=-1 ORDER BY ID"))
            remarks << row[0].toString();
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(copy + suffix);
    return remarks;
}

class ConfigDatabaseTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }
    QString DbPath() const { return PathOf(QStringLiteral("data.mdb")); }
    QTemporaryDir dir_;
};

TEST_F(ConfigDatabaseTest, FirstOpenWritesTheDefaultDatabase) {
    QString error;
    auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    EXPECT_TRUE(db->IsOpen());
    EXPECT_EQ(db->Path(), QFileInfo(DbPath()).absoluteFilePath());

    // The database alone is left in the folder: no temporary file, and no log beside it while it
    // is open, since every commit goes into the file itself.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});
    EXPECT_EQ(JournalMode(db->Connection()), "delete");

    PlainSql sql(DbPath());
    QStringList userTables;
    for (const auto& row : sql.Rows(
             "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"))
        userTables << row[0].toString();
    QStringList expectedTables;
    for (const ExpectedTable& table : ExpectedSchema())
        expectedTables << table.Name;
    EXPECT_EQ(userTables, expectedTables);

    for (const ExpectedTable& table : ExpectedSchema()) {
        SCOPED_TRACE(table.Name);
        const auto columns = sql.Rows("SELECT name, type, pk FROM pragma_table_info(?)", {table.Name});
        ASSERT_EQ(columns.size(), table.Columns.size());
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i][0].toString(), table.Columns[i].first);
            EXPECT_EQ(columns[i][1].toString(), table.Columns[i].second);
            EXPECT_EQ(columns[i][2].toInt(), i == 0 ? 1 : 0);
        }
        if (std::string(table.Name) != "VLConfig") {
            EXPECT_EQ(sql.Value(QStringLiteral("SELECT COUNT(*) FROM ") + table.Name).toInt(), 0);
        }
    }
    const auto config = sql.Rows(
        "SELECT COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins, ShowRxTime, Adapter, CanBitrate, "
        "ListenOnly, CanInterface, ShowOverview, DisplayFilter, ShowSignals, ShowMsgNames, typeof(COM), "
        "typeof(BaudRate), typeof(CanInterface), typeof(DisplayFilter) FROM VLConfig");
    ASSERT_EQ(config.size(), 1u);
    EXPECT_EQ(config[0], (QVariantList{"1", "115200", "0", "1", "MoneyTwins", "1", "0", "0", "0", "0", "",
                                       "0", "", "0", "0", "text", "text", "text", "text"}));
    EXPECT_EQ(sql.Value("PRAGMA user_version").toInt(), ConfigDatabase::kSchemaVersion);

    // The published file by itself, without the log beside it, holds the whole default.
    const QString alone = PathOf("alone.mdb");
    WriteFileBytes(alone, FileBytes(DbPath()));
    PlainSql copy(alone);
    EXPECT_EQ(copy.Value("SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name LIKE 'VL%'").toInt(),
              9);
    EXPECT_EQ(copy.Value("SELECT SkinName FROM VLConfig").toString(), "MoneyTwins");
}

TEST_F(ConfigDatabaseTest, ReopeningLeavesTheFileAsItWas) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    const QByteArray first = FileBytes(DbPath());
    ASSERT_FALSE(first.isEmpty());
    {
        auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery q(*db);
        ASSERT_TRUE(ReadPortSettings(q).has_value());
        EXPECT_TRUE(LoadTxRecords(q, kBasicTxPageId).empty());
    }
    EXPECT_EQ(FileBytes(DbPath()), first);
    EXPECT_FALSE(QFile::exists(DbPath() + "-wal"));
}

TEST_F(ConfigDatabaseTest, ChangesAreKeptAcrossReopening) {
    QString error;
    {
        auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery q(*db);
        WritePortSettings(q, QStringLiteral("ttyUSB0"), 921600);
    }
    auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    ConfigQuery q(*db);
    const auto port = ReadPortSettings(q);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->COM, QStringLiteral("ttyUSB0"));
    EXPECT_EQ(port->BaudRate, 921600);
}

// Files that are not a usable configuration database are refused with a reason and left alone.
TEST_F(ConfigDatabaseTest, RefusesFilesThatAreNotItsDatabase) {
    struct Case {
        const char* Name;
        std::function<void(const QString&)> Make;
        QString Expected;
        bool MoveAway = true;  // the advice is to move the file away, with its -wal and -shm
    };
    const auto makeDefault = [](const QString& path) {
        QString error;
        ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(path, &error)) << error.toStdString();
    };
    const std::vector<Case> cases = {
        {"text file", [](const QString& p) { WriteFileBytes(p, "COM=1\nBaudRate=115200\n"); },
         "不是 SQLite 数据库"},
        {"random bytes",
         [](const QString& p) {
             QByteArray bytes;
             for (int i = 0; i < 4096; ++i)
                 bytes.append(char((i * 7919 + 13) % 251));
             WriteFileBytes(p, bytes);
         },
         "不是 SQLite 数据库"},
        {"short file", [](const QString& p) { WriteFileBytes(p, "SQLite"); }, "不是 SQLite 数据库"},
        {"empty file", [](const QString& p) { WriteFileBytes(p, ""); }, "缺少表 VLConfig"},
        {"other SQLite database",
         [](const QString& p) {
             PlainSql sql(p);
             sql.Exec("CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Body TEXT)");
             sql.Exec("INSERT INTO Notes(Body) VALUES('keep me')");
         },
         "缺少表 VLConfig"},
        {"table without a column",
         [&](const QString& p) {
             makeDefault(p);
             PlainSql sql(p);
             sql.Exec("ALTER TABLE VLRxSeries DROP COLUMN Color");
         },
         "表 VLRxSeries 缺少列 Color"},
        // A file of the current version is proven by the current version's columns.
        {"current version without the time column",
         [&](const QString& p) {
             makeDefault(p);
             PlainSql sql(p);
             sql.Exec("ALTER TABLE VLConfig DROP COLUMN ShowRxTime");
         },
         "表 VLConfig 缺少列 ShowRxTime"},
        {"newer schema version",
         [&](const QString& p) {
             makeDefault(p);
             PlainSql sql(p);
             sql.Exec(QStringLiteral("PRAGMA user_version=%1").arg(ConfigDatabase::kSchemaVersion + 1));
         },
         "更新版本的 Varnel", false},
        // A newer program may have changed the tables: its file needs that program.
        {"newer schema version with changed tables",
         [&](const QString& p) {
             makeDefault(p);
             PlainSql sql(p);
             sql.Exec("ALTER TABLE VLTxRecord DROP COLUMN DataLen");
             sql.Exec("DROP TABLE VLRxSeries");
             sql.Exec(QStringLiteral("PRAGMA user_version=%1").arg(ConfigDatabase::kSchemaVersion + 1));
         },
         "更新版本的 Varnel", false},
        {"SQLite header, garbage after",
         [](const QString& p) {
             QByteArray bytes("SQLite format 3", 16);
             for (int i = 0; i < 4096; ++i)
                 bytes.append(char((i * 31 + 7) % 253));
             WriteFileBytes(p, bytes);
         },
         "不是 SQLite 数据库"},
        {"damaged table list",
         [&](const QString& p) {
             makeDefault(p);
             QByteArray bytes = FileBytes(p);
             bytes[100] = char(0xFF);  // the page kind of the table list's first page
             WriteFileBytes(p, bytes);
         },
         "复制一份留存"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = PathOf(QStringLiteral("case-%1.mdb").arg(&c - cases.data()));
        c.Make(path);
        const QByteArray before = FileBytes(path);
        QString error;
        EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(path, &error));
        EXPECT_TRUE(error.contains(c.Expected)) << error.toStdString();
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        const QString name = QFileInfo(path).fileName();
        if (c.MoveAway) {
            EXPECT_TRUE(error.contains("移走")) << error.toStdString();
            EXPECT_TRUE(error.contains(name + "-wal") && error.contains(name + "-shm"))
                << error.toStdString();
        }
        EXPECT_EQ(FileBytes(path), before);
        // A second try gives the same answer: nothing was half-converted.
        QString again;
        EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(path, &again));
        EXPECT_EQ(again, error);
    }

    QString error;
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.mdb"));
    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(PathOf("folder.mdb"), &error));
    EXPECT_TRUE(error.contains("是一个文件夹")) << error.toStdString();

    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(PathOf("no-such-folder/data.mdb"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(ConfigDatabaseTest, SecondProgramOnTheSameFileIsRefused) {
    QString error;
    auto first = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(first) << error.toStdString();

    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error));
    EXPECT_TRUE(error.contains("另一个 Varnel")) << error.toStdString();

    const HelperResult other = RunHelper({"open", DbPath()});
    EXPECT_EQ(other.ExitCode, 3);
    EXPECT_TRUE(other.Output.contains("另一个 Varnel")) << other.Output.toStdString();

    // The first keeps working while refused programs come and go.
    ConfigQuery q(*first);
    WritePortSettings(q, QStringLiteral("2"), 9600);
    EXPECT_EQ(ReadPortSettings(q)->BaudRate, 9600);

    first->Close();
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(RunHelper({"open", DbPath()}).ExitCode, 0);
    auto again = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(again) << error.toStdString();
    ConfigQuery q2(*again);
    EXPECT_EQ(ReadPortSettings(q2)->BaudRate, 9600);
}

// Without write permission the open fails and says so. Root bypasses permission bits, so then the
// helper drops to the user nobody.
TEST_F(ConfigDatabaseTest, ReadOnlyFileOrFolderIsRefused) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);

    ASSERT_EQ(::chmod(QFile::encodeName(DbPath()).constData(), 0444), 0);
    const QByteArray before = FileBytes(DbPath());
    HelperResult result = RunHelper({"open", DbPath(), "--as-nobody"});
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_TRUE(result.Output.contains("只读")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains(DbPath())) << result.Output.toStdString();

    // The file is writable for everyone but its folder is not: SQLite could not write its log.
    ASSERT_EQ(::chmod(QFile::encodeName(DbPath()).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0555), 0);
    result = RunHelper({"open", DbPath(), "--as-nobody"});
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_TRUE(result.Output.contains("文件夹")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains("只读")) << result.Output.toStdString();
    EXPECT_EQ(FileBytes(DbPath()), before);

    // No file yet, and the folder takes no new file: the default cannot be written.
    const QString missing = dir_.filePath("missing.mdb");
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0555), 0);
    result = RunHelper({"open", missing, "--as-nobody"});
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_TRUE(result.Output.contains("新建默认的配置数据库")) << result.Output.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
}

// The finished default goes into place by name only when no file has that name yet.
TEST_F(ConfigDatabaseTest, PublishingNeverReplacesAnExistingFile) {
    QString why;
    const QString target = PathOf("target.mdb");
    QString temp = configfiles::MakeTempBeside(target, &why);
    ASSERT_FALSE(temp.isEmpty()) << why.toStdString();
    WriteFileBytes(temp, "first");
    EXPECT_EQ(configfiles::PublishNoReplace(temp, target, &why), configfiles::PublishResult::Published);
    EXPECT_EQ(FileBytes(target), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(temp));

    temp = configfiles::MakeTempBeside(target, &why);
    ASSERT_FALSE(temp.isEmpty()) << why.toStdString();
    WriteFileBytes(temp, "second");
    EXPECT_EQ(configfiles::PublishNoReplace(temp, target, &why), configfiles::PublishResult::AlreadyExists);
    EXPECT_EQ(FileBytes(target), QByteArray("first"));
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"target.mdb"});
}

// A second open of a file this program already has open is refused before a descriptor of the
// file is opened: closing one would drop every lock SQLite holds on it for the first connection.
TEST_F(ConfigDatabaseTest, SecondOpenInsideTheProgramKeepsTheFirstOnesLocks) {
    QString error;
    auto first = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(first) << error.toStdString();
    ConfigQuery q(*first);
    q.OpenSql("SELECT * FROM VLConfig");  // a read keeps SQLite's shared lock on the file
    ASSERT_EQ(RunHelper({"locks", DbPath()}).Output, "held");

    for (const QString& path : {DbPath(), dir_.path() + "/./data.mdb"}) {
        EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(path, &error));
        EXPECT_TRUE(error.contains("另一个 Varnel")) << error.toStdString();
        EXPECT_EQ(RunHelper({"locks", DbPath()}).Output, "held");
    }
    ASSERT_TRUE(QFile::link(DbPath(), PathOf("link.mdb")));
    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(PathOf("link.mdb"), &error));
    EXPECT_EQ(RunHelper({"locks", DbPath()}).Output, "held");
    q.CloseSql();

    // Once closed, the file can be opened again in the same program.
    first->Close();
    auto again = ConfigDatabase::OpenConfigDatabase(PathOf("link.mdb"), &error);
    EXPECT_TRUE(again) << error.toStdString();
}

// A log left by a program killed while the old file was there is moved aside, never replayed into
// the new default, and never deleted.
TEST_F(ConfigDatabaseTest, OrphanedLogIsNeverReplayedIntoANewDefault) {
    struct Case {
        const char* Name;
        const char* Suffix;
        std::function<void()> Leave;
    };
    const std::vector<Case> cases = {
        {"log of a killed earlier build", "-wal",
         [&] {
             QString error;
             ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
             EXPECT_TRUE(RunHelper({"wal-commit-and-kill", DbPath(), "old row"}).Crashed);
             ASSERT_TRUE(QFile::exists(DbPath() + "-wal"));
         }},
        {"journal of a change cut off by a kill", "-journal",
         [&] {
             QString error;
             ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
             EXPECT_TRUE(RunHelper({"kill-mid-change", DbPath()}).Crashed);
             ASSERT_TRUE(QFile::exists(DbPath() + "-journal"));
         }},
        {"rollback journal", "-journal", [&] { WriteFileBytes(DbPath() + "-journal", "journal bytes"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Leave();
        const QByteArray orphan = FileBytes(DbPath() + c.Suffix);
        ASSERT_FALSE(orphan.isEmpty());
        QFile::remove(DbPath());

        QString error;
        auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery q(*db);
        EXPECT_TRUE(LoadTxRecords(q, kBasicTxPageId).empty());
        const auto port = ReadPortSettings(q);
        ASSERT_TRUE(port);
        EXPECT_EQ(port->COM, "1");
        EXPECT_EQ(port->BaudRate, 115200);

        const QStringList aside = QDir(dir_.path())
                                      .entryList({QStringLiteral("data.mdb") + c.Suffix + ".orphaned-*"},
                                                 QDir::Files | QDir::Hidden);
        ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
        EXPECT_EQ(FileBytes(PathOf(aside[0])), orphan);
        EXPECT_FALSE(QFile::exists(DbPath() + "-journal"));
        db.reset();
        QFile::remove(DbPath());
        QFile::remove(PathOf(aside[0]));
    }
}

// The first read tells a file another program is using from a broken one, and never advises
// moving a file that is merely in use.
TEST_F(ConfigDatabaseTest, FileInUseByAnotherProgramIsNotCalledBroken) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    {
        // A rollback-journal file, where an exclusive lock keeps every reader out.
        PlainSql sql(DbPath());
        ASSERT_EQ(sql.Value("PRAGMA journal_mode=DELETE").toString(), "delete");
    }
    const QByteArray before = FileBytes(DbPath());
    QProcess holder;
    holder.start(QStringLiteral(CONFIG_TEST_HELPER), {"hold-lock", DbPath()});
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("held"));

    EXPECT_FALSE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error));
    holder.kill();
    holder.waitForFinished();
    EXPECT_TRUE(error.contains("正被另一个程序使用")) << error.toStdString();
    EXPECT_TRUE(error.contains(DbPath())) << error.toStdString();
    EXPECT_FALSE(error.contains("移走")) << error.toStdString();
    EXPECT_FALSE(error.contains("损坏")) << error.toStdString();
    EXPECT_EQ(FileBytes(DbPath()), before);

    // With the other program gone the file opens as it is.
    auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    EXPECT_TRUE(db) << error.toStdString();
}

// Writability is proven at open by a real write transaction: a log and index of an earlier build
// left read-only by another user, or a file reached through a link into a read-only folder, are refused then,
// not at the first edit. Root bypasses permission bits, so then the helper drops to the user nobody.
TEST_F(ConfigDatabaseTest, UnwritableCompanionsAreFoundAtOpen) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    EXPECT_TRUE(RunHelper({"wal-commit-and-kill", DbPath(), "left by another user"}).Crashed);
    ASSERT_TRUE(QFile::exists(DbPath() + "-shm"));
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(DbPath()).constData(), 0666), 0);
    for (const char* companion : {"-wal", "-shm"})
        ASSERT_EQ(::chmod(QFile::encodeName(DbPath() + companion).constData(), 0444), 0);
    const QByteArray before = FileBytes(DbPath());
    HelperResult result = RunHelper({"open", DbPath(), "--as-nobody"});
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_TRUE(result.Output.contains("不能写入")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains("data.mdb-shm")) << result.Output.toStdString();
    EXPECT_EQ(FileBytes(DbPath()), before);
    for (const char* companion : {"-wal", "-shm"})
        ASSERT_EQ(::chmod(QFile::encodeName(DbPath() + companion).constData(), 0644), 0);

    // A link in a writable folder to a file in a read-only one: SQLite writes its log beside the
    // file the link leads to.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("real"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir("links"));
    const QString real = PathOf("real/data.mdb");
    const QString link = PathOf("links/data.mdb");
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(real, &error)) << error.toStdString();
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(PathOf("links")).constData(), 0777), 0);
    const QString realFolder = QFileInfo(PathOf("real")).canonicalFilePath();
    ASSERT_EQ(::chmod(QFile::encodeName(PathOf("real")).constData(), 0555), 0);
    result = RunHelper({"open", link, "--as-nobody"});
    ASSERT_EQ(::chmod(QFile::encodeName(PathOf("real")).constData(), 0755), 0);
    EXPECT_EQ(result.ExitCode, 3);
    EXPECT_TRUE(result.Output.contains("只读")) << result.Output.toStdString();
    EXPECT_TRUE(result.Output.contains(realFolder)) << result.Output.toStdString();
}

// A commit is in the file itself the moment it is made: a copy of the file alone, taken after the
// program was killed and before anything opened the file again, has it.
TEST_F(ConfigDatabaseTest, CommittedChangeSurvivesAKilledProcess) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    const QString remark = QStringLiteral("written just before SIGKILL 断电");
    const HelperResult killed = RunHelper({"commit-and-kill", DbPath(), remark});
    EXPECT_TRUE(killed.Crashed);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});
    EXPECT_EQ(RemarksInACopyOf(DbPath()), QStringList{remark});

    auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    ConfigQuery q(*db);
    const auto rows = LoadTxRecords(q, kBasicTxPageId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Remark.toString(), remark);
}

// A file an earlier build left in WAL mode, with committed edits still in its log (that build was
// killed): one run replays the log into the file and leaves the file in rollback-journal mode,
// complete on its own from then on.
TEST_F(ConfigDatabaseTest, AnEarlierBuildsLogEndsUpInTheFile) {
    QString error;
    ASSERT_TRUE(ConfigDatabase::OpenConfigDatabase(DbPath(), &error)) << error.toStdString();
    EXPECT_TRUE(RunHelper({"wal-commit-and-kill", DbPath(), "kept only in the log"}).Crashed);
    ASSERT_TRUE(QFile::exists(DbPath() + "-wal"));
    EXPECT_TRUE(RemarksInACopyOf(DbPath()).isEmpty());  // the file alone lacks the edit

    {
        auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        EXPECT_EQ(JournalMode(db->Connection()), "delete");
        EXPECT_FALSE(QFile::exists(DbPath() + "-wal"));
        ConfigQuery q(*db);
        ASSERT_EQ(LoadTxRecords(q, kBasicTxPageId).size(), 1u);
        TxRecordTexts row;
        row.Remark = "edited in this run";
        RewriteTxPage(*db, q, kBasicTxPageId, {row, row});
        EXPECT_EQ(RemarksInACopyOf(DbPath()), (QStringList{"edited in this run", "edited in this run"}));
    }
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"data.mdb"});
    // The header says rollback journal (file format 1 for writing and reading), so no later program
    // looks for a log beside it.
    const QByteArray header = FileBytes(DbPath()).left(20);
    EXPECT_EQ(int(header[18]), 1);
    EXPECT_EQ(int(header[19]), 1);
}

// A change cut off by a kill after part of it reached the file leaves a journal that SQLite rolls
// back at the next open: the file is as it was before the change.
TEST_F(ConfigDatabaseTest, AChangeCutOffByAKillIsRolledBack) {
    QString error;
    {
        auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery q(*db);
        TxRecordTexts row;
        row.Remark = "before";
        RewriteTxPage(*db, q, kBasicTxPageId, {row});
    }
    const QByteArray before = FileBytes(DbPath());
    EXPECT_TRUE(RunHelper({"kill-mid-change", DbPath()}).Crashed);
    ASSERT_TRUE(QFile::exists(DbPath() + "-journal"));
    EXPECT_NE(FileBytes(DbPath()), before);  // part of the change reached the file

    auto db = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
    ASSERT_TRUE(db) << error.toStdString();
    ConfigQuery q(*db);
    const auto rows = LoadTxRecords(q, kBasicTxPageId);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Remark.toString(), "before");
    EXPECT_FALSE(QFile::exists(DbPath() + "-journal"));
}

}  // namespace
