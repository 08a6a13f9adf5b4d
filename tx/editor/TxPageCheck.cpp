/*
 * Implements the transmit page editor's save checks as pure functions over the dialog's texts.
 * CheckTxPage runs the name checks and then each field row, and returns the first failure with its
 * message and focus target. The width helpers derive, from a field's type, how long its byte-list
 * text must be and the message shown when it is not.
 */
#include "TxPageCheck.h"

namespace {
constexpr int kMaxFields = 8;

// Accepts the underscore, letters of any case or script, and decimal digits. Letter-like numbers,
// other digits, punctuation and spaces fail.
bool UsableCodePoint(char32_t c) {
    if (c == U'_') return true;
    switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
            return true;
        default:
            return false;
    }
}

TxPageCheckFailure AtName(const QString& message) {
    return {message, TxPageCheckFailure::Focus::Name, -1, -1};
}

TxPageCheckFailure AtCell(const QString& message, int row, int column) {
    return {message, TxPageCheckFailure::Focus::Cell, row, column};
}
}  // namespace

const QStringList& TxFieldCaptions() {
    static const QStringList captions = {QStringLiteral("名称"), QStringLiteral("类型"),
                                         QStringLiteral("占用字节")};
    return captions;
}

bool TxPageNameUsable(const QString& name) {
    // The whole component name is "Tx" + name; "Rx" stands for any such prefix of letters.
    const QString component = QStringLiteral("Rx") + name;
    // toUcs4 yields whole code points, so a character outside the Basic Multilingual Plane is
    // judged once rather than as two surrogates.
    for (char32_t c : component.toUcs4()) {
        if (!UsableCodePoint(c)) return false;
    }
    return true;
}

namespace {
// The bits after the first character are divided by 8: "u16" gives 16 / 8 = 2 and "i32" gives 4. A
// remainder that is not a number gives 0.
int TypeBytes(const QString& type) {
    if (type == QLatin1String("float")) return 4;
    if (type == QLatin1String("double")) return 8;
    return type.mid(1).toInt() / 8;
}
}  // namespace

int TxFieldListLength(const QString& type) {
    if (type == QLatin1String("float")) return 7;
    if (type == QLatin1String("double")) return 15;
    // "u16" needs 2 * 2 - 1 = 3 characters. The fixed 7 and 15 for float and double equal 2 *
    // bytes - 1 for 4 and 8 bytes.
    return 2 * TypeBytes(type) - 1;
}

QString TxFieldWidthMessage(const QString& type) {
    return QLatin1Char('"') + type + QStringLiteral("类型需要占用") + QString::number(TypeBytes(type)) +
           QStringLiteral("个字节!\"");
}

std::optional<TxPageCheckFailure> CheckTxPage(const QString& name, bool addMode,
                                              const QStringList& otherCaptions,
                                              const std::vector<TxFieldRow>& rows) {
    if (name.trimmed().isEmpty()) return AtName(QStringLiteral("名称不能为空!"));
    if (!TxPageNameUsable(name)) return AtName(QStringLiteral("名称包含非法字符!"));
    // "新建" marks the new-page tab when the pages are built, so no page may take it.
    if (addMode && (otherCaptions.contains(name) || name == QStringLiteral("新建")))
        return AtName(QStringLiteral("页名称不能相同!"));
    const QStringList& captions = TxFieldCaptions();
    for (int r = 0; r < int(rows.size()); ++r) {
        const TxFieldRow& row = rows[size_t(r)];
        const QString cells[3] = {row.name, row.type, row.list};
        for (int c = 0; c < 3; ++c) {
            // An empty cell is reported before the width, so an empty type never reaches
            // TxFieldListLength.
            if (cells[c].isEmpty())
                return AtCell(QLatin1Char('"') + captions[c] + QStringLiteral("\"字段不能为空!"), r, c);
        }
        // The length is counted in UTF-16 units of the list text.
        if (row.list.size() != TxFieldListLength(row.type))
            return AtCell(TxFieldWidthMessage(row.type), r, 2);
    }
    // This runs only after every row has passed, so a cell fault anywhere is reported before the
    // count. Focus goes to row 8, the first row past the limit.
    if (int(rows.size()) > kMaxFields) return AtCell(QStringLiteral("最多只能定义8个字段!"), kMaxFields, 0);
    return std::nullopt;
}
