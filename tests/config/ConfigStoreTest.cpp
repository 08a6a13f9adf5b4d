// The named operations: settings, transmit rows and the deletions that keep the tables consistent.

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTestSupport.h"
#include "ConfigTransaction.h"

namespace {

// Each test gets a new database file in its own temporary directory, opened through ConfigDatabase
// and ConfigQuery, plus a second raw connection (PlainSql) on the same file for checking or
// altering tables directly. dir_ is declared before the connections, so it is destroyed after them
// and the connections close before the directory is removed.
class ConfigStoreTest : public ::testing::Test {
protected:
    // q_ borrows *db_, so it is built only after the ASSERT_TRUE. A fatal failure here skips the
    // test body. PlainSql opens the path only after OpenConfigDatabase has opened or created the
    // file.
    void SetUp() override {
        QString error;
        db_ = ConfigDatabase::OpenConfigDatabase(DbPath(), &error);
        ASSERT_TRUE(db_) << error.toStdString();
        q_ = std::make_unique<ConfigQuery>(*db_);
        sql_ = std::make_unique<PlainSql>(DbPath());
    }
    // Both connections must be given this same path, or the raw checks would look at a different
    // file.
    QString DbPath() const { return dir_.filePath("data.mdb"); }
    // Returns the first column of the first row as an int. A query with no rows gives a null
    // QVariant, which reads as 0.
    int Count(const QString& sql, const QVariantList& values = {}) {
        return sql_->Value(sql, values).toInt();
    }

    // Data cell k holds k*17 in upper-case hex, for example k=1 gives "11" and k=7 gives 119,
    // which is "77". Rows built with the same remark are therefore equal field for field.
    static TxRecordTexts Row(const QString& remark, const QString& msgId = "18FF0001") {
        TxRecordTexts row;
        row.Checked = "1";
        row.MsgID = msgId;
        row.DataLen = "8";
        for (size_t k = 0; k < row.Data.size(); ++k)
            row.Data[k] = QString::number(k * 17, 16).toUpper();
        row.Format = "扩展帧";
        row.Type = "数据帧";
        row.Remark = remark;
        row.TxInterval = "10";
        return row;
    }
    // Reads through the layer, not the raw connection, so comparing the list checks the order
    // LoadTxRecords returns as well as the contents.
    QStringList Remarks(int32_t pageId) {
        QStringList remarks;
        for (const StoredTxRecord& row : LoadTxRecords(*q_, pageId))
            remarks << row.Remark.toString();
        return remarks;
    }
    // Same as Remarks but for IDs, so tests can tell rows kept in place from rows deleted and
    // reinserted.
    std::vector<int64_t> Ids(int32_t pageId) {
        std::vector<int64_t> ids;
        for (const StoredTxRecord& row : LoadTxRecords(*q_, pageId))
            ids.push_back(row.ID);
        return ids;
    }

