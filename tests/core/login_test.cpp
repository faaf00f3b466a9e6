#include "core/ActingUser.h"
#include "core/Connection.h"
#include "core/LoginData.h"
#include "core/LogonContext.h"
#include "core/MainWindow.h"
#include "core/Program.h"
#include "core/LoginWindow.h"
#include "platform/db/Schema.h"
#include "platform/security/Password.h"
#include "platform/settings/AppSettings.h"
#include "platform/db/GuardedWrite.h"
#include "platform/settings/SharedSettings.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "support/AnotherUser.h"
#include "support/OrgBuilder.h"
#include "support/QueryPlans.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSysInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

namespace {

const QString kWrong = QStringLiteral("用户名或密码不正确,请重新输入!");
const QString kNoPost = QStringLiteral("对不起，您没有岗位，请选择系统管理员");

// Keys for what a keyboard can type; other characters arrive as an input
// method would deliver them.
void typeInto(QLineEdit *box, const QString &text) {
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClicks(box, QString(c));
        else
            box->insert(QString(c));
    }
}

class Login : public test::DbTest {
protected:
    static void SetUpTestSuite() {
        test::DbTest::SetUpTestSuite();
        test::OrgBuilder org(db());
        org.department(QStringLiteral("D1"), QStringLiteral("财务处"));
        org.department(QStringLiteral("D2"), QStringLiteral("教务处"));
        org.post(QStringLiteral("P1"), QStringLiteral("会计"), QStringLiteral("D1"), QStringLiteral("A100"));
        org.post(QStringLiteral("P2"), QStringLiteral("处长"), QStringLiteral("D2"), QStringLiteral("A100"));
        org.post(QStringLiteral("P3"), QStringLiteral("出纳"), QStringLiteral("D1"), QStringLiteral("B200"));
        // Posts A100 is assigned to and may not act in now: one has ended,
        // one is another's.
        org.post(QStringLiteral("P4"), QStringLiteral("科长"), QStringLiteral("D1"), QStringLiteral("A100"));
        db().exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = 'P4'"), {QDate(2021, 6, 30)});
        org.post(QStringLiteral("P5"), QStringLiteral("副处长"), QStringLiteral("D2"), QStringLiteral("B200"));
        org.employee(QStringLiteral("A100"), QStringLiteral("王芳"), QStringLiteral("secret"));  // legacy text
        org.employee(QStringLiteral("B200"), QStringLiteral("李娜"), security::hashPassword(QStringLiteral("pw2")));
        org.employee(QStringLiteral("C300"), QStringLiteral("赵敏"), QStringLiteral("pw3"), QDate(2024, 1, 1));
        org.employee(QStringLiteral("D400"), QStringLiteral("周杰"), QStringLiteral("pw4"));
        org.employee(QStringLiteral("E500"), QStringLiteral("孙丽"), QStringLiteral("set below"));
        db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = NULL WHERE 工号 = 'E500'"));
        org.employee(QStringLiteral("F600"), QStringLiteral("钱进"), QString());
        org.employee(QStringLiteral("G700"), QStringLiteral("吴静"), QStringLiteral("   "));
        // H800's one post, in force, stands in a department that has ended.
        org.department(QStringLiteral("D3"), QStringLiteral("旧处"), QString(), QDate(2022, 7, 1));
        org.employee(QStringLiteral("H800"), QStringLiteral("郑和"), QStringLiteral("pw8"));
        org.post(QStringLiteral("P6"), QStringLiteral("科长"), QStringLiteral("D3"), QStringLiteral("H800"));
        db().exec(QStringLiteral("UPDATE 员工档案 SET 帐号密码 = '' WHERE 工号 = 'F600'"));
        org.assign(QStringLiteral("A100"), QStringLiteral("P1"), true);
        org.assign(QStringLiteral("A100"), QStringLiteral("P2"), false);
        org.assign(QStringLiteral("A100"), QStringLiteral("P3"), false, QDate(2020, 1, 1));  // ended
        org.assign(QStringLiteral("A100"), QStringLiteral("P4"), false);
        org.assign(QStringLiteral("A100"), QStringLiteral("P5"), false);
        org.assign(QStringLiteral("B200"), QStringLiteral("P3"), true);
        org.assign(QStringLiteral("C300"), QStringLiteral("P1"), true);
        org.assign(QStringLiteral("E500"), QStringLiteral("P1"), true);
        org.assign(QStringLiteral("F600"), QStringLiteral("P1"), true);
        org.assign(QStringLiteral("G700"), QStringLiteral("P1"), true);
        // P5 names B200 as its holder, but he was never assigned to it.
        db().exec(QStringLiteral("DELETE FROM 岗位员工new WHERE 员工代号 = 'B200' AND 岗位代号 = 'P5'"));
        test::writeSettingsFor(database()->settings());
    }

