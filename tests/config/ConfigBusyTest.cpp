// Another program (a database browser, say) holding a lock on data.mdb: each named operation
// gives up after the short busy timeout with an error that names the cause, changes nothing, and
// works again once the lock is gone.

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>

#include "ConfigDatabase.h"
#include "ConfigQuery.h"
#include "ConfigStore.h"
#include "ConfigTestSupport.h"

namespace {

// A second connection on the file, as another program has it: it takes a lock and keeps it until
// Release().
class OtherProgram {
public:
    explicit OtherProgram(const QString& path) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~OtherProgram() {
        Release();
        QSqlDatabase::removeDatabase(kName);
    }
    // "BEGIN IMMEDIATE" (writing), "BEGIN EXCLUSIVE", or "READ" (a walk standing on its first row).
    void Hold(const QString& how) {
        query_ = QSqlQuery(QSqlDatabase::database(kName, false));
        query_.setForwardOnly(true);
        if (how == QLatin1String("READ")) {
            ASSERT_TRUE(query_.exec("SELECT * FROM VLTxRecord")) << query_.lastError().text().toStdString();
            ASSERT_TRUE(query_.next());
        } else {
            ASSERT_TRUE(query_.exec(how)) << query_.lastError().text().toStdString();
            transaction_ = true;
        }
    }
    void Release() {
        query_.finish();
        if (transaction_) QSqlQuery(QSqlDatabase::database(kName, false)).exec("ROLLBACK");
        transaction_ = false;
        QSqlDatabase::database(kName, false).close();
    }

private:
    static inline const QString kName = QStringLiteral("other-program");
    QSqlQuery query_;
    bool transaction_ = false;
};

TxRecordTexts Row(const QString& remark) {
    TxRecordTexts row;
    row.Checked = "1";
    row.MsgID = "123";
    row.Remark = remark;
    return row;
}

TEST(ConfigBusyTest, ALockOfAnotherProgramFailsTheOperationSoonAndNamesTheCause) {
    struct Case {
        const char* Name;
        const char* Hold;
        std::function<void(ConfigDatabase&, ConfigQuery&)> Operation;
    };
    const auto rewrite = [](ConfigDatabase& db, ConfigQuery& q) {
        RewriteTxPage(db, q, kBasicTxPageId, {Row("new")});
    };
    const std::vector<Case> cases = {
        {"a writer holds the write lock; a rewrite", "BEGIN IMMEDIATE", rewrite},
        {"a writer holds the write lock; a single update", "BEGIN IMMEDIATE",
         [](ConfigDatabase&, ConfigQuery& q) { WritePortSettings(q, "ttyUSB1", 9600); }},
        {"a reader stands in the file; the commit of a rewrite", "READ", rewrite},
        {"an exclusive lock; even a read", "BEGIN EXCLUSIVE",
         [](ConfigDatabase&, ConfigQuery& q) { ReadPortSettings(q); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString path = dir.filePath("data.mdb");
        QString error;
        auto db = ConfigDatabase::OpenConfigDatabase(path, &error);
        ASSERT_TRUE(db) << error.toStdString();
        ConfigQuery q(*db);
        RewriteTxPage(*db, q, kBasicTxPageId, {Row("old")});
        const QByteArray before = FileBytes(path);

        OtherProgram other(path);
        other.Hold(c.Hold);
        QElapsedTimer waited;
        waited.start();
        try {
            c.Operation(*db, q);
            ADD_FAILURE() << "the operation ran past the lock";
        } catch (const DatabaseError& e) {
            EXPECT_TRUE(e.Locked);
            EXPECT_TRUE(e.What.contains("被另一个程序锁住")) << e.What.toStdString();
            EXPECT_TRUE(e.DatabaseText.contains("locked")) << e.DatabaseText.toStdString();
        }
        // Not the driver's default of 5 s per statement: the window stands still only briefly.
        EXPECT_LT(waited.elapsed(), 2000);
        other.Release();
        EXPECT_EQ(FileBytes(path), before);

        // Once the other program has let go, the same operation works.
        EXPECT_NO_THROW(c.Operation(*db, q));
        EXPECT_NO_THROW(RewriteTxPage(*db, q, kBasicTxPageId, {Row("after")}));
        const auto rows = LoadTxRecords(q, kBasicTxPageId);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Remark.toString(), "after");
    }
}

}  // namespace
