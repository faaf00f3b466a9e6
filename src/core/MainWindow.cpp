/*
 * Builds and runs the main window from one table, kMenu, which also answers menuPathOf. On load
 * the controls are switched by the grants of the session's user and post, so the session has to be
 * started before. A menu choice goes through openMenuWindow to the registered window, which Form
 * shows. Closing asks the child windows first, and unloading ends the program.
 */
#include "core/MainWindow.h"

#include "core/ActingUser.h"
#include "core/ErrorMessages.h"
#include "core/FormKit.h"
#include "core/LogonContext.h"
#include "core/MainMenu.h"
#include "core/MenuPrivileges.h"
#include "core/Program.h"
#include "core/LoginWindow.h"
#include "platform/db/DbError.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <optional>

namespace {

enum class Kind { Menu, Item, Separator };

// One control of the main menu. `window` is the registered name of the window
// an item opens; an item without one does something of its own.
struct MenuEntry {
    Kind kind;
    const char *name;     // control name, as GroupPrivilege.FormName names it
    const char *caption;
    // Rows leave out trailing values, which then take these defaults: an item with three values
    // has no window, one with four opens modeless and without the hourglass.
    const char *window = nullptr;
    bool hourglass = false;
    bool modal = false;  // a fixed dialog, shown modal as its other callers show it
};

// Names for the two flags, so that a row tells which is set: !kHourglass, kModal means no busy
// cursor but a modal dialog.
constexpr bool kHourglass = true;
constexpr bool kModal = true;

// The menu tree in menu order; an item belongs to the last menu above it.
const MenuEntry kMenu[] = {
    {Kind::Menu, "经费Tessaly", "经费Tessaly"},
    {Kind::Item, "年度预算计划编制", "年度预算计划编制", "frm预算计划"},
    {Kind::Item, "frm预算计划审批", "预算计划审批", "frm预算计划审批"},
    {Kind::Separator, "H20140127", "-"},
    {Kind::Item, "专项计划信息", "专项计划信息", "frm专项计划信息"},
    {Kind::Item, "专项经费到款记录", "专项经费到款记录", "frm专项经费到款记录"},
    {Kind::Separator, "H20140202", "-"},
    {Kind::Item, "课题信息", "课题信息", "frm课题设置"},
    {Kind::Item, "课题经费到款记录", "课题经费到款记录", "frm课题经费到款记录"},
    {Kind::Item, "课题经费划拨记录", "课题经费划拨记录", "frm课题经费划拨记录"},
    {Kind::Separator, "H20140204", "-"},
    {Kind::Item, "代管经费信息", "代管经费信息", "frm代管经费信息"},
    {Kind::Item, "代管经费到款记录", "代管经费到款记录", "frm代管经费到款记录"},
    {Kind::Separator, "H20140414", "-"},
    {Kind::Item, "额度计划信息", "额度计划信息", "frm额度计划信息"},

    {Kind::Menu, "报销管理", "报销管理"},
    {Kind::Item, "frm报销单处理", "报销单处理", "frm报销单处理"},
    {Kind::Item, "Frm报销审批处理", "报销审批处理", "Frm报销审批处理"},
    {Kind::Item, "frm常用审批用语设置", "常用审批用语设置", "frm常用审批用语设置", !kHourglass, kModal},
    {Kind::Item, "报销支付确认", "报销支付确认", "frm报销支付确认", kHourglass},
    {Kind::Item, "frm报销清单", "报销清单", "frm报销清单", kHourglass},
    {Kind::Item, "Frm报销审批查询", "报销审批查询", "Frm报销审批查询", kHourglass},

    {Kind::Menu, "合同管理", "合同管理"},
    {Kind::Item, "合同事务处理", "合同事务处理", "frm合同事务处理"},
    {Kind::Separator, "H20140227", "-"},
    {Kind::Item, "合同建档", "合同建档", "frm合同建档处理"},
    {Kind::Item, "frm合同管理", "合同信息", "frm合同管理"},
    {Kind::Item, "合同收款", "合同收款", "frm合同收款"},
    {Kind::Item, "frm合同类型设置", "合同类型设置", "frm合同类型设置"},
    {Kind::Item, "frm合同流转信息", "合同流转信息", "frm合同流转信息"},
    {Kind::Item, "frm合同提交流转", "合同提交流转", "frm合同提交流转(合同编号)"},  // asks the number
    {Kind::Item, "frm合同附件处理", "合同附件处理", "frm合同附件处理(合同编号)"},  // asks the number
    {Kind::Item, "frm合同流转路径修改", "合同流转路径修改", "frm合同流转路径修改(合同编号)"},  // asks the number
    {Kind::Separator, "H2014022701", "-"},
    {Kind::Item, "合同收付款统计", "合同收付款统计", "frm合同收付款统计", kHourglass},

    {Kind::Menu, "基础设置", "基础设置"},
    {Kind::Item, "经费类别设置", "经费类别设置", "frm经费类别设置"},
    {Kind::Item, "经费科目设置", "经费科目设置", "frm会计科目设置"},
    {Kind::Item, "frm会计科目转换", "会计科目转换", "frm会计科目转换"},
    {Kind::Item, "报销审批路径设置", "报销审批路径设置", "frm报销审批路径设置", kHourglass},
    {Kind::Separator, "e1", "-"},
    {Kind::Item, "课题级别设置", "课题级别设置", "frm课题级别设置"},
    {Kind::Item, "课题类别设置", "课题类别设置", "frm课题类别设置"},
    {Kind::Separator, "e2", "-"},
    {Kind::Item, "Frm预算计划体系设置", "预算计划体系设置", "Frm预算计划体系设置", kHourglass},

    {Kind::Menu, "统计报表YS", "统计报表"},
    {Kind::Item, "经费运行情况", "经费运行情况", "frm经费运行情况"},
    {Kind::Separator, "l7", "-"},
    {Kind::Item, "专项经费使用情况", "专项经费使用情况", "frm专项经费使用情况"},
    {Kind::Separator, "f1", "-"},
    {Kind::Item, "课题经费使用情况", "课题经费使用情况", "frm课题经费使用情况"},
    {Kind::Separator, "f2", "-"},
    {Kind::Item, "代管经费使用情况", "代管经费使用情况", "frm代管经费使用情况"},
    {Kind::Separator, "f6", "-"},
    {Kind::Item, "定额经费使用情况", "定额经费使用情况", "frm定额经费使用情况"},
    {Kind::Separator, "ys1", "-"},
    {Kind::Item, "frm预算收支执行表", "预算收支执行表", "frm预算收支执行表", kHourglass},
    {Kind::Separator, "ys2", "-"},
    {Kind::Item, "Frm预算执行情况", "预算执行情况", "Frm预算执行情况", kHourglass},
    {Kind::Separator, "ys3", "-"},
    {Kind::Item, "Frm预算实际执行情况", "预算实际执行情况", "Frm预算实际执行情况", kHourglass},
    {Kind::Item, "frm预算执行报表", "预算执行报表", "frm预算执行报表", kHourglass},

    {Kind::Menu, "关于", "关于"},  // also lists the open child windows
    {Kind::Item, "关于软件", "关于软件", "frmAbout"},
    {Kind::Item, "联系我们", "联系我们"},  // the supplier's address
};

}  // namespace