    QTemporaryDir dir_;
    std::unique_ptr<ConfigDatabase> db_;
    std::unique_ptr<ConfigQuery> q_;
    std::unique_ptr<PlainSql> sql_;
};

// A new workspace's VLConfig row reads as COM "1", 115200, Kind 0, native style on, skin
// "MoneyTwins" and skins on. Writes then go through the layer and are checked both raw and through
// the readers.
TEST_F(ConfigStoreTest, SettingsReadTheFirstRowAndUpdateEveryRow) {
    auto port = ReadPortSettings(*q_);
    ASSERT_TRUE(port);
    EXPECT_EQ(port->COM, "1");
    EXPECT_EQ(port->BaudRate, 115200);
    auto look = ReadLookAndFeel(*q_);
    ASSERT_TRUE(look);
    EXPECT_EQ(look->Kind, 0);
    EXPECT_TRUE(look->NativeStyle);
    EXPECT_EQ(look->SkinName, "MoneyTwins");
    EXPECT_TRUE(look->UseSkins);

    WritePortSettings(*q_, "/dev/pts/7", 921600);
    WriteLookAndFeel(*q_, {3, false, "Blue 'Sky'", false});
    // Every column comes back from the raw connection as text: numbers as their digits and
    // booleans as "1" or "0". The apostrophes in the skin name are stored unchanged.
    EXPECT_EQ(sql_->Rows("SELECT COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins FROM VLConfig")[0],
              (QVariantList{"/dev/pts/7", "921600", "3", "0", "Blue 'Sky'", "0"}));
    port = ReadPortSettings(*q_);
    look = ReadLookAndFeel(*q_);
    EXPECT_EQ(port->COM, "/dev/pts/7");
    EXPECT_EQ(port->BaudRate, 921600);
    EXPECT_EQ(look->Kind, 3);
    EXPECT_FALSE(look->NativeStyle);
    EXPECT_EQ(look->SkinName, "Blue 'Sky'");
    EXPECT_FALSE(look->UseSkins);

    // Any non-zero number reads as on.
    sql_->Exec("UPDATE VLConfig SET NativeStyle='-5', UseSkins='2'");
    // After '-5' and '2' were stored by hand, both switches read as on.
    look = ReadLookAndFeel(*q_);
    EXPECT_TRUE(look->NativeStyle);
    EXPECT_TRUE(look->UseSkins);

    // A second row (made by hand): the readers take the first, the updates change both.
    sql_->Exec(
        "INSERT INTO VLConfig(COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins) "
        "VALUES('9', '9600', '1', '1', 'Other', '1')");
    // The hand-made row '9' comes second, so the reader still returns the original row's port.
    EXPECT_EQ(ReadPortSettings(*q_)->COM, "/dev/pts/7");
    WritePortSettings(*q_, "ttyUSB1", 500000);
    // The port update has no row filter: both rows now hold the new port and rate, giving a count
    // of 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLConfig WHERE COM='ttyUSB1' AND BaudRate='500000'"), 2);

    // An emptied table: nothing to read, and the port update stores nothing; a look written to
    // it brings the one row back with the port settings of a new workspace.
    sql_->Exec("DELETE FROM VLConfig");
    // With no row, both readers return an empty optional rather than defaults.
    EXPECT_FALSE(ReadPortSettings(*q_));
    EXPECT_FALSE(ReadLookAndFeel(*q_));
    // The port write only updates, so on an empty table it leaves zero rows.
    WritePortSettings(*q_, "ttyUSB1", 500000);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLConfig"), 0);
    // The first look write inserts a row with the new-workspace port ("1", "115200"). The second
    // only updates that row, so exactly one row remains, holding the later values.
    WriteLookAndFeel(*q_, {2, false, "Pumpkin", false});
    WriteLookAndFeel(*q_, {1, true, "Lilian", true});
    EXPECT_EQ(sql_->Rows("SELECT COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins FROM VLConfig"),
              (std::vector<QVariantList>{{"1", "115200", "1", "1", "Lilian", "1"}}));

    sql_->Exec("DELETE FROM VLConfig");
    // 'fast' is not a number, so the port reader throws DatabaseError instead of returning a
    // default.
    sql_->Exec("INSERT INTO VLConfig(COM, BaudRate) VALUES('1', 'fast')");
    EXPECT_THROW(ReadPortSettings(*q_), DatabaseError);
}

// ShowRxTime lives in the same VLConfig row as the look, so writing the look must not reset it.
TEST_F(ConfigStoreTest, TheTimeColumnSwitchIsKeptWithTheLookAndNeverDropped) {
    // On a new workspace the reader returns an optional holding false, not an empty one.
    EXPECT_EQ(ReadShowRxTime(*q_), false);
    WriteShowRxTime(*q_, true);
    EXPECT_EQ(ReadShowRxTime(*q_), true);
    WriteLookAndFeel(*q_, {3, false, "Blue", false});
    EXPECT_EQ(ReadShowRxTime(*q_), true);
    WriteShowRxTime(*q_, false);
    // The switch written off after the look is stored as the text "0", next to the look's values.
    EXPECT_EQ(sql_->Rows("SELECT Kind, SkinName, ShowRxTime FROM VLConfig"),
              (std::vector<QVariantList>{{"3", "Blue", "0"}}));

    // Values written by hand: only a number other than 0 is on; a row without it is off.
    const struct {
        const char* Stored;
        bool On;
    } values[] = {{"1", true}, {"-2", true}, {"0", false}, {"", false}, {" 00 ", false}};
    for (const auto& v : values) {
        SCOPED_TRACE(v.Stored);
        sql_->Exec("UPDATE VLConfig SET ShowRxTime=?", {QString::fromUtf8(v.Stored)});
        EXPECT_EQ(ReadShowRxTime(*q_), v.On);
    }
    // A row inserted without ShowRxTime reads as false, because the row exists; only an empty
    // table gives nullopt.
    sql_->Exec("DELETE FROM VLConfig");
    sql_->Exec("INSERT INTO VLConfig(COM, BaudRate) VALUES('2', '9600')");
    EXPECT_EQ(ReadShowRxTime(*q_), false);
    // 'on' is not a number, so the read fails with DatabaseError instead of guessing a state.
    sql_->Exec("UPDATE VLConfig SET ShowRxTime='on'");
    EXPECT_THROW(ReadShowRxTime(*q_), DatabaseError);

    // An emptied table: nothing to read; the switch brings the row back with a new workspace's
    // settings, and so does a look, with the switch off.
    sql_->Exec("DELETE FROM VLConfig");
    // An empty table gives nullopt, kept distinct from false.
    EXPECT_EQ(ReadShowRxTime(*q_), std::nullopt);
    // Writing the switch into an empty table inserts a whole new-workspace row: port "1"/"115200",
    // Kind "0", native style "1", skin "MoneyTwins", skins "1", and the switch itself as "1".
    WriteShowRxTime(*q_, true);
    const QString all =
        "SELECT COM, BaudRate, Kind, NativeStyle, SkinName, UseSkins, ShowRxTime FROM VLConfig";
    EXPECT_EQ(sql_->Rows(all),
              (std::vector<QVariantList>{{"1", "115200", "0", "1", "MoneyTwins", "1", "1"}}));
    sql_->Exec("DELETE FROM VLConfig");
    // A look written into an empty table brings the switch back as "0".
    WriteLookAndFeel(*q_, {2, false, "Pumpkin", false});
    EXPECT_EQ(sql_->Rows(all), (std::vector<QVariantList>{{"1", "115200", "2", "0", "Pumpkin", "0", "0"}}));
}

// Adapter settings, the overview switch and the display filter share the VLConfig row. The test
// checks how each is stored, read back from hand-made rows, and restored on an empty table.
TEST_F(ConfigStoreTest, TheAdapterAndTheViewFilterAreKeptAndReadSafelyWhenWrittenByHand) {
    // The empty CanInterface is stored as an empty text, not NULL; typeof() returns "text" below.
    WriteAdapterSettings(*q_, {1, 250000, true, QString()});
    WriteShowOverview(*q_, true);
    WriteDisplayFilter(*q_, QStringLiteral("!7DF, 100-1FF"));
    EXPECT_EQ(sql_->Rows("SELECT Adapter, CanBitrate, ListenOnly, CanInterface, typeof(CanInterface), "
                         "ShowOverview, DisplayFilter FROM VLConfig"),
              (std::vector<QVariantList>{{"1", "250000", "1", "", "text", "1", "!7DF, 100-1FF"}}));

    // A row added by hand without the new values reads as the package adapter, unfiltered; a
    // negative bit rate as the adapter's own.
    sql_->Exec("DELETE FROM VLConfig");
    // This row has only COM and BaudRate; all other columns are left to the table's own defaults.
    sql_->Exec("INSERT INTO VLConfig(COM, BaudRate) VALUES('2', '9600')");
    std::optional<AdapterSettings> adapter = ReadAdapterSettings(*q_);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->Adapter, 0);
    EXPECT_EQ(adapter->CanBitrate, 0u);
    EXPECT_FALSE(adapter->ListenOnly);
    std::optional<ViewFilterSettings> view = ReadViewFilterSettings(*q_);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->ShowOverview);
    EXPECT_EQ(view->DisplayFilter, QString());
    // CanBitrate is compared as unsigned (0u), so the stored '-5' must read as 0 rather than as a
    // wrapped large value.
    sql_->Exec("UPDATE VLConfig SET CanBitrate='-5'");
    EXPECT_EQ(ReadAdapterSettings(*q_)->CanBitrate, 0u);

    // An emptied table: nothing to read; each setting brings the row back with a new workspace's
    // settings and itself.
    sql_->Exec("DELETE FROM VLConfig");
    // Both readers return nullopt on an empty table, like the port and look readers.
    EXPECT_EQ(ReadAdapterSettings(*q_), std::nullopt);
    EXPECT_EQ(ReadViewFilterSettings(*q_), std::nullopt);
    // The filter write alone recreates the row with the new-workspace port and skin, as the switch
    // write did.
    WriteDisplayFilter(*q_, QStringLiteral("18FF50E5"));
    EXPECT_EQ(sql_->Rows("SELECT COM, BaudRate, SkinName, DisplayFilter FROM VLConfig"),
              (std::vector<QVariantList>{{"1", "115200", "MoneyTwins", "18FF50E5"}}));
}

