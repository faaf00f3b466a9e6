/*
 * Exercises the main window against a test database: which menu items a user's post enables, how
 * an item opens or re-activates a child window, and how closing ends the program; two further
 * tests check how the banner is painted. The fixture seeds one department, employee and post for
 * the whole suite, while privilege rows are wiped before each test. A typical test inserts group
 * and grant rows, fills the log-on context or starts a session, shows the window and compares the
 * enabled controls by name. Dialogs are caught by a script object that must exist before the step
 * expected to raise them. Small dummy windows stand behind a few menu items and record how they
 * were loaded.
 */
#include "core/ActingUser.h"
#include "core/Banner.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "core/LoginWindow.h"
#include "platform/settings/AppSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

// Stand-ins for the working windows of later areas, registered under the
// names the menu opens.
class DummyWindow : public Form {
public:
    // The caption matters beyond display: the About menu test expects it in the list of open
    // windows.
    explicit DummyWindow(const QString &caption) { setCaption(caption); resize(300, 200); }
    int loads = 0;
    // Tests set this to make the window veto its own closing; TearDown resets it so the main
    // window can unload.
    bool refuseClose = false;
    // Empty when no override cursor was set during the load, and also before any load has
    // happened.
    std::optional<Qt::CursorShape> cursorAtLoad;

protected:
    void Form_Load() override {
        // Counted so that a test can tell a window brought forward from one loaded a second time.
        ++loads;
        // The cursor has to be sampled here, during the load, because it is expected to be gone
        // again by the time the menu click returns.
        const QCursor *c = QApplication::overrideCursor();
        cursorAtLoad = c ? std::optional<Qt::CursorShape>(c->shape()) : std::nullopt;
    }
    // A non-zero cancel keeps the window open, which in turn makes the main window's close()
    // return false.
    void Form_QueryUnload(int &cancel, int) override { cancel = refuseClose ? 1 : 0; }
};
// Each dummy is a class of its own because Form::instanceOf() looks windows up by type; a shared
// class could not be told apart there.
class Dummy预算计划 : public DummyWindow {
public:
    Dummy预算计划() : DummyWindow(QStringLiteral("预算计划")) {}
};
class Dummy经费运行情况 : public DummyWindow {
public:
    Dummy经费运行情况() : DummyWindow(QStringLiteral("经费运行情况")) {}
};
class Dummy报销支付确认 : public DummyWindow {
public:
    Dummy报销支付确认() : DummyWindow(QStringLiteral("报销支付确认")) {}
};

// The About menu and its two items stay enabled with no grant at all, so every expected list
// starts from these names. Tests sort after adding to it, to match enabledControls().
const QStringList kAlwaysEnabled = {QStringLiteral("关于"), QStringLiteral("关于软件"), QStringLiteral("联系我们")};

class MainWindowTest : public test::DbTest {
protected:
    // These rows outlive the single test. SetUp clears only the two privilege tables, so a test
    // that changes or adds an employee, post or department has to put things back itself.
    static void SetUpTestSuite() {
        DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(QStringLiteral("D1"), QStringLiteral("财务处"));
        // The last argument need not be a real password hash, since tests put employee 1002
        // straight into the log-on context and no password is checked.
        org.employee(QStringLiteral("1002"), QStringLiteral("王芳"), QStringLiteral("x"));
        org.post(QStringLiteral("P1"), QStringLiteral("处长"), QStringLiteral("D1"), QStringLiteral("1002"));
        registerWindow<Dummy预算计划>(QStringLiteral("frm预算计划"));
        registerWindow<Dummy经费运行情况>(QStringLiteral("frm经费运行情况"));
        registerWindow<Dummy报销支付确认>(QStringLiteral("frm报销支付确认"));
    }

    void SetUp() override {
        clearTables({QStringLiteral("GroupPrivilege"), QStringLiteral("岗位权限设置")});
        // Closing the main window ends the program; the empty handler lets a test go through that
        // and read programEnded() afterwards.
        core::setEndProgramHandler([] {});
        core::resetProgramEnded();
    }

