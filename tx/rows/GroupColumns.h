#pragma once
// The columns of a data-group transmit page and the conversion of one of its rows into a frame:
// the typed field texts packed into the data bytes, the frame format and type from the page's
// send box.
//
// Threads: user-interface thread only.

#include <QString>
#include <vector>

#include "SendControl.h"
#include "TxColumns.h"
#include "TxStore.h"

class TxGridModel;

// A data-group page holds at most eight fields: its rows have the eight columns Data0..Data7.
constexpr int kMaxTxFields = 8;

// The field masks by type: reals for "float" and "double", whole numbers otherwise (a type name
// that is none of the ten gets the whole-number mask).
QString FieldMask(const QString& typeName);

// The columns of a page whose message identifier is msgId, with one column per field in order
// (at most eight are taken): "数据库(Data)ID" (hidden), "选中", "ID(16进制)", the fields, "备注",
// "延时" and "流逝时间" (hidden). Component names "TxPage" + column number + "TableViewColumn".
std::vector<TxColumnSpec> DataGroupTxColumns(const QString& msgId,
                                             const std::vector<TxDataGroupTexts>& fields);
// Appends a column of a data-group grid: caption, component name by its number, width; the
// columns share the grid's width.
TxColumnSpec& AddTxColumn(std::vector<TxColumnSpec>& columns, const QString& caption, TxColumnKind kind,
                          int width, TxStoredField field);

// Positions in a data-group grid.
namespace GroupColumn {
constexpr int kRowId = 0, kCheck = 1, kId = 2, kFirstField = 3;
}

// The page's MsgID text, carried by its identifier column.
QString PageMsgId(const TxGridModel& grid);
// How many field columns the grid has.
int FieldCount(const TxGridModel& grid);

// BuildGroupMessage's frame of one row: MsgID from the identifier cell (hexadecimal), every field
// packed with EncodeField (an empty cell packs zeros), DataLen the sum of the list lengths (8 when
// it is more), Format 0 when the box shows "标准帧" and Type 0 when it shows "数据帧" (1 otherwise).
// An empty identifier gives EmptyId; a real field whose text is not a number EncodingFailed.
RowFrame GroupRowFrame(const TxGridModel& grid, int row, const SendBox* box);
