#pragma once
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

// Key codes, shift masks and mouse buttons as the event handlers of the
// window layouts see them.
enum : int {
    vbKeyBack = 8, vbKeyTab = 9, vbKeyReturn = 13, vbKeyShift = 16, vbKeyControl = 17,
    vbKeyMenu = 18, vbKeyEscape = 27, vbKeySpace = 32, vbKeyPageUp = 33, vbKeyPageDown = 34,
    vbKeyEnd = 35, vbKeyHome = 36, vbKeyLeft = 37, vbKeyUp = 38, vbKeyRight = 39,
    vbKeyDown = 40, vbKeyInsert = 45, vbKeyDelete = 46, vbKeyF1 = 112,
};
enum : int { vbShiftMask = 1, vbCtrlMask = 2, vbAltMask = 4 };
enum : int { vbLeftButton = 1, vbRightButton = 2, vbMiddleButton = 4 };

// The key code of a key event (letters as upper-case codes, digits as
// their characters, F1 = 112 ...); 0 for keys without one.
int vbKeyCode(const QKeyEvent *e);
// The shift mask of the keyboard modifiers of an event.
int vbShift(Qt::KeyboardModifiers m);
int vbButton(Qt::MouseButton b);
// The character code that a key press delivers (13 for Enter, 8 for
// Backspace, 27 for Escape, the character otherwise); 0 when none.
int vbKeyAscii(const QKeyEvent *e);

// Event handlers for plain Qt widgets (labels, text boxes, buttons) that have
// no signal for the event. Each installs a small event filter owned by the
// widget. A KeyPress handler that sets keyAscii to 0 drops the key; one that
// changes it to another character delivers that character instead.
namespace events {
void onClick(QWidget *w, std::function<void()> handler);
void onDblClick(QWidget *w, std::function<void()> handler);
void onGotFocus(QWidget *w, std::function<void()> handler);
void onLostFocus(QWidget *w, std::function<void()> handler);
void onKeyPress(QWidget *w, std::function<void(int &keyAscii)> handler);
void onKeyDown(QWidget *w, std::function<void(int &keyCode, int shift)> handler);
void onKeyUp(QWidget *w, std::function<void(int &keyCode, int shift)> handler);
// x and y in twips from the widget's top-left corner.
void onMouseMove(QWidget *w, std::function<void(int button, int shift, int x, int y)> handler);
void onMouseDown(QWidget *w, std::function<void(int button, int shift, int x, int y)> handler);
void onMouseUp(QWidget *w, std::function<void(int button, int shift, int x, int y)> handler);
}  // namespace events
