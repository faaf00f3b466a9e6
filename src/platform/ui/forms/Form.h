#pragma once
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <typeindex>

class QMdiArea;
#include <QMdiSubWindow>
class QEventLoop;

// Twips of the window layouts to pixels: 15 twips to the pixel.
constexpr int tw(int twips) { return (twips + (twips >= 0 ? 7 : -7)) / 15; }
constexpr int toTwips(int pixels) { return pixels * 15; }
// Places a control at a position and size given in twips.
void placeTw(QWidget *w, int left, int top, int width, int height);

// Modes of Show() and of the query-unload hook.
enum : int { vbModeless = 0, vbModal = 1 };
enum : int { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2, vbAppTaskManager = 3, vbFormMDIForm = 4 };

// The base of every window: a Tag and caption that callers set before showing
// it, load / activate / resize / query-unload / unload hooks, and the
// default-instance behaviour: form<frmX>() gives the loaded window or loads
// one, showing a loaded window brings it to the front, and unloading it
// forgets it so that the next form<frmX>() loads a fresh one.
//
// A window is shown modeless as a child of the main window's document area
// (when there is one and the window is a document child), or modal with its
// own event loop.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    QString Tag;

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &c) { setWindowTitle(c); }

    // Loads the window if it is not loaded yet (runs Form_Load once).
    void Load();
    bool isLoaded() const { return loaded_; }
    // Shows it: modeless brings it to the front; modal returns when it is
    // hidden or unloaded.
    void Show(int mode = vbModeless);
    void Hide();
    // Closes the window as the user's close would, asking its hooks; true when
    // it was unloaded.
    bool Unload();
    void ZOrder();  // bring to the front
    bool isModalShown() const { return modalLoop_ != nullptr; }

    // Whether modeless Show() puts this window into the main window's area.
    bool isMdiChild() const { return mdiChild_; }
    void setMdiChild(bool on) { mdiChild_ = on; }
    QMdiSubWindow *subWindow() const { return sub_; }

    // Outer size and position in twips (of the document child frame when
    // there is one).
    void MoveTw(int left, int top, int width = -1, int height = -1);
    int WidthTw() const;
    int HeightTw() const;
    int ScaleWidthTw() const { return toTwips(width()); }

    // The window's normal size: the size its constructor gave it, grown to
    // hold every control it shows. A document child restored from maximised
    // comes back to it, never to a bare title bar.
    QSize designSize() const;
    QSize sizeHint() const override { return designSize(); }
    int ScaleHeightTw() const { return toTwips(height()); }

    // The main window's document area for modeless children.
    static void setMdiArea(QMdiArea *area);
    static QMdiArea *mdiArea();

    // Default instances.
    static Form *instanceOf(std::type_index type);
    static void rememberInstance(std::type_index type, Form *f);
    // Every loaded window, for the main window's window list and for tests.
    static QList<Form *> loadedForms();

    // Fires the activate hook (the main window calls it when the user
    // switches to a child window).
    void fireActivate() { Form_Activate(); }

protected:
    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Resize() {}
    virtual void Form_QueryUnload(int &cancel, int unloadMode) { (void)cancel; (void)unloadMode; }
    virtual void Form_Unload(int &cancel) { (void)cancel; }

    void resizeEvent(QResizeEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool askUnload(int mode);
    void forget();
    QSize holdingSize() const;
    void growToHoldControls();

    bool loaded_ = false;
    bool unloading_ = false;
    bool mdiChild_ = true;
    bool activatedOnce_ = false;
    QSize designSize_;
    QPointer<QMdiSubWindow> sub_;
    QEventLoop *modalLoop_ = nullptr;
};

// The default instance of a window class: the loaded one, or a new one that
// is loaded now.
template <class T>
T *form() {
    if (Form *f = Form::instanceOf(typeid(T)))
        return static_cast<T *>(f);
    T *t = new T();
    Form::rememberInstance(typeid(T), t);
    t->Load();
    return t;
}

// Is a window of this class loaded? Does not load one.
template <class T>
bool isFormLoaded() { return Form::instanceOf(typeid(T)) != nullptr; }

// Windows by name, so that an area can open a window of a later area
// (the menu opens nearly everything) without depending on it.
namespace windows {
using Factory = std::function<Form *()>;
void registerWindow(const QString &name, Factory factory);
bool isRegistered(const QString &name);
// Every registered name, sorted.
QStringList registeredNames();
// The default instance of the named window, loaded; nullptr when no area
// registered that name, or when its opener declined (an item that asks the
// user first and was cancelled or refused).
Form *open(const QString &name);
}  // namespace windows

// Registers T under a name as the default instance of its class.
template <class T>
void registerWindow(const QString &name) {
    windows::registerWindow(name, [] { return static_cast<Form *>(form<T>()); });
}
