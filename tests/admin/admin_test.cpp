#include "platform/db/Db.h"
#include "platform/db/Schema.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"
#include "platform/security/Password.h"
#include "core/LoginData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "support/LogIn.h"
#include "support/AdminRun.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/fsuid.h>
#include <unistd.h>

namespace {

using Result = test::AdminResult;

Result run(const QStringList &args, QString input = QString()) { return test::runAdmin(args, input); }

TEST(Admin, InitDemoAndSettingsOnSqlite) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/demo.db");
    Result r = run({QStringLiteral("init"), QStringLiteral("--sqlite"), file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(run({QStringLiteral("init"), QStringLiteral("--sqlite"), file}).rc, 2);  // never overwrites

    r = run({QStringLiteral("demo"), QStringLiteral("--sqlite"), file});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const db::Db d = db::Db::open({QString(), QString(), QString(), file}, QStringLiteral("check"));
    EXPECT_GE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案")).toInt(), 8);
    EXPECT_GE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM 上级部门new")).toInt(), 3);
    EXPECT_GE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM 岗位员工new WHERE 离岗日期 IS NOT NULL")).toInt(), 1);
    EXPECT_GE(d.scalar(QStringLiteral("SELECT COUNT(*) FROM 员工档案 WHERE 离职日期 IS NOT NULL")).toInt(), 1);
    const QString pw = d.scalar(QStringLiteral("SELECT 帐号密码 FROM 员工档案 WHERE 工号 = '1002'")).toString();
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("123456"), pw));
    // Every unsubmitted demo form carries its receipts and finds its route:
    // it can be submitted as it stands.
    const auto open = d.rows(QStringLiteral("SELECT 报销单ID, 报销单编号, 报销人 FROM 报销单表 "
                                            "WHERE 报批日期 IS NULL AND 作废日期 IS NULL"));
    EXPECT_GE(open.size(), 4u);
    for (const QSqlRecord &f : open) {
        // Its maker, logged in at his post in the form's department.
        const QString maker = f.value(2).toString();
        const QString dept = d.scalar(QStringLiteral("SELECT 部门代号 FROM 报销单表 WHERE 报销单ID = ?"), {f.value(0)}).toString();
        QString post;
        for (const core::login::PostRecord &p : core::login::currentPosts(d, maker))
            if (p.values[2] == dept)
                post = p.values[4];
        const core::ActingUser user = test::logIn(d, maker, QStringLiteral("123456"), dept, post);
        const db::WriteResult s =
            reimbursement::submitForm(d, user, *reimbursement::readListRow(d, f.value(0).toLongLong())->handle);
        EXPECT_TRUE(s.isDone()) << f.value(1).toString().toStdString() << ": " << s.reason.toStdString();
    }
    db::Db::close(QStringLiteral("check"));
    EXPECT_EQ(run({QStringLiteral("demo"), QStringLiteral("--sqlite"), file}).rc, 1);  // only into an empty database

    r = run({QStringLiteral("settings"), QStringLiteral("--sqlite"), file, QStringLiteral("--org"),
             QStringLiteral("某学院"), QStringLiteral("--admin-password"), QStringLiteral("s3cret")});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(settings::readDbConfig().dbname, file);
    EXPECT_EQ(settings::readDbConfig().edition, QStringLiteral("2000"));
    EXPECT_EQ(settings::organisationName(), QStringLiteral("某学院"));
    EXPECT_EQ(QFile::permissions(settings::filePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

QString storedSuperuserHash(const QString &file) {
    const QString hash = settings::shared::value(db::Db::open({QString(), QString(), QString(), file}, QStringLiteral("check")),
                                                 settings::shared::kSuperuserPasswordHash);
    db::Db::close(QStringLiteral("check"));
    return hash;
}

bool handOverAllowedIn(const QString &file) {
    const bool allowed =
        settings::shared::handOverAllowed(db::Db::open({QString(), QString(), QString(), file}, QStringLiteral("check")));
    db::Db::close(QStringLiteral("check"));
    return allowed;
}

// The superuser's password goes into the database, from the command line,
// standard input or the environment; running settings again for another
// purpose leaves it alone, and so does the hand-over switch.
TEST(Admin, SettingsKeepTheSuperuserPasswordInTheDatabase) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/s.db");
    ASSERT_EQ(run({QStringLiteral("init"), QStringLiteral("--sqlite"), file}).rc, 0);
    const QStringList settingsOf{QStringLiteral("settings"), QStringLiteral("--sqlite"), file};
    EXPECT_EQ(storedSuperuserHash(file), QString());  // the built-in word applies

    Result r = run(settingsOf + QStringList{QStringLiteral("--admin-password"), QStringLiteral("s3cret")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("s3cret"), storedSuperuserHash(file)));
    EXPECT_FALSE(handOverAllowedIn(file));

    r = run(settingsOf + QStringList{QStringLiteral("--org"), QStringLiteral("别的学院"), QStringLiteral("--allow-hand-over")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("已在数据库 ") + file + QStringLiteral(" 中设置：接受命令行传入的登录")))
        << r.out.toStdString();
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("s3cret"), storedSuperuserHash(file)));
    EXPECT_TRUE(handOverAllowedIn(file));
    ASSERT_EQ(run(settingsOf).rc, 0);
    EXPECT_TRUE(handOverAllowedIn(file));
    ASSERT_EQ(run(settingsOf + QStringList{QStringLiteral("--deny-hand-over")}).rc, 0);
    EXPECT_FALSE(handOverAllowedIn(file));