    void SetUp() override {
        core::setCommandLine(QString());
        core::resetProgramEnded();
        core::setEndProgramHandler([this] { ++ends; });
        core::logon().clear();
    }

    void TearDown() override {
        for (Form *f : Form::loadedForms())
            f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::setEndProgramHandler({});
        core::setCommandLine(QString());  // no later suite's log-in window takes it up
        // The log-in reopens the shared connection; point it back at the suite's database.
        db::Db::open(database()->settings());
    }

    // Types into the boxes and presses OK as a user would.
    frmLogin *logIn(const QString &user, const QString &password) {
        frmLogin *f = form<frmLogin>();
        f->Show();
        f->TxtUser->setFocus();
        typeInto(f->TxtUser, user);
        typeInto(f->txtPassword, password);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
        return f;
    }

    static int employeeRows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案")).toInt(); }

    int ends = 0;
};

TEST_F(Login, EmptyBoxesAreRefusedFirst) {
    dlg::DialogScript s;
    frmLogin *f = logIn(QString(), QStringLiteral("x"));
    f->TxtUser->setText(QStringLiteral("A100"));
    f->txtPassword->clear();
    f->cmdOK_Click();
    EXPECT_EQ(s.texts(), (QStringList{QStringLiteral("用户名不能为空!"), QStringLiteral("密码不能为空!")}));
    EXPECT_EQ(s.asked()[0].buttons, dlg::vbInformation);
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
}

