#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/db/SchemaChanges.h"
#include "platform/db/SchemaShape.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"
#include "platform/security/Password.h"
#include "platform/ui/dialogs/Dialogs.h"
#include "core/Connection.h"
#include "core/LoginData.h"
#include "reimbursement/EntryData.h"
#include "reimbursement/FormSubmission.h"
#include "support/LogIn.h"
#include "support/AdminRun.h"
#include "support/AnotherUser.h"
#include "support/CapturedStderr.h"
#include "support/FullDisk.h"
#include "support/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>

namespace {

using Result = test::AdminResult;

Result run(const QStringList &args, QString input = QString()) { return test::runAdmin(args, input); }

// The post the maker of a demo form holds in its department.
QString makersPost(const db::Db &d, const QString &maker, const QString &dept) {
    for (const core::login::PostRecord &p : core::login::currentPosts(d, maker))
        if (p.values[2] == dept)
            return p.values[4];
    return {};
}

// A demo form submitted by its maker, logged in at his post in the form's
// department with the demo password.
db::WriteResult submitAsItsMaker(const db::Db &d, qint64 formId, const QString &maker, const QString &dept) {
    const core::ActingUser user = test::logIn(d, maker, QStringLiteral("123456"), dept, makersPost(d, maker, dept));
    return reimbursement::submitForm(d, user, *reimbursement::readListRow(d, formId)->handle);
}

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
        const db::WriteResult s = submitAsItsMaker(d, f.value(0).toLongLong(), maker, dept);
        EXPECT_TRUE(s.isDone()) << f.value(1).toString().toStdString() << ": " << s.reason.toStdString();
    }
    db::Db::close(QStringLiteral("check"));
    EXPECT_EQ(run({QStringLiteral("demo"), QStringLiteral("--sqlite"), file}).rc, 1);  // only into an empty database

    r = run({QStringLiteral("settings"), QStringLiteral("--sqlite"), file, QStringLiteral("--org"),
             QStringLiteral("某学院"), QStringLiteral("--admin-password"), QStringLiteral("s3cret"),
             QStringLiteral("--current-admin-password"), QStringLiteral("calvet")});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(settings::readDbConfig().dbname, file);
    EXPECT_EQ(settings::readDbConfig().edition, QStringLiteral("2000"));
    EXPECT_EQ(settings::organisationName(), QStringLiteral("某学院"));
    EXPECT_EQ(QFile::permissions(settings::filePath()) & (QFile::ReadGroup | QFile::ReadOther), 0);
}

QString s(const char *text) { return QString::fromUtf8(text); }

