#pragma once
// The grid of both receive editors, made from the editor-grid kit: a table over the dialog's
// cells with numbered rows, the empty text in the middle, Enter moving to the next shown cell
// (also out of an open editor, whatever the mask let through) so that an Enter never reaches the
// dialog's default button, and Insert and Ctrl+Delete for the rows.
//
// Threads: user-interface thread only.

#include "GridCellDelegate.h"

class GridView;
class QStandardItemModel;
class QWidget;

GridView* EditorGrid(QStandardItemModel* cells, QWidget* parent);
// The cell editors' options: Enter always moves on; the colour drop-down offers the standard
// series colours.
GridCellDelegate::Options EditorCellOptions();
