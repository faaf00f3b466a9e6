// MDIForm1: the main window with the menu, shown after log-in.
#pragma once
#include "core/Banner.h"
#include "platform/ui/forms/Form.h"

#include <QHash>
#include <QMdiArea>
#include <QMenuBar>

// The main window: the frame that holds the banner, the main menu and every
// working window as a child. Its menu items are enabled by the privilege
// groups of the logged-on post; closing it ends the program.
class MDIForm1 : public Form {
public:
    MDIForm1();

    QMenuBar *menuBar;
    BannerBox *Picture1;
    QMdiArea *mdiArea;

    // Enables only the menu controls that the post's privilege groups grant
    // (and the always-enabled 关于 menu). Run by the load for everyone but the
    // superuser.
    void 权限设置();

    // A menu control by its name (a top-level menu's action, an item or a
    // separator); nullptr when the menu has none of that name. The names are
    // those of GroupPrivilege.FormName.
    QAction *menuControl(const QString &name) const;
    QList<QAction *> menuControls() const { return controls_.values(); }

    // The background picture of the document area ("MDI.BMP" in the program
    // folder); read again at every resize.
    static QString defaultBackgroundPath();
    void setBackgroundPath(const QString &path);

    // Opens a window of the menu by its registered name, modeless and in
    // front; tells the user when that part of the system is not installed.
    static void openMenuWindow(const QString &windowName, bool hourglass, int mode);
    // "联系我们": the supplier's address in the desktop's browser.
    static void contactSupplier();

protected:
    void Form_Load() override;
    void Form_QueryUnload(int &cancel, int unloadMode) override;
    void Form_Unload(int &cancel) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void buildMenus();
    void fillWindowList(QMenu *menu);
    void refreshBackground();

    QHash<QString, QAction *> controls_;
    QList<QAction *> windowListActions_;
    QBrush plainBackground_;
    QString backgroundPath_;
};