    r = run(settingsOf + QStringList{QStringLiteral("--admin-password-stdin")}, QStringLiteral("from stdin\nrest\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("from stdin"), storedSuperuserHash(file)));

    qputenv("TESSALY_ADMIN_PASSWORD", "from env");
    qputenv("TESSALY_DB_PASSWORD", "db env");
    r = run(settingsOf);
    qunsetenv("TESSALY_ADMIN_PASSWORD");
    qunsetenv("TESSALY_DB_PASSWORD");
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("from env"), storedSuperuserHash(file)));
    EXPECT_EQ(settings::readDbConfig().pwd, QStringLiteral("db env"));

    r = run(settingsOf + QStringList{QStringLiteral("--password-stdin")}, QStringLiteral("db stdin\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(settings::readDbConfig().pwd, QStringLiteral("db stdin"));
    EXPECT_TRUE(security::verifyPassword(QStringLiteral("from env"), storedSuperuserHash(file)));

    for (const QStringList &bad : {QStringList{QStringLiteral("--password-stdin"), QStringLiteral("--admin-password-stdin")},
                                   QStringList{QStringLiteral("--admin-password"), QString()}})
        EXPECT_EQ(run(settingsOf + bad, QStringLiteral("a\nb\n")).rc, 2) << bad.join(QLatin1Char(' ')).toStdString();
}

// upgrade names what it changed under its kind: a change applied, a column
// added, an index and a trigger made; on a current database it says so.
TEST(Admin, UpgradeSaysWhatItChanged) {
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/old.db");
    ASSERT_EQ(run({QStringLiteral("init"), QStringLiteral("--sqlite"), file}).rc, 0);
    const QStringList upgrade{QStringLiteral("upgrade"), QStringLiteral("--sqlite"), file};
    Result r = run(upgrade);
    EXPECT_EQ(r.out, QStringLiteral("数据库 %1 的结构已是最新\n").arg(file));
    {
        const db::Db d = db::Db::open({QString(), QString(), QString(), file}, QStringLiteral("check"));
        for (const char *sql : {"DELETE FROM 结构变更 WHERE 变更号 = 3", "ALTER TABLE 合同信息 DROP COLUMN 环节序号",
                                "DROP INDEX ix_合同信息_提交日期", "DROP TRIGGER tr_经费使用计_明细增"})
            d.exec(QString::fromUtf8(sql));
        db::Db::close(QStringLiteral("check"));
    }
    r = run(upgrade);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString prefix = QStringLiteral("数据库 ") + file + QLatin1Char(' ');
    EXPECT_EQ(r.out, prefix + QStringLiteral("应用了 1 项结构变更：003_contract_circulation_step\n") + prefix +
                         QStringLiteral("较早版本的工作站从此不能再使用此数据库：请把每个工作站都升级到本版本\n") + prefix +
                         QStringLiteral("新增了 1 个列：合同信息.环节序号\n") + prefix +
                         QStringLiteral("新建了 1 个索引：ix_合同信息_提交日期\n") + prefix +
                         QStringLiteral("新建了 1 个触发器：tr_经费使用计_明细增\n"));
    db::Db::close(QStringLiteral("admin"));
}

// Numbered changes a database records with nothing to run on it (their
// statements are the other database's): recorded, the upgrade says which,
// and that the earlier build's workstations must be upgraded, since from now
// on they are refused; never "已是最新".
TEST(Admin, UpgradeSaysWhichChangesItRecordedWithNothingToRun) {
    test::TestDatabase current;
    const QStringList unrun = test::usingPostgres()
                                  ? QStringList{QStringLiteral("006_attachment_bytes_last"),
                                                QStringLiteral("007_pending_lists_covering")}
                                  : QStringList{QStringLiteral("008_attachment_bytes_last")};
    for (const QString &change : unrun)
        current.db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 名称 = ?"), {change});
    const Result r = run(QStringList{QStringLiteral("upgrade")} + test::adminTarget(current.settings()));
    db::Db::close(QStringLiteral("admin"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString prefix = QStringLiteral("数据库 ") + current.settings().database + QLatin1Char(' ');
    EXPECT_EQ(r.out, prefix + QStringLiteral("记录了 %1 项在此数据库上无须执行语句的结构变更：").arg(unrun.size()) +
                         unrun.join(QStringLiteral("、")) + QLatin1Char('\n') + prefix +
                         QStringLiteral("较早版本的工作站从此不能再使用此数据库：请把每个工作站都升级到本版本\n"));
    EXPECT_EQ(current.db().scalar(QStringLiteral("SELECT COUNT(*) FROM 结构变更")).toInt(), 8);
}

// While alive, files are opened as the user nobody would open them: root may
// write any file, so a test run as root meets a file it may not write only so.
class AsAnotherUser {
public:
    AsAnotherUser() : root_(geteuid() == 0) {
        if (root_) {
            static_cast<void>(setfsgid(65534));
            static_cast<void>(setfsuid(65534));
        }
    }
    ~AsAnotherUser() {
        if (root_) {
            static_cast<void>(setfsuid(0));
            static_cast<void>(setfsgid(0));
        }
    }
    AsAnotherUser(const AsAnotherUser &) = delete;
    AsAnotherUser &operator=(const AsAnotherUser &) = delete;

private:
    bool root_;
};

// A SQLite file this user may not write: where its folder may not be written
// either, SQLite cannot even read it (a file in write-ahead logging is read
// by writing beside it), and the tool says what to do rather than SQLite's
// bare "attempt to write a readonly database"; where the folder may be
// written, it reads the file, finds it current and says so, writing nothing.
TEST(Admin, AnUpgradeOfAFileThisUserMayNotWriteSaysWhatToDo) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/shared"), file = folder + QStringLiteral("/tessaly.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(run({QStringLiteral("init"), QStringLiteral("--sqlite"), file}).rc, 0);
    const QFile::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions writable = enterable | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    ASSERT_TRUE(QFile::setPermissions(dir.path(), enterable));
    ASSERT_TRUE(QFile::setPermissions(file, readable));
    const QByteArray before = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QStringList upgrade{QStringLiteral("upgrade"), QStringLiteral("--sqlite"), file};
    const auto runAsAnotherUser = [&] {
        const AsAnotherUser other;
        const Result r = run(upgrade);
        db::Db::close(QStringLiteral("admin"));
        return r;
    };
    for (const bool folderWritable : {false, true}) {
        ASSERT_TRUE(QFile::setPermissions(folder, folderWritable ? writable : enterable));
        const Result r = runAsAnotherUser();
        if (folderWritable) {
            EXPECT_EQ(r.rc, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, QStringLiteral("数据库 %1 的结构已是最新\n").arg(file));
        } else {
            EXPECT_EQ(r.rc, 1);
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("无法检查数据库 %1 的结构是否最新").arg(file))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("请以数据库文件的所有者运行 tessaly-admin upgrade，"
                                                      "或让本用户能写入该文件和它所在的文件夹")))
                << r.err.toStdString();
        }
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll() == before) << folderWritable;
    }
    QFile::setPermissions(folder, writable);
    QFile::setPermissions(file, writable);
    QFile::setPermissions(dir.path(), writable);
}

