/*
 * Sets up one filled demo database for the write cases to share, makes people who can act in it,
 * and changes their standing behind their back. World::get() builds it on first use. Since cases
 * share its rows, actors, posts and groups get names from one counter. People are arranged through
 * `db`, while seat() and unseat() write through the second connection, `other`. To learn what a
 * step changed, call digest() before and after it, then changedTables().
 */
#include "World.h"

#include "WriteTable.h"
#include "admin/Demo.h"
#include "core/Connection.h"
#include "support/LogIn.h"
#include "support/OrgBuilder.h"

#include <QCryptographicHash>
#include <QTextStream>

namespace writes {

namespace {

const QString kOther = QStringLiteral("writes-other");
const QString kPassword = QStringLiteral("123456");

// Every actor's stored password: one hash, made once with the least work.
const QString &quickPassword() {
    static const QString hash = test::quickPasswordHash(kPassword);
    return hash;
}

// Every table of the database, by name.
QStringList tableNames(const db::Db &db) {
    QStringList out;
    const QString sql = db.dialect().isPostgres()
                            ? QStringLiteral("SELECT table_name FROM information_schema.tables "
                                             "WHERE table_schema = 'public' AND table_type = 'BASE TABLE' ORDER BY 1")
                            : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%' ORDER BY 1");
    for (const QSqlRecord &r : db.rows(sql))
        out << r.value(0).toString();
    return out;
}

// One statement that gives each table's name, row count and the text of
// its rows in a fixed order (PostgreSQL: an md5 of it).
QString digestStatement(const db::Db &db) {
    QStringList parts;
    for (const QString &t : tableNames(db)) {
        if (db.dialect().isPostgres()) {
            // Rows are sorted by their own text, so their physical order does not alter the hash.
            // string_agg over an empty table gives NULL, which COALESCE turns into an empty text.
            parts << QStringLiteral("SELECT '%1', COUNT(*), COALESCE(md5(string_agg(x::text, '|' ORDER BY x::text)), '') "
                                    "FROM \"%1\" x")
                         .arg(t);
        } else {
            // quote() writes a NULL as the word NULL; a bare NULL would make the whole
            // concatenated row NULL. A row of 1, NULL and 'a' reads 1,NULL,'a'.
            QStringList cols;
            for (const QSqlRecord &c : db.rows(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {t}))
                cols << QStringLiteral("quote(\"%1\")").arg(c.value(0).toString());
            parts << QStringLiteral("SELECT '%1', COUNT(*), COALESCE(group_concat(r, '|'), '') FROM "
                                    "(SELECT %2 AS r FROM \"%1\" ORDER BY 1)")
                         .arg(t, cols.join(QStringLiteral(" || ',' || ")));
        }
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

}  // namespace

World &World::get() {
    static World *world = new World();  // lives until the program ends
    return *world;
}

World::World() : database_(std::make_unique<test::TestDatabase>()) {
    db = db::Db::shared();
    QString said;
    QTextStream out(&said);
    admin::demo::fill(db, out);
    other = database_->openSecond(kOther);
    today = core::GetServerDate();
    // Composed once, after the demo is filled: a table created later is not in the digest.
    digestSql_ = digestStatement(db);
}

// The number is padded to four digits but never cut: a count of 12 after W gives W0012, and 10000
// gives W10000.
QString World::unique(const QString &prefix) { return prefix + QString::number(++next_).rightJustified(4, QLatin1Char('0')); }

Actor World::actor(const QString &dept, const QStringList &controls) {
    test::OrgBuilder org(db);
    Actor a;
    a.userId = unique(QStringLiteral("W"));
    a.name = QStringLiteral("试写") + a.userId;
    a.dept = dept;
    a.post = unique(QStringLiteral("WP"));
    org.employee(a.userId, a.name, quickPassword());
    org.post(a.post, QStringLiteral("试写岗位") + a.post, dept, a.userId);
    org.assign(a.userId, a.post, true);
    grant(a, controls);
    // The login comes last, once the post, the assignment and the rights are written.
    a.user = std::make_shared<const core::ActingUser>(test::logIn(db, a.userId, kPassword, a.dept, a.post));
    return a;
}

Actor World::superuser() {
    Actor a;
    a.userId = core::kSuperuserId;
    a.name = core::kSuperuserId;
    a.user = std::make_shared<const core::ActingUser>(test::logInSuperuser(db));
    return a;
}

// Throws instead of dereferencing a null pointer when an Actor was never logged in.
const core::ActingUser &Actor::acting() const {
    if (!user)
        throw db::DbError(-1, QStringLiteral("the case made no acting user"));
    return *user;
}

Actor World::secondPost(const Actor &a, const QString &dept, const QStringList &controls) {
    test::OrgBuilder org(db);
    // The copy keeps the same person; only department, post and login are replaced, and the login
    // held by `a` stays as it was.
    Actor b = a;
    b.dept = dept;
    b.post = unique(QStringLiteral("WP"));
    org.post(b.post, QStringLiteral("试写岗位") + b.post, dept, a.userId);
    org.assign(a.userId, b.post, false);
    grant(b, controls);
    b.user = std::make_shared<const core::ActingUser>(test::logIn(db, b.userId, kPassword, b.dept, b.post));
    return b;
}

void World::grant(const Actor &a, const QStringList &controls) {
    if (controls.isEmpty())
        return;
    test::OrgBuilder org(db);
    // A new group for each call, so controls granted here do not reach the posts of other actors.
    const QString group = unique(QStringLiteral("WG"));
    org.grant(group, a.post);
    for (const QString &c : controls)
        org.privilege(group, c, true);
}

void World::seat(const Actor &a, const QString &holder) {
    other.exec(QStringLiteral("UPDATE 岗位信息new SET 工号 = ? WHERE 岗位代号 = ?"), {db::orNull(holder), a.post});
}

// Only rows change here: a.user stays the object made at login, so the case goes on acting with it
// after its standing is gone.
void World::unseat(const Actor &a, Probe how) {
    // End dates lie a day before today and later start dates a day after, so the outcome does not
    // hang on whether a boundary day counts.
    const QDate yesterday = today.addDays(-1);
    switch (how) {
    case Probe::PostEnded:
        other.exec(QStringLiteral("UPDATE 岗位信息new SET 终止日期 = ? WHERE 岗位代号 = ?"), {yesterday, a.post});
        break;
    case Probe::PostVacant: seat(a, {}); break;
    case Probe::PostHeldByAnother: {
        // As the organisation records a hand-over: the holder's assignment
        // ends, the successor's begins, and the post names him.
        const Actor successor = actor(a.dept);
        seat(a, successor.userId);
        other.exec(QStringLiteral("UPDATE 岗位员工new SET 离岗日期 = ? WHERE 员工代号 = ? AND 岗位代号 = ?"),
                   {yesterday, a.userId, a.post});
        // The successor already has a post of his own from actor(), so this one is entered with
        // 主要岗位 0.
        other.exec(QStringLiteral("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES (?, ?, 0, ?)"),
                   {successor.userId, a.post, yesterday});
        break;
    }
    case Probe::EmployeeLeft:
        other.exec(QStringLiteral("UPDATE 员工档案 SET 离职日期 = ? WHERE 工号 = ?"), {yesterday, a.userId});
        break;
    case Probe::EmployeeUnknown:
        other.exec(QStringLiteral("DELETE FROM 员工档案 WHERE 工号 = ?"), {a.userId});
        break;
    case Probe::PostNotStarted:
        other.exec(QStringLiteral("UPDATE 岗位信息new SET 起始日期 = ? WHERE 岗位代号 = ?"), {today.addDays(1), a.post});
        break;
    case Probe::AssignmentNotStarted:
        other.exec(QStringLiteral("UPDATE 岗位员工new SET 入岗日期 = ? WHERE 员工代号 = ? AND 岗位代号 = ?"),
                   {today.addDays(1), a.userId, a.post});
        break;
    case Probe::NoRight:
        // Deletes by post, so a post added by secondPost() keeps its rights.
        other.exec(QStringLiteral("DELETE FROM 岗位权限设置 WHERE 岗位代号 = ?"), {a.post});
        break;
    default: throw db::DbError(-1, QStringLiteral("unseat: not a standing probe"));
    }
}

QByteArray World::digest() {
    QCryptographicHash all(QCryptographicHash::Sha1);
    // The previous result moves back one place, so changedTables() compares the last two calls
    // only.
    beforeTables_ = std::move(lastTables_);
    lastTables_.clear();
    for (const QSqlRecord &r : db.rows(digestSql_)) {
        QCryptographicHash one(QCryptographicHash::Sha1);
        one.addData(r.value(1).toString().toUtf8());
        one.addData(r.value(2).toString().toUtf8());
        lastTables_.push_back({r.value(0).toString(), one.result()});
        all.addData(one.result());
    }
    return all.result();
}

// Pairs tables by position, since both digests come from the same statement. After a single
// digest() the earlier list is empty and no table is named.
QStringList World::changedTables() {
    QStringList out;
    for (size_t i = 0; i < lastTables_.size() && i < beforeTables_.size(); ++i)
        if (lastTables_[i].second != beforeTables_[i].second)
            out << lastTables_[i].first;
    return out;
}

}  // namespace writes
