#include "platform/ui/forms/Form.h"

#include "platform/ui/controls/StatusBar.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHash>
#include <QKeyEvent>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>
#include <unordered_map>

void placeTw(QWidget *w, int left, int top, int width, int height) {
    w->setGeometry(tw(left), tw(top), tw(width), tw(height));
}

namespace {
QPointer<QMdiArea> g_mdiArea;
std::unordered_map<std::type_index, Form *> &instances() {
    static std::unordered_map<std::type_index, Form *> m;
    return m;
}
QList<Form *> &loadedList() {
    static QList<Form *> l;
    return l;
}
}  // namespace

Form::Form(QWidget *parent) : QWidget(parent) {}

Form::~Form() {
    forget();
    if (modalLoop_)
        modalLoop_->quit();
}

void Form::forget() {
    loadedList().removeAll(this);
    for (auto it = instances().begin(); it != instances().end(); ++it) {
        if (it->second == this) {
            instances().erase(it);
            break;
        }
    }
}

void Form::Load() {
    if (loaded_)
        return;
    loaded_ = true;
    loadedList().append(this);
    Form_Load();
}

// Room left between the controls and the window's right and bottom edges.
constexpr int kEdgeRoomPx = 4;

// The size that holds every shown control, with a status bar along the
// bottom edge below all of them.
QSize Form::holdingSize() const {
    QRect held;
    int barHeight = 0;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden())
            continue;
        if (qobject_cast<StatusBar *>(child))
            barHeight = std::max(barHeight, child->height());
        else
            held |= child->geometry();
    }
    if (held.isEmpty())
        return size();
    return size().expandedTo(QSize(held.right() + 1 + kEdgeRoomPx, held.bottom() + 1 + kEdgeRoomPx + barHeight));
}

QSize Form::designSize() const { return designSize_.isValid() ? designSize_ : holdingSize(); }

// Fixes the design size when the window is first shown: the size its
// constructor and load gave it, grown where a control would stick out.
void Form::growToHoldControls() {
    if (designSize_.isValid())
        return;
    designSize_ = holdingSize();
    if (designSize_ == size())
        return;
    if (minimumSize() == maximumSize())
        setFixedSize(designSize_);
    else
        resize(designSize_);
}

void Form::Show(int mode) {
    Load();
    if (unloading_)
        return;
    growToHoldControls();
    if (mode == vbModal) {
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::Dialog, true);
        show();
        raise();
        activateWindow();
        if (!activatedOnce_) {
            activatedOnce_ = true;
            Form_Activate();
        }
        QPointer<Form> self(this);
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        if (self)
            self->modalLoop_ = nullptr;
        return;
    }
    if (mdiChild_ && g_mdiArea && !sub_) {
        sub_ = g_mdiArea->addSubWindow(this);
        sub_->setAttribute(Qt::WA_DeleteOnClose);
        // No toolkit logo in the child's title bar: the original's children had none.
        QPixmap blank(16, 16);
        blank.fill(Qt::transparent);
        sub_->setWindowIcon(QIcon(blank));
        // The frame is sized when first shown; a frame that is shown
        // maximised keeps that size to come back to.
        if (!sub_->isMaximized())
            sub_->resize(sub_->sizeHint());
    }
    if (sub_) {
        sub_->show();
        g_mdiArea->setActiveSubWindow(sub_);
    } else {
        show();
    }
    ZOrder();
    if (!activatedOnce_) {
        activatedOnce_ = true;
        Form_Activate();
    }
}

void Form::Hide() {
    if (sub_)
        sub_->hide();
    else
        hide();
}

void Form::ZOrder() {
    QWidget *w = sub_ ? static_cast<QWidget *>(sub_.data()) : this;
    w->raise();
    w->activateWindow();
}

bool Form::askUnload(int mode) {
    int cancel = 0;
    Form_QueryUnload(cancel, mode);
    if (cancel)
        return false;
    Form_Unload(cancel);
    return cancel == 0;
}

