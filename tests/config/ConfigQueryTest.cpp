// The query objects and transactions: bound values, the three ways of reading a column, new-row
// IDs and all-or-nothing changes.

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <functional>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigTestSupport.h"
#include "ConfigTransaction.h"

namespace {

// Each test gets a new database in its own temporary folder; db_ is the connection that every
// ConfigQuery and ConfigTransaction in the test uses, while PlainSql opens the same file by path
// to check what other readers of the file see.
class ConfigQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        // OpenConfigDatabase returns null and fills error when it fails; the fatal assertion in
        // SetUp stops the test before its body can use a null db_.
        db_ = ConfigDatabase::OpenConfigDatabase(dir_.filePath("data.mdb"), &error);
        ASSERT_TRUE(db_) << error.toStdString();
    }
    QString DbPath() const { return dir_.filePath("data.mdb"); }
    QTemporaryDir dir_;
    std::unique_ptr<ConfigDatabase> db_;
};

// The texts cover single and double quotes, backslashes, percent and underscore, non-ASCII and
// four-byte characters, a text shaped like an injected statement, control characters, a
// 300-character text and the empty text. The list is static, so the loop and the final row count
// share one list.
const QStringList& HostileTexts() {
    static const QStringList texts = {
        "it's",
        "say \"hi\"",
        "back\\slash\\",
        "100% _match_",
        "发动机转速",
        "🚗💨 emoji",
        "x'); DROP TABLE VLTxPage; --",
        "line\nbreak\ttab",
        QString(300, QChar(u'长')),
        "",
    };
    return texts;
}

TEST_F(ConfigQueryTest, TextsAreStoredExactlyAsGiven) {
    ConfigQuery q(*db_);
    PlainSql sql(DbPath());
    for (const QString& text : HostileTexts()) {
        SCOPED_TRACE(text.toStdString());
        // Both values are bound, never pasted into the SQL, so each text must come back unchanged;
        // MsgID gets a null QString to show how a null text is bound.
        q.ExecuteSql("INSERT INTO VLTxPage(PageName, MsgID) VALUES(?, ?)", {text, QString()});
        const int64_t id = q.LastInsertId();
        // Looking the row up by the same text also tests binding in a WHERE comparison: exactly
        // one row must match, so Next then reaches Eof.
        q.OpenSql("SELECT * FROM VLTxPage WHERE PageName=?", {text});
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.FieldText("PageName"), text);
        EXPECT_EQ(q.FieldValue("ID").toLongLong(), id);
        // A null QString is an emptied cell: an empty text, not NULL.
        EXPECT_FALSE(q.FieldValue("MsgID").isNull());
        EXPECT_EQ(q.FieldText("MsgID"), "");
        q.Next();
        EXPECT_TRUE(q.Eof());
        q.CloseSql();
        // typeof, read through a separate connection, shows how each value is stored: both columns
        // must be text, so no text became another type and the null QString was not stored as
        // NULL.
        EXPECT_EQ(sql.Rows("SELECT typeof(PageName), typeof(MsgID), PageName FROM VLTxPage WHERE ID=?",
                           {qint64(id)})[0],
                  (QVariantList{"text", "text", text}));
    }
    // Exactly one row per text, so no text made extra rows or split its insert.
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), HostileTexts().size());
}

TEST_F(ConfigQueryTest, NullIsKeptApartFromEmptyText) {
    ConfigQuery q(*db_);
    // Remark gets an explicitly empty QString and Data0 gets nothing. FieldText reads both as
    // empty, so only FieldValue tells the non-null Remark from the NULL Data0.
    q.ExecuteSql("INSERT INTO VLTxRecord(PageID, Remark) VALUES(?, ?)", {-1, QString("")});
    q.OpenSql("SELECT * FROM VLTxRecord WHERE ID=?", {qint64(q.LastInsertId())});
    ASSERT_FALSE(q.Eof());
    EXPECT_TRUE(q.FieldValue("Data0").isNull());  // never written
    EXPECT_EQ(q.FieldText("Data0"), "");
    EXPECT_FALSE(q.FieldValue("Remark").isNull());
    EXPECT_EQ(q.FieldInt("PageID"), -1);
    EXPECT_EQ(q.FieldInt("pageid"), -1);  // names match whatever their case, as the statements write them
    // An unknown column name throws instead of reading as empty.
    EXPECT_THROW(q.FieldText("NoSuchColumn"), DatabaseError);
    q.CloseSql();
}

// FieldInt is strict. The text, apart from surrounding spaces, must be a decimal 32-bit integer,
// and NULL reads as 0. Anything else throws: for example "12abc", "0x10", "1.5", "2147483648" (one
// past the largest int32) or the 64-bit value 2^40.
TEST_F(ConfigQueryTest, IntegerReads) {
    struct Case {
        QVariant Stored;
        std::optional<int32_t> Expected;  // nullopt: DatabaseError
    };
    const std::vector<Case> cases = {
        {"115200", 115200},
        {"-1", -1},
        {" 42 ", 42},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {QVariant(), 0},
        {qint64(5), 5},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"0x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"1.5", std::nullopt},
        {qint64(1) << 40, std::nullopt},
    };
    ConfigQuery q(*db_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored.toString().toStdString());
        // A bare SELECT of a bound value gives the value back with its bound type and no column
        // affinity, so each case tests only FieldInt's conversion.
        q.OpenSql("SELECT ? AS Value", {c.Stored});
        ASSERT_FALSE(q.Eof());
        if (c.Expected) {
            EXPECT_EQ(q.FieldInt("Value"), *c.Expected);
        } else {
            EXPECT_THROW(q.FieldInt("Value"), DatabaseError);
        }
        q.CloseSql();
    }
}

