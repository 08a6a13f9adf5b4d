#pragma once
// The column layout of a transmit grid. The send engine and the storage address columns by
// position: 0 the stored row ID, 1 the check cell, the last but one the delay, the last the
// row's DelayLeft. The basic page is one layout; a data-group page builds its own.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "FieldCodec.h"

enum class TxColumnKind {
    RowId,      // hidden; the row's database ID
    Check,      // check box: "1" ticked, "0" not
    Mask,       // line edit whose whole text must match mask
    Choice,     // fixed drop-down list of choices
    Text,       // free text
    DelayLeft,  // hidden run-time counter, never stored
};

// One typed field of a data-group page, held by its column: the FieldType name as stored and
// its byte positions (StrToList of the stored list).
struct TDataGroup {
    QString DataType;
    ByteList Positions;
};

// Where a column's text is stored in VLTxRecord.
enum class TxStoredField { None, Checked, MsgID, DataLen, Data, Format, Type, Remark, TxInterval };

struct TxColumnSpec {
    QString componentName;
    QString caption;
    TxColumnKind kind = TxColumnKind::Text;
    QString mask;         // Mask kind: pattern for MaskAccepts
    QStringList choices;  // Choice kind
    int width = 0;        // 0: the view's default
    int minWidth = 0;
    bool hidden = false;
    QString newRowText;  // a new row's cell text
    TxStoredField field = TxStoredField::None;
    int dataIndex = 0;                      // Data kind: which of Data0..Data7
    bool autoWidth = false;                 // shares the grid's width; not resized by hand
    std::optional<TDataGroup> dataGroup{};  // a data-group page's field column
};

namespace TxTexts {
inline const QString kStandardFrame = QStringLiteral("标准帧");
inline const QString kExtendedFrame = QStringLiteral("扩展帧");
inline const QString kDataFrame = QStringLiteral("数据帧");
inline const QString kRemoteFrame = QStringLiteral("远程帧");
inline const QString kEmptyGrid = QStringLiteral("请点击左下角\"+\"号添加数据");
}  // namespace TxTexts

// Column positions of the basic page.
namespace BasicColumn {
constexpr int kRowId = 0, kCheck = 1, kId = 2, kLen = 3, kData0 = 4, kFormat = 12, kType = 13, kRemark = 14,
              kDelay = 15, kDelayLeft = 16, kCount = 17;
}

// The seventeen columns of the basic page (cxGrid1TableView1) with their component names.
std::vector<TxColumnSpec> BasicTxColumns();