// A rewrite replaces the whole page and returns the new IDs in list order. Because IDs increase
// and loading follows them, the load order is the write order.
TEST_F(ConfigStoreTest, RowsComeBackInTheOrderTheyWereWritten) {
    const auto ids = RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("a"), Row("b"), Row("c")});
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    EXPECT_EQ(Ids(kBasicTxPageId), ids);
    EXPECT_EQ(CountTxRecords(*q_, kBasicTxPageId), 3);

    // Deleting the middle row leaves the other two in their original relative order.
    DeleteTxRecord(*q_, ids[1]);
    EXPECT_EQ(Remarks(kBasicTxPageId), (QStringList{"a", "c"}));
    EXPECT_EQ(CountTxRecords(*q_, kBasicTxPageId), 2);

    // The second list reorders the old remarks and adds new ones, so only the new IDs can explain
    // the order read back.
    const auto again = RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("c"), Row("x"), Row("a"), Row("y")});
    ASSERT_EQ(again.size(), 4u);
    // The first new ID is above every earlier one (ids[2]), even though those rows are gone. IDs
    // are not reused, so ordering by ID stays equal to write order across rewrites.
    EXPECT_GT(again[0], ids[2]);
    for (size_t i = 1; i < again.size(); ++i)
        EXPECT_GT(again[i], again[i - 1]);
    EXPECT_EQ(Ids(kBasicTxPageId), again);
    EXPECT_EQ(Remarks(kBasicTxPageId), (QStringList{"c", "x", "a", "y"}));

    // A field-by-field round trip of one row; Remark is already covered by Remarks() above.
    const StoredTxRecord first = LoadTxRecords(*q_, kBasicTxPageId)[0];
    const TxRecordTexts written = Row("c");
    EXPECT_EQ(first.Checked.toString(), written.Checked);
    EXPECT_EQ(first.MsgID.toString(), written.MsgID);
    EXPECT_EQ(first.DataLen.toString(), written.DataLen);
    for (size_t k = 0; k < 8; ++k)
        EXPECT_EQ(first.Data[k].toString(), written.Data[k]);
    EXPECT_EQ(first.Format.toString(), written.Format);
    EXPECT_EQ(first.Type.toString(), written.Type);
    EXPECT_EQ(first.TxInterval.toString(), written.TxInterval);

    // An empty list clears the page and returns no IDs.
    EXPECT_TRUE(RewriteTxPage(*db_, *q_, kBasicTxPageId, {}).empty());
    EXPECT_EQ(CountTxRecords(*q_, kBasicTxPageId), 0);
}

