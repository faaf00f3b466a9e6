/*
 * Translates Qt's key and mouse events into the numeric codes the window handlers expect, and lets
 * a handler be attached to a widget without subclassing it. Each function in events creates a
 * Hook, an event filter that calls the handler for one type of event and then says whether the
 * widget may still see it. Only the key press and key down hooks can hold an event back. Replaced
 * characters are sent as a new event, guarded by a flag shared by the whole process.
 */
#include "platform/ui/controls/ControlEvents.h"

#include "platform/ui/forms/Form.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

int vbKeyCode(const QKeyEvent *e) {
    const int k = e->key();
    // Letters do not depend on Shift: C gives 65 + 2 = 67 either way. F5 gives 112 + 4 = 116.
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 'A' + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return '0' + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return vbKeyF1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbKeyBack;
    // Qt reports Shift+Tab as a key of its own; here it is Tab, and the shift mask tells the two
    // apart.
    case Qt::Key_Tab: case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return: case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    default: return 0;
    }
}

int vbShift(Qt::KeyboardModifiers m) {
    // The masks add up: Shift with Alt gives 1 + 4 = 5.
    return (m & Qt::ShiftModifier ? vbShiftMask : 0) | (m & Qt::ControlModifier ? vbCtrlMask : 0) |
           (m & Qt::AltModifier ? vbAltMask : 0);
}

int vbButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
    }
}

int vbKeyAscii(const QKeyEvent *e) {
    // These keys are decided before the modifiers are looked at, so Ctrl+Enter still gives 13,
    // while Ctrl+C gives 0 below.
    switch (e->key()) {
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Tab: return 9;
    default: break;
    }
    const QString t = e->text();
    if (t.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return 0;
    // The code is a UTF-16 unit, not limited to ASCII: 中 gives 20013.
    return t.at(0).unicode();
}

namespace {

// The widget is the hook's parent, so the hook and the handler it holds live until the widget is
// destroyed; callers get nothing to remove it by. Qt runs the filter installed last first, so a
// later handler that consumes an event hides it from earlier ones.
class Hook : public QObject {
public:
    using Fn = std::function<bool(QWidget *, QEvent *)>;  // true: consume
    Hook(QWidget *w, Fn fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override {
        auto *w = qobject_cast<QWidget *>(o);
        return w && fn_(w, e);
    }

private:
    Fn fn_;
};

void mouseHook(QWidget *w, QEvent::Type type, std::function<void(int, int, int, int)> h) {
    new Hook(w, [type, h = std::move(h)](QWidget *, QEvent *e) {
        if (e->type() != type)
            return false;
        auto *m = static_cast<QMouseEvent *>(e);
        // A move event has no button of its own, so the button held down is read from the event's
        // buttons instead.
        const int button = type == QEvent::MouseMove ? vbButton(Qt::MouseButton(int(m->buttons() & 7)))
                                                     : vbButton(m->button());
        h(button, vbShift(m->modifiers()), toTwips(int(m->position().x())), toTwips(int(m->position().y())));
        return false;
    });
}

// Set while a replaced key event is being delivered, so that the handlers
// do not see the key they have produced.
bool deliveringChangedKey = false;

// Delivers a changed character: the key event is replaced by one that
// carries the new character.
void deliverChangedKey(QWidget *w, QKeyEvent *k, int ascii) {
    // Enter and Backspace need their key, because widgets act on it; any other character travels
    // as text with key 0. sendEvent returns only after delivery, so the event can live on the
    // stack and the flag covers just this delivery.
    QKeyEvent changed(QEvent::KeyPress, ascii == 13 ? Qt::Key_Return : (ascii == 8 ? Qt::Key_Backspace : 0),
                      k->modifiers(), QString(QChar(ascii)));
    deliveringChangedKey = true;
    QApplication::sendEvent(w, &changed);
    deliveringChangedKey = false;
}

}  // namespace

namespace events {

void onClick(QWidget *w, std::function<void()> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *wd, QEvent *e) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto *m = static_cast<QMouseEvent *>(e);
            // Qt keeps sending the mouse to the widget that was pressed, so a release after
            // dragging off it arrives here too and must not count.
            if (m->button() == Qt::LeftButton && wd->rect().contains(m->position().toPoint()))
                h();
        }
        return false;
    });
}

// Qt sends a release after each press of a double click, so a widget with both handlers gets
// Click, DblClick, Click.
void onDblClick(QWidget *w, std::function<void()> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *, QEvent *e) {
        if (e->type() == QEvent::MouseButtonDblClick)
            h();
        return false;
    });
}

void onGotFocus(QWidget *w, std::function<void()> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *, QEvent *e) {
        if (e->type() == QEvent::FocusIn)
            h();
        return false;
    });
}

// Focus is also lost when another window becomes active, not only when it moves to another
// control.
void onLostFocus(QWidget *w, std::function<void()> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *, QEvent *e) {
        if (e->type() == QEvent::FocusOut)
            h();
        return false;
    });
}

void onKeyPress(QWidget *w, std::function<void(int &)> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *wd, QEvent *e) {
        if (e->type() != QEvent::KeyPress || deliveringChangedKey)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const int original = vbKeyAscii(k);
        if (original == 0)
            return false;
        int ascii = original;
        h(ascii);
        if (ascii == 0)
            return true;
        // An unchanged character goes on as the original event, with its real key and text intact.
        if (ascii == original)
            return false;
        deliverChangedKey(wd, k, ascii);
        return true;
    });
}

void onKeyDown(QWidget *w, std::function<void(int &, int)> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *, QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        int code = vbKeyCode(k);
        h(code, vbShift(k->modifiers()));
        // Only a code the handler itself set to 0 drops the key. Keys that have no code start at 0
        // and must pass, among them the characters deliverChangedKey sends with key 0.
        return code == 0 && vbKeyCode(k) != 0;
    });
}

void onKeyUp(QWidget *w, std::function<void(int &, int)> handler) {
    new Hook(w, [h = std::move(handler)](QWidget *, QEvent *e) {
        if (e->type() != QEvent::KeyRelease)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        int code = vbKeyCode(k);
        h(code, vbShift(k->modifiers()));
        // The handler's change to the code is ignored, since the key press has already taken
        // effect.
        return false;
    });
}

void onMouseMove(QWidget *w, std::function<void(int, int, int, int)> handler) {
    // Without tracking, Qt reports moves only while a button is held.
    w->setMouseTracking(true);
    mouseHook(w, QEvent::MouseMove, std::move(handler));
}
void onMouseDown(QWidget *w, std::function<void(int, int, int, int)> handler) {
    mouseHook(w, QEvent::MouseButtonPress, std::move(handler));
}
void onMouseUp(QWidget *w, std::function<void(int, int, int, int)> handler) {
    mouseHook(w, QEvent::MouseButtonRelease, std::move(handler));
}

}  // namespace events
