#include "platform/db/HeldRows.h"

#include "platform/db/DbError.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/SchemaModel.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <utility>
#include <vector>

namespace db {

namespace {

struct Registered {
    ShapeOf shape;
    ShapeOf parent;
};

struct Kinds {
    QMutex mutex;
    std::vector<Registered> registered;
    size_t resolved = 0;                  // how many of them the tables below know
    QSet<QString> tables;                 // lower-case tables of kinds
    QHash<QString, QSet<QString>> parents;  // a row table to the tables of the records it stands under
    QSet<QString> unheld;
    QStringList unheldInOrder;
};
Kinds &kinds() {
    static Kinds k;
    return k;
}

// What the outermost guarded write open on this thread held.
struct Held {
    quint64 write = 0;
    QSet<QString> tables;
};
thread_local Held t_held;

std::atomic<int> g_heldGuard{-1};  // -1: as the guard of writes

QSet<QString> &heldNow() {
    const quint64 write = outermostWriteNumber();
    if (t_held.write != write)
        t_held = {write, {}};
    return t_held.tables;
}

// Reads the tables of kinds registered since the last call (the schema is
// read by then: this runs with the program's statements, not before main).
void resolve(Kinds &k) {
    for (; k.resolved < k.registered.size(); ++k.resolved) {
        const Registered &r = k.registered[k.resolved];
        const QString table = r.shape().table.toLower();
        k.tables.insert(table);
        if (r.parent)
            k.parents[table].insert(r.parent().table.toLower());
    }
}

enum class Verb { None, Insert, Change };

struct Target {
    Verb verb = Verb::None;
    QString table;
};

Target targetOf(const QString &sql) {
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(INSERT|REPLACE)(?:\s+OR\s+\w+)?\s+INTO|(UPDATE)(?:\s+OR\s+\w+)?|(DELETE)\s+FROM)\s+"?([^\s("]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(sql);
    if (!m.hasMatch())
        return {};
    return {m.capturedLength(1) > 0 ? Verb::Insert : Verb::Change, m.captured(4)};
}

void noteUnheld(const QString &what) {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    if (!k.unheld.contains(what)) {
        k.unheld.insert(what);
        k.unheldInOrder << what;
    }
}

QString shortWhere(const std::source_location &where) {
    QString file = QString::fromUtf8(where.file_name());
    const qsizetype src = file.lastIndexOf(QStringLiteral("/src/"));
    if (src >= 0)
        file = file.mid(src + 1);
    return file + QLatin1Char(':') + QString::number(where.line());
}

// Why the write may not run, or empty when it may.
QString refusalOf(const Target &t) {
    const QString table = t.table.toLower();
    const TableModel *declared = SchemaModel::compiled().table(table);
    if (declared && !declared->notARecord.isEmpty())
        return {};
    Kinds &k = kinds();
    QSet<QString> parents;
    if (declared)
        for (const QString &p : declared->rowsUnder)
            parents.insert(p.toLower());
    {
        QMutexLocker lock(&k.mutex);
        resolve(k);
        if (!k.tables.contains(table) && parents.isEmpty())
            return QStringLiteral("表 %1 不是任何记录的种类，也没有声明为非记录表").arg(t.table);
        parents.unite(k.parents.value(table));
    }
    const QSet<QString> &held = heldNow();
    if (t.verb == Verb::Insert) {
        if (parents.isEmpty() || held.intersects(parents))
            return {};
        return QStringLiteral("向表 %1 插入行而没有持有它所属的记录").arg(t.table);
    }
    if (held.contains(table) || held.intersects(parents))
        return {};
    return QStringLiteral("修改或删除表 %1 的行而没有持有它们").arg(t.table);
}

}  // namespace

bool registerKind(ShapeOf shape, ShapeOf parent) {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    k.registered.push_back({shape, parent});
    return true;
}

void noteHeld(const RecordShape &shape) { noteHeldTable(shape.table); }

void noteHeldTable(const QString &table) {
    if (outermostWriteNumber() != 0)
        heldNow().insert(table.toLower());
}

QString writtenTable(const QString &sql) { return targetOf(sql).table; }

void setHeldRowsGuard(WriteGuard guard) { g_heldGuard.store(int(guard)); }

void checkWriteIsHeld(const QString &sql, const std::source_location &where) {
    const int set = g_heldGuard.load();
    const WriteGuard guard = set < 0 ? writeGuard() : WriteGuard(set);
    if (guard == WriteGuard::Off || outermostWriteNumber() == 0 || inMaintenanceScope() ||
        !isProgramCode(where.file_name()))
        return;
    const Target t = targetOf(sql);
    if (t.verb == Verb::None)
        return;
    const QString why = refusalOf(t);
    // A record the write makes is its own: rows under it may follow.
    if (t.verb == Verb::Insert)
        noteHeldTable(t.table);
    if (why.isEmpty())
        return;
    const QString what = shortWhere(where) + QStringLiteral(": ") + why;
    noteUnheld(what);
    if (guard == WriteGuard::Refuse)
        throw DbError(-1, QStringLiteral("写语句改动了没有持有的行：%1").arg(what));
}

QStringList unheldWrites() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    return k.unheldInOrder;
}

QStringList takeUnheldWrites() {
    Kinds &k = kinds();
    QMutexLocker lock(&k.mutex);
    k.unheld.clear();
    return std::exchange(k.unheldInOrder, {});
}

}  // namespace db
