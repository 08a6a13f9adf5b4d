#pragma once
// Shared pieces of the configuration database tests: a second, plain SQLite connection that looks
// at the file without the layer, raw file bytes, and the helper process.

#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <ostream>
#include <vector>

QByteArray FileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
bool RunningAsRoot();

// A connection of its own on a database file: checks what the layer wrote with plain SQL.
class PlainSql {
public:
    explicit PlainSql(const QString& path);
    ~PlainSql();
    PlainSql(const PlainSql&) = delete;
    PlainSql& operator=(const PlainSql&) = delete;

    std::vector<QVariantList> Rows(const QString& sql, const QVariantList& values = {});
    QVariant Value(const QString& sql, const QVariantList& values = {});
    void Exec(const QString& sql, const QVariantList& values = {});

private:
    QString name_;
};

struct HelperResult {
    int ExitCode = -1;
    bool Crashed = false;
    QString Output;
};
// Runs config_test_helper with args; when the tests run as root, "--as-nobody" in args makes the
// helper drop to the unprivileged user nobody.
HelperResult RunHelper(const QStringList& args,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());

// Readable QString output in failure messages.
void PrintTo(const QString& text, std::ostream* out);