// InsertTxPage creates a page from a name, a message ID and a list of fields (type, name, byte
// positions), and returns its ID. The last argument of RewriteTxPage sets how many Data columns
// each row stores.
TEST_F(ConfigStoreTest, DataGroupPagesNameOnlyTheirFields) {
    const int64_t page =
        InsertTxPage(*db_, *q_, "Engine", "18FF0001", {{"u16", "speed", "0,1"}, {"u8", "mode", "2"}});
    TxRecordTexts row = Row("r");
    row.DataLen = "8";
    // Data[2] holds text, but with a count of 2 only Data0 and Data1 are stored, so it must come
    // back NULL.
    row.Data = {"120", "3", "never stored", "", "", "", "", ""};
    RewriteTxPage(*db_, *q_, int32_t(page), {row}, 2);
    const StoredTxRecord stored = LoadTxRecords(*q_, int32_t(page))[0];
    EXPECT_EQ(stored.Data[0].toString(), "120");
    EXPECT_EQ(stored.Data[1].toString(), "3");
    for (size_t k = 2; k < 8; ++k)
        EXPECT_TRUE(stored.Data[k].isNull()) << k;

    // A page without fields stores its rows with no Data column named.
    RewriteTxPage(*db_, *q_, int32_t(page), {row}, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID=? AND Data0 IS NULL", {qint64(page)}), 1);
    // There are only eight Data columns, so a count of 9 is rejected with DatabaseError.
    EXPECT_THROW(RewriteTxPage(*db_, *q_, int32_t(page), {row}, 9), DatabaseError);

    // Empty cells are empty texts; hostile texts are kept exactly.
    TxRecordTexts odd;
    odd.Remark = "x'); DROP TABLE VLTxPage; --";
    odd.MsgID = "\"%\\🚗";
    RewriteTxPage(*db_, *q_, kBasicTxPageId, {odd});
    EXPECT_EQ(
        sql_->Rows("SELECT Remark, MsgID, typeof(Checked), typeof(Data7) FROM VLTxRecord WHERE PageID=-1")[0],
        (QVariantList{odd.Remark, odd.MsgID, "text", "text"}));
    // The remark containing SQL was stored only as text: VLTxPage still holds just the one page
    // made above.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 1);
}

// A data-group page's rows are eight-byte extended data frames: the layer stores DataLen "8",
// Format "扩展帧" and Type "数据帧" whatever the row carries there; the basic page stores the row's.
TEST_F(ConfigStoreTest, DataGroupRowsStoreTheFixedLengthFormatAndType) {
    const int32_t page = int32_t(InsertTxPage(*db_, *q_, "Engine", "18FF0001", {{"u8", "speed", "0"}}));
    struct Case {
        const char* Name;
        QString DataLen, Format, Type;
    };
    // The first case simulates a grid that lacks the three columns (empty texts); the second gives
    // values different from the fixed ones.
    const std::vector<Case> cases = {
        {"grid without those columns", "", "", ""},
        {"other values in the row", "3", "标准帧", "远程帧"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TxRecordTexts row = Row("r");
        row.DataLen = c.DataLen;
        row.Format = c.Format;
        row.Type = c.Type;
        // Both rows store the fixed DataLen, Format and Type, whatever the row held. DataLen is
        // the text "8", not the integer 8.
        RewriteTxPage(*db_, *q_, page, {row, row}, 1);
        EXPECT_EQ(sql_->Rows("SELECT DataLen, Format, Type, typeof(DataLen) FROM VLTxRecord WHERE PageID=?",
                             {page}),
                  (std::vector<QVariantList>(2, QVariantList{"8", "扩展帧", "数据帧", "text"})));
        // The same row on the basic page keeps its own three values, empty ones included.
        RewriteTxPage(*db_, *q_, kBasicTxPageId, {row});
        EXPECT_EQ(sql_->Rows("SELECT DataLen, Format, Type FROM VLTxRecord WHERE PageID=-1"),
                  (std::vector<QVariantList>{{c.DataLen, c.Format, c.Type}}));
    }
}

// A trigger aborts the insert of the second new row. By then the rewrite has already removed the
// old rows and inserted "new one".
TEST_F(ConfigStoreTest, AFailedRewriteKeepsThePreviousRows) {
    const auto before = RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("one"), Row("two")});
    sql_->Exec(
        "CREATE TRIGGER RefuseBoom BEFORE INSERT ON VLTxRecord WHEN NEW.Remark='boom' "
        "BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
    // FAIL() inside the try only runs if the rewrite returned without throwing.
    try {
        RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("new one"), Row("boom"), Row("new three")});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The error carries SQLite's message in DatabaseText and a separate non-empty What.
        EXPECT_TRUE(e.DatabaseText.contains("boom refused")) << e.DatabaseText.toStdString();
        EXPECT_FALSE(e.What.isEmpty());
    }
    // Unchanged IDs show the old rows were restored exactly, not reinserted.
    EXPECT_EQ(Ids(kBasicTxPageId), before);
    EXPECT_EQ(Remarks(kBasicTxPageId), (QStringList{"one", "two"}));

    // The database and the query object carry on normally afterwards.
    const auto after = RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("three")});
    EXPECT_EQ(Remarks(kBasicTxPageId), (QStringList{"three"}));
    EXPECT_GT(after[0], before[1]);
}

