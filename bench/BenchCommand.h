#pragma once
// What the benchmark commands share: the connection argument, the fill
// statements in either dialect, the statements printed for the database's
// own shell, and the command line
//
//   TOOL CONN fill [SIZE]        create the schema and fill it
//   TOOL CONN run FIGURE [TIMES] compute a figure TIMES times
//   TOOL CONN sql FIGURE [TIMES] print the statements the figure runs,
//                                values written in, for sqlite3 or psql
//   TOOL CONN trace FIGURE [TIMES] run it and print on stderr each
//                                statement with the time until the next
//                                (what the program does between them
//                                included), to find where a figure's time goes
//   TOOL CONN capture FIGURE FILE write the statements the figure's second
//                                run sends (a warm one), with their values,
//                                into FILE
//   TOOL CONN bare FILE [TIMES]  run the statements of FILE TIMES times as
//                                bare as a program can (common/BareReader.h),
//                                each pass's time on stderr as "bare: MS ms":
//                                the yardstick that "run" is set beside
//   TOOL CONN inturn FIGURE [TIMES] the figure with the check of held rows
//                                and without it, in turn, TIMES rounds in
//                                one process, each run after a line
//                                "checked:" or "unchecked:"
//   TOOL CONN pair FIGURE [TIMES] the figure and the bare reading of its own
//                                statements (taken from its second run,
//                                after a first; neither is timed) in turn, TIMES times in one
//                                process, each pair's two times on stderr as
//                                "pair: MS MS": both see the same moment's
//                                load of the machine
//
// CONN is "sqlite:FILE" or "pg:HOST:PORT/DATABASE" (user postgres). A
// process timer then runs "TOOL CONN run FIGURE" beside the shell reading
// what "sql FIGURE" printed.
#include "common/BareReader.h"
#include "core/ActingUser.h"
#include "core/LoginData.h"
#include "platform/db/Db.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/Schema.h"
#include "platform/security/Password.h"
#include "platform/ui/ChineseDesktop.h"
#include "platform/util/Memory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <functional>
#include <memory>

namespace bench {

inline QString u(const char *s) { return QString::fromUtf8(s); }

inline db::Db connect(const QString &conn) {
    db::ConnectionSettings s;
    if (conn.startsWith(u("sqlite:"))) {
        s.database = conn.mid(7);
        if (!QFile::exists(s.database))
            QFile(s.database).open(QIODevice::WriteOnly);
    } else if (conn.startsWith(u("pg:"))) {
        const QString rest = conn.mid(3);
        s.server = rest.section(QLatin1Char('/'), 0, 0);
        s.database = rest.section(QLatin1Char('/'), 1);
        s.user = u("postgres");
    } else {
        throw db::DbError(-1, u("connection must be sqlite:FILE or pg:HOST:PORT/DATABASE"));
    }
    return db::Db::open(s);
}

// Set-based fill statements in either dialect: INSERT … SELECT over a
// counter i = 1..n, so that millions of rows go in without a round trip each.
class Fill {
public:
    Fill(const db::Db &db, int firstYear) : db_(db), pg_(db.dialect().isPostgres()), firstYear_(firstYear) {}
    bool pg() const { return pg_; }

