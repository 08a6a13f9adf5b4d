#pragma once
// The row indicator of an editor grid: a narrow column left of the cells whose section of the
// current row carries a triangle, so the eye finds the row that Insert, Ctrl+Delete and Enter
// act on.
//
// Threads: user-interface thread only.

#include <QHeaderView>

class GridRowIndicator : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kWidth = 16;
    explicit GridRowIndicator(QWidget* parent = nullptr);

    // The row whose section is marked; -1 when there is no current row.
    int MarkedRow() const { return markedRow_; }
    void SetMarkedRow(int row);

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int markedRow_ = -1;
};
