/*
 * Draws each tool picture by hand onto a transparent 24×24 pixmap with antialiasing and wraps it
 * in a QIcon. Play and Stop share Inked, which sets a round-capped 1.5 pen and a fill of the same
 * ink, so their shapes come out solid in one colour. TextDisplay paints its own fixed colours.
 */
#include "ToolIcons.h"

#include <QPainter>
#include <QPixmap>

namespace toolicons {
namespace {
template <class Draw>
QIcon Inked(const QColor& ink, Draw draw) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Brush and pen in one ink, so each shape is filled and outlined alike.
    p.setBrush(ink);
    draw(p);
    p.end();
    return QIcon(pixmap);
}
}  // namespace

QIcon Play(const QColor& ink) {
    return Inked(ink, [](QPainter& p) {
        const QPointF triangle[] = {{7, 4.5}, {19.5, 12}, {7, 19.5}};
        p.drawPolygon(triangle, 3);
    });
}

QIcon Stop(const QColor& ink) {
    return Inked(ink, [](QPainter& p) { p.drawRoundedRect(QRectF(5.5, 5.5, 13, 13), 1.5, 1.5); });
}

QIcon TextDisplay(bool on) {
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 2.5, 15, 19));
    p.setPen(QPen(on ? QColor(40, 40, 40) : QColor(170, 170, 170), 1.5));
    // Five lines, at y 6, 9, 12, 15 and 18; grey when off.
    for (int y = 6; y <= 18; y += 3)
        p.drawLine(QPointF(6, y), QPointF(16, y));
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 170, 0));
        // The green mark and the red cross sit in the lower right corner, over the page's edge.
        p.drawEllipse(QRectF(14, 14, 9, 9));
    } else {
        p.setPen(QPen(QColor(210, 0, 0), 2.5));
        p.drawLine(QPointF(14, 14), QPointF(22, 22));
        p.drawLine(QPointF(22, 14), QPointF(14, 22));
    }
    p.end();
    return QIcon(pixmap);
}

}  // namespace toolicons