// The CREATE TABLE statements of the log-in's four tables as this build
// declares them.
QStringList logInTablesAsDeclared(const db::Db &d) {
    QFile f(QStringLiteral(":/schema/010_organisation.sql"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList out;
    for (const QString &stmt : db::splitStatements(d.dialect().applyTokens(QString::fromUtf8(f.readAll()))))
        for (const char *table : {"员工档案 ", "岗位员工new ", "岗位信息new ", "职能部门new "})
            if (stmt.startsWith(QStringLiteral("CREATE TABLE ") + QString::fromUtf8(table)))
                out << stmt;
    EXPECT_EQ(out.size(), 4);
    return out;
}

// Every table, index and trigger of the database with its rows counted: what
// a refused upgrade must leave as it was.
QStringList contentsOf(const db::Db &d) {
    const QString objects = d.dialect().isPostgres()
                                ? QStringLiteral("SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n "
                                                 "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() ORDER BY 1")
                                : QStringLiteral("SELECT name, type FROM sqlite_master ORDER BY 1");
    QStringList out;
    for (const QSqlRecord &r : d.rows(objects)) {
        QString line = r.value(0).toString();
        if (r.value(1).toString() == QLatin1String("r") || r.value(1).toString() == QLatin1String("table"))
            line += QLatin1Char(' ') + d.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(line)).toString();
        out << line;
    }
    return out;
}

// Another program's database is refused by upgrade (and by the log-in, which
// runs the same upgrade) and left as it was, even when it holds the log-in's
// four tables, whether with the columns this system gives them and an
// employee, or with only the columns the log-in reads: programs sharing an
// installation's database keep those tables too.
TEST(Admin, UpgradeRefusesADatabaseThisSystemDidNotMake) {
    const QString refusal = QStringLiteral("结构升级失败，数据库保持原样：该数据库不是本系统建立的");
    const struct {
        const char *what;
        std::function<QStringList(const db::Db &)> tables;
    } cases[] = {
        {"a table of its own", [](const db::Db &) { return QStringList{QStringLiteral("CREATE TABLE notes (id INTEGER)")}; }},
        {"the log-in's four tables as this system declares them, with an employee",
         [](const db::Db &d) {
             return logInTablesAsDeclared(d) +
                    QStringList{QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES ('1001', '张伟', 'x')")};
         }},
        {"the log-in's four tables with only the columns the log-in reads",
         [](const db::Db &) {
             return QStringList{
                 QStringLiteral("CREATE TABLE 员工档案 (工号 VARCHAR(20), 姓名 VARCHAR(50), 帐号密码 VARCHAR(200), 离职日期 DATE)"),
                 QStringLiteral("CREATE TABLE 岗位员工new (员工代号 VARCHAR(20), 岗位代号 VARCHAR(20), 离岗日期 DATE)"),
                 QStringLiteral("CREATE TABLE 岗位信息new (岗位代号 VARCHAR(20), 岗位名称 VARCHAR(100), 职能部门代号 VARCHAR(20), "
                                "终止日期 DATE)"),
                 QStringLiteral("CREATE TABLE 职能部门new (职能部门编号 VARCHAR(20), 职能部门名称 VARCHAR(100), 终止日期 DATE)"),
                 QStringLiteral("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES ('1001', '张伟', 'x')")};
         }},
    };
    for (const auto &c : cases) {
        test::TestDatabase foreign(false);
        const db::Db d = foreign.db();
        for (const QString &sql : c.tables(d))
            d.exec(sql);
        const QStringList before = contentsOf(d);
        const Result r = run(QStringList{QStringLiteral("upgrade")} + test::adminTarget(foreign.settings()));
        db::Db::close(QStringLiteral("admin"));
        EXPECT_EQ(r.rc, 1) << c.what;
        EXPECT_TRUE(r.err.contains(refusal)) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(db::isSystemDatabase(d)) << c.what;
        EXPECT_THROW(db::upgradeSystemDatabase(d), db::ForeignDatabaseError) << c.what;
        EXPECT_EQ(contentsOf(d), before) << c.what;
    }
}

TEST(Admin, BadArgumentsGetAClearMessage) {
    struct Case { QStringList args; int rc; const char *says; };
    const Case cases[] = {
        {{}, 2, "用法"},
        {{QStringLiteral("frobnicate"), QStringLiteral("--sqlite"), QStringLiteral("/tmp/x.db")}, 2, "不认识的命令"},
        {{QStringLiteral("init")}, 2, "--sqlite"},
        {{QStringLiteral("init"), QStringLiteral("--sqlite")}, 2, "需要一个值"},
        {{QStringLiteral("init"), QStringLiteral("--pg"), QStringLiteral("localhost")}, 2, "--db"},
        {{QStringLiteral("init"), QStringLiteral("--pg"), QStringLiteral("localhost"), QStringLiteral("--db"),
          QStringLiteral("x; DROP DATABASE postgres")}, 2, "数据库名只能"},
        {{QStringLiteral("demo"), QStringLiteral("--sqlite"), QStringLiteral("/tmp/tessaly-none/x.db")}, 1, "数据库文件不存在"},
        {{QStringLiteral("init"), QStringLiteral("--sqlite"), QStringLiteral("a"), QStringLiteral("--bogus")}, 2, "--bogus"},
    };
    for (const Case &c : cases) {
        const Result r = run(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
}

TEST(Admin, InitOnPostgres) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "TESSALY_TEST_PG not set";
    const QString server = QString::fromLocal8Bit(qgetenv("TESSALY_TEST_PG"));
    const QString name = QStringLiteral("tessaly_admin_test_%1").arg(QCoreApplication::applicationPid());
    const QStringList target{QStringLiteral("--pg"), server, QStringLiteral("--db"), name, QStringLiteral("--user"),
                             QStringLiteral("postgres")};
    Result r = run(QStringList{QStringLiteral("init")} + target);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    r = run(QStringList{QStringLiteral("demo")} + target);
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(run(QStringList{QStringLiteral("init")} + target).rc, 1);  // exists already
    const db::Db m = db::Db::open({server, QStringLiteral("postgres"), QString(), QStringLiteral("postgres")},
                                  QStringLiteral("maint"));
    m.exec(QStringLiteral("DROP DATABASE ") + name + QStringLiteral(" WITH (FORCE)"));
    db::Db::close(QStringLiteral("maint"));
}

}  // namespace
