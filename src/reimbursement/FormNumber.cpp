#include "reimbursement/FormNumber.h"

#include <QRandomGenerator>
#include <QThread>
#include <algorithm>

namespace reimbursement {

QString formNumberText(int year, qint64 running) {
    return QStringLiteral("BX%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(running, 6, 10, QLatin1Char('0'));
}

FormNumber nextFormNumber(const db::Db &db, int year) {
    const QVariant largest = db.scalar(QStringLiteral("SELECT MAX(流水号) FROM 报销单表"));
    FormNumber n;
    n.running = (largest.isNull() ? 0 : largest.toLongLong()) + 1;
    n.text = formNumberText(year, n.running);
    while (db.scalar(QStringLiteral("SELECT COUNT(*) FROM 报销单表 WHERE 报销单编号 = ?"), {n.text}).toInt() > 0) {
        ++n.running;
        n.text = formNumberText(year, n.running);
    }
    return n;
}

namespace {

// PostgreSQL: one workstation at a time takes a number and writes its form,
// held by a lock of the transaction. Without it many workstations creating
// at once all read the same largest number, all but one lose it each round,
// and one that keeps losing runs out of attempts. (SQLite writers take the
// database's write lock at BEGIN anyway.)
constexpr qint64 kFormNumberLock = 4120714;

db::WriteResult writeUnderNumberLock(const db::Db &db, int year, const NumberedWrite &write) {
    if (!db.dialect().isPostgres())
        return write(nextFormNumber(db, year));
    db::Transaction tx(db);
    db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {kFormNumberLock});
    const db::WriteResult r = write(nextFormNumber(db, year));
    if (r.isDone())
        tx.commit();
    return r;
}

}  // namespace

db::WriteResult writeWithNewFormNumber(const db::Db &db, int year, const NumberedWrite &write) {
    constexpr int kAttempts = 50;
    for (int attempt = 1;; ++attempt) {
        try {
            return writeUnderNumberLock(db, year, write);
        } catch (const db::DbError &e) {
            if (!db::isUniqueViolation(e) || db.transactionDepth() > 0 || attempt >= kAttempts)
                throw;
        }
        // The workstations that lost this number all read the same largest
        // one again at once and meet again; a pause of random length, longer
        // the more often this one lost, spreads them so that each wins soon.
        QThread::msleep(QRandomGenerator::global()->bounded(1u + 3u * unsigned(std::min(attempt, 10))));
    }
}

}  // namespace reimbursement