    // "C007" from a prefix, a number expression and a width: at least that
    // many digits, more when the number needs them.
    QString code(const char *prefix, const QString &expr, int width) const {
        return pg_ ? u("('%1' || lpad((%2)::text, greatest(%3, length((%2)::text)), '0'))").arg(u(prefix), expr).arg(width)
                   : u("printf('") + u(prefix) + u("%0") + QString::number(width) + u("d', ") + expr + u(")");
    }
    // A date spread over ten years from the first year by the counter i (or
    // by another number expression, to give a row its parent's date).
    QString date(int stride, int days = 3652, const QString &counter = QStringLiteral("i")) const {
        return pg_ ? u("(timestamp '%1-01-01' + (((%4) * %2) % %3) * interval '1 day')")
                         .arg(firstYear_).arg(stride).arg(days).arg(counter)
                   : u("datetime(julianday('%1-01-01') + ((%4) * %2) % %3)").arg(firstYear_).arg(stride).arg(days).arg(counter);
    }
    QString daysAfter(const QString &date, int days) const { return daysAfter(date, QString::number(days)); }
    QString daysAfter(const QString &date, const QString &days) const {
        return pg_ ? u("(%1 + (%2) * interval '1 day')").arg(date, days) : u("datetime(julianday(%1) + (%2))").arg(date, days);
    }
    QString yearOf(const QString &date) const {
        return pg_ ? u("to_char(%1, 'YYYY')").arg(date) : u("substr(%1, 1, 4)").arg(date);
    }
    // INSERT … SELECT over the counter i = 1..n, of the i where `where` holds.
    void run(qint64 n, const QString &insert, const QString &select, const QVariantList &values = {},
             const QString &where = QString()) const {
        runRange(1, n, insert, select, values, where);
    }
    // The same over i = first..last.
    void runRange(qint64 first, qint64 last, const QString &insert, const QString &select,
                  const QVariantList &values = {}, const QString &where = QString()) const {
        if (last < first)
            return;
        const QString counter =
            pg_ ? u("WITH n(i) AS (SELECT generate_series(%1::bigint, %2)) ").arg(first).arg(last)
                : u("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) ").arg(first).arg(last);
        const QString from = where.isEmpty() ? u(" FROM n") : u(" FROM n WHERE ") + where;
        db_.exec(pg_ ? counter + insert + u(" SELECT ") + select + from
                     : insert + u(" ") + counter + u("SELECT ") + select + from,
                 values);
    }

private:
    const db::Db &db_;
    bool pg_;
    int firstYear_;
};

// After a fill: the tables as a database in use holds them, and the
// statistics the planners read.
inline void settleFill(const db::Db &db) {
    if (db.dialect().isPostgres()) {
        // The kept totals took one new row version per line filled, many of
        // them in one transaction: several times the tables' size, which no
        // database that grew form by form would hold (its old versions are
        // pruned or vacuumed as it goes, and the upgrade's rebuild writes the
        // tables compact). Rewritten as that database would have them.
        db.exec(u("VACUUM FULL 经费使用月计"));
        db.exec(u("VACUUM FULL 经费使用年计"));
        db.exec(u("VACUUM ANALYZE"));
    } else {
        db.exec(u("ANALYZE"));
    }
}

// The schema, the rows `fillRows` adds in one transaction, then the
// statistics; prints the time taken.
inline void fillDatabase(const db::Db &db, const std::function<void(const db::Db &)> &fillRows) {
    QElapsedTimer t;
    t.start();
    db::applySchema(db);
    {
        db::Transaction tx(db);
        fillRows(db);
        tx.commit();
    }
    settleFill(db);
    std::printf("fill: %.1f s\n", double(t.elapsed()) / 1000.0);
}

// Unless `present` finds them there already, the rows `add` puts into a
// filled database, in one transaction, then the statistics; prints what it
// did under the name `what` and tells whether it added them.
inline bool addOnce(const db::Db &db, const char *what, const std::function<bool(const db::Db &)> &present,
                    const std::function<void(const db::Db &)> &add) {
    if (present(db)) {
        std::printf("%s filled already\n", what);
        return false;
    }
    QElapsedTimer t;
    t.start();
    {
        db::Transaction tx(db);
        add(db);
        tx.commit();
    }
    settleFill(db);
    std::printf("%s: %.1f s\n", what, double(t.elapsed()) / 1000.0);
    return true;
}

// Whether the database holds the table (a fill adds to one filled before).
inline bool hasTable(const db::Db &db, const QString &table) {
    try {
        db.scalar(u("SELECT COUNT(*) FROM %1 WHERE 1 = 0").arg(table));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

// A figure that prints its own time in the process on stderr.
inline std::function<void()> timedFigure(const QString &name, std::function<void()> work) {
    return [name, work] {
        QElapsedTimer t;
        t.start();
        work();
        std::fprintf(stderr, "%s: %.2f ms\n", qPrintable(name), double(t.nsecsElapsed()) / 1e6);
    };
}

// A bound value written into the text, as the shell is given it.
inline QString literal(const QVariant &v) {
    const QVariant b = db::toBindable(v);
    if (!b.isValid() || b.isNull())
        return u("NULL");
    if (b.typeId() == QMetaType::Int || b.typeId() == QMetaType::LongLong || b.typeId() == QMetaType::Double)
        return b.toString();
    return QLatin1Char('\'') + b.toString().replace(u("'"), u("''")) + QLatin1Char('\'');
}

inline QString withLiterals(const QString &sql, const QVariantList &values) {
    QString out;
    int next = 0;
    bool quoted = false;
    for (QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted && next < values.size())
            out += literal(values[next++]);
        else
            out += c;
    }
    return out;
}

// How long `work` took, in milliseconds.
inline double msOf(const std::function<void()> &work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The statements of a warm run of the figure: its first run goes before,
// unrecorded, since it may send what later runs find done (a right read once
// and kept, a window's first filling), and the timed runs the bare reading
// is set beside are the warm ones.
inline std::vector<Statement> warmStatementsOf(const std::function<void()> &run) {
    run();
    return statementsOf(run);
}

using FigureOf = std::function<std::function<void()>(const db::Db &, const QString &name)>;
using Filler = std::function<void(const db::Db &, const QString &size)>;

// Widgets: the figures open windows (offscreen, with the program's faces).
enum class App { Console, Widgets };

inline int runCommand(int argc, char **argv, const char *usage, const Filler &fill, const FigureOf &figure,
                      App kind = App::Console) {
    // The heap as the program keeps it, unless BENCH_SMALL_PAGES is set (to
    // time the same figures without large pages).
    memory::keepFreedMemory();
    if (qEnvironmentVariableIsEmpty("BENCH_SMALL_PAGES"))
        memory::backHeapWithLargePages();
    std::unique_ptr<QCoreApplication> app;
    if (kind == App::Widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        auto *widgets = new QApplication(argc, argv);
        ui::setUpChineseDesktop(*widgets);
        app.reset(widgets);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    memory::adviseHeapGrowthWhenIdle();
    // Rows a write changes are checked against those it held, as the
    // program checks them, unless BENCH_UNCHECKED_ROWS is set (to time the
    // same figures without the check).
    db::setHeldRowsGuard(qEnvironmentVariableIsEmpty("BENCH_UNCHECKED_ROWS") ? db::WriteGuard::Refuse
                                                                              : db::WriteGuard::Off);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    try {
        const db::Db db = connect(args[1]);
        const QString command = args[2];
        const QString arg = args.size() > 3 ? args[3] : QString();
        const int times = args.size() > 4 ? args[4].toInt() : 1;
        if (command == u("fill")) {
            fill(db, arg);
        } else if (command == u("run")) {
            const auto run = figure(db, arg);
            for (int i = 0; i < times; ++i)
                run();
        } else if (command == u("trace")) {
            const auto run = figure(db, arg);
            for (int i = 0; i < times; ++i) {
                QElapsedTimer t;
                t.start();
                QString last;
                db::setStatementObserver([&](const QString &sql, const QVariantList &) {
                    if (!last.isEmpty())
                        std::fprintf(stderr, "%8.2f ms  %s\n", double(t.nsecsElapsed()) / 1e6, qPrintable(last.left(110)));
                    last = sql;
                    t.restart();
                });
                run();
                db::setStatementObserver({});
                std::fprintf(stderr, "%8.2f ms  %s\n--\n", double(t.nsecsElapsed()) / 1e6, qPrintable(last.left(110)));
            }
        } else if (command == u("capture")) {
            const auto run = figure(db, arg);
            writeStatements(warmStatementsOf(run), args.value(4));
        } else if (command == u("bare")) {
            BareReader reader(db, readStatements(arg));
            for (int i = 0; i < times; ++i)
                std::fprintf(stderr, "bare: %.3f ms\n", msOf([&] { reader.pass(); }));
        } else if (command == u("pair")) {
            const auto run = figure(db, arg);
            BareReader reader(db, warmStatementsOf(run));
            for (int i = 0; i < times; ++i) {
                const double program = msOf(run);
                std::fprintf(stderr, "pair: %.3f %.3f\n", program, msOf([&] { reader.pass(); }));
            }
        } else if (command == u("inturn")) {
            // The check of held rows on, then off, for each of TIMES rounds:
            // each side's figure beside the other's of the same moment. Each
            // transaction's BEGIN asks the server's watch for the changed
            // rows as the check stands then (Db::begin), so the unchecked
            // side runs without the watch's triggers telling anything.
            const auto run = figure(db, arg);
            for (int i = 0; i < times; ++i)
                for (const bool checked : {true, false}) {
                    db::setHeldRowsGuard(checked ? db::WriteGuard::Refuse : db::WriteGuard::Off);
                    std::fprintf(stderr, "%s\n", checked ? "checked:" : "unchecked:");
                    run();
                }
        } else if (command == u("sql")) {
            // What the figure sets up before its work (a window opened) is
            // not part of it.
            const auto run = figure(db, arg);
            QStringList statements;
            db::setStatementObserver([&](const QString &sql, const QVariantList &values) {
                statements << withLiterals(sql, values) + QLatin1Char(';');
            });
            run();
            db::setStatementObserver({});
            for (int i = 0; i < times; ++i)
                std::printf("%s\n", qPrintable(statements.join(QLatin1Char('\n'))));
        } else {
            std::fprintf(stderr, "usage: %s\n", usage);
            return 2;
        }
    } catch (const db::DbError &e) {
        std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
        return 1;
    }
    return 0;
}

// An employee of the filled institution logged in at his post, as the
// program's log-in makes the acting user of the writes a figure times: his
// password, the grant of `control` to his post and, when named, the special
// right `wideRight` of his department and post are set first (once).
inline core::ActingUser loggedIn(const db::Db &db, const QString &employee, const QString &dept, const QString &post,
                                 const QString &control, const QString &wideRight = {}) {
    const QString password = u("bench");
    db.exec(u("UPDATE 员工档案 SET 帐号密码 = ? WHERE 工号 = ?"), {security::hashPassword(password), employee});
    if (db.scalar(u("SELECT COUNT(*) FROM GroupPrivilege WHERE GroupID = 'BENCH' AND FormName = ?"), {control}).toInt() == 0)
        db.exec(u("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('BENCH', ?, 1)"), {control});
    if (db.scalar(u("SELECT COUNT(*) FROM 岗位权限设置 WHERE 组代号 = 'BENCH' AND 岗位代号 = ?"), {post}).toInt() == 0)
        db.exec(u("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('BENCH', ?, 1)"), {post});
    if (!wideRight.isEmpty() &&
        db.scalar(u("SELECT COUNT(*) FROM 专项审核权限表 WHERE 类型 = ? AND 部门代号 = ? AND 岗位代号 = ?"),
                  {wideRight, dept, post})
                .toInt() == 0)
        db.exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES (?, ?, ?)"), {wideRight, dept, post});
    const auto account = core::login::checkAccount(db, employee, password);
    const auto user = account ? core::logInAt(db, *account, dept, post) : std::nullopt;
    if (!user)
        throw db::DbError(-1, u("%1 cannot log in at %2").arg(employee, post));
    return *user;
}

}  // namespace bench
