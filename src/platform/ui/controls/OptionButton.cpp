/*
 * Gives a radio button a Click signal driven by its checked state and lets it be painted as a
 * graphical button, with style_ choosing both look and hit area.
 */
#include "platform/ui/controls/OptionButton.h"

OptionButton::OptionButton(const QString &caption, QWidget *parent) : QRadioButton(caption, parent) {
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // toggled also fires for the button that goes off, so only the on state emits Click.
        if (on)
            emit Click();
    });
}

void OptionButton::setValue(bool on) {
    if (on) {
        setChecked(true);
        return;
    }
    // An exclusive button cannot be switched off by itself.
    const bool exclusive = autoExclusive();
    setAutoExclusive(false);
    setChecked(false);
    setAutoExclusive(exclusive);
}

void OptionButton::setStyle(int s) {
    style_ = s;
    update();
}

void OptionButton::setPicture(const QPixmap &p) {
    picture_ = p;
    update();
}

void OptionButton::paintEvent(QPaintEvent *e) {
    if (style_ == vbButtonGraphical)
        paintGraphicalButton(this, picture_);
    else
        QRadioButton::paintEvent(e);
}

bool OptionButton::hitButton(const QPoint &pos) const {
    // A graphical button reacts over its whole face, not just QRadioButton's own hit area.
    return style_ == vbButtonGraphical ? rect().contains(pos) : QRadioButton::hitButton(pos);
}
