/*
 * Runs TxPageStore against a real configuration database created in a temporary directory.
 * Inserting a row or posting an edit in the grid makes the store write the whole page into
 * VLTxRecord, and the ids the database issues are copied back into the grid's column 0. The
 * fixture connects the grid's RowPosted signal to RewriteTxPage, and a ScriptedPrompter records
 * every report the store shows. The tests break the database on purpose with triggers, a renamed
 * table or a second connection that holds the write lock. They then check what the grid keeps,
 * what is stored and whether the store is left Unsaved.
 */
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ScriptedPrompter.h"
#include "TxPageStore.h"
#include "TxTestSupport.h"

namespace {
class TxPageStoreTest : public ::testing::Test {
protected:
    // Each test starts from a new database file whose basic page has no rows. Load must succeed
    // here; the test for an unread page shows that a store which never read its page refuses to
    // rewrite it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("data.mdb");
        QString error;
        db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        store = std::make_unique<TxPageStore>(db.get(), prompter, grid, kBasicTxPageId);
        // As the transmit area routes its grids' posts.
        QObject::connect(&grid, &TxGridModel::RowPosted, store.get(),
                         [this](int) { store->RewriteTxPage(); });
        // Loaded being true is what allows later posts to rewrite the page.
        ASSERT_TRUE(store->Load());
        ASSERT_TRUE(store->Loaded());
        ASSERT_EQ(grid.RowCount(), 0);
    }
    // Reads the rows stored for one page, by default the basic page that the fixture's store
    // edits.
    std::vector<StoredTxRecord> Stored(int32_t page = kBasicTxPageId) {
        ConfigQuery q(*db);
        return LoadTxRecords(q, page);
    }
    // Runs raw SQL on the store's own connection, so tests can add triggers or rename the table
    // behind the store's back.
    void Sql(const QString& statement) {
        QSqlQuery q(db->Connection());
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }
    // Column 0 holds each row's database id as text. Collecting these ids lets a test compare the
    // grid with the stored rows.
    std::vector<int64_t> GridIds() {
        std::vector<int64_t> ids;
        for (int r = 0; r < grid.RowCount(); ++r)
            ids.push_back(grid.CellText(r, 0).toLongLong());
        return ids;
    }
    static std::vector<int64_t> Ids(const std::vector<StoredTxRecord>& rows) {
        std::vector<int64_t> ids;
        for (const auto& r : rows)
            ids.push_back(r.ID);
        return ids;
    }
    // Appends n rows one at a time and gives each a distinct identifier in column 2: "100", "101",
    // "102" for i = 0, 1, 2 (0x100 + i in hex). Rows can then be told apart after a rewrite. Each
    // insertion and each setData is stored at once, so the database follows every step.
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(grid.insertRows(grid.RowCount(), 1));
            ASSERT_TRUE(grid.setData(grid.index(grid.RowCount() - 1, 2), QString::number(0x100 + i, 16)));
        }
    }

    // QTemporaryDir removes its directory when the fixture is destroyed, so each test has its own
    // database file.
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ConfigDatabase> db;
    ScriptedPrompter prompter;
    // The store is declared after the grid, the prompter and the database. Members are destroyed
    // in reverse order, so the store goes first while everything it was given still exists.
    TxGridModel grid{BasicTxColumns()};
    std::unique_ptr<TxPageStore> store;
};

