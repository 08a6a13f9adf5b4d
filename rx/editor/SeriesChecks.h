#pragma once
// The checks of the series editor's "确定", without widgets: the axis titles, then every row's
// visible cells in column order with the byte-width rule of the data types. Each failure is the
// exact message the dialog shows and where the focus goes.
//
// Threads: any (pure functions).

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace series_editor {

// The grid's columns, by position.
enum Column {
    ColName = 0,
    ColXID,
    ColXItems,
    ColXDataType,
    ColXFormat,
    ColYID,
    ColYItems,
    ColYDataType,
    ColYFormat,
    ColK,
    ColB,
    ColColor,
    ColSeriesInfo,
    ColAction,
    ColumnCount
};

// Captions of the columns (the two hidden ones have none).
const std::array<QString, ColumnCount>& Captions();
// The mask of a masked-edit column (EditMasks.h); empty for the drop-down and hidden columns.
QString ColumnMask(int column);

QStringList DataTypes();
QStringList FrameFormats();

// NormalizeId: fewer than 8 characters are left-padded with "0"; case is kept.
QString NormalizeId(const QString& text);

// The width rule: the message when the byte list text does not fit the type, nothing when it does.
std::optional<QString> WidthRuleMessage(const QString& type, const QString& list);

struct Failure {
    QString message;
    int row = -1;     // -1: an axis edit
    int column = -1;  // the cell to focus, or 0 bottom axis / 1 left axis when row is -1
};

// cells: per row, the texts of columns 0..11 (an empty text holds no value); visible: whether
// each column is shown (a Y-T chart hides 1 to 4).
std::optional<Failure> CheckSeriesForm(const QString& bottomAxis, const QString& leftAxis,
                                       const std::vector<std::array<QString, ColColor + 1>>& cells,
                                       const std::array<bool, ColumnCount>& visible);

}  // namespace series_editor