// Transmit and receive pages with children, plus basic-page rows that no cascade may touch.
class ConfigCascadeTest : public ConfigStoreTest {
protected:
    // Adds to the base fixture: two basic-page rows; two transmit pages, each with two fields and
    // three rows stored with a count of 2; and two receive pages, each with two charts of three
    // series. That makes 4 charts and 12 series. charts_[0..1] belong to rxPages_[0] and
    // charts_[2..3] to rxPages_[1]. Series index is chart index*3 + s, so series_[10] is "s1" of
    // charts_[3].
    void SetUp() override {
        ConfigStoreTest::SetUp();
        basicIds_ = RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("basic 1"), Row("basic 2")});
        for (int i = 0; i < 2; ++i) {
            txPages_.push_back(int32_t(InsertTxPage(*db_, *q_, QString("Tx%1").arg(i), "100",
                                                    {{"u8", "a", "0"}, {"s16", "b", "1,2"}})));
            RewriteTxPage(*db_, *q_, txPages_.back(), {Row("r1"), Row("r2"), Row("r3")}, 2);
        }
        for (int p = 0; p < 2; ++p) {
            // Receive rows are inserted with plain statements through q_. LastInsertId is read
            // straight after each insert, before the next statement can change it.
            q_->ExecuteSql(
                "INSERT INTO VLRxPage(ChartWidthDivNum, ChartHeightDivNum, PageName, ChartNum) "
                "VALUES(?, ?, ?, ?)",
                {"2", "1", QString("Rx%1").arg(p), 2});
            rxPages_.push_back(int32_t(q_->LastInsertId()));
            for (int c = 0; c < 2; ++c) {
                q_->ExecuteSql(
                    "INSERT INTO VLRxChart(PageID, ChartType, SeriesNum, [Left], [Top], [Width], [Height]) "
                    "VALUES(?, 'Y-T', 0, ?, '0', '1', '1')",
                    {rxPages_.back(), QString::number(c)});
                charts_.push_back(int32_t(q_->LastInsertId()));
                for (int s = 0; s < 3; ++s) {
                    q_->ExecuteSql("INSERT INTO VLRxSeries(ChartID, PageID, SeriesName) VALUES(?, ?, ?)",
                                   {charts_.back(), rxPages_.back(), QString("s%1").arg(s)});
                    series_.push_back(q_->LastInsertId());
                }
            }
        }
    }
    // Comparing IDs as well as remarks catches a cascade that deleted and rewrote the basic page
    // with the same texts.
    void ExpectBasicPageUntouched() {
        EXPECT_EQ(Ids(kBasicTxPageId), basicIds_);
        EXPECT_EQ(Remarks(kBasicTxPageId), (QStringList{"basic 1", "basic 2"}));
    }
    std::vector<int64_t> basicIds_;
    std::vector<int32_t> txPages_, rxPages_, charts_;
    std::vector<int64_t> series_;
};

