/*
 * Paints a back colour and a picture inside an optional frame, and turns Qt mouse and resize
 * events into signals. Drawing and the scale sizes both use contentsRect, which leaves out the
 * frame.
 */
#include "platform/ui/controls/PictureBox.h"

#include "platform/ui/controls/ControlEvents.h"
#include "platform/ui/forms/Form.h"

#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget *parent) : QFrame(parent) {
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
    setBorderStyle(1);
}

void PictureBox::setPicture(const QPixmap &p) {
    picture_ = p;
    // The frame lies on both sides, so a 32-pixel picture with a 1-pixel frame makes a 34-pixel
    // box; a null picture leaves the size alone.
    if (autoSize_ && !p.isNull())
        resize(p.size() + QSize(2 * frameWidth(), 2 * frameWidth()));
    update();
}

void PictureBox::setBorderStyle(int s) {
    setFrameStyle(s == 0 ? QFrame::NoFrame : (QFrame::Box | QFrame::Plain));
    setLineWidth(1);
}

void PictureBox::setBackColor(OleColorValue c) {
    backColor_ = c;
    update();
}

void PictureBox::setAutoSize(bool on) {
    autoSize_ = on;
    // Setting the same picture again applies the new sizing at once.
    setPicture(picture_);
}

int PictureBox::ScaleWidth() const { return toTwips(contentsRect().width()); }
int PictureBox::ScaleHeight() const { return toTwips(contentsRect().height()); }

void PictureBox::paintEvent(QPaintEvent *e) {
    {
        // This painter must end before QFrame opens its own on the same widget.
        QPainter p(this);
        p.fillRect(contentsRect(), OleColor(backColor_));
        if (!picture_.isNull()) {
            if (stretch_)
                p.drawPixmap(contentsRect(), picture_);
            else
                p.drawPixmap(contentsRect().topLeft(), picture_);
        }
    }
    QFrame::paintEvent(e);
}

void PictureBox::resizeEvent(QResizeEvent *e) {
    QFrame::resizeEvent(e);
    emit Resize();
}

void PictureBox::mousePressEvent(QMouseEvent *e) {
    emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), toTwips(int(e->position().x())),
                   toTwips(int(e->position().y())));
}

void PictureBox::mouseReleaseEvent(QMouseEvent *e) {
    emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), toTwips(int(e->position().x())),
                 toTwips(int(e->position().y())));
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit Click();
}

void PictureBox::mouseMoveEvent(QMouseEvent *e) {
    // button() is NoButton during a move, so the held buttons are used, cut to left (1), right (2)
    // and middle (4).
    emit MouseMove(vbButton(Qt::MouseButton(int(e->buttons() & 7))), vbShift(e->modifiers()),
                   toTwips(int(e->position().x())), toTwips(int(e->position().y())));
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}
