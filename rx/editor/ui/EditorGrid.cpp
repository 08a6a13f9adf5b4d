/*
 * Builds the grid both receive editors share, bound to the caller's cells and parented to the
 * given widget, and the options its cell editors take: Enter closes an editor, and the colour list
 * copies the standard series colours in their order.
 */
#include "EditorGrid.h"

#include <QStandardItemModel>

#include "GridView.h"
#include "RxChart.h"

GridView* EditorGrid(QStandardItemModel* cells, QWidget* parent) {
    GridView::Options options;
    options.rowIndicator = false;
    options.appendOnDown = false;
    options.emptyTextAlignment = Qt::AlignCenter;
    auto* grid = new GridView(options, parent);
    grid->setModel(cells);
    grid->SetEmptyText(QStringLiteral("请点击左下角\"+\"号添加数据"));
    QObject::connect(grid, &GridView::EnterPressed, grid, &GridView::MoveToNextCell);
    return grid;
}

GridCellDelegate::Options EditorCellOptions() {
    GridCellDelegate::Options options;
    options.enterAlwaysCloses = true;
    const auto& colors = StandardSeriesColors();
    options.colors.assign(colors.begin(), colors.end());
    return options;
}