// Deleting a page must remove its fields and its rows. The second page keeps its 3 rows and 2
// fields.
TEST_F(ConfigCascadeTest, DeletingATransmitPageLeavesNoOrphan) {
    DeleteTxPage(*db_, *q_, txPages_[0]);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage WHERE ID=?", {txPages_[0]}), 0);
    // PageID<>-1 leaves out the basic page, whose rows have no VLTxPage row to match.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxDataGroup WHERE PageID NOT IN (SELECT ID FROM VLTxPage)"), 0);
    EXPECT_EQ(
        Count("SELECT COUNT(*) FROM VLTxRecord WHERE PageID<>-1 AND PageID NOT IN (SELECT ID FROM VLTxPage)"),
        0);
    EXPECT_EQ(CountTxRecords(*q_, txPages_[1]), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxDataGroup WHERE PageID=?", {txPages_[1]}), 2);
    ExpectBasicPageUntouched();
}

// The new fields come back in the order given, an empty field name included. All the page's rows
// are dropped, while the other page keeps its 3.
TEST_F(ConfigCascadeTest, ChangingAPagesFieldsDropsItsRowsAndOldFields) {
    ReplaceTxPageFields(*db_, *q_, txPages_[0], "Renamed 'page'", "7FF",
                        {{"double", "x", "0,1,2,3,4,5,6,7"}, {"u8", "", "0"}, {"float", "z", "4,5,6,7"}});
    EXPECT_EQ(sql_->Rows("SELECT PageName, MsgID FROM VLTxPage WHERE ID=?", {txPages_[0]})[0],
              (QVariantList{"Renamed 'page'", "7FF"}));
    const auto fields = sql_->Rows(
        "SELECT DataGroupType, DataGroupName, DataGroupItem FROM VLTxDataGroup WHERE PageID=? ORDER BY ID",
        {txPages_[0]});
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields[0], (QVariantList{"double", "x", "0,1,2,3,4,5,6,7"}));
    EXPECT_EQ(fields[1], (QVariantList{"u8", "", "0"}));
    EXPECT_EQ(fields[2], (QVariantList{"float", "z", "4,5,6,7"}));
    EXPECT_EQ(CountTxRecords(*q_, txPages_[0]), 0);
    EXPECT_EQ(CountTxRecords(*q_, txPages_[1]), 3);
    ExpectBasicPageUntouched();
}

