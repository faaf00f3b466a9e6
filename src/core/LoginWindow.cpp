/*
 * Signs a user in, from the command line or from a typed name and password, and then opens the
 * main window. Form_Load tries the command line first; if that gives no session, the window stays
 * for typing. cmdOK_Click has the password checked, keeps the proven account in account_ and its
 * posts in posts_, and List1_DblClick has the chosen post looked up again. Each route calls
 * core::startSession before openMainWindow, because the main window reads the session when it
 * loads.
 */
#include "core/LoginWindow.h"

#include "core/Connection.h"
#include "core/ErrorMessages.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "core/Version.h"
#include "platform/settings/SharedSettings.h"
#include "platform/ui/controls/FocusHelpers.h"
#include "platform/ui/dialogs/Dialogs.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

// The longest command line a hand-over may be: ten fields of names and codes
// need a few hundred characters.
constexpr qsizetype kMaxHandOverChars = 4096;

// The window's background: the system's name and the labels of the boxes.
QPixmap loginBackground(QSize size) {
    // A new pixmap has undefined contents, so the gradient has to cover all of it before any text
    // is drawn.
    QPixmap pm(size);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xa8));
    g.setColorAt(1, QColor(0xd8, 0xe8, 0xf8));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont title = p.font();
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(tw(300), tw(200), size.width() - tw(600), tw(450)), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Tessaly 经费管理系统"));
    QFont label = p.font();
    label.setPixelSize(13);
    label.setBold(false);
    p.setFont(label);
    p.setPen(QColor(0x10, 0x30, 0x60));
    // Both labels end at 1000 + 1000 = 2000, which is 70 left of the boxes at 2070, and their tops
    // 1050 and 1440 are those of the boxes. Moving a box in the constructor means moving its label
    // here.
    p.drawText(QRect(tw(1000), tw(1050), tw(1000), tw(254)), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("用户名："));
    p.drawText(QRect(tw(1000), tw(1440), tw(1000), tw(254)), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("密  码："));
    return pm;
}

// The switch is the database's, whichever workstation asks: a switch that
// earlier builds kept in this machine's files is named as counting for
// nothing, so that nobody looks for the fault there.
QString handOverOffMessage(const QString &database) {
    QString text = QStringLiteral("数据库 %1 的设置不接受命令行传入的登录信息（此开关在数据库中，由管理员以 tessaly-admin "
                                  "settings --allow-hand-over 打开），请输入用户名和密码登录。")
                       .arg(database);
    const QStringList oldSwitches = settings::shared::filesWithTheOldHandOverSwitch();
    if (!oldSwitches.isEmpty())
        text += QStringLiteral("\n本机 %1 中较早版本的开关已不再生效。").arg(oldSwitches.join(QStringLiteral("、")));
    return text;
}

}  // namespace

frmLogin::frmLogin() {
    setMdiChild(false);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setCaption(QStringLiteral("Calvett"));
    setFixedSize(tw(5115), tw(3420));
    // Painted once for the fixed size set above; paintEvent just copies it, so another size would
    // need a new picture.
    background_ = loginBackground(size());

    TxtUser = new QLineEdit(this);
    placeTw(TxtUser, 2070, 1050, 1755, 254);
    txtPassword = new QLineEdit(this);
    placeTw(txtPassword, 2070, 1440, 1755, 254);
    txtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit *box : {TxtUser, txtPassword}) {
        box->setFrame(false);
        box->setStyleSheet(QStringLiteral("background: white;"));
        installEnterAsTab(box);
        installSelectAllOnFocus(box);
    }
    TxtUser->installEventFilter(this);

    cmdOK = new QPushButton(QStringLiteral("登录"), this);
    placeTw(cmdOK, 2130, 1860, 746, 300);
    cmdCancel = new QPushButton(QStringLiteral("取消"), this);
    placeTw(cmdCancel, 3060, 1860, 746, 300);
    installEnterAsTab(cmdOK);
    installEnterAsTab(cmdCancel);

    Label1 = new QLabel(this);
    placeTw(Label1, 4260, 600, 750, 300);
    Label1->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));

    List1 = new QListWidget(this);
    placeTw(List1, 2070, 1800, 2895, 930);
    List1->hide();
    Label2 = new QLabel(QStringLiteral("请您选择要登录的岗位"), this);
    placeTw(Label2, 1200, 1800, 885, 585);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont small = Label2->font();
    small.setPixelSize(11);  // three lines fit the prompt's height
    Label2->setFont(small);
    Label2->setStyleSheet(QStringLiteral("color: #FF8000; background: transparent;"));
    Label2->hide();

    setTabOrder(TxtUser, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });

    // Subtracting the window's own centre gives its top-left corner: on a 1920 by 1080 screen a
    // 340 by 230 window goes to 959 - 169 = 790 and 539 - 114 = 425.
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// After a successful hand-over openMainWindow has already unloaded this window, so nothing more is
// done to it here.
void frmLogin::Form_Load() {
    if (tryHandOver())
        return;
    Label1->setText(QStringLiteral("V%1.%2版").arg(core::kVersionMajor).arg(core::kVersionMinor));
}

