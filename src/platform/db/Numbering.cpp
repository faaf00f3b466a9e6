#include "platform/db/Numbering.h"

#include "platform/db/GuardedWrite.h"
#include "platform/db/HeldRows.h"
#include "platform/db/InLists.h"
#include "platform/db/RowLock.h"

#include <QRandomGenerator>
#include <QSet>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <optional>

namespace db {

namespace {

bool sameShape(const Numbering &a, const Numbering &b) {
    return a.table == b.table && a.numberColumn == b.numberColumn && a.runningColumn == b.runningColumn &&
           a.scope == b.scope;
}

// Declarations run while the program's static objects are made, before any
// thread of its own starts; the lock keeps later ones (a test's) safe too.
struct Declared {
    std::mutex lock;
    std::vector<Numbering> numberings;
};

Declared &declared() {
    static Declared d;
    return d;
}

void requireDeclared(const Numbering &n) {
    Declared &d = declared();
    const std::lock_guard<std::mutex> hold(d.lock);
    for (const Numbering &known : d.numberings)
        if (sameShape(known, n))
            return;
    throw DbError(-1, QStringLiteral("未登记的编号规则：%1.%2").arg(n.table, n.numberColumn));
}

NewNumber firstFreeFrom(const Db &db, const Numbering &n, qint64 running) {
    NewNumber out{running, n.format(running)};
    const QString taken = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n.table, n.numberColumn);
    while (db.scalar(taken, {out.text}).toInt() > 0)
        out.text = n.format(++out.running);
    return out;
}

}  // namespace

bool declareNumbering(const Numbering &example) {
    Declared &d = declared();
    const std::lock_guard<std::mutex> hold(d.lock);
    for (const Numbering &known : d.numberings)
        if (sameShape(known, example))
            return true;
    d.numberings.push_back(example);
    return true;
}

std::vector<Numbering> declaredNumberings() {
    Declared &d = declared();
    const std::lock_guard<std::mutex> hold(d.lock);
    return d.numberings;
}

namespace {

qint64 largestRunning(const Db &db, const Numbering &n) {
    requireDeclared(n);
    QString largest = QStringLiteral("SELECT MAX(%1) FROM %2").arg(n.runningColumn, n.table);
    if (!n.scope.isEmpty())
        largest += QStringLiteral(" WHERE ") + n.scope;
    return db.scalar(largest, n.scopeValues).toLongLong();
}

// `count` free numbers from `running` on: the candidates are tested in one
// statement, and as many more as were taken after them.
std::vector<NewNumber> freeNumbersFrom(const Db &db, const Numbering &n, qint64 running, int count) {
    std::vector<NewNumber> out;
    while (int(out.size()) < count) {
        std::vector<NewNumber> candidates;
        QVariantList texts;
        for (int k = int(out.size()); k < count; ++k) {
            candidates.push_back({running, n.format(running)});
            texts << candidates.back().text;
            ++running;
        }
        QSet<QString> taken;
        inLists(texts, [&](const QString &marks, const QVariantList &part) {
            for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
                                                   .arg(n.numberColumn, n.table, marks),
                                               part))
                taken.insert(r.value(0).toString());
        });
        for (NewNumber &c : candidates)
            if (!taken.contains(c.text))
                out.push_back(std::move(c));
    }
    return out;
}

}  // namespace

NewNumber nextNumber(const Db &db, const Numbering &n) { return firstFreeFrom(db, n, largestRunning(db, n) + 1); }

NewNumber numberAfter(const Db &db, const Numbering &numbering, const NewNumber &previous) {
    return firstFreeFrom(db, numbering, previous.running + 1);
}

namespace {

// The advisory locks of numbers: the first key names them, the second the
// numbered table and column. Two-key locks never meet the one-key lock of
// the schema upgrade.
constexpr qint32 kNumberLocks = 4120714;

// PostgreSQL's state of a lock wait ended by lock_timeout.
const QString kLockNotAvailable = QStringLiteral("55P03");

// The table and column name the lock.
qint32 lockKeyOf(const Numbering &n) { return advisoryKeyOf(n.table + QLatin1Char('.') + n.numberColumn); }

WriteResult writeUnderNumberLock(const Db &db, const Numbering &n, const NumberedWrite &write) {
    Transaction tx(db);  // on SQLite BEGIN IMMEDIATE: the write lock from here on
    NumberTaker taker(db, n);
    const WriteResult r = write(taker);
    if (r.isDone())
        tx.commit();
    return r;
}

// A number made of a fixed prefix and the running number with at least
// `digits` digits, as the database can make it too.
struct PaddedForm {
    QString prefix;
    int digits = 0;
};

std::optional<PaddedForm> paddedFormOf(const Numbering &n) {
    const QString one = n.format(1);
    int trailing = 0;
    while (trailing < one.size() && one[one.size() - 1 - trailing].isDigit())
        ++trailing;
    for (int digits = 1; digits <= trailing; ++digits) {
        const PaddedForm form{one.left(one.size() - digits), digits};
        bool fits = true;
        for (const qint64 running : {qint64(1), qint64(7), qint64(123), qint64(99999), qint64(1234567), qint64(9876543210)})
            fits = fits && n.format(running) == form.prefix + QString::number(running).rightJustified(digits, QLatin1Char('0'));
        if (fits)
            return form;
    }
    return std::nullopt;
}

}  // namespace

namespace {

// PostgreSQL's bound on lock waits while numbers are taken (saveWait()).
QString lockWaitBound() { return QStringLiteral("%1ms").arg(saveWait().count()); }

}  // namespace

