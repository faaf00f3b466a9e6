#include "admin/AdminCommands.h"

#include "admin/Demo.h"
#include "admin/MaintenanceOpener.h"
#include "admin/StoredRowsCheck.h"
#include "core/DatabaseAdvice.h"
#include "platform/db/Schema.h"
#include "platform/db/SchemaOwner.h"
#include "platform/db/WorkstationRole.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>
#include <optional>

namespace admin {

namespace {

struct Target {
    db::ConnectionSettings conn;
    QString organisation = QStringLiteral("Tessaly 示范学院");
    std::optional<QString> adminPassword;  // stored in the database only when given
    std::optional<bool> allowHandOver;     // stored in the database only when given
    // The superuser's password as it stands, which either of the two above needs.
    std::optional<QString> currentAdminPassword;
    QString role;   // workstation-role: the workstations' PostgreSQL role
    QDate since;    // hand-overs: none before this day
};

// Environment variables that hand passwords over without a command line,
// which other users of the machine can read.
const char *const kDbPasswordVar = "TESSALY_DB_PASSWORD";
const char *const kAdminPasswordVar = "TESSALY_ADMIN_PASSWORD";
const char *const kCurrentAdminPasswordVar = "TESSALY_CURRENT_ADMIN_PASSWORD";

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &m) : std::runtime_error(m.toStdString()) {}
};

// The command was understood and is not done, for the reason it says (with
// what to do); nothing was changed.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString &m) : std::runtime_error(m.toStdString()) {}
};

std::optional<QString> fromEnvironment(const char *name) {
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

QString firstLine(QTextStream &in) {
    QString line = in.readLine();
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

Target parseTarget(const QStringList &args, QTextStream &in) {
    Target t;
    bool sqlite = false;
    bool pg = false;
    std::optional<QString> dbPassword;
    // Each option that reads standard input takes its next line, in the
    // order the options stand.
    auto readStdin = [&](const QString &option) {
        if (in.atEnd())
            throw UsageError(QStringLiteral("标准输入中没有给 %1 的一行").arg(option));
        return firstLine(in);
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError(a + QStringLiteral(" 需要一个值"));
            return args[++i];
        };
        if (a == QLatin1String("--sqlite")) {
            t.conn.database = value();
            sqlite = true;
        } else if (a == QLatin1String("--pg")) {
            t.conn.server = value();
            pg = true;
        } else if (a == QLatin1String("--db")) {
            t.conn.database = value();
        } else if (a == QLatin1String("--user")) {
            t.conn.user = value();
        } else if (a == QLatin1String("--password")) {
            dbPassword = value();
        } else if (a == QLatin1String("--password-stdin")) {
            dbPassword = readStdin(a);
        } else if (a == QLatin1String("--org")) {
            t.organisation = value();
        } else if (a == QLatin1String("--admin-password")) {
            t.adminPassword = value();
        } else if (a == QLatin1String("--admin-password-stdin")) {
            t.adminPassword = readStdin(a);
        } else if (a == QLatin1String("--current-admin-password")) {
            t.currentAdminPassword = value();
        } else if (a == QLatin1String("--current-admin-password-stdin")) {
            t.currentAdminPassword = readStdin(a);
        } else if (a == QLatin1String("--role")) {
            t.role = value();
        } else if (a == QLatin1String("--since")) {
            const QString day = value();
            const std::optional<QDate> d = dates::parse(day);
            if (!d)
                throw UsageError(QStringLiteral("--since 需要一个日期（YYYY-MM-DD）：") + day);
            t.since = *d;
        } else if (a == QLatin1String("--allow-hand-over")) {
            t.allowHandOver = true;
        } else if (a == QLatin1String("--deny-hand-over")) {
            t.allowHandOver = false;
        } else {
            throw UsageError(QStringLiteral("不认识的参数：") + a);
        }
    }
    t.conn.password = dbPassword ? *dbPassword : fromEnvironment(kDbPasswordVar).value_or(QString());
    if (!t.adminPassword)
        t.adminPassword = fromEnvironment(kAdminPasswordVar);
    if (!t.currentAdminPassword)
        t.currentAdminPassword = fromEnvironment(kCurrentAdminPasswordVar);
    if (t.adminPassword && t.adminPassword->isEmpty())
        throw UsageError(QStringLiteral("超级用户密码不能为空"));
    if (sqlite == pg)
        throw UsageError(QStringLiteral("请用 --sqlite 文件 或 --pg 主机[:端口] --db 数据库名 指明数据库"));
    if (t.conn.database.isEmpty())
        throw UsageError(QStringLiteral("缺少数据库名（--db）"));
    if (sqlite)
        t.conn.database = QFileInfo(t.conn.database).absoluteFilePath();
    return t;
}

// PostgreSQL names of databases and roles cannot be bound as parameters:
// only plain names pass.
void requirePlainName(const QString &name, const QString &what = QStringLiteral("数据库名")) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw UsageError(what + QStringLiteral("只能由字母、数字和下划线组成：") + name);
}

