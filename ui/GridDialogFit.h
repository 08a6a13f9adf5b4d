#pragma once
// An editor dialog that opens wide enough for its grid: the designed size is its least size,
// and each time it is shown it widens until every shown column of the grid fits without a
// horizontal scroll bar, as far as the screen's available width allows. The user may resize it
// larger; never smaller than the designed size. The dialog keeps its centre when it widens.
//
// Threads: user-interface thread only.

#include <QSize>

class QDialog;
class QTableView;

void FitDialogToGrid(QDialog& dialog, QTableView& grid, QSize designed);

// The width the grid needs to show every shown column and its vertical header, frame and
// vertical scroll bar side by side.
int GridWidthNeeded(const QTableView& grid);
