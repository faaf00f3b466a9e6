#pragma once
#include <QString>

namespace dlg {

// The width in pixels that a box of ours needs so that the window manager
// shows its title whole beside the frame's icon and buttons: message and
// input boxes are never narrower, however short their text.
int titleRoomPx(const QString &title);

}  // namespace dlg