void NumberTaker::requireTransaction(const QString &setting, const QString &value) const {
    if (db_.transactionDepth() == 0)
        throw DbError(-1, QStringLiteral("取号须在事务中进行"));
    if (!db_.dialect().isPostgres() || locked_)
        return;
    // The bound stays for the rest of the transaction: whatever the inserts
    // after it wait for, every workstation waiting for this lock waits for
    // too. A setting the caller gives goes with it, in one round trip.
    if (setting.isEmpty())
        db_.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, true)"), {lockWaitBound()});
    else
        db_.scalar(QStringLiteral("SELECT set_config('lock_timeout', ?, true), set_config(?, ?, true)"),
                   {lockWaitBound(), setting, value});
}

void NumberTaker::lock() {
    if (!locked_) {
        requireTransaction();
        if (db_.dialect().isPostgres())
            db_.scalar(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS integer), CAST(? AS integer))"),
                       {kNumberLocks, lockKeyOf(numbering_)});
        locked_ = true;
    }
}

NewNumber NumberTaker::take() {
    lock();
    return nextNumber(db_, numbering_);
}

std::vector<NewNumber> NumberTaker::take(int count) {
    lock();
    return freeNumbersFrom(db_, numbering_, largestRunning(db_, numbering_) + 1, count);
}

namespace {

// Whether the database writes this numbering's numbers itself, in one call
// (schema: fu_写入编号): PostgreSQL, a number of a prefix and a running
// number, in a whole table.
std::optional<PaddedForm> writtenByTheServer(const Db &db, const Numbering &n) {
    if (!db.dialect().isPostgres() || !n.scope.isEmpty())
        return std::nullopt;
    return paddedFormOf(n);
}

}  // namespace

void NumberTaker::writeAtCommit(const QString &keyColumn, const QVariant &key) {
    requireGuardedWriteForCounter(QStringLiteral("db::NumberTaker::writeAtCommit"));
    const Numbering &n = numbering_;
    const std::optional<PaddedForm> padded = writtenByTheServer(db_, n);
    const QStringList asked{QString::number(kNumberLocks), QString::number(lockKeyOf(n)), n.numberColumn,
                            n.runningColumn, keyColumn, padded ? padded->prefix : QString(),
                            QString::number(padded ? padded->digits : 0)};
    // (A connection that does not know the table's trigger, made since it
    // asked, has it run at the end of the insert, before it is asked.)
    if (locked_ || !padded || !numbersAtCommit(db_) || asked.join(QString()).contains(QLatin1Char('|'))) {
        writeInto(keyColumn, key);
        return;
    }
    requireDeclared(n);
    // What the commit writes, with the bound on lock waits (it holds for the
    // commit too).
    requireTransaction(QStringLiteral("tessaly.编号于提交_") + n.table.toLower(), asked.join(QLatin1Char('|')));
    locked_ = true;
}

NewNumber NumberTaker::writeInto(const QString &keyColumn, const QVariant &key) {
    requireGuardedWriteForCounter(QStringLiteral("db::NumberTaker::writeInto"));
    const Numbering &n = numbering_;
    const std::optional<PaddedForm> padded = writtenByTheServer(db_, n);
    if (!locked_ && padded) {
        // One call takes the lock, reads the largest number and writes the
        // next (schema: fu_写入编号): what the others wait for is that call
        // and this workstation's commit.
        requireDeclared(n);
        requireTransaction();
        const QVariant running = db_.scalar(
            QStringLiteral("SELECT fu_写入编号(CAST(? AS integer), CAST(? AS integer), ?, ?, ?, ?, CAST(? AS bigint), ?,"
                           " CAST(? AS integer))"),
            {kNumberLocks, lockKeyOf(n), n.table, n.numberColumn, n.runningColumn, keyColumn, key, padded->prefix,
             padded->digits});
        locked_ = true;
        if (running.isNull())
            throw DbError(-1, QStringLiteral("%1中没有要编号的行").arg(n.table));
        return {running.toLongLong(), n.format(running.toLongLong())};
    }
    lock();
    const QString write = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ? AND NOT EXISTS (SELECT 1 FROM %1 WHERE %2 = ?)")
                              .arg(n.table, n.numberColumn, n.runningColumn, keyColumn);
    for (qint64 running = largestRunning(db_, n) + 1;; ++running) {
        const QString text = n.format(running);
        if (db_.execAffected(write, {text, running, key, text}) == 1)
            return {running, text};
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(n.table, keyColumn), {key}).toInt() == 0)
            throw DbError(-1, QStringLiteral("%1中没有要编号的行").arg(n.table));
    }
}

QString provisionalNumber() {
    // Never a number the system hands out (those begin with a letter), and
    // random enough that two writes at once never meet: should they, the
    // unique index refuses one and it runs again.
    return QStringLiteral("~%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

WriteResult writeWithNewNumber(const Db &db, const Numbering &numbering, const NumberedWrite &write) {
    requireDeclared(numbering);
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return writeUnderNumberLock(db, numbering, write);
        } catch (const DbError &e) {
            if (e.code() == kLockNotAvailable)
                throw DbError(e.number(), kOtherWorkstationSavingMessage, e.code());
            if (!isUniqueViolation(e) || db.transactionDepth() > 0 || attempt >= kAttempts)
                throw;
        }
        QThread::msleep(QRandomGenerator::global()->bounded(1u + 3u * unsigned(std::min(attempt, 10))));
    }
}

}  // namespace db
