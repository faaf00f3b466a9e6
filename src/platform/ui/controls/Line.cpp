/*
 * Lays a widget over the line's bounding box and paints the line inside it, turning twips into
 * pixels with tw().
 */
#include "platform/ui/controls/Line.h"

#include "platform/ui/controls/Shape.h"
#include "platform/ui/forms/Form.h"

#include <QPainter>

Line::Line(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setCoords(int x1, int y1, int x2, int y2) {
    x1_ = x1;
    y1_ = y1;
    x2_ = x2;
    y2_ = y2;
    // A horizontal or vertical line has a flat box; the margin gives it room to paint and keeps a
    // thick pen from being cut off.
    const int pad = std::max(1, width_);
    const QRect r = QRect(QPoint(tw(std::min(x1, x2)), tw(std::min(y1, y2))),
                          QPoint(tw(std::max(x1, x2)), tw(std::max(y1, y2))))
                        .adjusted(-pad, -pad, pad, pad);
    setGeometry(r);
    update();
}

void Line::setBorderWidth(int w) {
    // The margin depends on the width, so the geometry is worked out again.
    width_ = w;
    setCoords(x1_, y1_, x2_, y2_);
}

void Line::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setPen(borderPen(color_, width_, style_));
    const QPoint origin = pos();
    p.drawLine(QPoint(tw(x1_), tw(y1_)) - origin, QPoint(tw(x2_), tw(y2_)) - origin);
}
