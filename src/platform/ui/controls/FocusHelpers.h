#pragma once
class QWidget;
class QLineEdit;

// Enter in the widget moves the focus on as Tab does; the key itself is
// dropped. On a button, Enter presses it instead.
void installEnterAsTab(QWidget *w);
// Enter moves the focus on as Tab does and still reaches the widget, so that
// a box of several lines breaks its line too.
void installEnterMovesOn(QWidget *w);
// The whole text is selected whenever the box gets the focus.
void installSelectAllOnFocus(QLineEdit *box);