// Deleting rxPages_[0] removes charts_[0..1] and six series, leaving 2 charts and 6 series.
// Deleting charts_[2] then leaves only charts_[3] and its three series. Deleting series_[10]
// ("s1") leaves "s0" and "s2".
TEST_F(ConfigCascadeTest, DeletingReceivePagesChartsAndSeriesLeavesNoOrphan) {
    DeleteRxPage(*db_, *q_, rxPages_[0]);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxChart WHERE PageID=?", {rxPages_[0]}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries WHERE PageID=?", {rxPages_[0]}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxChart"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries"), 6);

    DeleteRxChart(*db_, *q_, charts_[2]);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxChart WHERE ID=?", {charts_[2]}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries WHERE ChartID NOT IN (SELECT ID FROM VLRxChart)"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries WHERE ChartID=?", {charts_[3]}), 3);

    DeleteRxSeries(*q_, series_[10]);
    EXPECT_EQ(sql_->Rows("SELECT SeriesName FROM VLRxSeries ORDER BY ID"),
              (std::vector<QVariantList>{{"s0"}, {"s2"}}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxPage"), 1);
    // 2 basic rows plus 3 rows on each of the two transmit pages; no receive deletion touches
    // them.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord"), 2 + 6);
    ExpectBasicPageUntouched();
}

// A cascade whose last statement fails undoes its first ones.
TEST_F(ConfigCascadeTest, AFailedCascadeChangesNothing) {
    struct Case {
        const char* Name;
        const char* Trigger;
        std::function<void()> Run;
        const char* Unchanged;
    };
    // Every trigger is named Refuse and dropped after each case, so the next case can create it
    // again.
    const std::vector<Case> cases = {
        {"transmit page", "BEFORE DELETE ON VLTxRecord", [&] { DeleteTxPage(*db_, *q_, txPages_[0]); },
         "SELECT COUNT(*) FROM VLTxPage"},
        {"transmit fields", "BEFORE INSERT ON VLTxDataGroup",
         [&] {
             ReplaceTxPageFields(*db_, *q_, txPages_[0], "New", "1", {{"u8", "a", "0"}});
         },
         "SELECT COUNT(*) FROM VLTxRecord"},
        {"new transmit page", "BEFORE INSERT ON VLTxDataGroup",
         [&] {
             InsertTxPage(*db_, *q_, "New", "1", {{"u8", "a", "0"}});
         },
         "SELECT COUNT(*) FROM VLTxPage"},
        {"receive page", "BEFORE DELETE ON VLRxSeries", [&] { DeleteRxPage(*db_, *q_, rxPages_[0]); },
         "SELECT COUNT(*) FROM VLRxChart"},
        {"chart", "BEFORE DELETE ON VLRxSeries", [&] { DeleteRxChart(*db_, *q_, charts_[0]); },
         "SELECT COUNT(*) FROM VLRxChart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const int before = Count(c.Unchanged);
        sql_->Exec(
            QString("CREATE TRIGGER Refuse %1 BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(c.Trigger));
        // EXPECT_THROW does not end the test, so the trigger is dropped even if an operation did
        // not throw.
        EXPECT_THROW(c.Run(), DatabaseError);
        sql_->Exec("DROP TRIGGER Refuse");
        EXPECT_EQ(Count(c.Unchanged), before);
    }
    // No case kept anything: both transmit pages and all 12 series are still there.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries"), 12);
    ExpectBasicPageUntouched();
}

// A named operation called while the caller holds a transaction joins it: it is kept only when
// the caller commits, and its failure takes the caller's part back as well.
TEST_F(ConfigCascadeTest, NamedOperationsJoinTheCallersTransaction) {
    // The starting total of transmit rows: 2 basic plus 3 on each of the two pages.
    const int txPageRows = Count("SELECT COUNT(*) FROM VLTxRecord");

    // The caller leaves without committing: nothing of the operations stays.
    {
        // The transaction goes out of scope without Commit, so everything the three operations did
        // is rolled back.
        ConfigTransaction caller(*db_);
        RewriteTxPage(*db_, *q_, kBasicTxPageId, {Row("inside")});
        InsertTxPage(*db_, *q_, "Inside", "1", {{"u8", "a", "0"}});
        DeleteRxPage(*db_, *q_, rxPages_[0]);
        // The raw connection still sees two pages while the caller's transaction is open.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 2);  // not visible outside yet
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxPage"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries"), 12);
    ExpectBasicPageUntouched();

    // An operation that fails inside takes the caller's own statements back with it.
    sql_->Exec("CREATE TRIGGER Refuse BEFORE DELETE ON VLRxSeries BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The exception leaves the block before Commit, so the caller's rewrite of txPages_[0] is
    // undone together with the failed chart deletion.
    try {
        ConfigTransaction caller(*db_);
        RewriteTxPage(*db_, *q_, txPages_[0], {Row("caller's part")}, 2);
        DeleteRxChart(*db_, *q_, charts_[0]);
        caller.Commit();
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.DatabaseText.contains("refused")) << e.DatabaseText.toStdString();
    }
    // The total row count is back to the start value, showing the caller's rewrite did not
    // survive.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLTxRecord"), txPageRows);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxChart"), 4);

    // A caller that handles the failure keeps its own part: only the operation's part is undone.
    std::vector<int64_t> ids;
    {
        ConfigTransaction caller(*db_);
        ids = RewriteTxPage(*db_, *q_, txPages_[0], {Row("kept")}, 2);
        EXPECT_THROW(DeleteRxChart(*db_, *q_, charts_[0]), DatabaseError);
        caller.Commit();
    }
    // The trigger is dropped before checking, and the fixture's charts and series are still
    // complete.
    sql_->Exec("DROP TRIGGER Refuse");
    EXPECT_EQ(Ids(txPages_[0]), ids);
    EXPECT_EQ(Remarks(txPages_[0]), QStringList{"kept"});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxChart"), 4);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM VLRxSeries"), 12);
    ExpectBasicPageUntouched();
}

}  // namespace