    // The order matters: the main window is unloaded while the empty end-of-program handler is
    // still in place, and the ended flag is reset only afterwards because unloading may set it.
    // The session and log-on context go last, once no window is left that could use them.
    void TearDown() override {
        if (Form *f = Form::instanceOf(typeid(MDIForm1))) {
            // A child still refusing to close, for instance after a failed assertion, would block
            // the unload and leak the window into the next test.
            for (Form *child : Form::loadedForms())
                if (auto *d = dynamic_cast<DummyWindow *>(child))
                    d->refuseClose = false;
            f->Unload();
        }
        // No event loop runs between tests, so objects handed to deleteLater() are destroyed here
        // explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::setEndProgramHandler(nullptr);
        core::resetProgramEnded();
        core::endSession();
        core::logon().clear();
    }

    // Fills in the context by hand and starts no session, so the window sees a user number and a
    // post with no log-in behind them. That is enough for an ordinary employee's grants but not
    // for superuser rights.
    static MDIForm1 *openMain(const QString &userId, const QString &postCode) {
        core::logon().clear();
        core::logon().LogonUserId = userId;
        core::logon().LogonPostCode = postCode;
        MDIForm1 *m = form<MDIForm1>();
        m->Show();
        return m;
    }
    // The superuser's own log-in, which alone opens every item to him.
    static MDIForm1 *openAsSuperuser() {
        test::startSuperuserSession(db());
        MDIForm1 *m = form<MDIForm1>();
        m->Show();
        return m;
    }

    // popedom is a QVariant so that a test can store Null, which the gating answers with an error,
    // as well as 1 or 0.
    static void group(const QString &groupId, const QString &formName, const QVariant &popedom) {
        db().exec(QStringLiteral("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES (?, ?, ?)"),
                  {groupId, formName, popedom});
    }
    // Ties a privilege group to a post; with granted = 0 the row exists but the group's items stay
    // disabled.
    static void grant(const QString &groupId, const QString &post, int granted) {
        db().exec(QStringLiteral("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES (?, ?, ?)"),
                  {groupId, post, granted});
    }

    // Names of the enabled menu controls, separators left out.
    static QStringList enabledControls(const MDIForm1 *m) {
        QStringList names;
        for (QAction *a : m->menuControls())
            if (!a->isSeparator() && a->isEnabled())
                names << a->objectName();
        names.sort();
        return names;
    }

    // ASSERT_NE leaves only this helper, not the calling test, so a missing control is reported
    // here and the test runs on.
    static void click(MDIForm1 *m, const char *control) {
        QAction *a = m->menuControl(QString::fromUtf8(control));
        ASSERT_NE(a, nullptr) << control;
        a->trigger();
    }

    // Null when no child is active or when the active subwindow does not hold a Form.
    static Form *activeChild(MDIForm1 *m) {
        QMdiSubWindow *s = m->mdiArea->activeSubWindow();
        return s ? qobject_cast<Form *>(s->widget()) : nullptr;
    }
};

struct GroupRow {
    const char *group;
    const char *formName;
    QVariant popedom;
};
struct PostRow {
    const char *group;
    const char *post;
    int granted;
};
// One row of the gating table. For an item to be enabled, some group must list its exact name with
// popedom 1 and be granted to the logged-on post. In the case with two groups, 合同管理 is 1 in G2 and
// 0 in G1 and so is enabled, while 基础设置 has only a 0 and stays off. An item does not need its
// top-level menu granted, nor does it enable that menu.
struct GatingCase {
    const char *what;
    std::vector<GroupRow> groups;
    std::vector<PostRow> posts;
    // May be in any order and leaves out the About entries; the test adds those and sorts.
    QStringList enabledBesidesAbout;
};