// Two query objects share one connection, yet each reports the ID of its own last insert.
TEST_F(ConfigQueryTest, NewRowIdsIncreaseAndBelongToTheInsertingQuery) {
    ConfigQuery first(*db_);
    ConfigQuery second(*db_);
    PlainSql sql(DbPath());
    int64_t last = 0;
    for (int i = 0; i < 5; ++i) {
        // Each new ID must be greater than the one before and equal to MAX(ID) as another
        // connection sees it.
        first.ExecuteSql("INSERT INTO VLRxPage(PageName, ChartNum) VALUES(?, ?)", {QString::number(i), i});
        const int64_t id = first.LastInsertId();
        EXPECT_GT(id, last);
        EXPECT_EQ(id, sql.Value("SELECT MAX(ID) FROM VLRxPage").toLongLong());
        last = id;
    }
    second.ExecuteSql("INSERT INTO VLRxChart(PageID) VALUES(?)", {qint64(last)});
    // An UPDATE inserts no row, so first still reports its own last insert, and second's insert in
    // between does not change it.
    first.ExecuteSql("UPDATE VLRxPage SET PageName=? WHERE ID=?", {"renamed", qint64(last)});
    EXPECT_EQ(first.LastInsertId(), last);
    EXPECT_EQ(second.LastInsertId(), sql.Value("SELECT MAX(ID) FROM VLRxChart").toLongLong());

    // A deleted ID is never given again.
    first.ExecuteSql("DELETE FROM VLRxPage WHERE ID=?", {qint64(last)});
    first.ExecuteSql("INSERT INTO VLRxPage(PageName) VALUES(?)", {"after delete"});
    // Deleting the highest row does not free its ID: if last is 5, the new row gets 6, not 5.
    EXPECT_EQ(first.LastInsertId(), last + 1);
}

// Pages 1, 2 and 3 get one, two and three charts, six rows in all.
TEST_F(ConfigQueryTest, NestedWalksUseTheirOwnQueryObjects) {
    ConfigQuery outer(*db_);
    ConfigQuery inner(*db_);
    for (int page = 1; page <= 3; ++page)
        for (int chart = 0; chart < page; ++chart)
            outer.ExecuteSql("INSERT INTO VLRxChart(PageID, ChartType) VALUES(?, ?)",
                             {page, QString::number(chart)});
    QStringList seen;
    for (outer.OpenSql("SELECT DISTINCT PageID FROM VLRxChart ORDER BY PageID"); !outer.Eof(); outer.Next()) {
        // The inner walk is reopened for each outer row, and the outer FieldInt is read inside it,
        // so the outer walk's current row must survive each inner walk.
        for (inner.OpenSql("SELECT * FROM VLRxChart WHERE PageID=? ORDER BY ID", {outer.FieldInt("PageID")});
             !inner.Eof(); inner.Next())
            seen << QString::number(outer.FieldInt("PageID")) + ":" + inner.FieldText("ChartType");
        inner.CloseSql();
    }
    outer.CloseSql();
    EXPECT_EQ(seen, (QStringList{"1:0", "2:0", "2:1", "3:0", "3:1", "3:2"}));
}

// e.What must name the failing statement's table, and DatabaseText must carry SQLite's own
// message.
TEST_F(ConfigQueryTest, StatementErrorsCarryTheDatabaseWords) {
    ConfigQuery q(*db_);
    try {
        q.ExecuteSql("INSERT INTO NoSuchTable(X) VALUES(?)", {1});
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.What.contains("NoSuchTable")) << e.What.toStdString();
        EXPECT_TRUE(e.DatabaseText.contains("no such table")) << e.DatabaseText.toStdString();
    }
    // The query object stays usable after an error.
    q.OpenSql("SELECT COUNT(*) AS N FROM VLConfig");
    // A newly created database holds exactly one VLConfig row.
    EXPECT_EQ(q.FieldInt("N"), 1);
    q.CloseSql();
}

