#include "core/FixedFrame.h"

#include "core/WindowHelpers.h"
#include "platform/ui/forms/Form.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>

namespace core {
namespace {

// Sets the frame of a document child: its buttons as soon as the frame is
// made (before it is shown); a fixed frame also its fixed size once it is
// first shown, then centres it anew with that size.
class FrameFilter : public QObject {
public:
    FrameFilter(Form *f, Qt::WindowFlags buttons, bool fixedSize)
        : QObject(f), form_(f), buttons_(buttons), fixedSize_(fixedSize) {
        f->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override {
        auto *sub = qobject_cast<QMdiSubWindow *>(form_->parentWidget());
        if (!sub)
            return false;
        if (e->type() == QEvent::ParentChange && !sub->isVisible()) {
            sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | buttons_);
        } else if (e->type() == QEvent::Show) {
            // The close button comes with the system menu, whose icon
            // would otherwise be the toolkit's logo.
            QPixmap blank(16, 16);
            blank.fill(Qt::transparent);
            sub->setWindowIcon(QIcon(blank));
            if (fixedSize_) {
                sub->adjustSize();
                sub->setFixedSize(sub->size());
                CenterInMdi(form_);
            }
            form_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    Form *form_;
    Qt::WindowFlags buttons_;
    bool fixedSize_;
};

// Esc that no control of the window took closes the window.
class EscapeCloses : public QObject {
public:
    explicit EscapeCloses(Form *f) : QObject(f), form_(f) { f->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(e)->key() != Qt::Key_Escape)
            return false;
        form_->Unload();
        return true;
    }

private:
    Form *form_;
};

}  // namespace

void UseFixedDialogWindow(Form *window, int widthTw, int heightTw) {
    window->setMdiChild(false);
    const Qt::WindowFlags dialog = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (QMdiArea *area = Form::mdiArea())
        window->setParent(area->window(), dialog);  // kept above the main window
    else
        window->setWindowFlags(dialog);
    window->setFixedSize(tw(widthTw - kFixedFrameWidthTw), tw(heightTw - kFixedFrameHeightTw));
    new EscapeCloses(window);
}

void UseFixedDialogFrame(Form *window, int widthTw, int heightTw) {
    window->setFixedSize(tw(widthTw - kFixedFrameWidthTw), tw(heightTw - kFixedFrameHeightTw));
    new FrameFilter(window, Qt::WindowCloseButtonHint, true);
}

void UseFrameWithoutMinimizeButton(Form *window) {
    new FrameFilter(window, Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint, false);
}

}  // namespace core
