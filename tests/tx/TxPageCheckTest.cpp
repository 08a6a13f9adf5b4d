/*
 * Runs CheckTxPage over a table of page names, add or edit mode and field rows, and checks which
 * rule fails first. For a cell failure it also checks the row and column that get focus. The cases
 * fix the order of the checks: an empty name, then illegal characters, then a clash with another
 * page's caption (only in add mode), then each row's cells from left to right, then the byte count
 * that row's type needs, and last the eight-field limit. A page that passes gets no failure back.
 */
#include <gtest/gtest.h>

#include "TxPageCheck.h"

namespace {
using Focus = TxPageCheckFailure::Focus;

// Makes count u8 fields named f0, f1, and so on, with field i on byte i % 8. Every row passes its
// own cell and width checks, so only the field count can fail. For count 9 the ninth row is f8 on
// byte 0.
std::vector<TxFieldRow> U8Fields(int count) {
    std::vector<TxFieldRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({QStringLiteral("f") + QString::number(i), "u8", QString::number(i % 8)});
    return rows;
}

// Every check of the save in its order: the message (empty when the page passes) and where the
// focus goes.
TEST(TxPageCheckTest, MessagesInTheirOrder) {
    // These are the captions a new name must not equal: the basic page, an ordinary page and a
    // hidden page. The "engine" case shows that the comparison respects letter case.
    const QStringList others = {"基本数据发送", "Engine", "TXDELETEDPAGE0"};
    const std::vector<TxFieldRow> one = {{"speed", "u16", "0,1"}};
    struct Case {
        const char* what;
        QString name;
        bool addMode;
        std::vector<TxFieldRow> rows;
        QString message;
        // Focus defaults to Name so the name-level cases need not spell it out. Row and column are
        // read only when focus is Cell.
        Focus focus = Focus::Name;
        int row = -1, column = -1;
    };
    auto withNine = U8Fields(9);
    auto nineWithEmptyType = U8Fields(9);
    // Blanking the ninth row's type shows that this row's empty-cell check fires before the field
    // limit. The field limit would report the same row, but at column 0.
    nineWithEmptyType[8].type.clear();
    const Case cases[] = {
        {"empty name", "", true, one, "名称不能为空!"},
        {"blanks only", "   ", true, one, "名称不能为空!"},
        {"empty name comes before empty cells", "", true, {{"", "", ""}}, "名称不能为空!"},
        {"blank inside", "a b", true, one, "名称包含非法字符!"},
        {"leading blank", " a", true, one, "名称包含非法字符!"},
        {"single quote", "a'b", true, one, "名称包含非法字符!"},
        {"double quote", "a\"b", true, one, "名称包含非法字符!"},
        {"minus", "a-b", true, one, "名称包含非法字符!"},
        {"a combining mark is no letter", QString::fromUtf8("e\xCC\x81"), true, one, "名称包含非法字符!"},
        {"Chinese and digits", "速度1", true, one, ""},
        {"starts with a digit", "1abc", true, one, ""},
        {"underscore", "_a_", true, one, ""},
        {"a letter outside the basic plane", QString::fromUtf8("𠀀"), true, one, ""},
        {"Greek and Cyrillic", "αβЖ", true, one, ""},
        {"same caption", "Engine", true, one, "页名称不能相同!"},
        {"the basic page's caption", "基本数据发送", true, one, "页名称不能相同!"},
        {"a hidden page's caption", "TXDELETEDPAGE0", true, one, "页名称不能相同!"},
        {"the new-page tab's name", "新建", true, one, "页名称不能相同!"},
        {"other letter case passes", "engine", true, one, ""},
        {"edit mode keeps its own name", "Engine", false, one, ""},
        {"no fields", "P", true, {}, ""},
        {"empty name cell", "P", true, {{"", "u8", "0"}}, "\"名称\"字段不能为空!", Focus::Cell, 0, 0},
        {"empty type cell", "P", true, {{"a", "", "0"}}, "\"类型\"字段不能为空!", Focus::Cell, 0, 1},
        {"empty list cell", "P", true, {{"a", "u8", ""}}, "\"占用字节\"字段不能为空!", Focus::Cell, 0, 2},
        {"u16 on one byte", "P", true, {{"a", "u16", "0"}}, "\"u16类型需要占用2个字节!\"", Focus::Cell, 0, 2},
        {"s32 on two", "P", true, {{"a", "s32", "0,1"}}, "\"s32类型需要占用4个字节!\"", Focus::Cell, 0, 2},
        {"u64 on seven",
         "P",
         true,
         {{"a", "u64", "0,1,2,3,4,5,6"}},
         "\"u64类型需要占用8个字节!\"",
         Focus::Cell,
         0,
         2},
        {"u8 on two", "P", true, {{"a", "u8", "0,1"}}, "\"u8类型需要占用1个字节!\"", Focus::Cell, 0, 2},
        {"float on three",
         "P",
         true,
         {{"a", "float", "0,1,2"}},
         "\"float类型需要占用4个字节!\"",
         Focus::Cell,
         0,
         2},
        {"double on four",
         "P",
         true,
         {{"a", "double", "0,1,2,3"}},
         "\"double类型需要占用8个字节!\"",
         Focus::Cell,
         0,
         2},
        {"every width that fits",
         "P",
         true,
         {{"a", "u8", "3"},
          {"b", "s16", "1,0"},
          {"c", "float", "4,5,6,7"},
          {"d", "double", "0,1,2,3,4,5,6,7"},
          {"e", "s64", "7,6,5,4,3,2,1,0"}},
         ""},
        {"rows in order: the second row's empty name",
         "P",
         true,
         {{"a", "u8", "0"}, {"", "u8", "1"}},
         "\"名称\"字段不能为空!",
         Focus::Cell,
         1,
         0},
        {"within a row the width comes after its cells, before the next row",
         "P",
         true,
         {{"a", "u16", "0"}, {"", "", ""}},
         "\"u16类型需要占用2个字节!\"",
         Focus::Cell,
         0,
         2},
        {"eight fields pass", "P", true, U8Fields(8), ""},
        {"a ninth field", "P", true, withNine, "最多只能定义8个字段!", Focus::Cell, 8, 0},
        {"a ninth field's empty cell is said first", "P", true, nineWithEmptyType, "\"类型\"字段不能为空!",
         Focus::Cell, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto failure = CheckTxPage(c.name, c.addMode, others, c.rows);
        if (c.message.isEmpty()) {
            // The streamed message is evaluated only when the expectation fails, that is, when
            // failure holds a value. It shows which rule fired by mistake.
            EXPECT_FALSE(failure) << failure->message.toStdString();
            continue;
        }
        // ASSERT ends the whole test here rather than reading fields of an empty result below.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.message);
        EXPECT_EQ(failure->focus, c.focus);
        // Name-level failures have no cell to point at, so row and column are compared only for
        // Cell focus.
        if (c.focus == Focus::Cell) {
            EXPECT_EQ(failure->row, c.row);
            EXPECT_EQ(failure->column, c.column);
        }
    }
}
}  // namespace
