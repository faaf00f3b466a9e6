/*
 * Holds the two end points, and passes each change of a single coordinate through setCoords so
 * that the widget's geometry follows. The width changes the geometry as well, while colour and
 * style need only a repaint.
 */
#pragma once
#include "platform/ui/controls/OleColor.h"

#include <QWidget>

// A straight line from (X1, Y1) to (X2, Y2), in twips of its parent. It
// takes no mouse input.
class Line : public QWidget {
    Q_OBJECT
public:
    explicit Line(QWidget *parent = nullptr);
    int X1() const { return x1_; }
    void setX1(int v) { setCoords(v, y1_, x2_, y2_); }
    int Y1() const { return y1_; }
    void setY1(int v) { setCoords(x1_, v, x2_, y2_); }
    int X2() const { return x2_; }
    void setX2(int v) { setCoords(x1_, y1_, v, y2_); }
    int Y2() const { return y2_; }
    void setY2(int v) { setCoords(x1_, y1_, x2_, v); }
    void setCoords(int x1, int y1, int x2, int y2);
    OleColorValue BorderColor() const { return color_; }
    void setBorderColor(OleColorValue c) { color_ = c; update(); }
    int BorderWidth() const { return width_; }
    void setBorderWidth(int w);
    int BorderStyle() const { return style_; }
    void setBorderStyle(int s) { style_ = s; update(); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    // Kept in the order given, not sorted: sorting x and y separately would turn a rising line
    // into a falling one. setCoords sorts only for the bounding box.
    int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
    int width_ = 1, style_ = 1;
    OleColorValue color_ = vbWindowText;
};
