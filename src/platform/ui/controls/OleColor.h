#pragma once
#include "platform/util/ColourValue.h"

#include <QColor>

// Every control of the kit takes and gives colours as OleColorValue and
// paints them through OleColor().
QColor OleColor(OleColorValue value);
// The nearest 0x00BBGGRR value of a colour (alpha dropped).
OleColorValue toOleColor(const QColor &c);

// The sixteen colours of the classic palette, 0 to 15.
OleColorValue QBColor(int index);