// The superuser's password and the hand-over switch change only with the
// superuser's current password (the built-in word until one is stored), on
// either database, from the command line, standard input or the
// environment; refused, nothing changes, not even the user's settings file.
// Running settings again for another purpose leaves both alone. The code's
// own writers refuse the same, and the plain setter takes neither.
TEST(Admin, SecuritySettingsChangeOnlyWithTheSuperusersPassword) {
    test::TestDatabase database;
    const db::Db d = database.db();
    const QStringList settingsOf = QStringList{s("settings")} + test::adminTarget(database.settings());
    const auto hash = [&] { return settings::shared::value(d, settings::shared::kSuperuserPasswordHash); };
    ASSERT_EQ(run(settingsOf + QStringList{s("--org"), s("原单位")}).rc, 0);

    const struct {
        const char *what;
        QStringList args;
        QString input;
        int rc;
        const char *says;
    } refusals[] = {
        {"the switch without the password", {s("--allow-hand-over")}, {}, 2, "需要超级用户现在的密码"},
        {"a new password without the password", {s("--admin-password"), s("x")}, {}, 2, "需要超级用户现在的密码"},
        {"a wrong password", {s("--allow-hand-over"), s("--current-admin-password"), s("calvet ")}, {}, 1,
         "超级用户现在的密码不正确"},
        {"a wrong password from standard input",
         {s("--current-admin-password-stdin"), s("--admin-password-stdin"), s("--allow-hand-over")}, s("wrong\nnew\n"), 1,
         "超级用户现在的密码不正确"},
    };
    for (const auto &c : refusals) {
        const Result r = run(settingsOf + c.args + QStringList{s("--org"), s("别的单位")}, c.input);
        EXPECT_EQ(r.rc, c.rc) << c.what;
        EXPECT_TRUE(r.err.contains(s(c.says))) << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(hash(), QString()) << c.what;
        EXPECT_FALSE(settings::shared::handOverAllowed(d)) << c.what;
        EXPECT_EQ(settings::organisationName(), s("原单位")) << c.what;
    }

    Result r = run(settingsOf + QStringList{s("--admin-password"), s("s3cret"), s("--current-admin-password"), s("calvet")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(security::verifyPassword(s("s3cret"), hash()));
    // The built-in word counts no more once a password is stored.
    r = run(settingsOf + QStringList{s("--allow-hand-over"), s("--current-admin-password"), s("calvet")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_FALSE(settings::shared::handOverAllowed(d));
    r = run(settingsOf + QStringList{s("--current-admin-password-stdin"), s("--allow-hand-over")}, s("s3cret\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("中设置：接受命令行传入的登录"))) << r.out.toStdString();
    EXPECT_TRUE(settings::shared::handOverAllowed(d));
    ASSERT_EQ(run(settingsOf).rc, 0);
    EXPECT_TRUE(settings::shared::handOverAllowed(d));
    EXPECT_TRUE(security::verifyPassword(s("s3cret"), hash()));

    // Both at once, each -stdin option taking its line in the order they stand.
    r = run(settingsOf + QStringList{s("--current-admin-password-stdin"), s("--deny-hand-over"), s("--admin-password-stdin")},
            s("s3cret\nfrom stdin\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_FALSE(settings::shared::handOverAllowed(d));
    EXPECT_TRUE(security::verifyPassword(s("from stdin"), hash()));

    qputenv("TESSALY_CURRENT_ADMIN_PASSWORD", "from stdin");
    qputenv("TESSALY_ADMIN_PASSWORD", "from env");
    qputenv("TESSALY_DB_PASSWORD", "db env");
    r = run(settingsOf);
    qunsetenv("TESSALY_CURRENT_ADMIN_PASSWORD");
    qunsetenv("TESSALY_ADMIN_PASSWORD");
    qunsetenv("TESSALY_DB_PASSWORD");
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(security::verifyPassword(s("from env"), hash()));
    EXPECT_EQ(settings::readDbConfig().pwd, s("db env"));
    r = run(settingsOf + QStringList{s("--password-stdin")}, s("db stdin\n"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(settings::readDbConfig().pwd, s("db stdin"));

    {
        // The code's writers, as a program built on it would call them.
        const db::MaintenanceScope writing = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);
        EXPECT_FALSE(settings::shared::setHandOverAllowed(d, s("calvet"), true));
        EXPECT_FALSE(settings::shared::setSuperuserPassword(d, s("calvet"), s("mine")));
        EXPECT_THROW(settings::shared::setValue(d, settings::shared::kAllowHandOver, s("1")), db::DbError);
        EXPECT_THROW(settings::shared::setValue(d, settings::shared::kSuperuserPasswordHash, security::hashPassword(s("mine"))),
                     db::DbError);
    }
    EXPECT_FALSE(settings::shared::handOverAllowed(d));
    EXPECT_TRUE(security::verifyPassword(s("from env"), hash()));

    for (const QStringList &bad : {QStringList{s("--admin-password"), QString(), s("--current-admin-password"), s("from env")},
                                   QStringList{s("--password-stdin"), s("--admin-password-stdin")}})
        EXPECT_EQ(run(settingsOf + bad, s("only one line\n")).rc, 2) << bad.join(QLatin1Char(' ')).toStdString();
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
                                                QStringLiteral("007_pending_lists_covering"),
                                                QStringLiteral("009_pending_lists_summary")}
                                  : QStringList{QStringLiteral("008_attachment_bytes_last")};
    for (const QString &change : unrun)
        current.db().exec(QStringLiteral("DELETE FROM 结构变更 WHERE 名称 = ?"), {change});
    const Result r = run(QStringList{QStringLiteral("upgrade")} + test::adminTarget(current.settings()));
    db::Db::close(QStringLiteral("admin"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QString prefix = QStringLiteral("数据库 ") + current.settings().database + QLatin1Char(' ');
    // On PostgreSQL the test's workstations have no role of their own: the
    // upgrade ends with what to do about it (tested apart).
    QStringList lines = r.out.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.removeIf([](const QString &l) { return l.contains(QStringLiteral("workstation-role --role")); }),
              test::usingPostgres() ? 1 : 0);
    EXPECT_EQ(lines.join(QLatin1Char('\n')), prefix + QStringLiteral("记录了 %1 项在此数据库上无须执行语句的结构变更：").arg(unrun.size()) +
                         unrun.join(QStringLiteral("、")) + QLatin1Char('\n') + prefix +
                         QStringLiteral("较早版本的工作站从此不能再使用此数据库：请把每个工作站都升级到本版本\n"));
    EXPECT_EQ(current.db().scalar(QStringLiteral("SELECT COUNT(*) FROM 结构变更")).toInt(),
              int(db::readSchemaChanges(current.db(), db::SchemaFolders().changes).size()));
}

// A SQLite file this user may read but not write: where its folder may not
// be written either, SQLite cannot even read it (a file in write-ahead
// logging is read by writing beside it), and the tool says so and what to
// do rather than SQLite's bare "attempt to write a readonly database", and
// never that he may not read it; where the folder may be written, it reads
// the file, finds it current and says so, writing nothing.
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
        const test::AsAnotherUser other;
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
            // He may read the file: it is writing beside it he may not.
            EXPECT_FALSE(r.err.contains(QStringLiteral("读取"))) << r.err.toStdString();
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

QByteArray bytesOf(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A new database of this build in `file`, made older as an earlier build
// left it (a change unrecorded, its column missing, an index missing): one
// the upgrade has work on. Every connection to it is closed again, so the
// next one makes its -shm file anew.
void makeOlderDatabase(const QString &file) {
    ASSERT_EQ(run({s("init"), s("--sqlite"), file}).rc, 0);
    {
        const db::Db d = db::Db::open({QString(), QString(), QString(), file}, s("older"));
        for (const char *sql : {"DELETE FROM 结构变更 WHERE 变更号 = 3", "ALTER TABLE 合同信息 DROP COLUMN 环节序号",
                                "DROP INDEX ix_合同信息_提交日期"})
            d.exec(s(sql));
    }
    db::Db::close(s("older"));
}

// A SQLite file the upgrade cannot use is told for what it is: a text file
// is no database; a disk full to any of its last KiB is a full disk, with
// what to do, however SQLite says it (under 32 KiB the -shm file beside the
// database cannot be made, "disk I/O error"; above it the upgrade's writes
// fail, or its commit does, "database or disk is full"). The file keeps
// every byte.
TEST(Admin, AnUpgradeOfAFileItCannotUseSaysWhy) {
    QTemporaryDir dir;
    const QString text = dir.path() + s("/notes.txt");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello, not a database\n");
    }
    Result r = run({s("upgrade"), s("--sqlite"), text});
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith(s("文件 %1 不是 SQLite 数据库").arg(text))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(s("请检查 --sqlite 给出的文件名"))) << r.err.toStdString();
    EXPECT_EQ(bytesOf(text), QByteArray("hello, not a database\n"));

    const QString file = dir.path() + s("/older.db");
    makeOlderDatabase(file);
    const QByteArray before = bytesOf(file);
    for (const qint64 freeBytes : {0, 4 * 1024, 16 * 1024, 32 * 1024, 40 * 1024, 48 * 1024}) {
        const test::FullDisk disk(freeBytes);
        r = run({s("upgrade"), s("--sqlite"), file});
        EXPECT_EQ(r.rc, 1) << freeBytes << ": " << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(s("磁盘空间不足：请先为数据库文件所在的磁盘腾出空间"))) << freeBytes << ": " << r.err.toStdString();
        EXPECT_GT(disk.refusals(), 0) << freeBytes;
        EXPECT_EQ(bytesOf(file), before) << freeBytes;
    }
    r = run({s("upgrade"), s("--sqlite"), file});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
}

// Earlier builds kept the hand-over switch in a settings file of the
// machine, where it counts for nothing now: the upgrade says where the
// switch is kept instead, how it stands and how to set it.
TEST(Admin, TheUpgradeTellsOfAnOldHandOverSwitchInTheMachinesFiles) {
    test::TestDatabase database;
    const QStringList upgrade = QStringList{s("upgrade")} + test::adminTarget(database.settings());
    EXPECT_FALSE(run(upgrade).out.contains(s("较早版本的命令行登录开关")));
    QSettings(settings::kApplication, settings::kApplication).setValue(settings::kAllowHandOverKey, true);
    const Result r = run(upgrade);
    QSettings(settings::kApplication, settings::kApplication).remove(settings::kAllowHandOverKey);
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("中有较早版本的命令行登录开关（打开），它已不再生效：开关现在存于数据库 ") +
                               database.settings().database))
        << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("现在不接受命令行传入的登录"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(s("--allow-hand-over --current-admin-password-stdin"))) << r.out.toStdString();
}

// Roles of the test's cluster, made for one test and dropped after it with
// its database.
class ClusterRoles {
public:
    ClusterRoles() : server_(qEnvironmentVariable("TESSALY_TEST_PG")) {}
    ~ClusterRoles() {
        try {
            if (!database_.isEmpty())
                exec(s("DROP DATABASE IF EXISTS ") + database_ + s(" WITH (FORCE)"));
            for (const QString &r : roles_)
                exec(s("DROP ROLE IF EXISTS ") + r);
        } catch (const db::DbError &) {
        }
        db::Db::close(s("cluster"));
    }
    // A role of its own name made with the options given (the names are the
    // test's own, of plain letters).
    QString role(const QString &prefix, const QString &options) {
        const QString name = s("tessaly_%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        exec(s("DROP ROLE IF EXISTS ") + name);
        exec(s("CREATE ROLE ") + name + QLatin1Char(' ') + options);
        roles_ << name;
        return name;
    }
    QString database() {
        database_ = s("tessaly_roles_%1").arg(QCoreApplication::applicationPid());
        exec(s("DROP DATABASE IF EXISTS ") + database_ + s(" WITH (FORCE)"));
        return database_;
    }
    QString name() const { return database_; }
    QStringList target(const QString &user) const {
        return {s("--pg"), server_, s("--db"), database_, s("--user"), user};
    }
    db::ConnectionSettings settings(const QString &user) const { return {server_, user, QString(), database_}; }

private:
    void exec(const QString &sql) {
        db::Db::open({server_, s("postgres"), QString(), s("postgres")}, s("cluster")).exec(sql);
    }
    QString server_, database_;
    QStringList roles_;
};

bool refusedAsNotPermitted(const std::function<void()> &write) {
    try {
        write();
    } catch (const db::DbError &e) {
        return e.description().contains(s("permission denied")) || e.description().contains(s("must be owner"));
    }
    return false;
}

// On PostgreSQL the workstations get a role of their own (tessaly-admin
// workstation-role) in a database whose owner is no superuser. The role
// reads and writes the system's tables (a demo form is submitted through
// it), and the log-in's check of the structure passes; it cannot turn the
// hand-over on nor change the superuser's hash, neither by SQL nor through
// the admin tool or the code's writers with the right password; it adds a
// hand-over's record, which it can neither read, change nor delete, and the
// administrator lists. A role that could get round what is withheld is
// refused. An upgrade gives the role its rights on what it made again, the
// records still withheld.
TEST(Admin, TheWorkstationsRoleMayNotChangeTheSecuritySettings) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    ClusterRoles cluster;
    const QString owner = cluster.role(s("owner"), s("LOGIN CREATEDB"));
    const QString ws = cluster.role(s("ws"), s("LOGIN"));
    const QString member = cluster.role(s("member"), s("LOGIN IN ROLE ") + owner);
    const QString maker = cluster.role(s("maker"), s("LOGIN CREATEROLE"));
    cluster.database();
    const QStringList asOwner = cluster.target(owner), asWs = cluster.target(ws);
    ASSERT_EQ(run(QStringList{s("init")} + asOwner).rc, 0);
    ASSERT_EQ(run(QStringList{s("demo")} + asOwner).rc, 0);

    Result r = run(QStringList{s("upgrade")} + asWs);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("角色 %1 没有读取其中的表的权限").arg(ws))) << r.err.toStdString();

    const QStringList grant = QStringList{s("workstation-role")} + asOwner + QStringList{s("--role")};
    for (const auto &[role, says] : std::vector<std::pair<QString, const char *>>{
             {s("tessaly_nobody_at_all"), "不存在"}, {s("postgres"), "超级用户"}, {owner, "所有者"}, {member, "所有者"},
             {maker, "CREATEROLE"}}) {
        r = run(grant + QStringList{role});
        EXPECT_EQ(r.rc, 1) << role.toStdString();
        EXPECT_TRUE(r.err.contains(s(says))) << role.toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_EQ(run({s("workstation-role"), s("--sqlite"), s("x.db"), s("--role"), ws}).rc, 2);
    r = run(grant + QStringList{ws});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();

    const db::Db w = db::Db::open(cluster.settings(ws), s("ws"));
    const db::Db o = db::Db::open(cluster.settings(owner), s("owner"));
    EXPECT_TRUE(db::upgradeSystemDatabase(w).isEmpty());  // as the log-in runs it

    // Each way tries to turn the switch over and to store another hash.
    const auto securityUntouchable = [&](const char *when) {
        const bool on = settings::shared::handOverAllowed(o);
        const QVariantList over{on ? s("0") : s("1"), settings::shared::kAllowHandOver};
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("UPDATE 系统设置 SET 设置值 = ? WHERE 设置项 = ?"), over); })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("DELETE FROM 系统设置 WHERE 设置项 = ?"), {over[1]}); })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] {
            w.exec(s("INSERT INTO 系统设置 (设置项, 设置值) VALUES (?, ?)"),
                   {settings::shared::kSuperuserPasswordHash, security::hashPassword(s("x"))});
        })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("DELETE FROM 结构变更")); })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("DROP TABLE 系统设置")); })) << when;
        {
            const db::MaintenanceScope writing = db::MaintenanceScope::forTests(db::Maintenance::AdminSettings);
            EXPECT_TRUE(refusedAsNotPermitted([&] { (void)settings::shared::setHandOverAllowed(w, s("calvet"), !on); }))
                << when;
            EXPECT_TRUE(refusedAsNotPermitted([&] { (void)settings::shared::setSuperuserPassword(w, s("calvet"), s("x")); }))
                << when;
        }
        for (const QStringList &change : {QStringList{on ? s("--deny-hand-over") : s("--allow-hand-over")},
                                          QStringList{s("--admin-password"), s("x")}}) {
            const Result t = run(QStringList{s("settings")} + asWs + change + QStringList{s("--current-admin-password"), s("calvet")});
            EXPECT_EQ(t.rc, 1) << when;
            EXPECT_TRUE(t.err.contains(s("permission denied"))) << when << ": " << t.err.toStdString();
        }
        EXPECT_EQ(settings::shared::handOverAllowed(o), on) << when;
        EXPECT_EQ(settings::shared::value(o, settings::shared::kSuperuserPasswordHash), QString()) << when;
    };
    securityUntouchable("granted");

    // The system's work: a demo form submitted by its maker, through the role.
    const QSqlRecord form = w.rows(s("SELECT 报销单ID, 报销人, 部门代号 FROM 报销单表 WHERE 报批日期 IS NULL AND 作废日期 IS NULL "
                                     "ORDER BY 报销单ID")).front();
    const QString maker0 = form.value(1).toString(), dept = form.value(2).toString();
    const db::WriteResult submitted = submitAsItsMaker(w, form.value(0).toLongLong(), maker0, dept);
    EXPECT_TRUE(submitted.isDone()) << submitted.reason.toStdString();

    // A hand-over, once the administrator allowed it with the password.
    ASSERT_EQ(run(QStringList{s("settings")} + asOwner +
                  QStringList{s("--allow-hand-over"), s("--current-admin-password"), s("calvet")})
                  .rc,
              0);
    const QString post = makersPost(w, maker0, dept);
    const QStringList line{maker0, QString(), dept, QString(), post, QString(), QString(), QString(), QString(), QString()};
    const auto recordsWithheld = [&](const char *when) {
        ASSERT_TRUE(core::handOver(w, line)) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.rows(s("SELECT 员工代号 FROM 命令行登录记录")); })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("UPDATE 命令行登录记录 SET 员工代号 = 'x'")); })) << when;
        EXPECT_TRUE(refusedAsNotPermitted([&] { w.exec(s("DELETE FROM 命令行登录记录")); })) << when;
    };
    recordsWithheld("granted");
    r = run(QStringList{s("hand-overs")} + asOwner);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(maker0) && r.out.contains(post) && r.out.contains(ws) && r.out.contains(s("127.0.0.1")))
        << r.out.toStdString();

    // An upgrade that makes the table of records again gives the role its
    // rights again: made by the owner, it would have had them all.
    o.exec(s("DROP TABLE 命令行登录记录"));
    r = run(QStringList{s("upgrade")} + asOwner);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("重新给工作站的角色 %1 授权").arg(ws))) << r.out.toStdString();
    recordsWithheld("after the upgrade");
    securityUntouchable("after the upgrade");
    db::Db::close(s("ws"));
    db::Db::close(s("owner"));
}

