/*
 * Turns Qt's check box into one with numbered values and an optional push-button look. The numbers
 * are not stored: Value and setValue translate from and to Qt's check state, whose change signal
 * is the one source of Click.
 */
#include "platform/ui/controls/CheckBox.h"

CheckBox::CheckBox(const QString &caption, QWidget *parent) : QCheckBox(caption, parent) {
    connect(this, &QCheckBox::stateChanged, this, [this](int) { emit Click(); });
}

int CheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return vbChecked;
    case Qt::PartiallyChecked: return vbGrayed;
    default: return vbUnchecked;
    }
}

void CheckBox::setValue(int v) {
    if (v == vbGrayed)
        setTristate(true);
    setCheckState(v == vbChecked ? Qt::Checked : v == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

void CheckBox::setStyle(int s) {
    style_ = s;
    update();
}

void CheckBox::setPicture(const QPixmap &p) {
    picture_ = p;
    update();
}

void CheckBox::paintEvent(QPaintEvent *e) {
    if (style_ == vbButtonGraphical)
        paintGraphicalButton(this, picture_);
    else
        QCheckBox::paintEvent(e);
}

// Drawn as a button, the whole rectangle takes the click, not just the indicator and caption.
bool CheckBox::hitButton(const QPoint &pos) const {
    return style_ == vbButtonGraphical ? rect().contains(pos) : QCheckBox::hitButton(pos);
}

// From grey a click goes to on, since grey is not Qt::Checked.
void CheckBox::nextCheckState() {
    // A click switches between off and on; grey is set only by code.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
