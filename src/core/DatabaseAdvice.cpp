#include "core/DatabaseAdvice.h"

#include "platform/db/Schema.h"

#include <QDir>
#include <sqlite3.h>

namespace core {

namespace {

QString shownName(const QString &database, bool sqlite) {
    return sqlite ? QDir::toNativeSeparators(database) : database;
}

// The role a PostgreSQL connection logged in as: the catalog tells every
// role its own name, whatever it may read.
QString roleOf(const db::Db &db) {
    try {
        return db.scalar(QStringLiteral("SELECT current_user")).toString();
    } catch (const db::DbError &) {
        return db.database().userName();
    }
}

// Not tried: the connected role, or this user on a SQLite file, may not do
// what the upgrade, or the check for one, needs.
QString notAllowed(const QString &database, const QString &role, const db::UpgradeNotAllowedError &e, Reader who) {
    const bool sqlite = role.isEmpty();
    if (!e.couldNotTell()) {
        if (who == Reader::AdminTool)
            return QStringLiteral("数据库 %1 需要升级，但没有升级它的权限，数据库未作改动：").arg(database) + e.description();
        return QStringLiteral("数据库 %1 需要升级到本版本的结构，本工作站无权升级它，数据库未作改动：").arg(database) +
               e.description() + QStringLiteral("\n请由管理员运行 tessaly-admin upgrade。");
    }
    if (sqlite) {
        if (who == Reader::AdminTool)
            return QStringLiteral("无法检查数据库 %1 的结构是否最新，数据库未作改动：").arg(database) + e.description();
        // The tool's advice, less running it: it is this user who must write.
        return notWritableAtLogIn(database);
    }
    if (who == Reader::AdminTool)
        return QStringLiteral("无法检查数据库 %1 的结构是否最新：角色 %2 没有读取其中的表的权限，数据库未作改动：")
                   .arg(database, role) +
               e.description();
    return QStringLiteral("本工作站的设置以角色 %2 连接数据库 %1，该角色没有读取其中的表的权限，无法登录，数据库未作改动。"
                          "请管理员以 tessaly-admin workstation-role 给该角色读写系统表的权限，或以 tessaly-admin settings "
                          "在本工作站的设置中改用有此权限的角色。")
        .arg(database, role);
}

enum class Trouble { FileNotWritable, DiskFull, ServerDiskFull };

std::optional<Trouble> troubleOf(bool sqlite, const QString &database, const db::DbError &e) {
    if (!sqlite)
        return e.code() == QLatin1String("53100") ? std::optional(Trouble::ServerDiskFull) : std::nullopt;
    if (db::fileNotWritable(database, e, true))
        return Trouble::FileNotWritable;
    if (db::diskFull(database, e))
        return Trouble::DiskFull;
    return std::nullopt;
}

// What stands in the way, what became of the act, and what to do.
QString advice(Trouble t, const QString &database, Reader who) {
    const bool sqlite = t != Trouble::ServerDiskFull;
    const QString shown = shownName(database, sqlite);
    const QString outcome =
        who == Reader::Window ? QStringLiteral("，操作未能完成，数据库未作改动") : QStringLiteral("，无法登录，数据库未作改动");
    switch (t) {
    case Trouble::FileNotWritable:
        return QStringLiteral("本用户不能写入数据库文件 %1 或它所在的文件夹").arg(shown) + outcome +
               (who == Reader::Window ? QStringLiteral("：")
                                      : QStringLiteral("。SQLite 连读这样的文件也要在它旁边写入 -wal、-shm 文件：")) +
               QStringLiteral("请管理员让本工作站的用户能写入该文件和它所在的文件夹。");
    case Trouble::DiskFull:
        return QStringLiteral("数据库文件 %1 所在的磁盘已满").arg(shown) + outcome +
               QStringLiteral("：请管理员为该磁盘腾出空间后再试。");
    case Trouble::ServerDiskFull:
        return QStringLiteral("数据库 %1 所在服务器的磁盘已满").arg(shown) + outcome +
               QStringLiteral("：请管理员在数据库服务器的磁盘上腾出空间后再试。");
    }
    return {};
}

}  // namespace

std::optional<QString> storageAdvice(bool sqlite, const QString &database, const db::DbError &e, Reader who) {
    if (const std::optional<Trouble> t = troubleOf(sqlite, database, e))
        return advice(*t, database, who);
    return std::nullopt;
}

std::optional<QString> storageAdvice(const db::Db &db, const db::DbError &e, Reader who) {
    if (!db.isOpen())
        return std::nullopt;
    return storageAdvice(!db.dialect().isPostgres(), db.database().databaseName(), e, who);
}

QString notWritableAtLogIn(const QString &file) { return advice(Trouble::FileNotWritable, file, Reader::LogIn); }

std::optional<QString> whyNotOpened(const db::ConnectionSettings &settings, const db::DbError &e, Reader who) {
    if (!settings.isSqlite())
        return std::nullopt;
    const QString file = shownName(settings.database, true);
    // A file in write-ahead logging is read by writing beside it: one this
    // user may not write fails as the connection opens.
    if (const auto readOnly = db::fileNotWritable(settings.database, e, true))
        return notAllowed(file, QString(), *readOnly, who);
    if (e.number() > 0 && (e.number() & 0xff) == SQLITE_NOTADB) {
        if (who == Reader::AdminTool)
            return QStringLiteral("文件 %1 不是 SQLite 数据库（%2），未作改动：请检查 --sqlite 给出的文件名").arg(file, e.description());
        return QStringLiteral("本工作站的设置所指的文件 %1 不是 SQLite 数据库（%2），无法登录：请管理员以 tessaly-admin settings "
                              "改正本工作站的设置")
            .arg(file, e.description());
    }
    if (who == Reader::AdminTool) {
        if (const auto full = db::diskFull(settings.database, e))
            return QStringLiteral("无法打开数据库 %1，数据库未作改动：").arg(file) + full->description();
        return std::nullopt;
    }
    return storageAdvice(true, settings.database, e, who);
}

QString whyNotUpgraded(const db::Db &db, const db::DbError &e, Reader who) {
    const bool postgres = db.dialect().isPostgres();
    const QString database = shownName(db.database().databaseName(), !postgres);
    if (const auto *na = dynamic_cast<const db::UpgradeNotAllowedError *>(&e))
        return notAllowed(database, postgres ? roleOf(db) : QString(), *na, who);
    QString why = e.description();
    // PostgreSQL's class 53: the server's disk (or its memory) ran out. The
    // upgrade's transaction is undone; the server itself stops when it can
    // no longer write its log, until room is made.
    if (postgres && e.code().startsWith(QLatin1String("53")))
        why += QStringLiteral("（数据库服务器的磁盘空间不足：升级已全部撤销。若服务器因此停下，请在它的磁盘上腾出空间后再启动它；"
                              "所需的空间见 README 的升级步骤，腾出后再运行 tessaly-admin upgrade）");
    if (who == Reader::AdminTool)
        return QStringLiteral("数据库 %1 的结构升级失败，数据库保持原样：").arg(database) + why;
    return QStringLiteral("数据库结构升级失败，数据库保持原样：") + why + QStringLiteral("\n请由管理员运行 tessaly-admin upgrade。");
}

}  // namespace core
