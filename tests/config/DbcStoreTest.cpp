// The DBC files kept in the workspace: bytes as imported, a file of the same name replaced in one
// transaction, the files in use, and the view switches kept with the settings.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTestSupport.h"

namespace {

class DbcStoreTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void Open() {
        QString error;
        db_ = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db_) << error.toStdString();
        q_ = std::make_unique<ConfigQuery>(*db_);
    }
    void Close() {
        q_.reset();
        db_.reset();
    }
    QString DbPath() const { return dir_.filePath("data.mdb"); }
    QStringList Names(const std::vector<StoredDbc>& files) {
        QStringList names;
        for (const StoredDbc& file : files)
            names << file.FileName;
        return names;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ConfigDatabase> db_;
    std::unique_ptr<ConfigQuery> q_;
};

const QDateTime kMorning(QDate(2026, 3, 2), QTime(8, 15, 30, 250), Qt::UTC);

// Bytes that are not valid UTF-8 in several ways: GB18030 text, a lone Windows-1252 byte, a NUL
// and bytes that no text encoding holds. Stored as text they would come back changed.
QByteArray AwkwardBytes() {
    QByteArray bytes("BO_ 256 Engine: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|0] \"");
    bytes += QByteArray::fromHex("D7AA2FB7D6");  // "转/分" in GB18030
    bytes += "\" X\nCM_ \"";
    bytes += QByteArray::fromHex("B0");  // "°" in Windows-1252
    bytes += QByteArray("C\0\xff\xfe\r\n", 7);
    return bytes;
}

TEST_F(DbcStoreTest, AFileKeepsItsBytesEncodingAndTimeAcrossARestart) {
    const struct {
        const char* Name;
        QByteArray Content;
        const char* Encoding;
    } cases[] = {
        {"车辆.dbc", AwkwardBytes(), "GB18030"},
        {"western.dbc", QByteArray::fromHex("42 4F 5F 20 B0 E9 00 0D 0A"), "Windows-1252"},
        {"plain.dbc", "VERSION \"\"\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        bool replaced = true;
        ImportDbc(*db_, *q_, QString::fromUtf8(c.Name), c.Content, c.Encoding, kMorning, &replaced);
        EXPECT_FALSE(replaced) << c.Name;
    }
    Close();
    {
        PlainSql sql(DbPath());
        EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLDbc WHERE typeof(Content)='blob'").toInt(), 3);
    }
    Open();
    const std::vector<StoredDbc> files = LoadDbcFiles(*q_);
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(files[i].FileName, QString::fromUtf8(cases[i].Name));
        EXPECT_EQ(files[i].Content, cases[i].Content);
        EXPECT_EQ(files[i].Encoding, QString::fromLatin1(cases[i].Encoding));
        EXPECT_EQ(files[i].ImportedAt, kMorning);
        EXPECT_TRUE(files[i].InUse);
        EXPECT_GT(files[i].ID, i == 0 ? 0 : files[i - 1].ID);
    }
    // A listing leaves the bytes where they are.
    for (const StoredDbc& file : LoadDbcFiles(*q_, false))
        EXPECT_TRUE(file.Content.isEmpty());
}

TEST_F(DbcStoreTest, ImportingAFileOfTheSameNameReplacesItAndMakesItTheLatest) {
    ImportDbc(*db_, *q_, "powertrain.dbc", "first", "GB18030", kMorning);
    ImportDbc(*db_, *q_, "body.dbc", "body", "GB18030", kMorning);
    const int64_t oldId = LoadDbcFiles(*q_)[0].ID;
    SetDbcInUse(*q_, oldId, false);

    bool replaced = false;
    const int64_t id =
        ImportDbc(*db_, *q_, "powertrain.dbc", "second", "Windows-1252", kMorning.addDays(1), &replaced);
    EXPECT_TRUE(replaced);
    const std::vector<StoredDbc> files = LoadDbcFiles(*q_);
    EXPECT_EQ(Names(files), (QStringList{"body.dbc", "powertrain.dbc"}));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].ID, id);
    EXPECT_GT(id, oldId);
    EXPECT_EQ(files[1].Content, "second");
    EXPECT_EQ(files[1].Encoding, "Windows-1252");
    EXPECT_EQ(files[1].ImportedAt, kMorning.addDays(1));
    // A new import is in use, whatever the file it replaced was.
    EXPECT_TRUE(files[1].InUse);

    // Names differing in letter case are different files, as on the file system they came from.
    ImportDbc(*db_, *q_, "Body.dbc", "other", "GB18030", kMorning, &replaced);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(Names(LoadDbcFiles(*q_)), (QStringList{"body.dbc", "powertrain.dbc", "Body.dbc"}));
}