// An installation on PostgreSQL as the README sets one up: a database its
// owner made, with the demonstration data, and the workstations' own role
// granted by the admin tool.
struct GrantedInstallation {
    GrantedInstallation() {
        cluster.database();
        asOwner = cluster.target(owner);
        asWs = cluster.target(ws);
        for (const QString &command : {s("init"), s("demo")})
            if (run(QStringList{command} + asOwner).rc != 0)
                throw std::runtime_error("could not make the database");
        if (run(QStringList{s("workstation-role")} + asOwner + QStringList{s("--role"), ws}).rc != 0)
            throw std::runtime_error("could not grant the workstations' role");
    }
    ClusterRoles cluster;
    const QString owner = cluster.role(s("owner"), s("LOGIN CREATEDB"));
    const QString ws = cluster.role(s("ws"), s("LOGIN"));
    QStringList asOwner, asWs;
};

// The privileges `role` holds on each table and sequence of the schema, as
// the catalog keeps them: "命令行登录记录: INSERT".
QStringList rightsOf(const db::Db &d, const QString &role) {
    QStringList out;
    for (const QSqlRecord &r : d.rows(
             s("SELECT c.relname || ': ' || string_agg(a.privilege_type, ',' ORDER BY a.privilege_type) "
               "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace CROSS JOIN LATERAL aclexplode(c.relacl) a "
               "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p', 'S') AND a.grantee = to_regrole(?) "
               "GROUP BY c.relname ORDER BY c.relname"),
             {role}))
        out << r.value(0).toString();
    return out;
}

