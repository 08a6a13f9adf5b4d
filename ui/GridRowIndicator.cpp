/*
 * Paints a fixed-width vertical header whose sections show no label, only the styled frame; the
 * marked row's section also gets a filled triangle. The view pushes its current row in through
 * SetMarkedRow.
 */
#include "GridRowIndicator.h"

#include <QPainter>
#include <QPainterPath>

GridRowIndicator::GridRowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("RowIndicator"));
    setAccessibleName(QStringLiteral("当前行指示"));
    // Sections are not clickable, so clicking the indicator does not select a whole row.
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setDefaultSectionSize(22);
    setFixedWidth(kWidth);
}

void GridRowIndicator::SetMarkedRow(int row) {
    // Repaints only when the mark moves.
    if (row == markedRow_) return;
    markedRow_ = row;
    viewport()->update();
}

QSize GridRowIndicator::sizeHint() const {
    // The width stays kWidth however many rows there are; only the height comes from the base
    // class.
    return {kWidth, QHeaderView::sizeHint().height()};
}

void GridRowIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // The section's frame without a label; the current row gets a triangle pointing at its cells.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    painter->save();
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
    if (logicalIndex != markedRow_) return;
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    // For a 16×22 section, h = 8: the triangle spans 8 pixels vertically and 8 horizontally,
    // centred and shifted one pixel right.
    const int h = std::min(rect.height(), rect.width()) / 2;
    const QPointF c = QRectF(rect).center();
    QPainterPath triangle;
    triangle.moveTo(c.x() - h / 2.0 + 1, c.y() - h / 2.0);
    triangle.lineTo(c.x() + h / 2.0 + 1, c.y());
    triangle.lineTo(c.x() - h / 2.0 + 1, c.y() + h / 2.0);
    triangle.closeSubpath();
    painter->fillPath(triangle, palette().color(QPalette::WindowText));
    painter->restore();
}