const QString kAdminConnection = QStringLiteral("admin");

// A connection of the tool's: on PostgreSQL the server keeps its notices to
// itself (a schema's "DROP … IF EXISTS" of what a new database never had
// says so for each), so that what the tool prints is its own report;
// warnings and errors still come.
db::Db openQuietly(const db::ConnectionSettings &conn, const QString &name) {
    db::Db d = db::Db::open(conn, name);
    if (d.dialect().isPostgres())
        d.exec(QStringLiteral("SET client_min_messages = warning"));
    return d;
}

// The database of the command, open under kAdminConnection: one that cannot
// be opened is told with what to do where there is advice.
db::Db openTarget(const Target &t) {
    try {
        return openQuietly(t.conn, kAdminConnection);
    } catch (const db::DbError &e) {
        if (const auto refusal = core::whyNotOpened(t.conn, e, core::Reader::AdminTool))
            throw Refused(*refusal);
        throw;
    }
}

// Closes the command's connection however the command ends.
class Opened {
public:
    explicit Opened(const Target &t) : db_(openTarget(t)) {}
    ~Opened() { db::Db::close(kAdminConnection); }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;
    const db::Db &db() const { return db_; }

private:
    db::Db db_;
};

int init(const Target &t, QTextStream &out) {
    if (t.conn.isSqlite()) {
        if (QFileInfo::exists(t.conn.database))
            throw UsageError(QStringLiteral("文件已存在，不会覆盖：") + t.conn.database);
        QFile f(t.conn.database);
        if (!f.open(QIODevice::WriteOnly))
            throw UsageError(QStringLiteral("无法创建文件：") + t.conn.database);
        f.close();
        try {
            const QStringList files = db::applySchema(openQuietly(t.conn, QStringLiteral("admin")));
            db::Db::close(QStringLiteral("admin"));
            out << "已创建 SQLite 数据库 " << t.conn.database << "，应用了 " << files.size() << " 个结构文件\n";
        } catch (...) {
            db::Db::close(QStringLiteral("admin"));
            QFile::remove(t.conn.database);
            throw;
        }
        return 0;
    }
    requirePlainName(t.conn.database);
    db::ConnectionSettings maintenance = t.conn;
    maintenance.database = QStringLiteral("postgres");
    db::Db::open(maintenance, QStringLiteral("admin-maint"))
        .exec(QStringLiteral("CREATE DATABASE ") + t.conn.database + QStringLiteral(" ENCODING 'UTF8' TEMPLATE template0"));
    db::Db::close(QStringLiteral("admin-maint"));
    const QStringList files = db::applySchema(openQuietly(t.conn, QStringLiteral("admin")));
    db::Db::close(QStringLiteral("admin"));
    out << "已创建 PostgreSQL 数据库 " << t.conn.database << "（" << t.conn.server << "），应用了 " << files.size()
        << " 个结构文件\n";
    return 0;
}

