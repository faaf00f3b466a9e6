#include "admin/AdminCommands.h"

#include "admin/Demo.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Schema.h"
#include "platform/security/Password.h"
#include "platform/settings/AppSettings.h"
#include "platform/settings/SharedSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace admin {

namespace {

struct Target {
    db::ConnectionSettings conn;
    QString organisation = QStringLiteral("Tessaly 示范学院");
    std::optional<QString> adminPassword;  // stored in the database only when given
    std::optional<bool> allowHandOver;     // stored in the database only when given
};

// Environment variables that hand passwords over without a command line,
// which other users of the machine can read.
const char *const kDbPasswordVar = "TESSALY_DB_PASSWORD";
const char *const kAdminPasswordVar = "TESSALY_ADMIN_PASSWORD";

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &m) : std::runtime_error(m.toStdString()) {}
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
    bool stdinTaken = false;
    std::optional<QString> dbPassword;
    auto readStdin = [&](const QString &option) {
        if (stdinTaken)
            throw UsageError(QStringLiteral("标准输入只能提供一个密码：") + option);
        stdinTaken = true;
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

// PostgreSQL database names cannot be bound as parameters: only plain names pass.
void requirePlainName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    if (!re.match(name).hasMatch())
        throw UsageError(QStringLiteral("数据库名只能由字母、数字和下划线组成：") + name);
}