// The post that logs on is "P1".
const GatingCase kGating[] = {
    {"no grant", {{"G1", "经费Tessaly", 1}, {"G1", "年度预算计划编制", 1}}, {}, {}},
    {"grants for another post", {{"G1", "经费Tessaly", 1}}, {{"G1", "P2", 1}}, {}},
    {"group not granted (授权 = 0)", {{"G1", "经费Tessaly", 1}}, {{"G1", "P1", 0}}, {}},
    {"item granted without its top-level menu", {{"G1", "年度预算计划编制", 1}}, {{"G1", "P1", 1}},
     {QStringLiteral("年度预算计划编制")}},
    {"top-level menus granted with their items",
     {{"G1", "经费Tessaly", 1}, {"G1", "年度预算计划编制", 1}, {"G1", "报销管理", 1}, {"G1", "报销支付确认", 1},
      {"G1", "课题信息", 0}},
     {{"G1", "P1", 1}},
     {QStringLiteral("经费Tessaly"), QStringLiteral("年度预算计划编制"), QStringLiteral("报销管理"),
      QStringLiteral("报销支付确认")}},
    {"true in one group wins over false in another, in any row order",
     {{"G2", "合同管理", 1}, {"G2", "合同事务处理", 1}, {"G1", "合同管理", 0}, {"G1", "合同事务处理", 0},
      {"G1", "合同建档", 1}, {"G2", "合同建档", 0}, {"G1", "基础设置", 0}},
     {{"G2", "P1", 1}, {"G1", "P1", 1}},
     {QStringLiteral("合同管理"), QStringLiteral("合同事务处理"), QStringLiteral("合同建档")}},
    {"only groups granted to the post count",
     {{"G1", "统计报表YS", 0}, {"G3", "统计报表YS", 1}}, {{"G1", "P1", 1}, {"G3", "P1", 0}}, {}},
    {"names in other letter case or naming windows change nothing",
     {{"G1", "经费tessaly", 1}, {"G1", "统计报表ys", 1}, {"G1", "frm预算计划", 1}, {"G1", "年度预算计划编制", 1}},
     {{"G1", "P1", 1}},
     {QStringLiteral("年度预算计划编制")}},
};

