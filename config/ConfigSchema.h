#pragma once
// The built-in default database (the creation script), the tables a file must hold to be a
// Varnel configuration database, and the steps that bring a file of an older schema version to
// the current one.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <vector>

namespace configschema {

struct TableColumns {
    QString Table;
    QStringList Columns;  // in the order of the default database
    int Since = 1;        // the schema version that added the table
};

// The tables with their columns at the current schema version.
const std::vector<TableColumns>& ConfigTables();

// The columns a file of schemaVersion must hold in table: those of the current version less the
// ones a later version added (a file below the first version counts as the first).
QStringList RequiredColumns(const TableColumns& table, int schemaVersion);

// One statement of an upgrade, its values bound in order.
struct UpgradeStatement {
    QString Sql;
    QVariantList Values;
};
// The statements that bring a file of version toVersion - 1 to toVersion (without setting the
// version itself); empty for a version that needs none.
std::vector<UpgradeStatement> UpgradeStatements(int toVersion);

// The creation script of the default database, one statement per entry: the tables and
// the one VLConfig row.
QStringList DefaultDatabaseStatements();

}  // namespace configschema
