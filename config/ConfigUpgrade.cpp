#include "ConfigUpgrade.h"

#include <algorithm>

#include "ConfigDatabase.h"
#include "ConfigFailure.h"
#include "ConfigSchema.h"
#include "ConfigSql.h"

using configfailure::FileFailure;
using configsql::Run;

namespace configopen {

bool UpgradeDatabase(QSqlDatabase& db, const QString& path, int fileVersion, QString* error) {
    const int current = ConfigDatabase::kSchemaVersion;
    if (fileVersion >= current) return true;
    const QString otherwise = QStringLiteral("无法把配置数据库 %1 从结构版本 ") +
                              QString::number(fileVersion) + QStringLiteral(" 升级到结构版本 ") +
                              QString::number(current) +
                              QStringLiteral("（%2）。文件保持原样，没有任何改动。");
    QSqlError failure;
    if (!Run(db, QStringLiteral("BEGIN IMMEDIATE"), &failure)) {
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    bool upgraded = true;
    // Example: fileVersion 0 with current 3 starts at max(0, 1) + 1 = 2 and runs steps 2 and 3.
    for (int version = std::max(fileVersion, 1) + 1; upgraded && version <= current; ++version) {
        for (const configschema::UpgradeStatement& statement : configschema::UpgradeStatements(version)) {
            if (!configsql::RunBound(db, statement.Sql, statement.Values, &failure)) {
                upgraded = false;
                break;
            }
        }
    }
    // The && chain sets the version and commits only if every step succeeded, and failure keeps
    // the first error that occurred.
    upgraded = upgraded && Run(db, QStringLiteral("PRAGMA user_version=%1").arg(current), &failure) &&
               Run(db, QStringLiteral("COMMIT"), &failure);
    if (!upgraded) {
        // The rollback's own error is ignored so that the reported reason stays the original
        // failure.
        QSqlError ignored;
        Run(db, QStringLiteral("ROLLBACK"), &ignored);
        *error = FileFailure(path, failure, otherwise);
        return false;
    }
    return true;
}

}  // namespace configopen
