#pragma once
#include "platform/ui/controls/OleColor.h"

#include <QWidget>

enum : int { vbShapeRectangle = 0, vbShapeSquare = 1, vbShapeOval = 2, vbShapeCircle = 3,
             vbShapeRoundedRectangle = 4, vbShapeRoundedSquare = 5 };
enum : int { vbTransparent = 0, vbBSSolid = 1, vbBSDash = 2, vbBSDot = 3, vbBSDashDot = 4,
             vbBSDashDotDot = 5, vbBSInsideSolid = 6 };
enum : int { vbFSSolid = 0, vbFSTransparent = 1 };

// A drawn rectangle, square, oval or circle. It takes no mouse input: the
// controls beneath it get the clicks.
class Shape : public QWidget {
    Q_OBJECT
public:
    explicit Shape(QWidget *parent = nullptr);
    // The kind of figure (the original's Shape property).
    int ShapeKind() const { return shape_; }
    void setShape(int s) { shape_ = s; update(); }
    OleColorValue BorderColor() const { return borderColor_; }
    void setBorderColor(OleColorValue c) { borderColor_ = c; update(); }
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int w) { borderWidth_ = w; update(); }
    int BorderStyle() const { return borderStyle_; }
    void setBorderStyle(int s) { borderStyle_ = s; update(); }
    // BackStyle 0 transparent, 1 opaque in BackColor.
    int BackStyle() const { return backStyle_; }
    void setBackStyle(int s) { backStyle_ = s; update(); }
    OleColorValue BackColor() const { return backColor_; }
    void setBackColor(OleColorValue c) { backColor_ = c; update(); }
    int FillStyle() const { return fillStyle_; }
    void setFillStyle(int s) { fillStyle_ = s; update(); }
    OleColorValue FillColor() const { return fillColor_; }
    void setFillColor(OleColorValue c) { fillColor_ = c; update(); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int shape_ = vbShapeRectangle, borderWidth_ = 1, borderStyle_ = vbBSSolid;
    int backStyle_ = 0, fillStyle_ = vbFSTransparent;
    OleColorValue borderColor_ = vbWindowText, backColor_ = vbWindowBackground, fillColor_ = vbBlack;
};

// Pen of a border style; Qt::NoPen for transparent.
QPen borderPen(OleColorValue color, int width, int style);