TEST_F(TxPageStoreTest, ANewRowIsStoredWithItsDefaultsAtOnce) {
    // No cell is edited: the insertion alone writes the row.
    ASSERT_TRUE(grid.insertRows(0, 1));
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 1u);
    const StoredTxRecord& r = rows[0];
    // These are the defaults a new row is stored with: unchecked, the two frame-kind texts, and
    // interval 0.
    EXPECT_EQ(r.Checked.toString(), "0");
    EXPECT_EQ(r.Format.toString(), "扩展帧");
    EXPECT_EQ(r.Type.toString(), "数据帧");
    EXPECT_EQ(r.TxInterval.toString(), "0");
    // Empty cells are empty texts, never nulls.
    for (const QVariant* v : {&r.MsgID, &r.DataLen, &r.Remark}) {
        EXPECT_FALSE(v->isNull());
        EXPECT_EQ(v->toString(), "");
    }
    // Every Data slot of the basic page is stored as text too, never as null.
    for (const QVariant& d : r.Data)
        EXPECT_FALSE(d.isNull());
    // The grid must now carry the id that the database issued for the row.
    EXPECT_EQ(GridIds(), Ids(rows));
    // A successful store shows no report.
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(TxPageStoreTest, APostedEditStoresTheWholePageWithNewIncreasingIds) {
    AddRows(3);
    const std::vector<int64_t> before = GridIds();
    // Column 1 is the check cell. Ticking it through CheckStateRole is an edit, and the edit posts
    // the row.
    ASSERT_TRUE(grid.setData(grid.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 3u);
    const std::vector<int64_t> after = GridIds();
    EXPECT_EQ(after, Ids(rows));
    for (size_t i = 0; i < after.size(); ++i) {
        // Every id after the rewrite is above the largest id before it, so a rewrite never reuses
        // the page's earlier ids.
        EXPECT_GT(after[i], *std::max_element(before.begin(), before.end()));
        if (i > 0) {
            // Ids increase in row order, so reading the page back by id keeps the grid's order.
            EXPECT_GT(after[i], after[i - 1]);
        }
        EXPECT_EQ(rows[i].MsgID.toString(), QString::number(0x100 + int(i), 16));
        // Only the ticked row is stored as "1".
        EXPECT_EQ(rows[i].Checked.toString(), i == 1 ? "1" : "0");
    }
    // A cell set to the value it already has is not an edit: nothing is rewritten.
    ASSERT_TRUE(grid.setData(grid.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    // The ids are unchanged, which shows that no rewrite ran.
    EXPECT_EQ(Ids(Stored()), after);
}

TEST_F(TxPageStoreTest, DeletingRemovesExactlyThatRow) {
    AddRows(3);
    const std::vector<int64_t> ids = GridIds();
    // Deleting the middle of three rows with ids a, b and c leaves a and c, in the database and in
    // the grid. A delete issues no new ids.
    ASSERT_TRUE(store->DeleteRow(1));
    EXPECT_EQ(Ids(Stored()), (std::vector<int64_t>{ids[0], ids[2]}));
    EXPECT_EQ(GridIds(), (std::vector<int64_t>{ids[0], ids[2]}));
}

TEST_F(TxPageStoreTest, QuotesAndChineseInTheRemarkRoundTrip) {
    AddRows(1);
    // The remark mixes both quote kinds, Chinese text and SQL syntax. It comes back unchanged only
    // if it reaches the database as a value, not as part of a statement.
    const QString remark = QStringLiteral("it's \"引号\" 备注'); DROP TABLE VLTxRecord; --");
    ASSERT_TRUE(grid.setData(grid.index(0, 14), remark));
    // A second grid and store read the file anew, so the check does not depend on what the first
    // grid still holds.
    TxGridModel reloaded(BasicTxColumns());
    TxPageStore again(db.get(), prompter, reloaded, kBasicTxPageId);
    ASSERT_TRUE(again.Load());
    ASSERT_EQ(reloaded.RowCount(), 1);
    EXPECT_EQ(reloaded.CellText(0, 14), remark);
    // Column 2 still holds the "100" that AddRows typed.
    EXPECT_EQ(reloaded.CellText(0, 2), "100");
}

TEST_F(TxPageStoreTest, AFailedRewriteReportsAndTheGridShowsTheStoredPageAgain) {
    AddRows(2);
    const auto storedBefore = Stored();
    const std::vector<int64_t> idsBefore = GridIds();
    // The trigger aborts every insert into VLTxRecord. Any rewrite then fails, while reads and the
    // rows already stored stay intact.
    Sql("CREATE TRIGGER refuse_insert BEFORE INSERT ON VLTxRecord BEGIN SELECT RAISE(ABORT, 'refused by "
        "test'); END");
    // The report is the rewrite's own: it says the page keeps what it had.
    QString rewriteWhat;
    // Calling the free RewriteTxPage directly captures the exact text a failing rewrite throws.
    // The prompter's report is compared with that text below.
    try {
        ConfigQuery q(*db);
        ::RewriteTxPage(*db, q, kBasicTxPageId, grid.AllRowTexts());
    } catch (const DatabaseError& e) {
        rewriteWhat = e.What;
    }
    ASSERT_FALSE(rewriteWhat.isEmpty());
    struct Change {
        const char* name;
        std::function<bool()> make;
    };
    // Each of these four changes posts through the store. Each must give exactly one error report
    // and leave both the database and the grid as they were.
    const Change changes[] = {
        {"an edited cell", [&] { return grid.setData(grid.index(0, 2), "ABC"); }},
        {"a ticked check cell",
         [&] { return grid.setData(grid.index(1, 1), Qt::Checked, Qt::CheckStateRole); }},
        {"an inserted row", [&] { return grid.insertRows(0, 1); }},
        {"an appended row", [&] { return grid.insertRows(2, 1); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        prompter.shown.clear();
        // The delay counters are set to 7 first, so a 0 afterwards can only come from rows read
        // back from the database.
        grid.SetDelayLeft(0, 7);
        grid.SetDelayLeft(1, 7);
        ASSERT_TRUE(c.make());
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_EQ(prompter.shown[0].text, rewriteWhat);
        // The detail carries the database's own message, raised by the trigger.
        EXPECT_TRUE(prompter.shown[0].detail.contains("refused by test"))
            << prompter.shown[0].detail.toStdString();
        const auto storedAfter = Stored();
        EXPECT_EQ(Ids(storedAfter), Ids(storedBefore));
        // Row 0 keeps its stored identifier even after the "an edited cell" change typed "ABC".
        EXPECT_EQ(storedAfter[0].MsgID.toString(), "100");
        // The grid shows what is stored again; read-back rows count their delay down from 0.
        ASSERT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(GridIds(), idsBefore);
        for (int r = 0; r < 2; ++r) {
            EXPECT_EQ(grid.CellText(r, 2), storedBefore[size_t(r)].MsgID.toString()) << r;
            // Even the tick from the second change is gone: column 1 is reloaded with the stored
            // "0".
            EXPECT_EQ(grid.CellText(r, 1), "0") << r;
            EXPECT_EQ(grid.DelayLeft(r), 0) << r;
        }
        // Once the grid shows the stored page again, no change is pending.
        EXPECT_FALSE(store->Unsaved());
    }
}

TEST_F(TxPageStoreTest, WhenThePageCannotBeReadBackTheGridKeepsTheChangeUntilAPostStoresIt) {
    AddRows(2);
    // With the table renamed, both the rewrite and the read-back that follows it fail.
    Sql("ALTER TABLE VLTxRecord RENAME TO VLTxRecordAway");
    ASSERT_TRUE(grid.setData(grid.index(0, 2), "ABC"));
    ASSERT_EQ(prompter.shown.size(), 1u);  // one report tells both failures
    EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
    // Because the grid cannot be reloaded, the report tells that the change is not yet saved,
    // instead of repeating the rewrite's own message.
    EXPECT_TRUE(prompter.shown[0].text.contains("尚未保存")) << prompter.shown[0].text.toStdString();
    EXPECT_EQ(grid.CellText(0, 2), "ABC");
    EXPECT_TRUE(store->Unsaved());

    // A row that never reached the file is removed from the grid without a statement.
    ASSERT_TRUE(grid.insertRows(2, 1));
    ASSERT_EQ(grid.RowCount(), 3);
    // The inserted row could not be stored either, so its id cell is empty.
    EXPECT_TRUE(grid.CellText(2, 0).isEmpty());
    const size_t reports = prompter.shown.size();
    // Deleting a row that has no id only drops it from the grid, and no report is added.
    ASSERT_TRUE(store->DeleteRow(2));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(prompter.shown.size(), reports);

    // The next post stores the whole page, the earlier change with it.
    Sql("ALTER TABLE VLTxRecordAway RENAME TO VLTxRecord");
    // With the table back, this post stores every grid row. The "ABC" kept on row 0 is written
    // along with "DEF", and Unsaved clears.
    ASSERT_TRUE(grid.setData(grid.index(1, 2), "DEF"));
    EXPECT_EQ(prompter.shown.size(), reports);
    EXPECT_FALSE(store->Unsaved());
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].MsgID.toString(), "ABC");
    EXPECT_EQ(rows[1].MsgID.toString(), "DEF");
    EXPECT_EQ(GridIds(), Ids(rows));
}

TEST_F(TxPageStoreTest, APageNeverReadFromTheDatabaseIsNotRewritten) {
    AddRows(2);
    const auto storedBefore = Stored();
    // The table is renamed before the second store loads, so this store never holds the stored
    // page.
    Sql("ALTER TABLE VLTxRecord RENAME TO VLTxRecordAway");
    TxGridModel unreadGrid(BasicTxColumns());
    TxPageStore unread(db.get(), prompter, unreadGrid, kBasicTxPageId);
    QObject::connect(&unreadGrid, &TxGridModel::RowPosted, &unread, [&](int) { unread.RewriteTxPage(); });
    EXPECT_FALSE(unread.Load());
    EXPECT_FALSE(unread.Loaded());
    // The failed Load reports once.
    ASSERT_EQ(prompter.shown.size(), 1u);
    Sql("ALTER TABLE VLTxRecordAway RENAME TO VLTxRecord");

    // The file is readable again, but this grid never held the stored page: storing it would
    // replace the page with the one row typed since.
    ASSERT_TRUE(unreadGrid.insertRows(0, 1));
    ASSERT_TRUE(unreadGrid.setData(unreadGrid.index(0, 2), "ABC"));
    // Two more reports follow, one for the insertion and one for the edit. Each refuses to store
    // because the page was never read, and each detail names the table.
    ASSERT_EQ(prompter.shown.size(), 3u);
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(prompter.shown[i].kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_EQ(prompter.shown[i].text, "发送页未能从数据库读出，修改不会保存");
        EXPECT_TRUE(prompter.shown[i].detail.contains("VLTxRecord"))
            << prompter.shown[i].detail.toStdString();
    }
    const auto storedAfter = Stored();
    // The stored page keeps its two rows and their ids; the unread grid changed nothing.
    EXPECT_EQ(Ids(storedAfter), Ids(storedBefore));
    EXPECT_EQ(storedAfter[0].MsgID.toString(), "100");
    // The typed value stays visible in the grid even though it is not stored.
    EXPECT_EQ(unreadGrid.CellText(0, 2), "ABC");
}

TEST_F(TxPageStoreTest, AFailedDeleteKeepsTheRow) {
    AddRows(2);
    // The trigger aborts every delete on VLTxRecord.
    Sql("CREATE TRIGGER refuse_delete BEFORE DELETE ON VLTxRecord BEGIN SELECT RAISE(ABORT, 'kept by test'); "
        "END");
    // DeleteRow returns false and the row stays in the grid, so the grid and the database still
    // agree.
    EXPECT_FALSE(store->DeleteRow(0));
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Stored().size(), 2u);
    ASSERT_FALSE(prompter.shown.empty());
    EXPECT_EQ(prompter.shown.back().kind, ScriptedPrompter::Kind::ErrorReport);
    EXPECT_TRUE(prompter.shown.back().detail.contains("kept by test"));
}
// Another program (a database browser) holds the file's write lock while the user edits: the
// post fails after the short busy timeout with the standard error report naming the cause, the
// edit stays in the grid, deleting a stored row is refused, and the first post after the lock is
// released stores the whole page with the earlier edit.
TEST_F(TxPageStoreTest, AnEditMadeWhileAnotherProgramLocksTheFileStaysAndTheNextPostStoresIt) {
    AddRows(2);
    const auto storedBefore = Stored();
    // This names a second Qt SQLite connection to the same file. The name is needed to remove the
    // connection again after the block.
    const QString other = QStringLiteral("database-browser");
    {
        QSqlDatabase browser = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        browser.setDatabaseName(path);
        ASSERT_TRUE(browser.open()) << browser.lastError().text().toStdString();
        QSqlQuery lock(browser);
        // BEGIN IMMEDIATE takes SQLite's write lock at once. The store's writes then fail after
        // the busy timeout, while its reads still work.
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE")) << lock.lastError().text().toStdString();

        prompter.shown.clear();
        ASSERT_TRUE(grid.setData(grid.index(0, 2), "ABC"));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].kind, ScriptedPrompter::Kind::ErrorReport);
        EXPECT_TRUE(prompter.shown[0].text.contains("被另一个程序锁住"))
            << prompter.shown[0].text.toStdString();
        EXPECT_TRUE(prompter.shown[0].text.contains("表格中的修改仍在"))
            << prompter.shown[0].text.toStdString();
        EXPECT_TRUE(prompter.shown[0].detail.contains("locked")) << prompter.shown[0].detail.toStdString();
        EXPECT_EQ(grid.CellText(0, 2), "ABC");
        // The grid still carries the stored ids because nothing was rewritten.
        EXPECT_EQ(GridIds(), Ids(storedBefore));
        EXPECT_TRUE(store->Unsaved());

        // A stored row cannot be deleted while the lock is held, and the refusal is reported with
        // the same cause.
        EXPECT_FALSE(store->DeleteRow(1));
        EXPECT_EQ(grid.RowCount(), 2);
        ASSERT_EQ(prompter.shown.size(), 2u);
        EXPECT_TRUE(prompter.shown[1].text.contains("被另一个程序锁住"))
            << prompter.shown[1].text.toStdString();

        // Rolling back and closing releases the lock. Ending the block destroys the connection's
        // QSqlDatabase and QSqlQuery objects before removeDatabase, so Qt can drop the connection.
        ASSERT_TRUE(lock.exec("ROLLBACK"));
        browser.close();
    }
    QSqlDatabase::removeDatabase(other);
    // The failed post left the original page in the database.
    EXPECT_EQ(Ids(Stored()), Ids(storedBefore));
    EXPECT_EQ(Stored()[0].MsgID.toString(), "100");

    ASSERT_TRUE(grid.setData(grid.index(1, 2), "DEF"));
    // This post succeeds without a new report.
    EXPECT_EQ(prompter.shown.size(), 2u);
    EXPECT_FALSE(store->Unsaved());
    const auto rows = Stored();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].MsgID.toString(), "ABC");
    EXPECT_EQ(rows[1].MsgID.toString(), "DEF");
    EXPECT_EQ(GridIds(), Ids(rows));
}
}  // namespace