// Earlier builds kept the hand-over switch in this machine's settings files,
// where it counts for nothing now: the administrator is told where it is
// kept instead, and how to set it there.
void tellOfTheOldHandOverSwitch(const Target &t, const db::Db &d, QTextStream &out) {
    const QStringList files = settings::shared::filesWithTheOldHandOverSwitch();
    if (files.isEmpty())
        return;
    out << "本机 " << files.join(QStringLiteral("、")) << " 中有较早版本的命令行登录开关（打开），它已不再生效：开关现在存于数据库 "
        << t.conn.database << "，对连接它的每个工作站都有效，现在"
        << (settings::shared::handOverAllowed(d) ? "接受" : "不接受") << "命令行传入的登录。"
        << "要接受，请运行 tessaly-admin settings（指明本数据库）--allow-hand-over --current-admin-password-stdin，"
           "并从每个工作站的这些文件中删去 "
        << settings::kAllowHandOverKey << "\n";
}

// The columns a text takes on a terminal: a Chinese character two.
qsizetype columnsOf(const QString &text) {
    qsizetype n = 0;
    for (const QChar c : text)
        n += c.unicode() >= 0x1100 ? 2 : 1;
    return n;
}

// A line of the tool's report whose list runs on past a terminal's width
// (the tables and indexes an upgrade of an old database makes), broken after
// a "、" onto indented lines of their own.
QStringList wrapped(const QString &line) {
    constexpr qsizetype kLongLine = 160, kWidth = 100;  // columns
    if (columnsOf(line) <= kLongLine)
        return {line};
    QStringList out;
    QString current;
    for (const QString &piece : line.split(QStringLiteral("、"))) {
        const QString next = current.isEmpty() ? piece : current + QStringLiteral("、") + piece;
        if (!current.isEmpty() && columnsOf(next) > kWidth) {
            out << current + QStringLiteral("、");
            current = QStringLiteral("    ") + piece;
        } else {
            current = next;
        }
    }
    out << current;
    return out;
}

// Where the workstations have no role of their own, they log in as the
// owner (or the superuser): the upgrade says what that allows and what to do.
void tellOfTheOwnersRole(const Target &t, const db::Db &d, QTextStream &out) {
    if (!d.dialect().isPostgres() || !db::recordedWorkstationRole(d).isEmpty())
        return;
    out << "数据库 " << t.conn.database << " 的工作站没有自己的角色，以数据库的所有者 " << db::schemaOwner(d)
        << " 登录时能改动一切（安全设置和命令行登录记录也不例外）：请以超级用户建立工作站的角色（createuser --pwprompt 角色名），"
           "以所有者运行 tessaly-admin workstation-role --role 角色名，再以该角色写入每个工作站的设置\n";
}

// The heading of the list of rows the kinds refuse.
QString rowsFoundHeading(const Target &t, const std::vector<TableFindings> &found) {
    return QStringLiteral("数据库 %1 中有 %2 行的值不符合现行规则（由较早版本或其他程序写入，保存时保留原值），"
                          "请在所列的窗口中改正：")
        .arg(t.conn.database)
        .arg(rowsFound(found));
}

// Beyond this many lines the upgrade counts the rows by table and leaves
// the list to tessaly-admin check.
constexpr qsizetype kLongestListInAnUpgrade = 20;

// The upgrade ends with the rows the kinds of this build refuse, which the
// windows keep as they stand until someone mends them: listed, or counted
// by table when the list is long. Nothing is said when there are none.
void tellOfRowsTheKindsRefuse(const Target &t, const db::Db &d, QTextStream &out) {
    const std::vector<TableFindings> found = findRefusedRows(d);
    if (found.empty())
        return;
    out << rowsFoundHeading(t, found) << "\n";
    const QStringList listed = listedFindings(found);
    if (listed.size() <= kLongestListInAnUpgrade) {
        out << listed.join(QLatin1Char('\n')) << "\n";
        return;
    }
    out << countedFindings(found).join(QLatin1Char('\n')) << "\n"
        << "完整的清单请运行 tessaly-admin check（指明本数据库）\n";
}