// The replacement's insert fails after the old file's row was deleted: the whole import is
// taken back and the old file stays, bytes and all.
TEST_F(DbcStoreTest, AFailedReplacementKeepsTheOldFile) {
    ImportDbc(*db_, *q_, "powertrain.dbc", AwkwardBytes(), "GB18030", kMorning);
    {
        PlainSql sql(DbPath());
        sql.Exec(
            "CREATE TRIGGER refuse_insert BEFORE INSERT ON VLDbc BEGIN SELECT RAISE(ABORT, 'kept by test'); "
            "END");
    }
    bool replaced = false;
    try {
        ImportDbc(*db_, *q_, "powertrain.dbc", "new", "GB18030", kMorning.addDays(1), &replaced);
        ADD_FAILURE() << "the import went through";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.What.contains(QStringLiteral("保存DBC文件失败"))) << e.What.toStdString();
        EXPECT_TRUE(e.DatabaseText.contains("kept by test")) << e.DatabaseText.toStdString();
    }
    EXPECT_FALSE(replaced);
    const std::vector<StoredDbc> files = LoadDbcFiles(*q_);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Content, AwkwardBytes());
    EXPECT_EQ(files[0].ImportedAt, kMorning);
}

TEST_F(DbcStoreTest, FilesTurnedOffOrRemovedLeaveTheFilesInUse) {
    for (const char* name : {"a.dbc", "b.dbc", "c.dbc"})
        ImportDbc(*db_, *q_, name, QByteArray(name) + " bytes", "GB18030", kMorning);
    const std::vector<StoredDbc> all = LoadDbcFiles(*q_);
    ASSERT_EQ(all.size(), 3u);

    SetDbcInUse(*q_, all[1].ID, false);
    EXPECT_EQ(Names(LoadDbcFilesInUse(*q_)), (QStringList{"a.dbc", "c.dbc"}));
    EXPECT_EQ(LoadDbcFilesInUse(*q_)[1].Content, "c.dbc bytes");
    EXPECT_EQ(Names(LoadDbcFiles(*q_)), (QStringList{"a.dbc", "b.dbc", "c.dbc"}));
    EXPECT_FALSE(LoadDbcFiles(*q_)[1].InUse);

    DeleteDbc(*q_, all[0].ID);
    EXPECT_EQ(Names(LoadDbcFilesInUse(*q_)), (QStringList{"c.dbc"}));
    // Turned on again, a file keeps its place in the import order.
    SetDbcInUse(*q_, all[1].ID, true);
    EXPECT_EQ(Names(LoadDbcFilesInUse(*q_)), (QStringList{"b.dbc", "c.dbc"}));

    // Another encoding changes how the bytes are read, never the bytes.
    SetDbcEncoding(*q_, all[1].ID, "Windows-1252");
    EXPECT_EQ(LoadDbcFiles(*q_)[0].Encoding, "Windows-1252");
    EXPECT_EQ(LoadDbcFiles(*q_)[0].Content, "b.dbc bytes");

    // A row added by hand without its flag counts as in use.
    {
        PlainSql sql(DbPath());
        sql.Exec("INSERT INTO VLDbc (FileName, Content, Encoding) VALUES ('hand.dbc', x'00', 'GB18030')");
    }
    EXPECT_EQ(Names(LoadDbcFilesInUse(*q_)), (QStringList{"b.dbc", "c.dbc", "hand.dbc"}));
}

TEST_F(DbcStoreTest, TheViewSwitchesAreKeptWithTheSettings) {
    std::optional<SignalViewSettings> view = ReadSignalViewSettings(*q_);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ShowSignals);
    EXPECT_FALSE(view->ShowMsgNames);

    const struct {
        bool Signals;
        bool Names;
    } steps[] = {{true, false}, {true, true}, {false, true}, {false, false}};
    for (const auto& step : steps) {
        WriteShowSignals(*q_, step.Signals);
        WriteShowMsgNames(*q_, step.Names);
        view = ReadSignalViewSettings(*q_);
        ASSERT_TRUE(view);
        EXPECT_EQ(view->ShowSignals, step.Signals);
        EXPECT_EQ(view->ShowMsgNames, step.Names);
    }
    // The other settings are left as they were.
    EXPECT_EQ(ReadShowRxTime(*q_), false);

    // A table emptied by hand: the choice brings the row back with it.
    q_->ExecuteSql("DELETE FROM VLConfig");
    EXPECT_EQ(ReadSignalViewSettings(*q_), std::nullopt);
    WriteShowMsgNames(*q_, true);
    view = ReadSignalViewSettings(*q_);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ShowSignals);
    EXPECT_TRUE(view->ShowMsgNames);
}

}  // namespace