// Returns true only after the session has started and the main window has been opened. Each false
// leaves this window up for typing; an empty command line does so without a message.
bool frmLogin::tryHandOver() {
    const QString line = core::CommandLine();
    if (line.isEmpty())
        return false;
    // A line of exactly 4096 characters is still read; one of 4097 is refused before it is split
    // or a connection is made.
    if (line.size() > kMaxHandOverChars) {
        // Ten short fields never come near it; nothing of such a line is read.
        dlg::MsgBox(QStringLiteral("命令行传入的登录信息过长，不予受理，请输入用户名和密码登录。"), dlg::vbInformation);
        return false;
    }
    if (!core::ConnectDatabase())
        return false;
    std::optional<core::ActingUser> user;
    try {
        if (!settings::shared::handOverAllowed(db::Db::shared())) {
            // Told apart for the user; handOver refuses it on its own too.
            dlg::MsgBox(handOverOffMessage(db::Db::shared().database().databaseName()), dlg::vbInformation);
            return false;
        }
        // Splitting keeps empty fields, so positions hold: 7,,D1,,P3,,,,, gives ten fields, of
        // which handOver looks up 0, 2 and 4 (employee, department, post). Fewer than ten are
        // refused.
        user = core::handOver(db::Db::shared(), line.split(QLatin1Char(',')));
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
        return false;
    }
    if (!user) {
        // Someone not (or no longer) in that post: nobody is let in unchecked.
        dlg::MsgBox(QStringLiteral("命令行传入的登录信息无效，请重新登录。"), dlg::vbInformation);
        return false;
    }
    core::startSession(*user);
    openMainWindow();
    return true;
}

// Tries the typed name as the superuser's, then as an employee's. An employee with one post goes
// straight on through List1_DblClick; with several, the list appears and the session waits for a
// double click.
void frmLogin::cmdOK_Click() {
    if (TxtUser->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("用户名不能为空!"), dlg::vbInformation);
        return;
    }
    if (txtPassword->text().isEmpty()) {
        dlg::MsgBox(QStringLiteral("密码不能为空!"), dlg::vbInformation);
        return;
    }
    // The earlier session and account go before the new check, so a failed attempt cannot leave an
    // old account_ for List1_DblClick to use.
    core::endSession();
    account_.reset();
    if (!core::ConnectDatabase()) {
        core::EndProgram();
        return;
    }
    try {
        const db::Db db = db::Db::shared();
        // The name must equal kSuperuserName exactly, letter case and blanks included. When his
        // password is refused, the same input still goes on to the employee check.
        if (TxtUser->text() == core::kSuperuserName) {
            if (const auto superuser = core::logInSuperuser(db, txtPassword->text())) {
                core::startSession(*superuser);
                openMainWindow();
                return;
            }
        }
        account_ = core::login::checkAccount(db, TxtUser->text(), txtPassword->text());
        if (!account_) {
            dlg::MsgBox(QStringLiteral("用户名或密码不正确,请重新输入!"), dlg::vbInformation);
            return;
        }
        auto posts = core::login::currentPosts(db, account_->employeeNo());
        if (posts.empty()) {
            dlg::MsgBox(QStringLiteral("对不起，您没有岗位，请选择系统管理员"), dlg::vbOKOnly);
            return;
        }
        // posts_ and List1 are filled in the same order, so a row of the list is also the index
        // into posts_; sorting the list would break this.
        posts_ = std::move(posts);
        List1->clear();
        for (const auto &p : posts_)
            List1->addItem(p.line);
        // The row must be current and selected first, because List1_DblClick takes the post from
        // the list's selection.
        if (posts_.size() == 1) {
            List1->setCurrentRow(0);
            List1_DblClick();
            return;
        }
        showPostChoice(true);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
    }
}

void frmLogin::cmdCancel_Click() { core::EndProgram(); }

void frmLogin::List1_DblClick() {
    const int row = List1->currentRow();
    if (row < 0 || row >= static_cast<int>(posts_.size()) || !List1->currentItem() ||
        !List1->currentItem()->isSelected())
        return;
    if (!account_)
        return;
    const QStringList &values = posts_[static_cast<size_t>(row)].values;
    std::optional<core::ActingUser> user;
    try {
        // Just the department and post codes are taken from the list; logInAt reads the post
        // again, and the session gets those fresh values.
        user = core::logInAt(db::Db::shared(), *account_, values[2], values[4]);
    } catch (const db::DbError &e) {
        core::showProgramNamedError(e);
        return;
    }
    if (!user) {
        // The post was ended or given away since the list was read.
        dlg::MsgBox(QStringLiteral("您现在已不担任该岗位，请重新登录"), dlg::vbInformation);
        return;
    }
    core::startSession(*user);
    openMainWindow();
}

// Call it after core::startSession: loading the main window sets the menus by the session's user
// and post. loggedOn_ is set first because that load already unloads this window.
void frmLogin::openMainWindow() {
    loggedOn_ = true;
    MDIForm1 *main = form<MDIForm1>();  // its load closes this window
    main->Show();
    main->ZOrder();
    Unload();
}

// The list lies over the two buttons: it reaches from 1800 to 2730, they from 1860 to 2160.
// Raising it puts it in front of them.
void frmLogin::showPostChoice(bool visible) {
    List1->setVisible(visible);
    Label2->setVisible(visible);
    if (visible)
        List1->raise();
}

// Escape goes through the button's click, so it takes the same path as the mouse.
void frmLogin::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape) {
        cmdCancel->click();
        return;
    }
    Form::keyPressEvent(e);
}

// Returning to the name box hides the posts, which belong to the name checked last; the event
// itself is still passed on.
bool frmLogin::eventFilter(QObject *o, QEvent *e) {
    if (o == TxtUser && e->type() == QEvent::FocusIn)
        showPostChoice(false);
    return Form::eventFilter(o, e);
}

void frmLogin::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, background_);
}
