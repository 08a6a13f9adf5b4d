/*
 * Support code for the configuration tests. It reads and writes raw file bytes, checks for root,
 * and provides PlainSql: a separate Qt SQLite connection, registered under a unique name, for
 * querying the database beside the layer under test. It also runs the helper program with a time
 * limit and collects its exit state, code and output, and prints QString values in test messages.
 */
#include "ConfigTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

// An unreadable file gives an empty array, the same result as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_* in a void function only returns from here; the calling test keeps running unless it
    // checks HasFatalFailure.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

bool RunningAsRoot() {
    return ::geteuid() == 0;
}

PlainSql::PlainSql(const QString& path) {
    // Qt keeps connections in a registry by name, so each PlainSql takes a new name from a counter
    // shared by all threads.
    static std::atomic<int> counter{0};
    name_ = QStringLiteral("plain-sql-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
    db.setDatabaseName(path);
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
}

// The inner scope drops the local handle before removeDatabase, which Qt expects to be called when
// no handle to the connection is still in use.
PlainSql::~PlainSql() {
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

// Values are bound by position in list order. Failures are non-fatal expectations, so a failing
// statement adds a failure and returns whatever rows it produced, usually none.
std::vector<QVariantList> PlainSql::Rows(const QString& sql, const QVariantList& values) {
    std::vector<QVariantList> rows;
    QSqlQuery q(QSqlDatabase::database(name_, false));
    q.setForwardOnly(true);
    EXPECT_TRUE(q.prepare(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    for (const QVariant& v : values)
        q.addBindValue(v);
    EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
        rows.push_back(row);
    }
    return rows;
}

QVariant PlainSql::Value(const QString& sql, const QVariantList& values) {
    const auto rows = Rows(sql, values);
    // Returns a null QVariant when there is no row or no column, which Count turns into 0.
    return rows.empty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
}

void PlainSql::Exec(const QString& sql, const QVariantList& values) {
    Rows(sql, values);
}

HelperResult RunHelper(const QStringList& args, const QProcessEnvironment& env) {
    QStringList arguments = args;
    // Only root can switch to the nobody user, so for any other user the flag is dropped and the
    // helper runs as the current user.
    if (!RunningAsRoot()) arguments.removeAll(QStringLiteral("--as-nobody"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CONFIG_TEST_HELPER), arguments);
    HelperResult result;
    // After 30 s the helper is killed and the test fails, with an unset HelperResult returned.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "helper did not finish";
        return result;
    }
    // A helper ending by SIGKILL reports CrashExit, which is how the kill modes are told apart
    // from normal exits.
    result.Crashed = process.exitStatus() == QProcess::CrashExit;
    result.ExitCode = process.exitCode();
    result.Output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return result;
}

// Lets gtest print QString values as quoted text in failure messages.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