// A workstation that logs in as the owner (the administrator's, or one set
// up before the workstations had a role of their own) upgrades the database
// at its log-in: what the upgrade makes again is the workstations' role's as
// the grant gives it, not every right the owner's default privileges would
// give it on a new table (the hand-over records readable and changeable).
TEST(Admin, AnUpgradeAtALogInGivesTheWorkstationsRoleItsRightsAgain) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    GrantedInstallation installation;
    const db::Db o = db::Db::open(installation.cluster.settings(installation.owner), s("owner"));
    const QStringList granted = rightsOf(o, installation.ws);
    ASSERT_TRUE(granted.contains(s("命令行登录记录: INSERT"))) << granted.join(s("\n")).toStdString();
    ASSERT_TRUE(granted.contains(s("系统设置: SELECT"))) << granted.join(s("\n")).toStdString();
    o.exec(s("DROP TABLE 命令行登录记录"));
    test::writeSettingsFor(installation.cluster.settings(installation.owner));
    {
        dlg::DialogScript script;
        EXPECT_TRUE(core::ConnectDatabase()) << script.texts().join(s("|")).toStdString();
        db::Db::close();
    }
    EXPECT_EQ(rightsOf(o, installation.ws), granted);

    // A role dropped since it was granted: the upgrade is done all the same,
    // and the tool says why the role was not granted again.
    const db::Db super = db::Db::open(installation.cluster.settings(s("postgres")), s("super"));
    super.exec(s("DROP OWNED BY ") + installation.ws);
    super.exec(s("DROP ROLE ") + installation.ws);
    db::Db::close(s("super"));
    o.exec(s("DROP TABLE 命令行登录记录"));
    const Result r = run(QStringList{s("upgrade")} + installation.asOwner);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.out.contains(s("新建了 1 个表：命令行登录记录"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith(s("数据库 %1 已升级，但工作站的角色 %2 未能重新授权：角色 %2 不存在")
                                     .arg(installation.cluster.name(), installation.ws)))
        << r.err.toStdString();
    db::Db::close(s("owner"));
}

