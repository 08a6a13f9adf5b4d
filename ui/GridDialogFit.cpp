/*
 * Sizing for dialogs built around a table view. FitDialogToGrid fixes the designed size as a
 * minimum, lets the dialog grow and installs a GridFitter on it. On every Show, the fitter widens
 * the dialog by as much as the grid lacks, capped at the screen width, then keeps it on the same
 * centre while clamping it inside the available screen area.
 */
#include "GridDialogFit.h"

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {

class GridFitter : public QObject {
public:
    GridFitter(QDialog& dialog, QTableView& grid, QSize designed)
        : QObject(&dialog), dialog_(dialog), grid_(&grid), designed_(designed) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show && grid_) Fit();
        // Returning false lets the Show event go on to the dialog as usual.
        return false;
    }

private:
    void Fit() {
        // Activating the layout first makes the grid's current width reflect the dialog's present
        // size.
        if (QLayout* layout = dialog_.layout()) layout->activate();
        const int extra = GridWidthNeeded(*grid_) - grid_->width();
        // For example, with the design at 600, the dialog at 600 and a grid 500 wide that needs
        // 700, extra is 200 and the width becomes 800.
        int width = std::max(designed_.width(), dialog_.width() + extra);
        if (QScreen* screen = dialog_.screen()) {
            // The frame the window system draws around the dialog takes its share of the screen.
            const int frame = std::max(0, dialog_.frameGeometry().width() - dialog_.width());
            // The screen cap never goes below the designed width, which is also the dialog's
            // minimum.
            width = std::min(width, std::max(designed_.width(), screen->availableGeometry().width() - frame));
        }
        // Height is never grown for the grid. It only keeps the designed minimum.
        const int height = std::max(designed_.height(), dialog_.height());
        if (width == dialog_.width() && height == dialog_.height()) return;
        const QPoint centre = dialog_.geometry().center();
        dialog_.resize(width, height);
        QRect placed(QPoint(), dialog_.size());
        placed.moveCenter(centre);
        if (QScreen* screen = dialog_.screen()) {
            const QRect available = screen->availableGeometry();
            placed.moveLeft(
                std::max(available.left(), std::min(placed.left(), available.right() + 1 - width)));
            placed.moveTop(
                std::max(available.top(), std::min(placed.top(), available.bottom() + 1 - height)));
        }
        dialog_.move(placed.topLeft());
    }

    QDialog& dialog_;
    QPointer<QTableView> grid_;
    QSize designed_;
};

}  // namespace

int GridWidthNeeded(const QTableView& grid) {
    const QHeaderView* header = grid.horizontalHeader();
    int columns = 0;
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const QHeaderView::ResizeMode mode = header->sectionResizeMode(c);
        if (mode == QHeaderView::Interactive || mode == QHeaderView::Fixed) {
            // Columns the user sizes, or fixed ones, count at their current width.
            columns += header->sectionSize(c);
        } else {
            // A column that shares or follows the grid's width needs its caption and its cells.
            columns += std::max(header->sectionSizeHint(c),
                                static_cast<const QAbstractItemView&>(grid).sizeHintForColumn(c));
        }
    }
    // The row header counts only when it is shown.
    const int rowHeader = grid.verticalHeader()->isVisible() ? grid.verticalHeader()->width() : 0;
    const int scrollBar =
        grid.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
            ? 0
            : grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid.verticalScrollBar());
    // The frame is counted twice, once for each side.
    return columns + rowHeader + 2 * grid.frameWidth() + scrollBar;
}

void FitDialogToGrid(QDialog& dialog, QTableView& grid, QSize designed) {
    dialog.setMinimumSize(designed);
    // This lifts any maximum size set in the dialog's design, so the fitter and the size grip can
    // widen it.
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog.setSizeGripEnabled(true);
    // The dialog is never shrunk below its present size here, only brought up to the designed
    // size.
    dialog.resize(designed.expandedTo(dialog.size()));
    dialog.installEventFilter(new GridFitter(dialog, grid, designed));
}
