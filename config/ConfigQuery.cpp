#include "ConfigQuery.h"

#include <QSqlError>
#include <QSqlRecord>
#include <limits>

#include "ConfigDatabase.h"

namespace {

// A null QString would be bound as NULL; a cell the user emptied is an empty text.
QVariant Bindable(const QVariant& value) {
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

bool IsInsert(const QString& sql) {
    return sql.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive);
}

}  // namespace

ConfigQuery::ConfigQuery(ConfigDatabase& db) : db_(db), query_(db.Connection()) {
    query_.setForwardOnly(true);
}

void ConfigQuery::Fail(const QString& what, const QString& databaseText) const {
    query_.finish();
    eof_ = true;
    record_ = QSqlRecord();
    throw DatabaseError(what, databaseText);
}

void ConfigQuery::FailSql(const QString& what, const QSqlError& failure) const {
    query_.finish();
    eof_ = true;
    record_ = QSqlRecord();
    throw DatabaseError::FromSql(what, failure);
}

void ConfigQuery::Prepare(const QString& sql, const QVariantList& values) {
    eof_ = true;
    record_ = QSqlRecord();
    if (query_.isActive()) query_.finish();
    // The same statement run again (one insert per grid row) keeps its compiled form. Its values
    // are replaced one by one, so a different count would run with values left from the last run.
    if (sql == preparedSql_ && values.size() != preparedValues_)
        Fail(QStringLiteral("语句需要 %1 个值，却给了 %2 个：").arg(preparedValues_).arg(values.size()) + sql,
             QString());
    if (sql != preparedSql_) {
        preparedSql_.clear();
        query_.setForwardOnly(true);
        if (!query_.prepare(sql)) FailSql(QStringLiteral("数据库拒绝了语句：") + sql, query_.lastError());
        preparedSql_ = sql;
        preparedValues_ = int(values.size());
    }
    for (int i = 0; i < values.size(); ++i)
        query_.bindValue(i, Bindable(values[i]));
}

void ConfigQuery::Run(const QString& sql) {
    if (!query_.exec()) {
        const QSqlError failure = query_.lastError();
        // A statement whose values did not fit is prepared afresh next time.
        preparedSql_.clear();
        FailSql(QStringLiteral("执行数据库语句失败：") + sql, failure);
    }
}

void ConfigQuery::ExecuteSql(const QString& sql, const QVariantList& values) {
    Prepare(sql, values);
    Run(sql);
    // Read at once, on this connection: the ID belongs to this statement, not to a later one.
    if (IsInsert(sql)) lastInsertId_ = query_.lastInsertId().toLongLong();
    query_.finish();
}

void ConfigQuery::OpenSql(const QString& sql, const QVariantList& values) {
    Prepare(sql, values);
    Run(sql);
    record_ = query_.record();
    eof_ = !query_.next();
    if (eof_ && query_.lastError().isValid())
        FailSql(QStringLiteral("读取数据库结果失败：") + sql, query_.lastError());
}

void ConfigQuery::CloseSql() {
    query_.finish();
    eof_ = true;
    record_ = QSqlRecord();
}

bool ConfigQuery::Eof() const {
    return eof_;
}

void ConfigQuery::Next() {
    if (eof_) return;
    eof_ = !query_.next();
    if (eof_ && query_.lastError().isValid())
        FailSql(QStringLiteral("读取数据库结果失败：") + preparedSql_, query_.lastError());
}

int ConfigQuery::ColumnIndex(const QString& name) const {
    if (eof_) Fail(QStringLiteral("读取列 ") + name + QStringLiteral(" 时结果没有当前行"), QString());
    const int index = record_.indexOf(name);  // by name, case-insensitive like the statements
    if (index < 0)
        Fail(QStringLiteral("结果中没有列 ") + name + QStringLiteral("：") + preparedSql_, QString());
    return index;
}

QVariant ConfigQuery::FieldValue(const QString& name) const {
    const QVariant value = query_.value(ColumnIndex(name));
    return value.isNull() ? QVariant() : value;
}

QString ConfigQuery::FieldText(const QString& name) const {
    const QVariant value = FieldValue(name);
    return value.isNull() ? QStringLiteral("") : value.toString();
}

int32_t ConfigQuery::FieldInt(const QString& name) const {
    const QVariant value = FieldValue(name);
    if (value.isNull()) return 0;
    bool ok = false;
    qlonglong number = 0;
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        number = value.toLongLong(&ok);
    } else {
        // Stored numbers are decimal texts; base 10 always, so a leading zero never means octal.
        number = value.toString().trimmed().toLongLong(&ok, 10);
    }
    if (!ok || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        Fail(QStringLiteral("列 ") + name + QStringLiteral(" 的值不是 32 位整数"),
             QStringLiteral("“") + value.toString() + QStringLiteral("”"));
    return int32_t(number);
}

int64_t ConfigQuery::LastInsertId() const {
    return lastInsertId_;
}
