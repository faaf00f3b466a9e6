/*
 * Paints a geometric figure from its style fields: an opaque back first when backStyle_ is 1, then
 * the border and fill over it. borderPen turns a border style number into a pen.
 */
#include "platform/ui/controls/Shape.h"

#include <QPainter>

QPen borderPen(OleColorValue color, int width, int style) {
    if (style == vbTransparent)
        return Qt::NoPen;
    static const Qt::PenStyle styles[] = {Qt::NoPen, Qt::SolidLine, Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine, Qt::DashDotDotLine, Qt::SolidLine};
    // A width below 1 becomes 1, and a style outside the table, such as 9, draws solid.
    QPen pen(OleColor(color), std::max(1, width));
    pen.setStyle(style >= 0 && style <= vbBSInsideSolid ? styles[style] : Qt::SolidLine);
    return pen;
}

Shape::Shape(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, shape_ >= vbShapeOval);
    // The outline straddles r, so half its width stays inside; at border 1 a 100-pixel widget
    // gives a 99-pixel r, whose outline fills all 100.
    const int inset = std::max(1, borderWidth_) / 2;
    QRect r = rect().adjusted(inset, inset, -inset - 1, -inset - 1);
    if (shape_ == vbShapeSquare || shape_ == vbShapeCircle || shape_ == vbShapeRoundedSquare) {
        // Equal-sided shapes take the shorter side, centred: 99 by 49 becomes 49 square.
        const int side = std::min(r.width(), r.height());
        r = QRect(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    if (backStyle_ == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(OleColor(backColor_));
        if (shape_ == vbShapeOval || shape_ == vbShapeCircle)
            p.drawEllipse(r);
        else
            p.drawRect(r);
    }
    p.setPen(borderPen(borderColor_, borderWidth_, borderStyle_));
    p.setBrush(fillStyle_ == vbFSSolid ? QBrush(OleColor(fillColor_)) : QBrush(Qt::NoBrush));
    switch (shape_) {
    case vbShapeOval: case vbShapeCircle: p.drawEllipse(r); break;
    case vbShapeRoundedRectangle: case vbShapeRoundedSquare: p.drawRoundedRect(r, 8, 8); break;
    default: p.drawRect(r); break;
    }
}
