/*
 * Holds the chart page editor's grid captions and input masks and its save checks, as pure
 * functions over texts. CheckChartPage runs the checks in a fixed order and returns only the first
 * failure. It uses ValidRxName for the name and CellNumber to turn the division counts and each
 * row's position and size cells into numbers. The caller places the cursor from the failure's
 * focus, row and column.
 */
#include "ChartPageChecks.h"

#include "EditMasks.h"

#include <QStringView>
#include <limits>

namespace chart_page_editor {

// Captions follow the order of the Column enum. The first seven also name the cell in
// CheckChartPage's empty-field message.
const std::array<QString, ColumnCount>& Captions() {
    static const std::array<QString, ColumnCount> captions = {
        QStringLiteral("类型"),        QStringLiteral("纵坐标名称"),  QStringLiteral("横坐标名称"),
        QStringLiteral("起始位置(X)"), QStringLiteral("起始位置(Y)"), QStringLiteral("宽度"),
        QStringLiteral("高度"),        QStringLiteral("ChartRecord"), QStringLiteral("RowAction")};
    return captions;
}

QString ColumnMask(int column) {
    switch (column) {
        case ColLeftAxis:
        case ColBottomAxis:
            return QString::fromLatin1(masks::kName);
        case ColX:
        case ColY:
            return QString::fromLatin1(masks::kPosition);
        case ColWidth:
        case ColHeight:
            return QString::fromLatin1(masks::kCount);
        default:
            return {};
    }
}

// The check runs on the code points of "Rx" + name, so a character outside the basic plane is
// judged whole rather than as two surrogate halves. An underscore passes before its category is
// looked at.
bool ValidRxName(const QString& name) {
    const QString full = QStringLiteral("Rx") + name;
    for (char32_t c : full.toUcs4()) {
        if (c == U'_') continue;
        const QChar::Category cat = QChar::category(c);
        const bool letter = cat == QChar::Letter_Uppercase || cat == QChar::Letter_Lowercase ||
                            cat == QChar::Letter_Titlecase || cat == QChar::Letter_Modifier ||
                            cat == QChar::Letter_Other;
        if (!letter && cat != QChar::Number_DecimalDigit) return false;
    }
    return true;
}

// Only digits are accepted, after trimming: " 42 " gives 42, while "-3", "4a" and "" give 0. The
// running value is kept in 64 bits and checked after each digit, so "99999999999" stops at
// 2147483647 without overflowing.
int32_t CellNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    int64_t v = 0;
    for (QChar ch : t) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return 0;
        v = v * 10 + (ch.unicode() - '0');
        if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return int32_t(v);
}

std::optional<Failure> CheckChartPage(const PageInput& in) {
    if (in.name.trimmed().isEmpty()) return Failure{QStringLiteral("名称不能为空!"), Focus::Name};
    if (!ValidRxName(in.name) || in.nameTaken)
        return Failure{QStringLiteral("名称包含非法字符!"), Focus::Name};
    if (in.rows.empty()) return Failure{QStringLiteral("请至少添加一个Chart!"), Focus::None};
    if (in.width.trimmed().isEmpty()) return Failure{QStringLiteral("宽度份数不能为空!"), Focus::Width};
    if (in.height.trimmed().isEmpty()) return Failure{QStringLiteral("高度份数不能为空!"), Focus::Height};
    // "新建" marks the new-page tab when the pages are built: it can never name a page.
    if (in.newPageMode && (in.captionTaken || in.name == QStringLiteral("新建")))
        return Failure{QStringLiteral("页名称不能相同!"), Focus::Name};
    // Division counts of 0 or less count as 1.
    const int64_t w = std::max<int64_t>(1, CellNumber(in.width));
    const int64_t h = std::max<int64_t>(1, CellNumber(in.height));
    const QString quote = QStringLiteral("\"");
    // Each row is checked cell by cell from the type column to the height column, so an empty cell
    // is reported before a range fault later in the same row. With 3 divisions across, X 3 fails
    // at the X cell (3 >= 3), and X 2 with width 2 fails at the width cell (2 + 2 > 3). X 1 with
    // width 2 fits.
    for (size_t r = 0; r < in.rows.size(); ++r) {
        const auto& row = in.rows[r];
        auto fail = [&](const QString& message, int c) { return Failure{message, Focus::Grid, int(r), c}; };
        for (int c = 0; c < ColRecord; ++c) {
            if (row[size_t(c)].isEmpty())
                return fail(quote + Captions()[size_t(c)] + quote + QStringLiteral("字段不能为空!"), c);
            const int64_t x = CellNumber(row[ColX]), y = CellNumber(row[ColY]);
            if (c == ColX && x >= w) return fail(QStringLiteral("起始位置(x)超出范围!"), c);
            if (c == ColY && y >= h) return fail(QStringLiteral("起始位置(y)超出范围!"), c);
            if (c == ColWidth && x + CellNumber(row[ColWidth]) > w)
                return fail(QStringLiteral("Chart横坐标位置超出范围!"), c);
            if (c == ColHeight && y + CellNumber(row[ColHeight]) > h)
                return fail(QStringLiteral("Chart纵坐标位置超出范围!"), c);
        }
    }
    return std::nullopt;
}

}  // namespace chart_page_editor
