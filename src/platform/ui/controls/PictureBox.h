#pragma once
#include "platform/ui/controls/OleColor.h"

#include <QFrame>
#include <QPixmap>

// A plain panel that holds child controls and may show a picture at its
// top-left corner (or stretched, with Stretch). Used as a page, a tool bar
// and a picture button: it tells clicks, mouse moves and resizing.
// Mouse positions are in twips from its corner.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr);

    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap &p);
    bool Stretch() const { return stretch_; }
    void setStretch(bool on) { stretch_ = on; update(); }
    // BorderStyle 0 none, 1 fixed single.
    int BorderStyle() const { return frameShape() == QFrame::NoFrame ? 0 : 1; }
    void setBorderStyle(int s);
    OleColorValue BackColor() const { return backColor_; }
    void setBackColor(OleColorValue c);
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    // Inner size in twips.
    int ScaleWidth() const;
    int ScaleHeight() const;

signals:
    void Click();
    void DblClick();
    void Resize();
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QPixmap picture_;
    OleColorValue backColor_ = vbButtonFace;
    bool stretch_ = false;
    bool autoSize_ = false;
};