int upgrade(const Target &t, QTextStream &out, QTextStream &err) {
    const Opened opened(t);
    const db::Db &d = opened.db();
    db::UpgradeReport report;
    try {
        report = db::upgradeSystemDatabase(d);
    } catch (const db::DbError &e) {
        err << core::whyNotUpgraded(d, e, core::Reader::AdminTool) << "\n";
        return 1;
    }
    if (report.isEmpty())
        out << "数据库 " << t.conn.database << " 的结构已是最新\n";
    for (const QString &said : report.describe()) {
        const QStringList lines = wrapped(said);
        out << "数据库 " << t.conn.database << " " << lines.join(QLatin1Char('\n')) << "\n";
    }
    if (report.workstationRoleRefused)
        err << "数据库 " << t.conn.database << " 已升级，但工作站的角色 " << report.workstationRole
            << " 未能重新授权：" << *report.workstationRoleRefused << "\n";
    else if (!report.isEmpty())
        tellOfTheOwnersRole(t, d, out);
    tellOfTheOldHandOverSwitch(t, d, out);
    tellOfRowsTheKindsRefuse(t, d, out);
    return report.workstationRoleRefused ? 1 : 0;
}

int loadDemo(const Target &t, QTextStream &out) {
    const Opened opened(t);
    demo::fill(opened.db(), out);
    out << "演示数据已装入 " << t.conn.database << "\n";
    return 0;
}

// The security settings, changed only with the superuser's current
// password, both or neither.
void writeSecuritySettings(const Target &t, QTextStream &out) {
    if (!t.currentAdminPassword)
        throw UsageError(QStringLiteral("修改超级用户密码或命令行登录开关需要超级用户现在的密码（尚未设置过时为内置密码）："
                                        "--current-admin-password-stdin、--current-admin-password 或环境变量 ") +
                         QString::fromLatin1(kCurrentAdminPasswordVar));
    const Opened opened(t);
    const db::Db &d = opened.db();
    db::Transaction tx(d);
    bool allowed = false;
    try {
        allowed = settings::shared::setSecuritySettings(d, *t.currentAdminPassword, t.allowHandOver, t.adminPassword);
    } catch (const db::DbError &e) {
        if (e.code() != QLatin1String("42501"))  // PostgreSQL's insufficient privilege
            throw;
        throw Refused(QStringLiteral("连接所用的角色无权修改数据库 %1 的安全设置（%2），数据库未作改动：请以数据库的所有者运行")
                          .arg(t.conn.database, e.description().simplified()));
    }
    if (!allowed)
        throw Refused(QStringLiteral("超级用户现在的密码不正确，数据库 %1 未作改动").arg(t.conn.database));
    tx.commit();
    if (t.adminPassword)
        out << "已在数据库 " << t.conn.database << " 中设置超级用户密码\n";
    if (t.allowHandOver)
        out << "已在数据库 " << t.conn.database << " 中设置："
            << (*t.allowHandOver ? "接受命令行传入的登录" : "不接受命令行传入的登录") << "\n";
}

int writeSettings(const Target &t, QTextStream &out) {
    if (t.adminPassword || t.allowHandOver)
        writeSecuritySettings(t, out);
    settings::DbConfig c;
    c.svr = t.conn.server;
    c.uid = t.conn.user;
    c.pwd = t.conn.password;
    c.dbname = t.conn.database;
    settings::write(c, t.organisation);
    out << "已写入设置 " << settings::filePath() << "（只有本用户可读）\n";
    return 0;
}

// Why the command's connection cannot even read whether the database is
// current: on PostgreSQL a role that may not read the system's tables.
QString cannotTell(const Target &t, const db::Db &d, const db::UpgradeNotAllowedError &e) {
    if (!d.dialect().isPostgres())
        return core::whyNotUpgraded(d, e, core::Reader::AdminTool).simplified();
    const db::ConnectedRole r = db::connectedRole(d);
    return QStringLiteral("角色 %1 不能读取数据库 %2 中系统的表：请以数据库的所有者 %3 运行本命令（--user %3）")
        .arg(r.user, t.conn.database, r.owner);
}