TEST_F(ConfigQueryTest, TransactionsAreAllOrNothing) {
    ConfigQuery q(*db_);
    PlainSql sql(DbPath());
    // The transaction is left by the exception without Commit, so ending its scope undoes the
    // first insert and the count stays 0.
    try {
        ConfigTransaction transaction(*db_);
        q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"rolled back"});
        q.ExecuteSql("INSERT INTO VLTxPage(NoSuchColumn) VALUES(?)", {"x"});
        transaction.Commit();
        FAIL() << "no error";
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), 0);

    {
        ConfigTransaction transaction(*db_);
        q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"kept"});
        // A transaction begun inside an open one joins it: its commit keeps its part for the
        // outer commit, its rollback undoes only its own part.
        {
            ConfigTransaction nested(*db_);
            q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"nested kept"});
            {
                ConfigTransaction deeper(*db_);
                q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"deeper kept"});
                deeper.Commit();
            }
            nested.Commit();
        }
        {
            ConfigTransaction nested(*db_);
            q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"nested undone"});
        }
        // Ends in reverse order only: the outer one cannot commit over an open inner one.
        {
            ConfigTransaction nested(*db_);
            // The outer Commit throws while nested is open; nested then ends without Commit and
            // had inserted nothing of its own.
            EXPECT_THROW(transaction.Commit(), DatabaseError);
        }
        // Nothing is visible outside before the outer commit.
        EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), 0);
        transaction.Commit();
    }
    // "nested undone" is missing because its transaction ended without Commit; the other three
    // rows appear in insert order.
    EXPECT_EQ(sql.Rows("SELECT PageName FROM VLTxPage ORDER BY ID"),
              (std::vector<QVariantList>{{"kept"}, {"nested kept"}, {"deeper kept"}}));

    // An inner failure rolls back its part and, leaving by the error, the outer one too.
    try {
        ConfigTransaction transaction(*db_);
        q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"outer"});
        // When the exception unwinds, nested is destroyed before transaction because locals end in
        // reverse order, so the required end order holds here too.
        ConfigTransaction nested(*db_);
        q.ExecuteSql("INSERT INTO VLTxPage(NoSuchColumn) VALUES(?)", {"x"});
        nested.Commit();
        transaction.Commit();
        FAIL() << "no error";
    } catch (const DatabaseError&) {
    }
    // Still three rows: neither "outer" nor the failed row was kept.
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), 3);

    // The database goes on with plain transactions afterwards.
    ConfigTransaction after(*db_);
    q.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"after"});
    after.Commit();
    EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), 4);
}

// A prepared statement run again takes exactly as many values as it has placeholders; values of
// the last run are never used again.
TEST_F(ConfigQueryTest, AReusedStatementTakesExactlyItsValues) {
    ConfigQuery q(*db_);
    PlainSql sql(DbPath());
    const QString insert = "INSERT INTO VLTxPage(PageName, MsgID) VALUES(?, ?)";
    q.ExecuteSql(insert, {"first", "100"});
    for (const QVariantList& values : {QVariantList{"stale"}, QVariantList{}, QVariantList{"a", "b", "c"}}) {
        SCOPED_TRACE(values.size());
        // Too few, no values or too many values each throw before anything is written, so the
        // count stays 1 every time.
        EXPECT_THROW(q.ExecuteSql(insert, values), DatabaseError);
        EXPECT_EQ(sql.Value("SELECT COUNT(*) FROM VLTxPage").toInt(), 1);
    }
    // The same statement then takes a correct pair, so the failed runs left it usable.
    q.ExecuteSql(insert, {"second", "200"});
    EXPECT_EQ(sql.Rows("SELECT PageName, MsgID FROM VLTxPage ORDER BY ID"),
              (std::vector<QVariantList>{{"first", "100"}, {"second", "200"}}));
}

// A walk that fails closes its result: no read is left holding SQLite's shared lock on the file,
// which would keep every other program from committing and keep this connection's own writes
// waiting for nobody.
TEST_F(ConfigQueryTest, AFailedWalkLeavesNoOpenRead) {
    // Each case makes an open walk fail in a different way: a bad conversion, an unknown column,
    // or a new statement opened while the result is still open.
    struct Case {
        const char* Name;
        std::function<void(ConfigQuery&)> Fail;
    };
    const std::vector<Case> cases = {
        {"column that is not a number", [](ConfigQuery& q) { q.FieldInt("PageName"); }},
        {"unknown column", [](ConfigQuery& q) { q.FieldText("NoSuchColumn"); }},
        {"statement that fails while a result is open",
         [](ConfigQuery& q) { q.OpenSql("SELECT * FROM NoSuchTable"); }},
    };
    ConfigQuery writer(*db_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Two rows are added each round, so after its first row the walk has more to read and
        // keeps its read open.
        writer.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"page"});
        writer.ExecuteSql("INSERT INTO VLTxPage(PageName) VALUES(?)", {"page"});
        ConfigQuery q(*db_);
        q.OpenSql("SELECT * FROM VLTxPage ORDER BY ID");
        ASSERT_FALSE(q.Eof());
        // The helper runs as a separate process and reports the file's lock from outside: held
        // while the walk is open, free once the failure has closed it.
        EXPECT_EQ(RunHelper({"locks", DbPath()}).Output, "held");  // the open walk reads the file
        EXPECT_THROW(c.Fail(q), DatabaseError);
        EXPECT_EQ(RunHelper({"locks", DbPath()}).Output, "free");
        // After the failure the query reports Eof, so a caller's loop over it ends instead of
        // reading a closed result.
        EXPECT_TRUE(q.Eof());
    }
}

}  // namespace