bool Form::Unload() {
    if (unloading_)
        return true;
    if (!askUnload(vbFormCode))
        return false;
    unloading_ = true;
    forget();
    if (modalLoop_)
        modalLoop_->quit();
    if (sub_) {
        QMdiSubWindow *s = sub_;
        sub_ = nullptr;
        setParent(nullptr);
        s->hide();
        s->deleteLater();
    }
    hide();
    deleteLater();
    return true;
}

void Form::closeEvent(QCloseEvent *e) {
    if (unloading_) {
        e->accept();
        return;
    }
    if (!askUnload(vbFormControlMenu)) {
        e->ignore();
        return;
    }
    unloading_ = true;
    forget();
    if (modalLoop_)
        modalLoop_->quit();
    e->accept();
    if (!sub_)
        deleteLater();  // a document child is deleted with its frame
}

void Form::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    if (modalLoop_ && !isVisible())
        modalLoop_->quit();
}

void Form::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    if (loaded_)
        Form_Resize();
}

void Form::keyPressEvent(QKeyEvent *e) { QWidget::keyPressEvent(e); }

void Form::MoveTw(int left, int top, int width, int height) {
    QWidget *w = sub_ ? static_cast<QWidget *>(sub_.data()) : this;
    const int wpx = width < 0 ? w->width() : tw(width);
    const int hpx = height < 0 ? w->height() : tw(height);
    w->setGeometry(tw(left), tw(top), wpx, hpx);
}

int Form::WidthTw() const { return toTwips(sub_ ? sub_->width() : width()); }

int Form::HeightTw() const { return toTwips(sub_ ? sub_->height() : height()); }

namespace {

// A window that cannot be maximised: a fixed size, or a frame without the
// maximise button.
bool canBeMaximised(const QMdiSubWindow *w) {
    const Qt::WindowFlags flags = w->windowFlags();
    const bool button = !(flags & Qt::CustomizeWindowHint) || (flags & Qt::WindowMaximizeButtonHint);
    const QWidget *inside = w->widget();
    const bool fixed = w->minimumSize() == w->maximumSize() || (inside && inside->minimumSize() == inside->maximumSize());
    return button && !fixed;
}

}  // namespace

void Form::setMdiArea(QMdiArea *area) {
    g_mdiArea = area;
    if (!area)
        return;
    // The document area would maximise the window activated after a
    // maximised one, as the desktop's document windows do, by restoring
    // every maximised window to its normal size first: a window that cannot
    // be maximised (a fixed frame) then left them all shrunk behind it, their
    // grids cut. The area leaves each window's state as it is instead, and a
    // window that can be maximised is maximised when it takes over from a
    // maximised one.
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    auto previous = std::make_shared<QPointer<QMdiSubWindow>>();
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [previous](QMdiSubWindow *w) {
        const bool afterAMaximisedOne = *previous && (*previous)->isVisible() && (*previous)->isMaximized();
        *previous = w;
        if (!w)
            return;
        if (afterAMaximisedOne && !w->isMaximized() && canBeMaximised(w))
            w->showMaximized();
        if (auto *f = qobject_cast<Form *>(w->widget()))
            if (f->activatedOnce_)
                f->Form_Activate();
    });
}

QMdiArea *Form::mdiArea() { return g_mdiArea; }

Form *Form::instanceOf(std::type_index type) {
    auto it = instances().find(type);
    return it == instances().end() ? nullptr : it->second;
}

void Form::rememberInstance(std::type_index type, Form *f) { instances()[type] = f; }

QList<Form *> Form::loadedForms() { return loadedList(); }

namespace windows {
namespace {
QMap<QString, Factory> &registry() {
    static QMap<QString, Factory> r;
    return r;
}
}  // namespace

void registerWindow(const QString &name, Factory factory) { registry().insert(name, std::move(factory)); }

bool isRegistered(const QString &name) { return registry().contains(name); }

QStringList registeredNames() { return registry().keys(); }

Form *open(const QString &name) {
    auto it = registry().constFind(name);
    return it == registry().constEnd() ? nullptr : (*it)();
}
}  // namespace windows