// Remembers the caption of the last menu passed and returns at the first item that opens the
// window: frm合同管理 gives 合同管理 → 合同信息. The name must match in full, so frm合同提交流转 without its suffix
// (合同编号) finds nothing.
QString core::menuPathOf(const QString &windowName) {
    const char *menu = nullptr;
    for (const MenuEntry &e : kMenu) {
        // The table has to begin with a menu: an item above the first one would have no caption to
        // join here and no menu to go into in buildMenus.
        if (e.kind == Kind::Menu)
            menu = e.caption;
        else if (e.kind == Kind::Item && e.window && windowName == QString::fromUtf8(e.window))
            return QString::fromUtf8(menu) + QStringLiteral(" → ") + QString::fromUtf8(e.caption);
    }
    return {};
}

MDIForm1::MDIForm1() : backgroundPath_(defaultBackgroundPath()) {
    setMdiChild(false);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCaption(QStringLiteral("Tessaly"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    Picture1 = new BannerBox(this);
    layout->addWidget(Picture1);
    mdiArea = new QMdiArea(this);
    // Kept so that refreshBackground can return to it when there is no picture to show.
    plainBackground_ = palette().brush(QPalette::Dark);  // the desktop's workspace colour
    mdiArea->setBackground(plainBackground_);
    // The picture is scaled to the viewport, not to the window, so it is the viewport's resize
    // that eventFilter has to see.
    mdiArea->viewport()->installEventFilter(this);
    layout->addWidget(mdiArea, 1);
    buildMenus();
    // Maximised; the geometry covers the screen too, for desktops without a
    // window manager that would honour the state.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    setWindowState(Qt::WindowMaximized);
}

// Turns each row into an action and files it in controls_ under its control name, through which
// 权限设置 switches it later. A menu is filed as its menuAction, so disabling that closes the whole
// menu. Names must differ, because a second insert would replace the first.
void MDIForm1::buildMenus() {
    QMenu *menu = nullptr;
    for (const MenuEntry &e : kMenu) {
        const QString name = QString::fromUtf8(e.name);
        QAction *control = nullptr;
        switch (e.kind) {
        case Kind::Menu:
            menu = menuBar->addMenu(QString::fromUtf8(e.caption));
            menu->setObjectName(name);
            control = menu->menuAction();
            break;
        case Kind::Separator:
            control = menu->addSeparator();
            break;
        case Kind::Item:
            control = menu->addAction(QString::fromUtf8(e.caption));
            if (e.window) {
                // The lambda holds copies, since these locals are gone by the time the item is
                // triggered.
                const QString window = QString::fromUtf8(e.window);
                const bool hourglass = e.hourglass;
                const int mode = e.modal ? vbModal : vbModeless;
                connect(control, &QAction::triggered, this,
                        [window, hourglass, mode] { openMenuWindow(window, hourglass, mode); });
            } else {
                // 联系我们 is the one item without a window; another such item would open the
                // supplier's page too.
                connect(control, &QAction::triggered, this, [] { contactSupplier(); });
            }
            break;
        }
        control->setObjectName(name);
        controls_.insert(name, control);
    }
    // Found by the object name set in the loop, so the table must keep a menu named 关于. Its window
    // list is rebuilt whenever it is about to show, so it need not follow windows as they open and
    // close.
    QMenu *about = menuBar->findChild<QMenu *>(QStringLiteral("关于"));
    connect(about, &QMenu::aboutToShow, this, [this, about] { fillWindowList(about); });
}

// Gives null for a name that the table does not hold.
QAction *MDIForm1::menuControl(const QString &name) const { return controls_.value(name); }

// The superuser skips the gating and keeps the controls enabled as they were built.
void MDIForm1::Form_Load() {
    if (!core::sessionIsSuperuser())
        权限设置();
    Form::setMdiArea(mdiArea);
    if (Form *login = Form::instanceOf(typeid(frmLogin)))
        login->Unload();
}

// Disables first and grants afterwards, so a control without a grant row stays disabled unless it
// is always enabled. An item also needs its menu: a grant for 合同建档 cannot be used from the menu
// bar while 合同管理 is disabled.
void MDIForm1::权限设置() {
    for (auto it = controls_.cbegin(); it != controls_.cend(); ++it) {
        if (!core::privileges::isAlwaysEnabled(it.key()) && !it.value()->isSeparator())
            it.value()->setEnabled(false);
    }
    try {
        // Read every grant before changing anything: a bad row stops the
        // gating with only the always-enabled controls usable.
        const auto grants = core::privileges::readMenuGrants(core::logon().LogonUserId, core::logon().LogonPostCode);
        for (const auto &g : grants) {
            // A grant for a name without a control here is passed over; if several rows name one
            // control, the last decides.
            if (QAction *control = controls_.value(g.formName))
                control->setEnabled(g.popedom);
        }
    } catch (const db::DbError &e) {
        core::showNumberedError(e);
    }
}

void MDIForm1::openMenuWindow(const QString &windowName, bool hourglass, int mode) {
    if (!windows::isRegistered(windowName)) {
        dlg::MsgBox(QStringLiteral("该功能尚未安装"), dlg::vbInformation);
        return;
    }
    // An optional, so that it can end early, before a modal dialog or an error message; otherwise
    // it lasts until the function returns, after Show.
    std::optional<kit::Hourglass> busy;  // while a slow window loads
    if (hourglass)
        busy.emplace();
    // Loading a window may read the database, and an exception must not leave a slot that Qt has
    // called, so the error is shown here.
    try {
        if (Form *f = windows::open(windowName)) {
            if (mode == vbModal)
                busy.reset();  // not over the dialog's own loop
            f->Show(mode);  // a window already open comes to the front as it is
        }
    } catch (const db::DbError &e) {
        busy.reset();
        core::showNumberedError(e);
    }
}

// When nothing can open the address, the message shows it, so the user still gets to see it.
void MDIForm1::contactSupplier() {
    const QString url = settings::contactUrl();
    if (!dlg::OpenWithAssociatedProgram(url))
        dlg::MsgBox(QStringLiteral("无法打开网页：") + url, dlg::vbInformation);
}

// Takes out the entries of the last showing, then adds one for each visible child window in the
// order of subWindowList.
void MDIForm1::fillWindowList(QMenu *menu) {
    for (QAction *a : std::as_const(windowListActions_)) {
        menu->removeAction(a);
        // removeAction takes the entry out at once; its deletion waits for the event loop, so code
        // still handling the action does not meet a deleted object.
        a->deleteLater();
    }
    windowListActions_.clear();
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList();
    int n = 0;
    for (QMdiSubWindow *sub : subs) {
        // Hidden windows use up no number: of three windows with the second hidden, the third
        // becomes 2.
        if (!sub->isVisible())
            continue;
        // Added with the first visible window, so an empty list shows no separator. It is kept
        // with the entries and removed with them next time.
        if (n == 0)
            windowListActions_ << menu->addSeparator();
        // The & makes the first digit the entry's shortcut key. The title goes in last, so a % in
        // it is not taken for a place marker.
        QAction *a = menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea->activeSubWindow());
        // The QPointer turns null when the window is destroyed, so an entry that outlives its
        // window does nothing.
        connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
            if (sub)
                mdiArea->setActiveSubWindow(sub);
        });
        windowListActions_ << a;
    }
}