// The hand-overs' list says who wrote what it shows: on PostgreSQL the
// server fills in a record's address and role, on a SQLite file the
// workstation writes them itself, every one of them.
TEST(Admin, TheHandOversListSaysWhoWroteItsAddressesAndRoles) {
    test::TestDatabase database;
    const Result r = run(QStringList{s("hand-overs")} + test::adminTarget(database.settings()));
    db::Db::close(s("admin"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const bool sqlite = database.settings().isSqlite();
    EXPECT_EQ(r.out.contains(s("每条记录的客户端地址和数据库角色都由工作站自己写入，未经核实")), sqlite) << r.out.toStdString();
    EXPECT_EQ(r.out.contains(s("此前的登录没有记录")), !sqlite) << r.out.toStdString();
}

// A workstation of the workstations' role logs in on the database as its
// settings name it: whether it was let in, and what it was told.
std::pair<bool, QString> logInAs(const GrantedInstallation &installation, const QString &role) {
    test::writeSettingsFor(installation.cluster.settings(role));
    dlg::DialogScript script;
    const bool in = core::ConnectDatabase();
    db::Db::close();
    return {in, script.texts().join(s("|"))};
}

// The watch of changed rows altered behind the system's back, as a bulk
// load (DISABLE TRIGGER) or a hand-made change leaves it, though every
// trigger and function keeps its name: a workstation of the workstations'
// role is refused at its log-in with the advice to run the upgrade, and the
// owner's upgrade makes the watch again and says so, after which the
// database is what a new one is and the workstation logs in.
TEST(Admin, AWatchAlteredUnderItsNamesIsRefusedAtALogInAndMadeAgainByTheUpgrade) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "the watch's triggers are PostgreSQL's (SQLite's hook reports every row)";
    GrantedInstallation installation;
    const db::Db o = db::Db::open(installation.cluster.settings(installation.owner), s("owner"));
    const QStringList fresh = db::SchemaShape::read(o).lines();
    const auto rowTrigger = [&](const char *table) {
        return o.scalar(s("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_proc p ON p.oid = t.tgfoid "
                          "WHERE p.proname = 'tw_行变动' AND c.relname = ? AND t.tgtype & 1 = 1"),
                        {s(table)})
            .toString();
    };
    const auto watchOff = [&](const char *table) {
        const QString name = rowTrigger(table);
        QString definition = o.scalar(s("SELECT pg_get_triggerdef(oid) FROM pg_trigger WHERE tgname = ?"), {name}).toString();
        o.exec(s("DROP TRIGGER %1 ON %2").arg(name, s(table)));
        o.execDefinition(definition.replace(QRegularExpression(s(" WHEN \\(.*\\) EXECUTE ")), s(" WHEN (false) EXECUTE ")));
    };
    // The numbers' function as it was before it told the watch its row.
    const auto olderNumbering = [&] {
        QString definition =
            o.scalar(s("SELECT pg_get_functiondef(CAST('fu_写入编号' AS regproc))")).toString();
        definition.remove(QRegularExpression(s("\\s*IF watch = 'on' THEN\\s*PERFORM set_config\\('tessaly.watch', '\\w+', true\\);\\s*END IF;")));
        ASSERT_FALSE(definition.contains(s("set_config"))) << definition.toStdString();
        o.execDefinition(definition);
    };
    struct Case {
        const char *what;
        std::function<void()> alter;
        const char *told;
    };
    const std::vector<Case> cases{
        {"a watch trigger disabled", [&] { o.exec(s("ALTER TABLE 合同信息 DISABLE TRIGGER ") + rowTrigger("合同信息")); },
         "1 个行变动监视的触发器"},
        {"a watch trigger made again WHEN (false)", [&] { watchOff("报销单表"); }, "1 个行变动监视的触发器"},
        {"the watch's function telling nothing",
         [&] {
             o.execDefinition(s("CREATE OR REPLACE FUNCTION tw_行变动() RETURNS trigger AS $$BEGIN RETURN NULL; END$$ "
                                "LANGUAGE plpgsql"));
         },
         "tw_行变动"},
        {"the numbers' function of an older body", olderNumbering, "fu_写入编号"},
        {"a watch trigger of a stale name",
         [&] {
             o.exec(s("CREATE TRIGGER tw_000000000000 AFTER UPDATE ON 合同信息 FOR EACH ROW EXECUTE FUNCTION tw_行变动('ID')"));
         },
         "1 个行变动监视的触发器"},
        {"all three of the upgraded database",
         [&] {
             o.exec(s("ALTER TABLE 合同信息 DISABLE TRIGGER ") + rowTrigger("合同信息"));
             watchOff("报销单表");
             olderNumbering();
         },
         "2 个行变动监视的触发器"},
    };
    for (const Case &c : cases) {
        c.alter();
        const auto [in, told] = logInAs(installation, installation.ws);
        EXPECT_FALSE(in) << c.what;
        EXPECT_TRUE(told.contains(s("需要升级到本版本的结构")) && told.contains(s("tessaly-admin upgrade"))) << c.what << ": " << told.toStdString();

        const Result r = run(QStringList{s("upgrade")} + installation.asOwner);
        EXPECT_EQ(r.rc, 0) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(s("结构已是最新"))) << c.what;
        const QStringList remade = r.out.split(QLatin1Char('\n')).filter(s("重新建立了与新数据库不同的触发器和函数"));
        EXPECT_EQ(remade.size(), 1) << c.what << ": " << r.out.toStdString();
        EXPECT_TRUE(remade.value(0).contains(s(c.told))) << c.what << ": " << r.out.toStdString();

        EXPECT_EQ(db::SchemaShape::read(o).lines(), fresh) << c.what;
        EXPECT_EQ(o.scalar(s("SELECT COUNT(*) FROM pg_trigger WHERE tgenabled <> 'O'")).toInt(), 0) << c.what;
        EXPECT_TRUE(logInAs(installation, installation.ws).first) << c.what;
    }
    db::Db::close(s("owner"));
}