TEST_F(Login, WrongPasswordAndLetterCaseAreRefusedAndBoxesKeepTheirText) {
    struct Case { const char *user; const char *password; };
    for (const Case &c : {Case{"A100", "wrong"}, Case{"a100", "secret"}, Case{" A100", "secret"},
                          Case{"B200", "PW2"}, Case{"nobody", "secret"}}) {
        dlg::DialogScript s;
        frmLogin *f = logIn(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(s.texts(), QStringList{kWrong}) << c.user << "/" << c.password;
        EXPECT_EQ(f->TxtUser->text(), QString::fromUtf8(c.user));
        EXPECT_EQ(f->txtPassword->text(), QString::fromUtf8(c.password));
        EXPECT_FALSE(isFormLoaded<MDIForm1>());
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Login, InjectionStringsAreOnlyWrongPasswords) {
    const int before = employeeRows();
    for (const char *hostile : {"' OR '1'='1", "A100'--", "A100'; DELETE FROM 员工档案; --", "x\" OR 1=1 /*", ";"}) {
        dlg::DialogScript s;
        frmLogin *f = logIn(QString::fromUtf8(hostile), QString::fromUtf8(hostile));
        EXPECT_EQ(s.texts(), QStringList{kWrong}) << hostile;
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(employeeRows(), before);
}

// A NULL, empty or blank stored password matches nothing, as NULL does:
// blanks typed into the box are not trimmed into a match either.
TEST_F(Login, AnAccountWithoutAPasswordCannotLogIn) {
    for (const char *user : {"E500", "F600", "G700"}) {
        for (const char *typed : {" ", "   ", "NULL", "x"}) {
            dlg::DialogScript s;
            frmLogin *f = logIn(QString::fromUtf8(user), QString::fromUtf8(typed));
            EXPECT_EQ(s.texts(), QStringList{kWrong}) << user << " '" << typed << "'";
            EXPECT_FALSE(isFormLoaded<MDIForm1>());
            f->Unload();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Whether an employee number exists cannot be told by the time of the
// answer: an unknown number, or one without a password or with a plain one,
// costs exactly the hash check a hashed password costs, one check with the
// same cost parameters.
TEST_F(Login, UnknownNumbersCostTheHashCheckOfKnownOnes) {
    std::vector<QString> checked;
    security::setHashCheckObserver([&](const QString &hash) { checked.push_back(hash); });
    // "$argon2id$v=19$m=…,t=…,p=…": what a check of the hash costs.
    const auto costOf = [](const QString &hash) { return hash.section(QLatin1Char('$'), 0, 3); };
    QString knownCost;
    for (const char *user : {"B200", "nobody", "E500", "G700", "A100"}) {
        checked.clear();
        EXPECT_FALSE(core::login::checkAccount(db::Db::shared(), QString::fromUtf8(user), QStringLiteral("wrong")));
        ASSERT_EQ(checked.size(), 1u) << user;
        if (knownCost.isEmpty())
            knownCost = costOf(checked.front());  // B200's own hash
        EXPECT_EQ(costOf(checked.front()), knownCost) << user;
    }
    security::setHashCheckObserver({});
    EXPECT_TRUE(knownCost.startsWith(QStringLiteral("$argon2id$v=19$m="))) << knownCost.toStdString();
}

TEST_F(Login, BlanksAroundNameEndAndPasswordAreIgnored) {
    dlg::DialogScript s;
    logIn(QStringLiteral("B200  "), QStringLiteral("  pw2 "));
    EXPECT_TRUE(s.asked().empty()) << s.lastText().toStdString();
    ASSERT_TRUE(isFormLoaded<MDIForm1>());
    EXPECT_EQ(core::logon().LogonUserId, QStringLiteral("B200"));  // the stored number, not the typed text
}

TEST_F(Login, OnePostOpensTheMainWindowAtOnce) {
    dlg::DialogScript s;
    frmLogin *f = logIn(QStringLiteral("B200"), QStringLiteral("pw2"));
    (void)f;
    ASSERT_TRUE(isFormLoaded<MDIForm1>());
    EXPECT_FALSE(isFormLoaded<frmLogin>());
    const core::LogonContext &c = core::logon();
    EXPECT_EQ(c.fields(), (QStringList{QStringLiteral("B200"), QStringLiteral("李娜"), QStringLiteral("D1"),
                                       QStringLiteral("财务处"), QStringLiteral("P3"), QStringLiteral("出纳"),
                                       QStringLiteral("DC"), QStringLiteral("职能部门"), QStringLiteral("PC"),
                                       QStringLiteral("岗位类别")}));
}

TEST_F(Login, SeveralPostsAreListedAndTheDoubleClickedOneIsTaken) {
    dlg::DialogScript s;
    frmLogin *f = logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    ASSERT_TRUE(f->List1->isVisible());
    EXPECT_TRUE(f->Label2->isVisible());
    QStringList lines;
    for (int i = 0; i < f->List1->count(); ++i)
        lines << f->List1->item(i)->text();
    lines.sort();
    // Not the ended 科长 nor B200's 副处长, though A100 is assigned to both.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("教务处 处长(兼职)"), QStringLiteral("财务处 会计(主要)")}));
    const int row = f->List1->item(0)->text().startsWith(QStringLiteral("教务处")) ? 0 : 1;
    QListWidgetItem *item = f->List1->item(row);
    const QPoint at = f->List1->visualItemRect(item).center();
    QTest::mouseClick(f->List1->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(f->List1->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(isFormLoaded<MDIForm1>());
    EXPECT_EQ(core::logon().LogonPostCode, QStringLiteral("P2"));
    EXPECT_EQ(core::logon().LogonDeptName, QStringLiteral("教务处"));
}

TEST_F(Login, FocusOnTheNameHidesThePostListAndOkRebuildsIt) {
    dlg::DialogScript s;
    frmLogin *f = logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    ASSERT_TRUE(f->List1->isVisible());
    f->txtPassword->setFocus();
    f->TxtUser->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f->List1->isVisible());
    f->cmdOK_Click();
    EXPECT_TRUE(f->List1->isVisible());
    EXPECT_EQ(f->List1->count(), 2);
}

TEST_F(Login, ResignedOrPostlessEmployeesHaveNoPost) {
    struct Case { const char *user; const char *password; };
    // H800's only post is in a department that has ended.
    for (const Case &c : {Case{"C300", "pw3"}, Case{"D400", "pw4"}, Case{"H800", "pw8"}}) {
        dlg::DialogScript s;
        frmLogin *f = logIn(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        EXPECT_EQ(s.texts(), QStringList{kNoPost}) << c.user;
        EXPECT_EQ(s.asked()[0].buttons, dlg::vbOKOnly);
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The superuser's hash lives in the shared database: a workstation's own
// file cannot set or reset it.
TEST_F(Login, SuperuserUsesThePasswordStoredInTheDatabase) {
    {
        dlg::DialogScript s;
        logIn(QStringLiteral("admin"), QStringLiteral("calvet"));  // the built-in word while none is stored
        ASSERT_TRUE(isFormLoaded<MDIForm1>());
        EXPECT_TRUE(core::sessionIsSuperuser());
        EXPECT_EQ(core::logon().LogonPostCode, QString());
        form<MDIForm1>()->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    {
        // As the administrator's tool stores it, with the built-in word.
        const db::MaintenanceScope storing = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);
        ASSERT_TRUE(settings::shared::setSuperuserPassword(db(), QStringLiteral("calvet"), QStringLiteral("newpwd")));
    }
    // A hash planted in the workstation's file, where older versions kept it.
    QSettings(settings::kApplication, settings::kApplication)
        .setValue(QStringLiteral("Security/AdminPasswordHash"), security::hashPassword(QStringLiteral("filepwd")));
    for (const char *pw : {"calvet", "filepwd", "newpwd ", "NEWPWD"}) {
        dlg::DialogScript s;
        frmLogin *f = logIn(QStringLiteral("admin"), QString::fromUtf8(pw));
        EXPECT_EQ(s.texts(), QStringList{kWrong}) << pw;  // looked up like any user, and not found
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    dlg::DialogScript s;
    logIn(QStringLiteral("admin"), QStringLiteral("newpwd"));
    EXPECT_TRUE(core::sessionIsSuperuser());
    db().exec(QStringLiteral("DELETE FROM 系统设置"));
    test::writeSettingsFor(database()->settings());
}

TEST_F(Login, EnterMovesOnAndEscapeEndsTheProgram) {
    frmLogin *f = form<frmLogin>();
    f->Show();
    QApplication::setActiveWindow(f);
    f->TxtUser->setFocus();
    QTest::keyClick(f->TxtUser, Qt::Key_Return);
    EXPECT_TRUE(f->txtPassword->hasFocus());
    EXPECT_EQ(f->TxtUser->text(), QString());
    QTest::keyClick(f->txtPassword, Qt::Key_Escape);
    EXPECT_EQ(ends, 1);
}

TEST_F(Login, ConnectionFailureShowsTwoMessagesThenEnds) {
    test::writeSettingsFor({QString(), QString(), QString(), QStringLiteral("/tmp/tessaly-none/x.db")});
    dlg::DialogScript s;
    logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    ASSERT_EQ(s.asked().size(), 2u);
    EXPECT_TRUE(s.asked()[0].text.startsWith(QStringLiteral("错误信息：")));
    EXPECT_EQ(s.asked()[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(s.asked()[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(s.asked()[1].title, QStringLiteral("连接提示"));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/tessaly-none/x.db")));
    test::writeSettingsFor(database()->settings());
}

// Settings pointed at a SQLite file the log-in cannot use: the connection's
// two messages, the first saying what stands in the way and what to do, not
// SQLite's bare words. A file this user may read but not write, in a folder
// he may not write either (SQLite reads a file in write-ahead logging by
// writing beside it); the same file while another workstation keeps its
// -wal and -shm beside it (SQLite then opens it for reading only, and he
// would fail at every save); and a text file.
TEST_F(Login, AFileTheLogInCannotUseIsToldWithWhatToDo) {
    if (test::usingPostgres())
        GTEST_SKIP() << "SQLite files";
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    const db::ConnectionSettings file{QString(), QString(), QString(), folder + QStringLiteral("/tessaly.db")};
    {
        QFile f(file.database);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const db::MaintenanceScope init = db::MaintenanceScope::forTests(db::Maintenance::AdminInit);
        db::applySchema(db::Db::open(file, QStringLiteral("made")));
        db::Db::close(QStringLiteral("made"));
    }
    const QString text = dir.path() + QStringLiteral("/notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    // The other user reads the settings as his own.
    const QString config = QFileInfo(settings::filePath()).absolutePath();
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QString notWritable =
        QStringLiteral("错误信息：本用户不能写入数据库文件 %1 或它所在的文件夹，无法登录，数据库未作改动。SQLite 连读这样的文件也要"
                       "在它旁边写入 -wal、-shm 文件：请管理员让本工作站的用户能写入该文件和它所在的文件夹。")
            .arg(file.database);
    const struct {
        const char *what;
        db::ConnectionSettings settings;
        QString says;
        bool anotherWorkstation = false;
    } cases[] = {
        {"a file he may not write", file, notWritable},
        {"a file he may not write, another workstation on it", file, notWritable, true},
        {"a text file", {QString(), QString(), QString(), text},
         QStringLiteral("错误信息：本工作站的设置所指的文件 %1 不是 SQLite 数据库（file is not a database），无法登录：请管理员以 "
                        "tessaly-admin settings 改正本工作站的设置")
             .arg(text)},
    };
    for (const auto &c : cases) {
        test::writeSettingsFor(c.settings);
        for (const QString &p : {QFileInfo(config).absolutePath(), config})
            ASSERT_TRUE(QFile::setPermissions(p, QFile::permissions(p) | enterable));
        ASSERT_TRUE(QFile::setPermissions(settings::filePath(), readable | QFile::WriteOwner));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), enterable | QFile::WriteOwner));
        ASSERT_TRUE(QFile::setPermissions(folder, enterable));
        ASSERT_TRUE(QFile::setPermissions(file.database, readable));
        if (c.anotherWorkstation) {
            db::Db::open(file, QStringLiteral("another")).scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案"));
            ASSERT_TRUE(QFileInfo::exists(file.database + QStringLiteral("-shm")));
        }
        dlg::DialogScript s;
        {
            const test::AsAnotherUser other;
            logIn(QStringLiteral("A100"), QStringLiteral("secret"));
        }
        db::Db::close(QStringLiteral("another"));
        ASSERT_EQ(s.asked().size(), 2u) << c.what << ": " << s.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(s.asked()[0].text, c.says) << c.what;
        EXPECT_EQ(s.asked()[0].title, QStringLiteral("信息文本"));
        EXPECT_EQ(s.asked()[1].text, QStringLiteral("数据库连接失败!"));
        EXPECT_FALSE(isFormLoaded<MDIForm1>());
        QFile::setPermissions(folder, enterable | QFile::WriteOwner);
        QFile::setPermissions(file.database, readable | QFile::WriteOwner);
    }
    test::writeSettingsFor(database()->settings());
}

// Settings that name a PostgreSQL role that may not read the tables: the
// log-in says so and what to do, rather than sending the administrator to
// an upgrade, which finds the database current.
TEST_F(Login, ARoleThatMayNotReadTheTablesIsToldSo) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    const QString role = QStringLiteral("tessaly_noright_%1").arg(QCoreApplication::applicationPid());
    const db::ConnectionSettings cluster{database()->settings().server, database()->settings().user, QString(),
                                         QStringLiteral("postgres")};
    const auto onCluster = [&](const QString &sql) {
        db::Db::open(cluster, QStringLiteral("cluster")).exec(sql);
        db::Db::close(QStringLiteral("cluster"));
    };
    onCluster(QStringLiteral("DROP ROLE IF EXISTS ") + role);
    onCluster(QStringLiteral("CREATE ROLE ") + role + QStringLiteral(" LOGIN"));
    db::ConnectionSettings asRole = database()->settings();
    asRole.user = role;
    test::writeSettingsFor(asRole);
    dlg::DialogScript s;
    logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    EXPECT_EQ(s.texts(), QStringList{QStringLiteral("本工作站的设置以角色 %1 连接数据库 %2，该角色没有读取其中的表的权限，无法登录，"
                                                    "数据库未作改动。请管理员以 tessaly-admin workstation-role 给该角色读写系统表的"
                                                    "权限，或以 tessaly-admin settings 在本工作站的设置中改用有此权限的角色。")
                                         .arg(role, asRole.database)});
    EXPECT_EQ(s.asked().front().title, QStringLiteral("连接提示"));
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
    // The administrator's upgrade, as the owner, has nothing to do.
    db::Db::open(database()->settings());
    EXPECT_TRUE(db::upgradeSystemDatabase(db()).isEmpty());
    test::writeSettingsFor(database()->settings());
    onCluster(QStringLiteral("DROP ROLE ") + role);
}

struct HandOverCase {
    const char *name;
    const char *line;
    bool accepted;
};

class HandOver : public Login, public ::testing::WithParamInterface<HandOverCase> {
protected:
    void SetUp() override {
        Login::SetUp();
        test::setHandOverAllowed(db(), true);
    }
    void TearDown() override {
        Login::TearDown();
        test::setHandOverAllowed(db(), false);
    }
};

// Every accepted hand-over leaves its record, as the tables name the
// employee and his post, with this machine and account; a refused one none.
TEST_P(HandOver, IsCheckedAgainstTheTables) {
    const HandOverCase c = GetParam();
    core::setCommandLine(QString::fromUtf8(c.line));
    const QString records = QStringLiteral("SELECT 员工代号, 姓名, 职能部门代号, 职能部门名称, 岗位代号, 岗位名称, 机器名, 系统帐户 "
                                           "FROM 命令行登录记录 ORDER BY ID");
    const size_t before = db().rows(records).size();
    dlg::DialogScript s;
    frmLogin *f = form<frmLogin>();
    EXPECT_EQ(isFormLoaded<MDIForm1>(), c.accepted);
    const auto after = db().rows(records);
    ASSERT_EQ(after.size(), before + (c.accepted ? 1 : 0));
    if (c.accepted) {
        QStringList record;
        for (int i = 0; i < 8; ++i)
            record << after.back().value(i).toString();
        EXPECT_EQ(record, (QStringList{QStringLiteral("A100"), QStringLiteral("王芳"), QStringLiteral("D2"),
                                       QStringLiteral("教务处"), QStringLiteral("P2"), QStringLiteral("处长"),
                                       QSysInfo::machineHostName(), QString::fromLocal8Bit(getpwuid(geteuid())->pw_name)}));
        EXPECT_TRUE(s.asked().empty());
        // Every name as the tables hold it, whatever the command line said.
        EXPECT_EQ(core::logon().fields(),
                  (QStringList{QStringLiteral("A100"), QStringLiteral("王芳"), QStringLiteral("D2"),
                               QStringLiteral("教务处"), QStringLiteral("P2"), QStringLiteral("处长"),
                               QStringLiteral("DC"), QStringLiteral("职能部门"), QStringLiteral("PC"),
                               QStringLiteral("岗位类别")}));
    } else {
        EXPECT_TRUE(f->isLoaded());
        EXPECT_FALSE(f->loggedOn());
        EXPECT_EQ(s.texts().size(), 1);
        EXPECT_EQ(ends, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandOver,
    ::testing::Values(
        HandOverCase{"valid", "A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别", true},
        HandOverCase{"twelveFields", "A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别,x,y", true},
        HandOverCase{"forgedNames", "A100,财务处长,D2,校长办公室,P2,校长,X,X,X,X", true},
        HandOverCase{"nineFields", "A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC", false},
        HandOverCase{"unknownUser", "Z999,某人,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"resigned", "C300,赵敏,D1,财务处,P1,会计,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"endedPost", "A100,王芳,D1,财务处,P3,出纳,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"wrongDepartment", "A100,王芳,D1,财务处,P2,处长,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"postInForceNoMore", "A100,王芳,D1,财务处,P4,科长,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"postOfAnother", "A100,王芳,D2,教务处,P5,副处长,DC,职能部门,PC,岗位类别", false},
        HandOverCase{"superuser", "超级用户,,,,,,,,,", false},
        HandOverCase{"injection", "A100' OR '1'='1,x,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Only the database's switch, written by the admin tool, turns the
// hand-over on: a switch in the user's own file, or in a "system-wide" file
// that his XDG_CONFIG_DIRS points at, counts for nothing, and core::handOver
// asks the switch itself, whoever calls it.
class HandOverSwitch : public Login {
protected:
    void SetUp() override {
        Login::SetUp();
        // What a user can write for himself: his own file, and a folder he
        // names as the system's (Qt's system scope follows XDG_CONFIG_DIRS).
        QSettings(settings::kApplication, settings::kApplication).setValue(settings::kAllowHandOverKey, true);
        ASSERT_TRUE(QDir().mkpath(ownSystem_.path() + QStringLiteral("/Calvett")));
        QSettings(ownSystem_.path() + QStringLiteral("/Calvett/Calvett.conf"), QSettings::IniFormat)
            .setValue(settings::kAllowHandOverKey, true);
        QSettings(QSettings::SystemScope, settings::kApplication, settings::kApplication)
            .setValue(settings::kAllowHandOverKey, true);
        before_ = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_DIRS", ownSystem_.path().toLocal8Bit());
    }
    void TearDown() override {
        Login::TearDown();
        qputenv("XDG_CONFIG_DIRS", before_);
        QSettings(QSettings::SystemScope, settings::kApplication, settings::kApplication)
            .remove(settings::kAllowHandOverKey);
        test::setHandOverAllowed(db(), false);
        test::writeSettingsFor(database()->settings());
    }
    static QStringList fieldsOf(const char *line) { return QString::fromUtf8(line).split(QLatin1Char(',')); }

    QTemporaryDir ownSystem_;
    QByteArray before_;
};

TEST_F(HandOverSwitch, OnlyTheDatabaseSwitchLetsAHandOverIn) {
    const QStringList line = fieldsOf("A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别");
    EXPECT_FALSE(core::handOver(db(), line)) << "no switch in the database";
    test::setHandOverAllowed(db(), false);
    EXPECT_FALSE(core::handOver(db(), line)) << "the switch off";
    test::setHandOverAllowed(db(), true);
    const auto user = core::handOver(db(), line);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->employeeId(), QStringLiteral("A100"));
    EXPECT_EQ(user->post(), QStringLiteral("P2"));
    EXPECT_FALSE(core::handOver(db(), fieldsOf("超级用户,,,,,,,,,"))) << "never the superuser, switch or not";
}

TEST_F(HandOverSwitch, TheLogInWindowRefusesItWhileTheDatabaseSwitchIsOff) {
    core::setCommandLine(QStringLiteral("A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别"));
    dlg::DialogScript s;
    frmLogin *f = form<frmLogin>();
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
    EXPECT_FALSE(f->loggedOn());
    EXPECT_EQ(core::logon().LogonUserId, QString());
    // The database's switch is named, and those in this machine's files (the
    // system's and the user's own) as counting for nothing.
    const QString system = QSettings(QSettings::SystemScope, settings::kApplication, settings::kApplication).fileName();
    const QString own = QSettings(settings::kApplication, settings::kApplication).fileName();
    EXPECT_EQ(s.texts(), QStringList{QStringLiteral("数据库 %1 的设置不接受命令行传入的登录信息（此开关在数据库中，由管理员以 "
                                                    "tessaly-admin settings --allow-hand-over 打开），请输入用户名和密码登录。\n"
                                                    "本机 %2、%3 中较早版本的开关已不再生效。")
                                         .arg(database()->settings().database, system, own)});
    test::writeSettingsFor(database()->settings());
    QSettings userFile(settings::kApplication, settings::kApplication);
    userFile.setFallbacksEnabled(false);
    EXPECT_FALSE(userFile.contains(settings::kAllowHandOverKey)) << "the user's stale switch is removed";
}

// A command line far longer than ten fields can be is refused before it is
// read, however long: 10 MB of commas once froze the program.
TEST_F(Login, AnOverlongCommandLineIsRefusedAtOnce) {
    test::setHandOverAllowed(db(), true);
    for (const qsizetype size : {qsizetype(4097), qsizetype(10'000'000)}) {
        QString line = QStringLiteral("A100,王芳,D2,教务处,P2,处长,DC,职能部门,PC,岗位类别,");
        line += QString(size - line.size(), QLatin1Char(','));
        core::setCommandLine(line);
        dlg::DialogScript s;
        frmLogin *f = nullptr;
        // Refused by its length before anything reads it: no statement, and
        // the message of the length check, which comes before the line is
        // split into its fields.
        EXPECT_TRUE(test::statementsOf([&] { f = form<frmLogin>(); }).empty()) << size;
        EXPECT_FALSE(f->loggedOn()) << size;
        EXPECT_FALSE(isFormLoaded<MDIForm1>());
        EXPECT_EQ(s.texts(), QStringList{QStringLiteral("命令行传入的登录信息过长，不予受理，请输入用户名和密码登录。")});
        f->Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    test::setHandOverAllowed(db(), false);
}

// Settings pointed at a SQLite file of another program: the log-in fails
// with the connection's two messages and the file stays as it was, byte for
// byte (its journal mode too), with no journal files left beside it.
TEST_F(Login, AFileThatIsNotThisSystemsDatabaseIsRefusedNotConverted) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/other.db");
    {
        // Made as the other program makes it, in the default journal mode.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other-program"));
        other.setDatabaseName(file);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE notes (id INTEGER, body TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO notes VALUES (1, 'kept')")));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-program"));
    const auto bytesOf = [&file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytesOf();
    ASSERT_FALSE(before.isEmpty());
    test::writeSettingsFor({QString(), QString(), QString(), file});
    dlg::DialogScript s;
    logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    ASSERT_EQ(s.asked().size(), 2u) << s.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.asked()[0].text.startsWith(QStringLiteral("错误信息：该数据库不是本系统建立的")));
    EXPECT_EQ(s.asked()[0].title, QStringLiteral("信息文本"));
    EXPECT_EQ(s.asked()[1].text, QStringLiteral("数据库连接失败!"));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
    EXPECT_EQ(bytesOf(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("other.db")}));
    test::writeSettingsFor(database()->settings());
}

// A new database of this build in a file of its own, open under
// `connection`: one that other settings point at.
db::ConnectionSettings newDatabaseFile(const QTemporaryDir &dir, const QString &connection) {
    const QString file = dir.path() + QLatin1Char('/') + connection + QStringLiteral(".db");
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const db::ConnectionSettings settings{QString(), QString(), QString(), file};
    db::applySchema(db::Db::open(settings, connection));
    return settings;
}

// Settings pointed at a database whose upgrade fails (it lacks a column that
// no numbered change adds): the log-in fails saying why, and the database
// stays exactly as it was.
TEST_F(Login, AnUpgradeThatFailsAtConnectRefusesTheLogInAndChangesNothing) {
    QTemporaryDir dir;
    const db::ConnectionSettings old = newDatabaseFile(dir, QStringLiteral("old"));
    db::Db::open(old, QStringLiteral("old")).exec(QStringLiteral("ALTER TABLE 合同信息 DROP COLUMN 中止原因"));
    db::Db::open(old, QStringLiteral("old")).exec(QStringLiteral("DROP INDEX ix_合同信息_提交日期"));
    const QStringList before = db::SchemaShape::read(db::Db::open(old, QStringLiteral("old"))).lines();
    db::Db::close(QStringLiteral("old"));
    test::writeSettingsFor(old);
    dlg::DialogScript s;
    logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    ASSERT_EQ(s.asked().size(), 1u) << s.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(s.asked()[0].text.startsWith(
        QStringLiteral("数据库结构升级失败，数据库保持原样：数据库缺少本版本的列 合同信息.中止原因")))
        << s.asked()[0].text.toStdString();
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
    EXPECT_EQ(db::SchemaShape::read(db::Db::open(old, QStringLiteral("old"))).lines(), before);
    db::Db::close(QStringLiteral("old"));
    test::writeSettingsFor(database()->settings());
}

// Settings pointed at a database a later build upgraded (its record holds a
// change this build does not have): the log-in is refused with the advice to
// upgrade the workstation, and the database is left as it was.
TEST_F(Login, ADatabaseALaterBuildUpgradedRefusesTheLogIn) {
    QTemporaryDir dir;
    const db::ConnectionSettings later = newDatabaseFile(dir, QStringLiteral("later"));
    const db::Db d(QStringLiteral("later"));
    d.exec(QStringLiteral("INSERT INTO 结构变更 (变更号, 名称) VALUES (999, '999_from_a_later_build')"));
    d.exec(QStringLiteral("DROP INDEX ix_合同信息_提交日期"));
    const QStringList before = db::SchemaShape::read(d).lines();
    db::Db::close(QStringLiteral("later"));
    test::writeSettingsFor(later);
    dlg::DialogScript s;
    logIn(QStringLiteral("A100"), QStringLiteral("secret"));
    EXPECT_EQ(s.texts(), QStringList{QStringLiteral("此数据库已由较新版本升级，请先升级本工作站")});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(isFormLoaded<MDIForm1>());
    EXPECT_EQ(db::SchemaShape::read(db::Db::open(later, QStringLiteral("later"))).lines(), before);
    db::Db::close(QStringLiteral("later"));
    test::writeSettingsFor(database()->settings());
}

TEST_F(Login, ServerDateComesFromTheDatabase) {
    EXPECT_EQ(core::GetServerDate(), QDate::currentDate());
    db::Db::close();
    dlg::DialogScript s;
    EXPECT_TRUE(core::GetServerDate().isNull());
    ASSERT_EQ(s.asked().size(), 1u);
    EXPECT_TRUE(s.asked()[0].text.startsWith(QStringLiteral("错误号：")));
    EXPECT_EQ(s.asked()[0].title, QStringLiteral("提示"));
}

}  // namespace