// A command that needs this build's tables refuses a database an earlier
// build made until it is upgraded, and says so.
void requireCurrentStructure(const Target &t, const db::Db &d, const char *command) {
    try {
        if (!db::isUpgradeNeeded(d))
            return;
    } catch (const db::UpgradeNotAllowedError &e) {
        if (e.couldNotTell())
            throw Refused(cannotTell(t, d, e));
        // Otherwise an upgrade is needed, which this role may not run either.
    }
    throw Refused(QStringLiteral("数据库 %1 尚未升级到本版本的结构：请先以数据库的所有者运行 tessaly-admin upgrade，"
                                 "再运行 tessaly-admin %2")
                      .arg(t.conn.database, QString::fromLatin1(command)));
}

int workstationRole(const Target &t, QTextStream &out) {
    if (t.conn.isSqlite())
        throw UsageError(QStringLiteral("SQLite 数据库没有角色：能写入数据库文件的用户能改动其中的一切，系统设置也不例外"));
    if (t.role.isEmpty())
        throw UsageError(QStringLiteral("请用 --role 角色名 指明工作站登录 PostgreSQL 所用的角色"));
    requirePlainName(t.role, QStringLiteral("角色名"));
    const Opened opened(t);
    const db::Db &d = opened.db();
    if (const db::ConnectedRole r = db::connectedRole(d); !r.actsAsOwner)
        throw Refused(QStringLiteral("只有数据库 %1 的所有者能给工作站的角色授权：请以所有者 %2 运行本命令（--user %2，现在是 %3）")
                          .arg(t.conn.database, r.owner, r.user));
    requireCurrentStructure(t, d, "workstation-role");
    db::Transaction tx(d);
    if (const auto unfit = db::grantWorkstationRole(d, t.role))
        throw Refused(*unfit);
    settings::shared::setValue(d, db::kWorkstationRoleSetting, t.role);
    const QStringList notGranted = db::tablesNotGranted(d, t.role);
    tx.commit();
    out << "角色 " << t.role << " 现在能读写数据库 " << t.conn.database
        << " 中系统的表，但不能修改系统设置（超级用户密码、命令行登录开关）和结构变更的记录，命令行登录记录只能添加不能读取；"
           "工作站的设置请用此角色（tessaly-admin settings --user "
        << t.role << "）\n";
    if (!notGranted.isEmpty())
        out << wrapped(QStringLiteral("另有 %1 个表属于其他角色，本命令不能授权，角色 %2 不能读写它们（需要时请由各表的所有者授权）：%3")
                           .arg(notGranted.size())
                           .arg(t.role, notGranted.join(QStringLiteral("、"))))
                   .join(QLatin1Char('\n'))
            << "\n";
    return 0;
}

// The numbered change from whose application on the database's hand-over
// records are what the server saw (its address and role filled in by the
// server, whatever the workstation wrote): recorded when the database was
// made, or when the upgrade made the table of them or took it over.
constexpr int kHandOversSeenByTheServer = 11;

// Where the records start: a database made or upgraded by a build that did
// not record hand-overs has none of those before.
void tellWhereHandOversStart(const Target &t, const db::Db &d, QTextStream &out) {
    const QDateTime since = dates::fromDb(d.scalar(QStringLiteral("SELECT 应用日期 FROM 结构变更 WHERE 变更号 = ?"),
                                                   {kHandOversSeenByTheServer}));
    const QString when = since.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const qint64 earlier =
        d.scalar(QStringLiteral("SELECT COUNT(*) FROM 命令行登录记录 WHERE 登录时间 < ?"), {since}).toLongLong();
    // A SQLite file has no server to see who wrote a record: whoever may
    // write the file wrote every one of them as he liked.
    if (t.conn.isSqlite())
        out << "数据库 " << t.conn.database << " 自 " << when
            << " 起记录命令行传入的登录（数据库建立或升级到本版本之时）。这是 SQLite 数据库文件，没有服务器："
               "每条记录的客户端地址和数据库角色都由工作站自己写入，未经核实\n";
    else if (earlier == 0)
        out << "数据库 " << t.conn.database << " 自 " << when
            << " 起记录命令行传入的登录（数据库建立或升级到本版本之时），此前的登录没有记录\n";
    else
        out << "数据库 " << t.conn.database << " 于 " << when << " 升级到本版本，此前较早版本记下的 " << earlier
            << " 条命令行传入的登录中，客户端地址和数据库角色由工作站写入，未经服务器核实\n";
}

