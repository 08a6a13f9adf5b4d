/*
 * Holds the column captions, masks and choice lists of the series editor grid and the checks run
 * before its values are stored. WidthRuleMessage ties a data type to the length of its byte list
 * text, and CheckSeriesForm walks the two axis titles and then every row's visible cells in column
 * order, returning the first failure it meets.
 */
#include "SeriesChecks.h"

#include "EditMasks.h"

namespace series_editor {

// Built once on first call and shared by reference.
const std::array<QString, ColumnCount>& Captions() {
    static const std::array<QString, ColumnCount> captions = {QStringLiteral("Name"),
                                                              QStringLiteral("XID"),
                                                              QStringLiteral("XItems"),
                                                              QStringLiteral("XDataType"),
                                                              QStringLiteral("XFormat"),
                                                              QStringLiteral("YID"),
                                                              QStringLiteral("YItems"),
                                                              QStringLiteral("YDataType"),
                                                              QStringLiteral("YFormat"),
                                                              QStringLiteral("K"),
                                                              QStringLiteral("B"),
                                                              QStringLiteral("SeriesColor"),
                                                              QString(),
                                                              QString()};
    return captions;
}

// The drop-down columns (data types, formats, colour) and the hidden ones fall to the default and
// get an empty mask.
QString ColumnMask(int column) {
    switch (column) {
        case ColName:
            return QString::fromLatin1(masks::kName);
        case ColXID:
        case ColYID:
            return QString::fromLatin1(masks::kHexId8);
        case ColXItems:
        case ColYItems:
            return QString::fromLatin1(masks::kSeriesByteList);
        case ColK:
            return QString::fromLatin1(masks::kK);
        case ColB:
            return QString::fromLatin1(masks::kB);
        default:
            return {};
    }
}

// This order is the order of the data-type drop-down.
QStringList DataTypes() {
    return {QStringLiteral("u8"),    QStringLiteral("s8"),    QStringLiteral("u16"), QStringLiteral("s16"),
            QStringLiteral("u32"),   QStringLiteral("s32"),   QStringLiteral("u64"), QStringLiteral("s64"),
            QStringLiteral("float"), QStringLiteral("double")};
}

QStringList FrameFormats() {
    return {QStringLiteral("标准帧"), QStringLiteral("扩展帧")};
}

// Example: "1A" becomes "0000001A"; a text of 8 or more characters is returned as it is, so longer
// ones are not cut.
QString NormalizeId(const QString& text) {
    if (text.size() >= 8) return text;
    return QString(8 - text.size(), QLatin1Char('0')) + text;
}

// float needs a list of length 7 and double 15; other names take the bit count after the first
// letter, so u16 means 2 bytes and needs length 3, and s8 needs length 1. In general n bytes need
// 2n-1 characters.
std::optional<QString> WidthRuleMessage(const QString& type, const QString& list) {
    const QString quote = QStringLiteral("\"");
    if (type == QStringLiteral("float")) {
        if (list.size() == 7) return std::nullopt;
        return quote + QStringLiteral("float类型需要占用4个字节!") + quote;
    }
    if (type == QStringLiteral("double")) {
        if (list.size() == 15) return std::nullopt;
        return quote + QStringLiteral("double类型需要占用8个字节!") + quote;
    }
    // The drop-down offers only the ten names; a stored text that is none of them has no width
    // and is refused under its own name.
    bool ok = false;
    // A name whose rest is not a number, or a count under 8 bits, gives 0 bytes and never passes.
    const int bits = type.mid(1).toInt(&ok, 10);
    const int bytes = ok && bits > 0 ? bits / 8 : 0;
    if (bytes > 0 && list.size() == bytes * 2 - 1) return std::nullopt;
    return quote + type + QStringLiteral("类型需要占用") + QString::number(bytes) +
           QStringLiteral("个字节!") + quote;
}

std::optional<Failure> CheckSeriesForm(const QString& bottomAxis, const QString& leftAxis,
                                       const std::vector<std::array<QString, ColColor + 1>>& cells,
                                       const std::array<bool, ColumnCount>& visible) {
    // Axis failures use row -1 with column 0 for the bottom axis and 1 for the left.
    if (bottomAxis.isEmpty()) return Failure{QStringLiteral("横坐标不能为空!"), -1, 0};
    if (leftAxis.isEmpty()) return Failure{QStringLiteral("纵坐标不能为空!"), -1, 1};
    const QString quote = QStringLiteral("\"");
    for (size_t r = 0; r < cells.size(); ++r) {
        const auto& row = cells[r];
        for (int c = 0; c <= ColColor; ++c) {
            // Hidden columns, such as the X columns of a Y-T chart, are neither required nor
            // checked.
            if (!visible[size_t(c)]) continue;
            if (row[size_t(c)].isEmpty())
                return Failure{quote + Captions()[size_t(c)] + quote + QStringLiteral("字段不能为空!"),
                               int(r), c};
            // Each data-type column follows its byte-list column, so c - 1 is that list and gets
            // the focus. Because columns go in order, a visible empty list has already been
            // reported before this check.
            if (c == ColXDataType || c == ColYDataType) {
                if (auto message = WidthRuleMessage(row[size_t(c)], row[size_t(c - 1)]))
                    return Failure{*message, int(r), c - 1};
            }
        }
    }
    return std::nullopt;
}

}  // namespace series_editor
