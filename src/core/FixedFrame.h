#pragma once

class Form;

namespace core {

// Gives a window the fixed dialog frame of the master-data windows: a title
// bar with a close button but no minimise or maximise button, and a size the
// user cannot change. `widthTw` and `heightTw` are the outer size of the
// window, frame included; the window's own area is that less the frame.
// The frame of a document child is set when it is first shown in the main
// window's area.
void UseFixedDialogFrame(Form *window, int widthTw, int heightTw);

// Makes a window a fixed dialog of its own rather than a document child: a
// title bar with a close button, no minimise or maximise button, a size the
// user cannot change (`widthTw` and `heightTw` are its outer size, frame
// included), kept in front of the main window, and closed by Esc as a
// dialog is.
void UseFixedDialogWindow(Form *window, int widthTw, int heightTw);

// A document child's frame without the minimise button: title bar, system
// menu, maximise and close buttons, set when the frame is made.
void UseFrameWithoutMinimizeButton(Form *window);

// The frame that UseFixedDialogFrame takes off the outer size, in twips.
inline constexpr int kFixedFrameWidthTw = 90;
inline constexpr int kFixedFrameHeightTw = 405;

}  // namespace core