TEST_F(MainWindowTest, MenuGatingFollowsThePostsPrivilegeGroups) {
    for (const GatingCase &c : kGating) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so rows of the previous case would otherwise still
        // grant their items.
        clearTables({QStringLiteral("GroupPrivilege"), QStringLiteral("岗位权限设置")});
        for (const GroupRow &g : c.groups)
            group(QString::fromUtf8(g.group), QString::fromUtf8(g.formName), g.popedom);
        for (const PostRow &p : c.posts)
            grant(QString::fromUtf8(p.group), QString::fromUtf8(p.post), p.granted);
        // Created before the window so that a dialog raised while it loads is recorded; a correct
        // gating raises none.
        dlg::DialogScript script;
        MDIForm1 *m = openMain(QStringLiteral("1002"), QStringLiteral("P1"));
        QStringList expected = kAlwaysEnabled + c.enabledBesidesAbout;
        expected.sort();
        EXPECT_EQ(enabledControls(m), expected);
        EXPECT_TRUE(script.asked().empty());
        // Unloading and flushing the deferred deletion makes the next case start with a newly
        // loaded window, gated by its own rows.
        m->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The grants of a post count only while the user stands at it: once it has
// ended, gone to another or he has left, it enables nothing.
TEST_F(MainWindowTest, APostHeNoLongerStandsAtEnablesNothing) {
    group(QStringLiteral("G1"), QStringLiteral("经费Tessaly"), 1);
    group(QStringLiteral("G1"), QStringLiteral("年度预算计划编制"), 1);
    grant(QStringLiteral("G1"), QStringLiteral("P1"), 1);
    // Each pair holds a statement that takes the post away and one that undoes it, so the losses
    // are tested one at a time. The last pair ends the department, which disables the post's items
    // just as ending the post does.
    const std::pair<const char *, const char *> losses[] = {
        {"UPDATE 岗位信息new SET 终止日期 = '2021-01-01 00:00:00' WHERE 岗位代号 = 'P1'",
         "UPDATE 岗位信息new SET 终止日期 = NULL WHERE 岗位代号 = 'P1'"},
        {"UPDATE 岗位信息new SET 工号 = 'X9' WHERE 岗位代号 = 'P1'", "UPDATE 岗位信息new SET 工号 = '1002' WHERE 岗位代号 = 'P1'"},
        {"UPDATE 员工档案 SET 离职日期 = '2021-01-01 00:00:00' WHERE 工号 = '1002'",
         "UPDATE 员工档案 SET 离职日期 = NULL WHERE 工号 = '1002'"},
        {"UPDATE 职能部门new SET 终止日期 = '2021-01-01 00:00:00' WHERE 职能部门编号 = 'D1'",
         "UPDATE 职能部门new SET 终止日期 = NULL WHERE 职能部门编号 = 'D1'"},
    };
    QStringList nothing = kAlwaysEnabled;
    nothing.sort();
    for (const auto &[lose, restore] : losses) {
        SCOPED_TRACE(lose);
        db().exec(QString::fromUtf8(lose));
        dlg::DialogScript script;
        MDIForm1 *m = openMain(QStringLiteral("1002"), QStringLiteral("P1"));
        // EXPECT rather than ASSERT, so that a failure still reaches the restoring statement below
        // and the shared rows stay intact for later tests.
        EXPECT_EQ(enabledControls(m), nothing);
        m->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db().exec(QString::fromUtf8(restore));
    }
}

TEST_F(MainWindowTest, SuperuserGetsEveryItemWithoutReadingPrivileges) {
    // A row that would stop the gating with an error if it were read.
    group(QStringLiteral("G1"), QStringLiteral("经费Tessaly"), QVariant());
    grant(QStringLiteral("G1"), QStringLiteral("P1"), 1);
    dlg::DialogScript script;
    MDIForm1 *m = openAsSuperuser();
    // The exact size makes an added or dropped control show up here. The loop then checks whatever
    // menuControls() returns, without the separator filter of enabledControls().
    EXPECT_EQ(m->menuControls().size(), 65);
    for (QAction *a : m->menuControls())
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(script.asked().empty());
}

// The superuser is his log-in's flag: an employee whose number is the
// superuser's word gets the items his post's groups grant, and a context
// that merely names him, no session of his behind it, gets none.
TEST_F(MainWindowTest, AnEmployeeNumberedLikeTheSuperuserGetsHisPostsItemsOnly) {
    test::OrgBuilder org(db());
    org.employee(core::kSuperuserId, QStringLiteral("同名者"), test::quickPasswordHash(QStringLiteral("pw")));
    org.post(QStringLiteral("P9"), QStringLiteral("科员"), QStringLiteral("D1"), core::kSuperuserId);
    group(QStringLiteral("G1"), QStringLiteral("年度预算计划编制"), 1);
    grant(QStringLiteral("G1"), QStringLiteral("P9"), 1);
    QStringList granted = kAlwaysEnabled + QStringList{QStringLiteral("年度预算计划编制")};
    granted.sort();
    QStringList nothing = kAlwaysEnabled;
    nothing.sort();
    dlg::DialogScript script;
    // A real log-in with the employee's password at post P9, so a session exists but carries no
    // superuser flag; only G1's single item is expected besides the About entries.
    test::startSessionAs(db(), core::kSuperuserId, QStringLiteral("pw"), QStringLiteral("D1"), QStringLiteral("P9"));
    MDIForm1 *m = form<MDIForm1>();
    m->Show();
    EXPECT_EQ(enabledControls(m), granted);
    m->Unload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The session must be over before the second window opens, otherwise the context would not be
    // the bare name this half is about.
    core::endSession();
    m = openMain(core::kSuperuserId, QString());
    EXPECT_EQ(enabledControls(m), nothing);
    EXPECT_TRUE(script.asked().empty()) << script.lastText().toStdString();
    // These rows lie outside the tables SetUp clears, and an employee bearing the superuser's
    // number would otherwise stay for later tests.
    db().exec(QStringLiteral("DELETE FROM 岗位信息new WHERE 岗位代号 = 'P9'"));
    db().exec(QStringLiteral("DELETE FROM 岗位员工new WHERE 岗位代号 = 'P9'"));
    db().exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = ?"), {core::kSuperuserId});
}

// One group holds a valid row and a row with a Null popedom. The error is reported once, the
// window still opens, and the valid row's menu stays disabled too, so a failed reading never
// leaves a half-applied set of grants.
TEST_F(MainWindowTest, BadPrivilegeRowStopsTheGatingWithItsErrorNumber) {
    group(QStringLiteral("G1"), QStringLiteral("经费Tessaly"), 1);
    group(QStringLiteral("G1"), QStringLiteral("年度预算计划编制"), QVariant());
    grant(QStringLiteral("G1"), QStringLiteral("P1"), 1);
    dlg::DialogScript script;
    MDIForm1 *m = openMain(QStringLiteral("1002"), QStringLiteral("P1"));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->text, QStringLiteral("错误号：94\n错误描述：无效使用 Null"));
    EXPECT_EQ(script.last()->title, QStringLiteral("提示"));
    EXPECT_EQ(script.last()->buttons, dlg::vbInformation);
    QStringList expected = kAlwaysEnabled;
    expected.sort();
    EXPECT_EQ(enabledControls(m), expected);  // no grant was applied
}