QString MDIForm1::defaultBackgroundPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/MDI.BMP");
}

void MDIForm1::setBackgroundPath(const QString &path) {
    backgroundPath_ = path;
    refreshBackground();
}

// The picture is read again each time, so that a picture replaced or
// removed while the program runs shows at the next change of size; without
// one the area keeps its plain colour.
void MDIForm1::refreshBackground() {
    const QSize size = mdiArea->viewport()->size();
    const std::optional<files::CheckedPath> file = files::admit(backgroundPath_);
    QPixmap picture;
    // The order matters: file is tested before it is dereferenced, and an area without size is
    // turned away before the picture is read.
    if (size.isEmpty() || !file || !picture.load(file->openable())) {
        mdiArea->setBackground(plainBackground_);
        return;
    }
    // The picture is stretched to fill the area: 800 by 600 in an area of 1600 by 900 becomes
    // twice as wide but 1.5 times as high.
    mdiArea->setBackground(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// The viewport's first resize also brings the first picture, which the constructor does not load.
bool MDIForm1::eventFilter(QObject *o, QEvent *e) {
    if (o == mdiArea->viewport() && e->type() == QEvent::Resize)
        refreshBackground();
    return Form::eventFilter(o, e);
}

void MDIForm1::Form_QueryUnload(int &cancel, int) {
    // The child windows close first; one that refuses keeps the program open.
    mdiArea->closeAllSubWindows();
    // closeAllSubWindows returns no result, so a refusal shows as a window that is still visible.
    // Windows that closed before it stay closed even though the program goes on.
    for (QMdiSubWindow *sub : mdiArea->subWindowList()) {
        if (sub->isVisible()) {
            cancel = 1;
            return;
        }
    }
}

// Form gives up the area before the program ends, so it no longer refers to this window's mdiArea.
void MDIForm1::Form_Unload(int &) {
    Form::setMdiArea(nullptr);
    core::EndProgram();
}
