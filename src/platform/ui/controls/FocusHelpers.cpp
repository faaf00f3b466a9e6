/*
 * Adds keyboard and focus behaviour to existing widgets through event filters, each a child of the
 * widget it watches and so destroyed with it.
 */
#include "platform/ui/controls/FocusHelpers.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

class EnterAsTabFilter : public QObject {
public:
    EnterAsTabFilter(QObject *parent, bool keepKey) : QObject(parent), keepKey_(keepKey) {}
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            return false;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            return false;
        // A button takes Enter as a click, and the key stops here even when keepKey_ is set.
        if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            b->click();
            return true;
        }
        // The next widget of the tab chain that accepts focus.
        QWidget *next = w->nextInFocusChain();
        // The chain is circular, so the search ends back at w when no other widget qualifies.
        while (next && next != w && !(next->isEnabled() && next->isVisible() && (next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        if (next && next != w)
            next->setFocus(Qt::TabFocusReason);
        // With keepKey_ the old widget still handles Enter, after the focus has moved.
        return !keepKey_;
    }

private:
    bool keepKey_;
};

class SelectAllFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::FocusIn) {
            // The filter runs before the box handles FocusIn, so selecting waits for the event
            // loop; box as context cancels it if destroyed first.
            if (auto *box = qobject_cast<QLineEdit *>(o))
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }
};

}  // namespace

void installEnterAsTab(QWidget *w) { w->installEventFilter(new EnterAsTabFilter(w, false)); }

void installEnterMovesOn(QWidget *w) { w->installEventFilter(new EnterAsTabFilter(w, true)); }

void installSelectAllOnFocus(QLineEdit *box) { box->installEventFilter(new SelectAllFilter(box)); }
