/*
 * Keeps a per-thread stack of open write scopes and checks write statements against it.
 * Constructing a GuardedWrite pushes its name and destroying it pops it; checkWriteIsGuarded looks
 * at that stack, at the process-wide guard setting and at the statement's first word, then lets
 * the statement pass, notes it or throws. What is open belongs to the thread, while the names and
 * places noted for the report are shared by all threads behind one mutex. Source paths decide
 * whether the calling code counts as a test, whose statements pass unchecked and whose scopes stay
 * out of the shared list.
 */
#include "platform/db/GuardedWrite.h"

#include "platform/db/Db.h"
#include "platform/db/DbError.h"
#include "platform/db/HeldRows.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <atomic>
#include <utility>
#include <vector>

namespace db {

namespace {

// Points at the name_ member of each open scope without owning it. GuardedWrite cannot be copied,
// so the address holds until the destructor pops it.
thread_local std::vector<const QString *> t_open;
thread_local std::vector<bool> t_maintenance;  // beside t_open: opened by name
// Zero means no scope is open, so numbering starts at 1. The counter below is per thread and is
// not reset, so two threads can hold the same number at once.
thread_local quint64 t_outermost = 0;
thread_local quint64 t_lastNumber = 0;
thread_local QStringList t_openedLog;
std::atomic<WriteGuard> g_guard{WriteGuard::Off};

// Each set answers whether an entry is already known, and the list beside it keeps the order of
// first sight. The two must change together, under the mutex.
struct Seen {
    QMutex mutex;
    QSet<QString> opened;
    QStringList openedInOrder;
    QSet<QString> unguarded;
    QStringList unguardedInOrder;
};
Seen &seen() {
    static Seen s;
    return s;
}

// Takes the mutex itself, and QMutex is not recursive, so a caller that already holds it would
// deadlock.
void note(QSet<QString> &set, QStringList &inOrder, const QString &what) {
    QMutexLocker lock(&seen().mutex);
    if (!set.contains(what)) {
        set.insert(what);
        inOrder << what;
    }
}

// The first word of a statement, after blanks and comments as PostgreSQL
// reads them (block comments nest; a line comment ends at a line feed or a
// carriage return), upper case.
QString firstWord(const QString &sql, qsizetype *end = nullptr) {
    qsizetype i = 0;
    const qsizetype n = sql.size();
    // Gives a null character past the end, so looking one ahead at the last position needs no
    // check of its own.
    const auto at = [&](qsizetype k) { return k < n ? sql[k] : QChar(); };
    for (;;) {
        while (i < n && (sql[i] == QLatin1Char(' ') || sql[i] == QLatin1Char('\t') || sql[i] == QLatin1Char('\n') ||
                         sql[i] == QLatin1Char('\r') || sql[i] == QLatin1Char('\f') || sql[i] == QLatin1Char('\v')))
            ++i;
        if (at(i) == QLatin1Char('-') && at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n') && sql[i] != QLatin1Char('\r'))
                ++i;
            continue;
        }
        if (at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            int depth = 0;
            do {
                if (at(i) == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (at(i) == QLatin1Char('*') && at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            } while (depth > 0 && i < n);
            continue;
        }
        break;
    }
    qsizetype j = i;
    while (j < n && ((sql[j] >= QLatin1Char('a') && sql[j] <= QLatin1Char('z')) ||
                     (sql[j] >= QLatin1Char('A') && sql[j] <= QLatin1Char('Z')) || sql[j] == QLatin1Char('_')))
        ++j;
    // A word that runs on into other letters (beyond ASCII, a digit, a '$')
    // is a name of its own, no statement's verb.
    if (j < n && (sql[j].unicode() >= 0x80 || sql[j].isDigit() || sql[j] == QLatin1Char('$')))
        j = i;
    // The position is one in the original text, so a caller can go on reading right behind the
    // word. With no word found it is where the word would have begun.
    if (end)
        *end = j;
    return sql.mid(i, j - i).toUpper();
}

bool isWriteWord(const QString &w) {
    static const QSet<QString> words{QStringLiteral("INSERT"), QStringLiteral("UPDATE"),  QStringLiteral("DELETE"),
                                     QStringLiteral("REPLACE"), QStringLiteral("UPSERT"), QStringLiteral("MERGE"),
                                     QStringLiteral("CREATE"), QStringLiteral("DROP"),    QStringLiteral("ALTER"),
                                     QStringLiteral("TRUNCATE")};
    return words.contains(w);
}

// A source file's path as the compiler was given it (absolute, or relative
// to the build folder, as ccache gives it), made absolute and clean.
QString sourcePath(const QString &file, const QString &compiledIn) {
    // An absolute name passes through unchanged, while "../src/a.cpp" compiled in "/p/build"
    // becomes "/p/src/a.cpp". The ".." must be gone because the callers compare by path prefix.
    return QDir::cleanPath(QDir(compiledIn).absoluteFilePath(file));
}

// What `judge` says of the code at `file` (a source location's file name, a
// literal that lives as long as the program), asked of each file once per
// thread: the questions below come with every statement.
template <class Judge>
bool judgedOnce(const char *file, Judge judge) {
    // Keyed by the pointer, not the text, so a lookup costs no string work. Each lambda has a type
    // of its own and thus its own instance of this template, which keeps the answers of different
    // questions apart.
    thread_local QHash<const char *, bool> known;
    const auto it = known.constFind(file);
    if (it != known.constEnd())
        return *it;
    const bool said = judge(QString::fromUtf8(file));
    known.insert(file, said);
    return said;
}

// Whether the code at `file` is one of the project's own tests.
bool isTestCode(const char *file) {
    return judgedOnce(file, [](const QString &f) {
        return isProjectTestCode(f, QStringLiteral(TESSALY_SOURCE_DIR), QStringLiteral(TESSALY_BUILD_DIR));
    });
}

QString shortWhere(const std::source_location &where) {
    QString file = QString::fromUtf8(where.file_name());
    const qsizetype src = file.lastIndexOf(QStringLiteral("/src/"));
    if (src >= 0)
        file = file.mid(src + 1);
    return file + QLatin1Char(':') + QString::number(where.line());
}

}  // namespace

bool isProjectTestCode(const QString &file, const QString &projectRoot, const QString &compiledIn) {
    if (file.isEmpty() || projectRoot.isEmpty())
        return false;
    const QString path = sourcePath(file, compiledIn);
    // The closing slash matters: without it a sibling folder such as "/p/tests2" would match as
    // well.
    const QString tests = QDir::cleanPath(projectRoot) + QStringLiteral("/tests/");
    return path.startsWith(tests);
}

QString functionNameOf(const char *functionName) {
    const QString f = QString::fromUtf8(functionName);
    // The parameter list opens at the first '(' outside angle brackets.
    int depth = 0;
    qsizetype open = -1;
    // The brackets are counted so that a parenthesis inside template arguments, as in
    // "std::function<void(int)> ns::f(int)", is passed over and the one after "ns::f" is found.
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('<'))
            ++depth;
        else if (c == QLatin1Char('>'))
            --depth;
        else if (c == QLatin1Char('(') && depth == 0) {
            open = i;
            break;
        }
    }
    if (open < 0)
        return f;
    // The name runs back to a blank outside angle brackets (the return
    // type's end) or to the start.
    depth = 0;
    qsizetype start = 0;
    // Walking backwards, '>' opens a level and '<' closes it, so the blank in "ns::g<int,
    // long>(int)" does not cut the name short.
    for (qsizetype i = open - 1; i >= 0; --i) {
        const QChar c = f[i];
        if (c == QLatin1Char('>'))
            ++depth;
        else if (c == QLatin1Char('<'))
            --depth;
        else if (c == QLatin1Char(' ') && depth == 0) {
            start = i + 1;
            break;
        }
    }
    return f.mid(start, open - start);
}

// The other constructor runs first and pushes its entry as maintenance; this one then turns that
// same entry, still the last, into an ordinary write.
GuardedWrite::GuardedWrite(std::source_location where) : GuardedWrite(functionNameOf(where.function_name()), where) {
    t_maintenance.back() = false;
}

GuardedWrite::GuardedWrite(const QString &name, std::source_location where) : name_(name) {
    // A nested scope keeps the number of the outermost one, so all that runs under it counts as
    // one write.
    if (t_open.empty())
        t_outermost = ++t_lastNumber;
    t_open.push_back(&name_);
    t_maintenance.push_back(true);
    // The stack above is kept even with the guard off, since the maintenance check, the write
    // number and the counters' check read it at any setting. Just the records for reports depend
    // on the guard.
    if (g_guard.load() != WriteGuard::Off) {
        if (!isTestCode(where.file_name()))
            note(seen().opened, seen().openedInOrder, name_);
        t_openedLog << name_;
    }
}

GuardedWrite::~GuardedWrite() {
    // Scopes end in the reverse order they began (they live on the stack).
    if (!t_open.empty() && t_open.back() == &name_) {
        t_open.pop_back();
        t_maintenance.pop_back();
    }
    // Runs when the last scope on the thread closes, not when a nested one does: an inner
    // function's end must not finish what the outer write still uses.
    if (t_open.empty()) {
        t_outermost = 0;
        endPrivateTransactions();
    }
}

// Looks through the whole stack, so an ordinary guarded write opened inside maintenance still
// counts as maintenance.
bool inMaintenanceScope() {
    for (const bool m : t_maintenance)
        if (m)
            return true;
    return false;
}

quint64 outermostWriteNumber() { return t_outermost; }

bool isProgramCode(const char *file) { return !isTestCode(file); }

bool isBenchFixtureCode(const char *file) {
    return judgedOnce(file, [](const QString &f) {
        const QString path = sourcePath(f, QStringLiteral(TESSALY_BUILD_DIR));
        const QString bench = QDir::cleanPath(QStringLiteral(TESSALY_SOURCE_DIR)) + QStringLiteral("/bench/");
        return path.startsWith(bench) && !path.startsWith(bench + QStringLiteral("load/"));
    });
}

QString openGuardedWrite() { return t_open.empty() ? QString() : *t_open.back(); }

MaintenanceScope MaintenanceScope::forTests(Maintenance m, std::source_location where) {
    if (!isTestCode(where.file_name()))
        throw DbError(-1, QStringLiteral("维护只能由管理工具打开：%1").arg(shortWhere(where)));
    return MaintenanceScope(m, where);
}

QString maintenanceName(Maintenance m) {
    switch (m) {
    case Maintenance::AdminInit:
        return QStringLiteral("admin::init");
    case Maintenance::AdminUpgrade:
        return QStringLiteral("admin::upgrade");
    case Maintenance::AdminSettings:
        return QStringLiteral("admin::writeSettings");
    case Maintenance::AdminWorkstationRole:
        return QStringLiteral("admin::grantWorkstationRole");
    case Maintenance::AdminDemo:
        return QStringLiteral("admin::demo::fill");
    case Maintenance::ApplySchema:
        return QStringLiteral("db::applySchema");
    case Maintenance::UpgradeSchema:
        return QStringLiteral("db::upgradeSystemDatabase");
    case Maintenance::ConnectionUpgrade:
        return QStringLiteral("core::ConnectDatabase");
    }
    return QStringLiteral("maintenance");
}

// Does not consult the guard setting, so it throws with the guard off too. An open maintenance
// scope satisfies it as well.
void requireGuardedWriteForCounter(const QString &what) {
    if (t_open.empty())
        throw DbError(-1, QStringLiteral("%1只能在受保护的写操作中调用").arg(what));
}

void setWriteGuard(WriteGuard guard) { g_guard.store(guard); }
WriteGuard writeGuard() { return g_guard.load(); }

bool isWriteStatement(const QString &sql) {
    qsizetype end = 0;
    const QString w = firstWord(sql, &end);
    if (isWriteWord(w))
        return true;
    if (w != QStringLiteral("WITH"))
        return false;
    // A common table expression ahead of the statement: any write word in it
    // makes it a write (a read never needs one).
    static const QStringList writes{QStringLiteral("INSERT"), QStringLiteral("UPDATE"), QStringLiteral("DELETE")};
    const QString rest = sql.mid(end).toUpper();
    for (const QString &word : writes) {
        qsizetype at = 0;
        // A hit counts when it is a whole word. In "WITH t AS (...) SELECT updated_at FROM t" the
        // UPDATE is followed by D, so the search goes on behind it and the statement stays a read.
        while ((at = rest.indexOf(word, at)) >= 0) {
            const bool before = at == 0 || !(rest[at - 1].isLetterOrNumber() || rest[at - 1] == QLatin1Char('_'));
            const qsizetype after = at + word.size();
            const bool afterOk =
                after >= rest.size() || !(rest[after].isLetterOrNumber() || rest[after] == QLatin1Char('_'));
            if (before && afterOk)
                return true;
            at = after;
        }
    }
    return false;
}

namespace {

// Whether a word INTO stands in the statement's plain text after any word
// but INSERT or MERGE: a SELECT … INTO, which makes a table of its rows.
bool selectsInto(const QString &sql) {
    const auto isWordPart = [&sql](qsizetype at) {
        return at >= 0 && at < sql.size() && (sql[at].isLetterOrNumber() || sql[at] == QLatin1Char('_'));
    };
    QString previous;
    // Acts on the first character of each word and remembers the word before it, so it relies on
    // positions coming in ascending order. "INSERT INTO t" gives false; in "SELECT a INTO t" the
    // word before INTO is A, which gives true.
    return findInPlainText(sql, [&](qsizetype i) {
        if (!isWordPart(i) || isWordPart(i - 1))
            return false;
        qsizetype end = i;
        while (isWordPart(end))
            ++end;
        const QString word = sql.mid(i, end - i).toUpper();
        const bool into = word == QLatin1String("INTO") && previous != QLatin1String("INSERT") &&
                          previous != QLatin1String("MERGE");
        previous = word;
        return into;
    });
}

}  // namespace

bool isCheckedStatement(const QString &sql) {
    const QString w = firstWord(sql);
    if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE"))
        return true;
    return (w == QLatin1String("SELECT") || w == QLatin1String("WITH")) && !selectsInto(sql);
}

// Not the same set as the write words: COMMENT, GRANT and REVOKE are definitions here but no
// writes to isWriteStatement, and TRUNCATE is the reverse.
bool isDefinitionStatement(const QString &sql) {
    static const QSet<QString> words{QStringLiteral("CREATE"),  QStringLiteral("ALTER"), QStringLiteral("DROP"),
                                     QStringLiteral("COMMENT"), QStringLiteral("GRANT"), QStringLiteral("REVOKE")};
    return words.contains(firstWord(sql));
}

void checkWriteIsGuarded(const QString &sql, const std::source_location &where) {
    const WriteGuard guard = g_guard.load();
    // The cheap tests come first, so the statement's text is read only when the guard is on, no
    // scope is open and the code is not a test's.
    if (guard == WriteGuard::Off || !t_open.empty() || isTestCode(where.file_name()) || !isWriteStatement(sql))
        return;
    const QString what = shortWhere(where) + QStringLiteral(": ") + sql.simplified().left(60);
    // Noted before the throw, so the write stays in the report even if a caller catches the error.
    note(seen().unguarded, seen().unguardedInOrder, what);
    if (guard == WriteGuard::Refuse)
        throw DbError(-1, kUnguardedWriteMessage + QStringLiteral("：") + what);
}

QStringList takeOpenedOnThisThread() { return std::exchange(t_openedLog, {}); }

QStringList guardedWritesOpened() {
    QMutexLocker lock(&seen().mutex);
    return seen().openedInOrder;
}

QStringList unguardedWrites() {
    QMutexLocker lock(&seen().mutex);
    return seen().unguardedInOrder;
}

QStringList takeUnguardedWrites() {
    QMutexLocker lock(&seen().mutex);
    // The set must be emptied along with the list; otherwise a write seen earlier would count as
    // known and not be listed again.
    seen().unguarded.clear();
    return std::exchange(seen().unguardedInOrder, {});
}

void writeGuardReport(const QString &path) {
    QFile f(path);
    // A file that cannot be opened leaves no report and raises no error; an existing one is
    // replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&f);
    for (const QString &name : guardedWritesOpened())
        out << "opened " << name << '\n';
    for (const QString &where : unguardedWrites())
        out << "unguarded " << where << '\n';
    for (const QString &where : unheldWrites())
        out << "unheld " << where << '\n';
}

}  // namespace db