// The hand-overs the workstations recorded, oldest first.
int listHandOvers(const Target &t, QTextStream &out) {
    const Opened opened(t);
    const db::Db &d = opened.db();
    requireCurrentStructure(t, d, "hand-overs");
    std::vector<QSqlRecord> rows;
    try {
        rows = d.rows(QStringLiteral("SELECT 登录时间, 员工代号, 姓名, 职能部门代号, 职能部门名称, 岗位代号, 岗位名称, 机器名, "
                                     "系统帐户, 客户端地址, 数据库角色 FROM 命令行登录记录 WHERE 登录时间 >= ? "
                                     "ORDER BY 登录时间, ID"),
                      {t.since.isValid() ? t.since : QDate(1900, 1, 1)});
    } catch (const db::DbError &e) {
        if (e.code() != QLatin1String("42501"))  // PostgreSQL's insufficient privilege
            throw;
        const db::ConnectedRole r = db::connectedRole(d);
        throw Refused(QStringLiteral("角色 %1 不能读取数据库 %2 的命令行登录记录（工作站的角色只能添加记录）："
                                     "请以数据库的所有者 %3 运行本命令（--user %3）")
                          .arg(r.user, t.conn.database, r.owner));
    }
    tellWhereHandOversStart(t, d, out);
    if (rows.empty()) {
        out << "数据库 " << t.conn.database << " 中没有命令行传入的登录记录\n";
        return 0;
    }
    out << "时间\t员工\t部门\t岗位\t机器\t系统帐户\t地址\t数据库角色\n";
    for (const QSqlRecord &r : rows) {
        const auto text = [&r](int i) { return r.value(i).toString().trimmed(); };
        out << dates::fromDb(r.value(0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << text(1) << ' '
            << text(2) << '\t' << text(4) << '(' << text(3) << ")\t" << text(6) << '(' << text(5) << ")\t" << text(7)
            << '\t' << text(8) << '\t' << text(9) << '\t' << text(10) << '\n';
    }
    return 0;
}

// The stored rows whose values the declared kinds refuse, with the window
// that mends each. Reads only: any role that may read the system's tables
// runs it. Exit code 1 when rows are listed.
int checkStoredRows(const Target &t, QTextStream &out) {
    const Opened opened(t);
    const db::Db &d = opened.db();
    requireCurrentStructure(t, d, "check");
    const std::vector<TableFindings> found = findRefusedRows(d);
    if (found.empty()) {
        out << "数据库 " << t.conn.database << "：未发现不符合现行规则的数据\n";
        return 0;
    }
    out << rowsFoundHeading(t, found) << "\n" << listedFindings(found).join(QLatin1Char('\n')) << "\n";
    return 1;
}

}  // namespace

db::MaintenanceScope MaintenanceOpener::open(db::Maintenance m, std::source_location where) {
    return db::MaintenanceScope(m, where);
}

QString usage() {
    return QStringLiteral(
        "用法：tessaly-admin 命令 数据库 [选项]\n"
        "  命令：init      新建数据库并建立全部表\n"
        "        upgrade   把较早版本建立的数据库升级到本版本的结构（补上表、列、索引、触发器，应用结构变更）；\n"
        "                  先备份数据库、停下每个工作站；PostgreSQL 上以数据库的所有者（或超级用户）运行\n"
        "        demo      向新建的数据库装入演示数据\n"
        "        settings  为本用户写入连接设置（Calvett）；也可凭超级用户的密码修改数据库中的安全设置\n"
        "        workstation-role --role 角色   PostgreSQL：让工作站以这个角色登录，它能读写系统的表，\n"
        "                  但不能修改安全设置（以数据库的所有者运行；角色先用 createuser --pwprompt 建立）\n"
        "        hand-overs [--since YYYY-MM-DD]   列出工作站接受的命令行传入的登录（以数据库的所有者运行）\n"
        "        check     列出值不符合现行规则的行（较早版本或其他程序写入的），按表和记录，并指明在哪个窗口改正；\n"
        "                  只读，任何能读取系统的表的角色都能运行；没有这样的行时退出码为 0，有则为 1\n"
        "  数据库：--sqlite 文件  或  --pg 主机[:端口] --db 名称 [--user 用户] [--password 密码 | --password-stdin]\n"
        "  settings 的选项：--org 单位名称\n"
        "        --admin-password 密码 | --admin-password-stdin   在数据库中设置超级用户的新密码（不给则不变）\n"
        "        --allow-hand-over | --deny-hand-over            是否接受命令行传入的登录（默认不接受；\n"
        "                                                        写入数据库的系统设置，对连接该数据库的每个工作站都有效）\n"
        "        --current-admin-password 密码 | --current-admin-password-stdin\n"
        "                  超级用户现在的密码（尚未设置过时为内置密码）：上面三项都要凭它才能修改\n"
        "  密码也可由环境变量 TESSALY_DB_PASSWORD、TESSALY_ADMIN_PASSWORD、TESSALY_CURRENT_ADMIN_PASSWORD 给出；\n"
        "  每个 …-stdin 选项按它们在命令行上的次序各从标准输入读一行。\n");
}

int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream &in) {
    if (args.isEmpty()) {
        err << usage();
        return 2;
    }
    const QString cmd = args.first();
    // Each command that writes runs as the maintenance of its name.
    const auto inMaintenance = [](db::Maintenance m, const auto &command) {
        const db::MaintenanceScope scope = MaintenanceOpener::open(m);
        return command();
    };
    try {
        const Target t = parseTarget(args.mid(1), in);
        if (cmd == QLatin1String("init"))
            return inMaintenance(db::Maintenance::AdminInit, [&] { return init(t, out); });
        if (cmd == QLatin1String("upgrade"))
            return inMaintenance(db::Maintenance::AdminUpgrade, [&] { return upgrade(t, out, err); });
        if (cmd == QLatin1String("demo"))
            return loadDemo(t, out);
        if (cmd == QLatin1String("settings"))
            return inMaintenance(db::Maintenance::AdminSettings, [&] { return writeSettings(t, out); });
        if (cmd == QLatin1String("workstation-role"))
            return inMaintenance(db::Maintenance::AdminWorkstationRole, [&] { return workstationRole(t, out); });
        if (cmd == QLatin1String("hand-overs"))
            return listHandOvers(t, out);
        if (cmd == QLatin1String("check"))
            return checkStoredRows(t, out);
        err << "不认识的命令：" << cmd << "\n" << usage();
        return 2;
    } catch (const UsageError &e) {
        err << QString::fromStdString(e.what()) << "\n" << usage();
        return 2;
    } catch (const Refused &e) {
        err << QString::fromStdString(e.what()) << "\n";
        return 1;
    } catch (const db::DbError &e) {
        // PostgreSQL's insufficient privilege: a role other than the owner's.
        if (e.code() == QLatin1String("42501"))
            err << "连接所用的角色没有这项操作的权限（" << e.description().simplified()
                << "），数据库未作改动：请以数据库的所有者运行 tessaly-admin " << cmd << "\n";
        else
            err << "数据库错误 " << e.number() << "：" << e.description().simplified() << "\n";
        return 1;
    }
}

}  // namespace admin