TEST_F(MainWindowTest, MenuItemOpensItsWindowOnceAndBringsItForward) {
    MDIForm1 *m = openAsSuperuser();
    click(m, "年度预算计划编制");
    auto *plan = dynamic_cast<Dummy预算计划 *>(Form::instanceOf(typeid(Dummy预算计划)));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(activeChild(m), plan);
    // Child windows must not be modal, or the menu could not be used to reach another one.
    EXPECT_FALSE(plan->isModalShown());

    click(m, "经费运行情况");
    EXPECT_EQ(activeChild(m), Form::instanceOf(typeid(Dummy经费运行情况)));

    // The window is already open but behind the other one. The same object must become active,
    // with its load count still 1 and two subwindows in total.
    click(m, "年度预算计划编制");
    EXPECT_EQ(activeChild(m), plan);
    EXPECT_EQ(plan->loads, 1);
    EXPECT_EQ(m->mdiArea->subWindowList().size(), 2);
}

TEST_F(MainWindowTest, SlowWindowsLoadUnderTheHourglass) {
    MDIForm1 *m = openAsSuperuser();
    click(m, "报销支付确认");
    auto *pay = dynamic_cast<Dummy报销支付确认 *>(Form::instanceOf(typeid(Dummy报销支付确认)));
    ASSERT_NE(pay, nullptr);
    // An empty optional compares unequal to any shape, so this also fails when no override cursor
    // was set.
    EXPECT_TRUE(pay->cursorAtLoad == Qt::WaitCursor);
    // The override must be taken off again after loading, or the whole application would keep the
    // hourglass.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    click(m, "年度预算计划编制");
    auto *plan = dynamic_cast<Dummy预算计划 *>(Form::instanceOf(typeid(Dummy预算计划)));
    ASSERT_NE(plan, nullptr);
    EXPECT_FALSE(plan->cursorAtLoad.has_value());
}