int init(const Target &t, QTextStream &out) {
    const db::MaintenanceScope guard(db::Maintenance::AdminInit);
    if (t.conn.isSqlite()) {
        if (QFileInfo::exists(t.conn.database))
            throw UsageError(QStringLiteral("文件已存在，不会覆盖：") + t.conn.database);
        QFile f(t.conn.database);
        if (!f.open(QIODevice::WriteOnly))
            throw UsageError(QStringLiteral("无法创建文件：") + t.conn.database);
        f.close();
        try {
            const QStringList files = db::applySchema(db::Db::open(t.conn, QStringLiteral("admin")));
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
    const QStringList files = db::applySchema(db::Db::open(t.conn, QStringLiteral("admin")));
    db::Db::close(QStringLiteral("admin"));
    out << "已创建 PostgreSQL 数据库 " << t.conn.database << "（" << t.conn.server << "），应用了 " << files.size()
        << " 个结构文件\n";
    return 0;
}

// Why the upgrade did not go through, with the error's own words: not tried
// (the role or the user may not), or tried and rolled back.
QString upgradeFailure(const QString &database, const db::DbError &e) {
    const auto *notAllowed = dynamic_cast<const db::UpgradeNotAllowedError *>(&e);
    if (!notAllowed)
        return QStringLiteral("数据库 %1 的结构升级失败，数据库保持原样：").arg(database) + e.description();
    if (notAllowed->couldNotTell())
        return QStringLiteral("无法检查数据库 %1 的结构是否最新（没有读取它的权限），数据库未作改动：").arg(database) +
               e.description();
    return QStringLiteral("数据库 %1 需要升级，但没有升级它的权限，数据库未作改动：").arg(database) + e.description();
}

int upgrade(const Target &t, QTextStream &out, QTextStream &err) {
    const db::MaintenanceScope guard(db::Maintenance::AdminUpgrade);
    const auto failed = [&](const db::DbError &e) {
        db::Db::close(QStringLiteral("admin"));
        err << upgradeFailure(t.conn.database, e) << "\n";
        return 1;
    };
    std::optional<db::Db> d;
    try {
        d = db::Db::open(t.conn, QStringLiteral("admin"));
    } catch (const db::DbError &e) {
        // A SQLite file in write-ahead logging is read by writing beside it:
        // one this user may not write fails as the connection opens.
        const auto readOnly = t.conn.isSqlite() ? db::fileNotWritable(t.conn.database, e, true) : std::nullopt;
        if (!readOnly)
            throw;
        return failed(*readOnly);
    }
    db::UpgradeReport report;
    try {
        report = db::upgradeSystemDatabase(*d);
    } catch (const db::DbError &e) {
        return failed(e);
    }
    db::Db::close(QStringLiteral("admin"));
    if (report.isEmpty())
        out << "数据库 " << t.conn.database << " 的结构已是最新\n";
    for (const QString &line : report.describe())
        out << "数据库 " << t.conn.database << " " << line << "\n";
    return 0;
}

int loadDemo(const Target &t, QTextStream &out) {
    const db::Db d = db::Db::open(t.conn, QStringLiteral("admin"));
    demo::fill(d, out);
    db::Db::close(QStringLiteral("admin"));
    out << "演示数据已装入 " << t.conn.database << "\n";
    return 0;
}

int writeSettings(const Target &t, QTextStream &out) {
    const db::MaintenanceScope guard(db::Maintenance::AdminSettings);
    if (t.adminPassword || t.allowHandOver) {
        // In the shared database, where no workstation's user (nor his
        // environment) can reset or turn on either.
        const db::Db d = db::Db::open(t.conn, QStringLiteral("admin"));
        if (t.adminPassword)
            settings::shared::setValue(d, settings::shared::kSuperuserPasswordHash,
                                       security::hashPassword(*t.adminPassword));
        if (t.allowHandOver)
            settings::shared::setHandOverAllowed(d, *t.allowHandOver);
        db::Db::close(QStringLiteral("admin"));
        if (t.adminPassword)
            out << "已在数据库 " << t.conn.database << " 中设置超级用户密码\n";
        if (t.allowHandOver)
            out << "已在数据库 " << t.conn.database << " 中设置："
                << (*t.allowHandOver ? "接受命令行传入的登录" : "不接受命令行传入的登录") << "\n";
    }
    settings::DbConfig c;
    c.svr = t.conn.server;
    c.uid = t.conn.user;
    c.pwd = t.conn.password;
    c.dbname = t.conn.database;
    settings::write(c, t.organisation);
    out << "已写入设置 " << settings::filePath() << "（只有本用户可读）\n";
    return 0;
}

}  // namespace

QString usage() {
    return QStringLiteral(
        "用法：tessaly-admin 命令 数据库 [选项]\n"
        "  命令：init      新建数据库并建立全部表\n"
        "        upgrade   把较早版本建立的数据库升级到本版本的结构（补上表、列、索引、触发器，应用结构变更）；\n"
        "                  先备份数据库、停下每个工作站；PostgreSQL 上以数据库的所有者（或超级用户）运行\n"
        "        demo      向新建的数据库装入演示数据\n"
        "        settings  为本用户写入连接设置（Calvett）\n"
        "  数据库：--sqlite 文件  或  --pg 主机[:端口] --db 名称 [--user 用户] [--password 密码 | --password-stdin]\n"
        "  settings 的选项：--org 单位名称\n"
        "        --admin-password 密码 | --admin-password-stdin   在数据库中设置超级用户密码（不给则不变）\n"
        "        --allow-hand-over | --deny-hand-over            是否接受命令行传入的登录（默认不接受；\n"
        "                                                        写入数据库的系统设置，对连接该数据库的每个工作站都有效）\n"
        "  密码也可由环境变量 TESSALY_DB_PASSWORD、TESSALY_ADMIN_PASSWORD 给出；--password-stdin 和\n"
        "  --admin-password-stdin 从标准输入读一行，一次只能用其中一个。\n");
}

int run(const QStringList &args, QTextStream &out, QTextStream &err, QTextStream &in) {
    if (args.isEmpty()) {
        err << usage();
        return 2;
    }
    const QString cmd = args.first();
    try {
        const Target t = parseTarget(args.mid(1), in);
        if (cmd == QLatin1String("init"))
            return init(t, out);
        if (cmd == QLatin1String("upgrade"))
            return upgrade(t, out, err);
        if (cmd == QLatin1String("demo"))
            return loadDemo(t, out);
        if (cmd == QLatin1String("settings"))
            return writeSettings(t, out);
        err << "不认识的命令：" << cmd << "\n" << usage();
        return 2;
    } catch (const UsageError &e) {
        err << QString::fromStdString(e.what()) << "\n" << usage();
        return 2;
    } catch (const db::DbError &e) {
        err << "数据库错误 " << e.number() << "：" << e.description() << "\n";
        return 1;
    }
}

}  // namespace admin
