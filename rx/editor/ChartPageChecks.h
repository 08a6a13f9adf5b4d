#pragma once
// The checks of the chart page editor's save, without widgets: the page name, the rows, the
// division counts, and every row's cells against the page's cells, in the order the dialog
// runs them, each with its exact message and where the focus goes.
//
// Threads: any (pure functions).

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace chart_page_editor {

enum Column {
    ColType = 0,
    ColLeftAxis,
    ColBottomAxis,
    ColX,
    ColY,
    ColWidth,
    ColHeight,
    ColRecord,
    ColAction,
    ColumnCount
};

const std::array<QString, ColumnCount>& Captions();
// The mask of a masked-edit column (EditMasks.h): axis names, start positions, chart sizes;
// empty for the drop-down and hidden columns.
QString ColumnMask(int column);

// "Rx" + name is a valid internal name: letters of any script, decimal digits and "_" only.
bool ValidRxName(const QString& name);
// A text of digits as a whole number, clamped to the 32-bit range; 0 for anything else.
int32_t CellNumber(const QString& text);

enum class Focus { None, Name, Width, Height, Grid };
struct Failure {
    QString message;
    Focus focus = Focus::None;
    int row = -1, column = -1;
};

struct PageInput {
    QString name;               // the name field as typed
    bool nameTaken = false;     // another receive tab already bears "Rx" + name
    bool captionTaken = false;  // a visible tab other than the last has name as caption
    bool newPageMode = false;
    QString width, height;
    std::vector<std::array<QString, ColRecord>> rows;
};

std::optional<Failure> CheckChartPage(const PageInput& input);

}  // namespace chart_page_editor