TEST_F(MainWindowTest, ItemOfAPartNotInstalledSaysSo) {
    MDIForm1 *m = openAsSuperuser();
    dlg::DialogScript script;
    // No window is registered for this item in the suite, so the click ends in a message, with no
    // empty subwindow and no hourglass left behind.
    click(m, "合同建档");
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("该功能尚未安装")});
    EXPECT_TRUE(m->mdiArea->subWindowList().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, ContactOpensTheSuppliersAddress) {
    MDIForm1 *m = openAsSuperuser();
    dlg::DialogScript script;
    click(m, "联系我们");
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.last()->kind, QStringLiteral("OpenWith"));
    EXPECT_EQ(script.last()->text, settings::contactUrl());

    // No browser: the user is told, the program goes on.
    script.clear();
    // Answers the request to open the address with false, as if it had failed. Two texts are then
    // recorded: the request itself and the message that repeats the address for the user.
    script.answerWith([](const dlg::Asked &) { return QVariant(false); });
    click(m, "联系我们");
    EXPECT_EQ(script.texts().size(), 2);
    EXPECT_TRUE(script.lastText().contains(settings::contactUrl()));
    EXPECT_FALSE(core::programEnded());
}

TEST_F(MainWindowTest, AboutMenuListsTheOpenWindows) {
    MDIForm1 *m = openAsSuperuser();
    click(m, "年度预算计划编制");
    click(m, "经费运行情况");
    auto *about = m->menuBar->findChild<QMenu *>(QStringLiteral("关于"));
    ASSERT_NE(about, nullptr);
    // The window list is built when the menu is about to show; the signal is emitted by hand
    // because the menu is not popped up here.
    emit about->aboutToShow();
    QStringList entries;
    QAction *first = nullptr;
    for (QAction *a : about->actions()) {
        if (a->isSeparator() || a->objectName() == QStringLiteral("关于软件") ||
            a->objectName() == QStringLiteral("联系我们"))
            continue;
        // The check mark becomes " *" in the text, so one comparison covers numbering, caption and
        // which window is active.
        entries << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        if (!first)
            first = a;
    }
    EXPECT_EQ(entries, QStringList({QStringLiteral("&1 预算计划"), QStringLiteral("&2 经费运行情况 *")}));
    ASSERT_NE(first, nullptr);
    first->trigger();
    EXPECT_EQ(activeChild(m), Form::instanceOf(typeid(Dummy预算计划)));

    emit about->aboutToShow();  // rebuilt, not appended
    // Two window entries, one separator and the two fixed items; appending on the second showing
    // would give more.
    EXPECT_EQ(about->actions().size(), 2 + 1 + 2);
}

TEST_F(MainWindowTest, LoadClosesTheLogInWindow) {
    form<frmLogin>();
    ASSERT_TRUE(isFormLoaded<frmLogin>());
    openAsSuperuser();
    EXPECT_FALSE(isFormLoaded<frmLogin>());
}

TEST_F(MainWindowTest, ClosingTheMainWindowClosesChildrenFirstThenEndsTheProgram) {
    MDIForm1 *m = openAsSuperuser();
    click(m, "年度预算计划编制");
    click(m, "经费运行情况");
    auto *plan = dynamic_cast<DummyWindow *>(Form::instanceOf(typeid(Dummy预算计划)));
    ASSERT_NE(plan, nullptr);
    plan->refuseClose = true;

    // The other child has agreed and is gone even though the close as a whole failed: a refusal
    // does not bring back windows already closed.
    EXPECT_FALSE(m->close());  // a child that refuses keeps the program running
    EXPECT_FALSE(core::programEnded());
    EXPECT_TRUE(isFormLoaded<MDIForm1>());
    EXPECT_TRUE(isFormLoaded<Dummy预算计划>());
    EXPECT_FALSE(isFormLoaded<Dummy经费运行情况>());

    plan->refuseClose = false;
    EXPECT_TRUE(m->close());
    EXPECT_FALSE(isFormLoaded<Dummy预算计划>());
    EXPECT_TRUE(core::programEnded());
}