// A rule on a table writes rows at the top of a statement, where the watch
// is not asked to tell them: the database is one the system does not know,
// refused at the log-in and by the upgrade alike, and left as it is.
TEST(Admin, ATableWithARuleIsADatabaseTheSystemDoesNotKnow) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "rules are PostgreSQL's";
    GrantedInstallation installation;
    const db::Db o = db::Db::open(installation.cluster.settings(installation.owner), s("owner"));
    o.exec(s("CREATE RULE 也改合同 AS ON UPDATE TO 合同信息附件 DO ALSO UPDATE 合同信息 SET 合同名称 = 合同名称 WHERE ID = NEW.合同ID"));
    const QStringList before = db::SchemaShape::read(o).lines();
    for (const QString &role : {installation.ws, installation.owner}) {
        const auto [in, told] = logInAs(installation, role);
        EXPECT_FALSE(in) << role.toStdString();
        EXPECT_TRUE(told.contains(s("合同信息附件.也改合同"))) << told.toStdString();
    }
    const Result r = run(QStringList{s("upgrade")} + installation.asOwner);
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(s("系统不认识这样的数据库"))) << r.err.toStdString();
    EXPECT_EQ(db::SchemaShape::read(o).lines(), before);
    o.exec(s("DROP RULE 也改合同 ON 合同信息附件"));
    EXPECT_TRUE(logInAs(installation, installation.ws).first);
    db::Db::close(s("owner"));
}

