#pragma once
// The checks the transmit page editor runs before it stores a page, as a pure function of what
// the dialog holds: the first failing check gives its message and where the focus goes; nothing
// is stored then and the dialog stays open.
//
// Threads: any (no state).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// One row of the editor's field grid, as its cells show it.
struct TxFieldRow {
    QString name, type, list;
};

struct TxPageCheckFailure {
    enum class Focus { Name, Cell };
    QString message;
    Focus focus = Focus::Name;
    int row = -1;     // Cell: the failing field row
    int column = -1;  // Cell: 0 "名称", 1 "类型", 2 "占用字节"
};

// The field grid's captions, in column order.
const QStringList& TxFieldCaptions();

// True when "Rx" + name consists of letters (of any script), decimal digits and "_" only,
// counted on Unicode code points: the name must be usable in the page's component name.
bool TxPageNameUsable(const QString& name);

// The number of bytes a type needs and the list text length that places exactly them: "float"
// 7, "double" 15, any other type t 2 * (b / 8) - 1 with b the number after t's first character.
int TxFieldListLength(const QString& type);
// The width message of a type: "\"u16类型需要占用2个字节!\"".
QString TxFieldWidthMessage(const QString& type);

// The save's checks in order: an empty (or blank) name, a name that is not usable, in add mode a
// name equal to the caption of a tab other than the new-page tab (or the new-page tab's own name
// "新建"), then each field row's cells in order (an empty cell, then the list's width for its
// type), then more than eight fields. otherCaptions are the captions of every transmit tab but the
// last, hidden ones included.
std::optional<TxPageCheckFailure> CheckTxPage(const QString& name, bool addMode,
                                              const QStringList& otherCaptions,
                                              const std::vector<TxFieldRow>& rows);
