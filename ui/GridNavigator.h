#pragma once
// The record navigator of an editor grid: "插入", "+" and "-" (and "✓" where the grid posts
// rows by hand), named namePrefix + "Insert", "Append", "Delete", "Post", running the grid's own
// row commands. The tool tips name the keys that do the same. Where every button has a key (the
// grid appends on Down) the buttons stay out of the Tab order; otherwise Tab reaches them.
//
// Threads: user-interface thread only.

#include <QWidget>

class GridView;
class QToolButton;

class GridNavigator : public QWidget {
    Q_OBJECT
public:
    GridNavigator(GridView* grid, const QString& namePrefix, bool withPost, QWidget* parent = nullptr);

    // Hides the buttons for a grid whose rows are not the user's (the grid's row keys stop too).
    void SetRowsEditable(bool editable);

signals:
    void PostClicked();

private:
    QToolButton* AddButton(const QString& name, const QString& text, const QString& tip);

    GridView* grid_;
    bool keyed_;
};