TEST_F(MainWindowTest, BackgroundPictureIsStretchedAtEachResizeAndDropsWhenMissing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MDI.BMP"));
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0x40));
    ASSERT_TRUE(picture.save(path, "BMP"));

    MDIForm1 *m = openAsSuperuser();
    // Taken before a picture is set, to compare with the background after the file has
    // disappeared.
    const QBrush plain = m->mdiArea->background();
    m->setBackgroundPath(path);
    dlg::DialogScript script;
    m->showNormal();
    // Two sizes show that the texture is made anew for each resize. The picture has a single
    // colour, so stretching cannot change it, and the bottom right pixel proves that it reaches
    // the far corner.
    for (QSize size : {QSize(700, 500), QSize(900, 640)}) {
        m->resize(size);
        QCoreApplication::processEvents();
        const QPixmap bg = m->mdiArea->background().texture();
        EXPECT_EQ(bg.size(), m->mdiArea->viewport()->size());
        EXPECT_EQ(bg.toImage().pixelColor(bg.width() - 1, bg.height() - 1), QColor(0x20, 0x80, 0x40));
    }

    QFile::remove(path);
    // Differs from the last size so that a resize really takes place; that is when the missing
    // file is noticed, and the plain background returns without a dialog.
    m->resize(800, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->mdiArea->background().texture().isNull());
    EXPECT_EQ(m->mdiArea->background(), plain);
    EXPECT_TRUE(script.asked().empty());
}

// Strips start at 9150 and follow every 300 units while their left edge lies below width - 4000,
// where the right end begins. For 13150 that limit is 9150, so none fits; 13151 gives 9151 and one
// strip; 14000 gives 10000 and strips at 9150, 9450 and 9750. The right end comes last in the
// list, covering whatever part of a strip runs past the limit.
TEST(Banner, StripsRepeatUpToTheRightEnd) {
    using core::banner::Copy;
    const QRect strip(8850, 0, 300, 810);
    const QRect end(8850, 0, 15420 - 8850, 810);
    const struct {
        int width;
        std::vector<int> stripsAt;
    } cases[] = {
        {6000, {}}, {13150, {}}, {13151, {9150}}, {13450, {9150}}, {13451, {9150, 9450}},
        {14000, {9150, 9450, 9750}},
    };
    for (const auto &c : cases) {
        std::vector<Copy> expected;
        for (int x : c.stripsAt)
            expected.push_back({strip, QRect(x, 0, 300, 810)});
        expected.push_back({end, QRect(c.width - 4000, 0, 4000, 810)});
        EXPECT_EQ(core::banner::stretchCopies(c.width, 810), expected) << "width " << c.width;
    }
    // 10000 strips and the right end; without a bound this width would call for over three million
    // copies.
    EXPECT_EQ(core::banner::stretchCopies(1'000'000'000, 810).size(), 10001u);  // the loop is bounded
}

// Checks the painted pixels, where the previous test checks only the rectangles. One pixel is 15
// of the units used there: the strip starts at 8850 / 15 = 590, is 300 / 15 = 20 wide, and its
// first copy lands at 9150 / 15 = 610.
TEST(Banner, WideBannerRepeatsTheStripOverTheBitmapsRightEnd) {
    BannerBox box;
    box.resize(1400, core::banner::kHeightPx);
    const QImage shot = box.grab().toImage();
    const QImage bitmap = core::banner::bitmap().toImage();
    // x = 880 lies in the repeated strips (610 .. 1133): a copy of the strip
    // column 590 + (880 - 610) % 20, not the bitmap's own column 880, which
    // holds one of the bars of the right end.
    ASSERT_NE(bitmap.pixelColor(880, 40), bitmap.pixelColor(600, 40));
    for (int y : {5, 30, 40})
        EXPECT_EQ(shot.pixelColor(880, y), bitmap.pixelColor(600, y)) << y;
    // The right end shows the bitmap's right end.
    EXPECT_EQ(shot.pixelColor(1399, 30), bitmap.pixelColor(1027, 30));
}

}  // namespace
