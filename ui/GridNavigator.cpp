/*
 * Builds a horizontal strip of tool buttons whose clicks run the grid's own InsertRow, AppendRow
 * and DeleteRow, plus an optional post button that only emits PostClicked for the owner to handle.
 * keyed_ is read from the grid once, in the constructor's initializer, and AddButton uses it to
 * make each button flat and unfocusable. SetRowsEditable passes the flag on to the grid and shows
 * or hides all tool buttons together.
 */
#include "GridNavigator.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "GridView.h"

GridNavigator::GridNavigator(GridView* grid, const QString& namePrefix, bool withPost, QWidget* parent)
    : QWidget(parent), grid_(grid), keyed_(grid->AppendsOnDown()) {
    setObjectName(namePrefix);
    // The layout is installed on this widget, so layout() in AddButton finds it; it has to exist
    // before the first button is added.
    auto* strip = new QHBoxLayout(this);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(1);
    QToolButton* insert =
        AddButton(namePrefix + "Insert", QStringLiteral("插入"), QStringLiteral("插入一行 (Insert)"));
    QToolButton* append =
        AddButton(namePrefix + "Append", QStringLiteral("+"),
                  keyed_ ? QStringLiteral("添加一行 (在最后一行按 Down)") : QStringLiteral("添加一行"));
    QToolButton* remove =
        AddButton(namePrefix + "Delete", QStringLiteral("-"), QStringLiteral("删除当前行 (Ctrl+Delete)"));
    connect(insert, &QToolButton::clicked, grid_, &GridView::InsertRow);
    connect(append, &QToolButton::clicked, grid_, &GridView::AppendRow);
    connect(remove, &QToolButton::clicked, grid_, &GridView::DeleteRow);
    // Without withPost no Post button exists, so PostClicked is never emitted.
    if (withPost) {
        QToolButton* post = AddButton(namePrefix + "Post", QStringLiteral("✓"),
                                      QStringLiteral("保存 (Tab 或离开单元格时也保存)"));
        connect(post, &QToolButton::clicked, this, &GridNavigator::PostClicked);
    }
}

void GridNavigator::SetRowsEditable(bool editable) {
    grid_->SetRowsEditable(editable);
    // findChildren searches recursively, so this covers the Post button too, whether or not it
    // exists.
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setVisible(editable);
}

QToolButton* GridNavigator::AddButton(const QString& name, const QString& text, const QString& tip) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // Only when every button has a key: flat and never focused, so Tab skips them and a click
    // leaves the focus in the grid.
    if (keyed_) {
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    layout()->addWidget(button);
    return button;
}
