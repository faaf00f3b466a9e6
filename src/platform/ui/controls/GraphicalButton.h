#pragma once
#include <QPixmap>

class QAbstractButton;

enum : int { vbButtonStandard = 0, vbButtonGraphical = 1 };

// Paints an option button or check box of the graphical style: a push
// button that stays pressed while its value is on, with its picture above
// the caption.
void paintGraphicalButton(QAbstractButton *button, const QPixmap &picture);