// On PostgreSQL the server fills in the address and the role of a
// hand-over's record: the workstations' role may add records with SQL of its
// own, and what it writes there is not what the administrator is shown.
TEST(Admin, AHandOversAddressAndRoleAreWhatTheServerSaw) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "PostgreSQL's server sees the address and the role";
    GrantedInstallation installation;
    const db::Db w = db::Db::open(installation.cluster.settings(installation.ws), s("ws"));
    w.exec(s("INSERT INTO 命令行登录记录 (登录时间, 员工代号, 客户端地址, 数据库角色) VALUES (") + w.dialect().now() +
               s(", 'forged', '10.9.8.7', ?)"),
           {installation.owner});
    db::Db::close(s("ws"));
    const Result r = run(QStringList{s("hand-overs")} + installation.asOwner);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QStringList forged = r.out.split(QLatin1Char('\n')).filter(s("\tforged "));
    ASSERT_EQ(forged.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(forged.front().endsWith(s("\t127.0.0.1\t") + installation.ws)) << forged.front().toStdString();
}

// What the admin tool refuses, it says in one line with what to do: run as
// the workstations' role (which may neither grant nor read the hand-overs),
// and on a database an earlier build made, before its upgrade. Never the
// server's bare error, nor a warning of the server's for each table.
TEST(Admin, TheToolsRefusalsSayWhatToDoInOneLine) {
    if (!test::usingPostgres())
        GTEST_SKIP() << "roles are PostgreSQL's";
    GrantedInstallation installation;
    const QString owner = installation.owner, database = installation.cluster.name();
    const QStringList grant{s("workstation-role"), s("--role"), installation.ws};
    struct Case {
        const char *what;
        QStringList args;
        QString says;
    };
    const auto refusedInOneLine = [](const Case &c) {
        test::CapturedStderr stderrOfTheProcess;
        const Result r = run(c.args);
        const QString printed = stderrOfTheProcess.text();
        EXPECT_EQ(r.rc, 1) << c.what;
        EXPECT_TRUE(r.err.endsWith(QLatin1Char('\n')) && r.err.count(QLatin1Char('\n')) == 1)
            << c.what << ": " << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.says)) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(s("数据库错误"))) << c.what << ": " << r.err.toStdString();
        EXPECT_FALSE(printed.contains(s("WARNING"))) << c.what << ": " << printed.left(500).toStdString();
    };
    const QString asTheOwner = s("请以所有者 %1 运行本命令").arg(owner);
    for (const Case &c : {Case{"granting as the role", grant.mid(0, 1) + installation.asWs + grant.mid(1), asTheOwner},
                          Case{"hand-overs as the role", QStringList{s("hand-overs")} + installation.asWs,
                               s("请以数据库的所有者 %1 运行本命令").arg(owner)}})
        refusedInOneLine(c);

    // An earlier build's database, which lacks the table of the records.
    db::Db::open(installation.cluster.settings(owner), s("owner")).exec(s("DROP TABLE 命令行登录记录"));
    db::Db::close(s("owner"));
    const QString upgradeFirst = s("数据库 %1 尚未升级到本版本的结构：请先以数据库的所有者运行 tessaly-admin upgrade，再运行 tessaly-admin ")
                                     .arg(database);
    for (const Case &c : {Case{"granting before the upgrade", grant.mid(0, 1) + installation.asOwner + grant.mid(1),
                               upgradeFirst + s("workstation-role")},
                          Case{"hand-overs before the upgrade", QStringList{s("hand-overs")} + installation.asOwner,
                               upgradeFirst + s("hand-overs")},
                          Case{"hand-overs as the role before the upgrade", QStringList{s("hand-overs")} + installation.asWs,
                               upgradeFirst + s("hand-overs")}})
        refusedInOneLine(c);

    // The owner's grant where another program's role owns a table: no
    // warning, and one line names the table.
    const QString other = installation.cluster.role(s("other"), s("LOGIN"));
    ASSERT_EQ(run(QStringList{s("upgrade")} + installation.asOwner).rc, 0);
    const db::Db o = db::Db::open(installation.cluster.settings(s("postgres")), s("super"));
    o.exec(s("ALTER TABLE 岗位类别 OWNER TO ") + other);
    o.exec(s("REVOKE ALL ON 岗位类别 FROM ") + installation.ws);
    db::Db::close(s("super"));
    test::CapturedStderr stderrOfTheProcess;
    const Result r = run(grant.mid(0, 1) + installation.asOwner + grant.mid(1));
    EXPECT_FALSE(stderrOfTheProcess.text().contains(s("WARNING")));
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(s("另有 1 个表属于其他角色，本命令不能授权，角色 %1 不能读写它们（需要时请由各表的所有者授权）：岗位类别（%2）\n")
                                   .arg(installation.ws, other)))
        << r.out.toStdString();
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
