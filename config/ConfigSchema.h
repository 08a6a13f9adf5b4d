#pragma once
// The built-in default database (the creation script) and the tables a file must hold to be a
// Varnel configuration database.

#include <QString>
#include <QStringList>
#include <vector>

namespace configschema {

struct TableColumns {
    QString Table;
    QStringList Columns;  // in the order of the default database
};

// The seven tables with their columns.
const std::vector<TableColumns>& ConfigTables();

// The creation script of the default database, one statement per entry: the seven tables and
// the one VLConfig row.
QStringList DefaultDatabaseStatements();

}  // namespace configschema
