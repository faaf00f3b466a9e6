// The start and the delete of special and managed funds, which share their
// steps. The shared steps stay in this file, so that no caller starts or
// deletes a fund around its family's own checks (a managed fund starts only
// once its plan, leader and approvers stand).
#include "funds/FundTables.h"
#include "funds/ManagedFundData.h"
#include "funds/SpecialFundData.h"
#include "platform/db/GuardedWrite.h"

namespace funds {

namespace {

// Runs `write(actor)` in one transaction once the user may act through the
// family's window and the fund is held as read, not started; commits only
// when it comes back Done.
template <class K, class Write>
db::WriteResult writeOnUnstartedFund(const db::Db &db, const core::ActingUser &user, const core::Right &right,
                                     const FundTable &t, const db::Image<K> &fund, Write write) {
    return core::writeActing(db, user, right, [&](const core::Actor &actor) {
        if (const auto refusal = unstartedFundAsRead(db, t, fund))
            return *refusal;
        return write(actor);
    });
}

// Records the start of execution of the held fund, stamped with its actor.
db::WriteResult markStarted(const db::Db &db, const FundTable &t, const QVariant &id, const core::Actor &actor) {
    const QDateTime now = serverNow(db);
    QVariantList params;
    for (qsizetype i = t.startedMark.count(QLatin1Char('?')); i > 0; --i)
        params << now;
    params << actor.employeeId << now << id;
    db.exec(QStringLiteral("UPDATE %1 SET %2, CZYDH = ?, UpdateDate = ? WHERE ID = ?").arg(t.table, t.startedMark), params);
    return db::WriteResult::done();
}

// Deletes the held fund with its parts, only while nothing has been booked
// on it; its row was taken first, so that nothing is booked on it between
// the check and the delete.
db::WriteResult deleteUnbooked(const db::Db &db, const FundTable &t, const QVariant &id, const QString &number) {
    if (isBookedOn(db, t.receiptTable, t.numberColumn, t.formKind, number))
        return db::WriteResult::refused(QStringLiteral("该%1已有到款记录或报销记录，不能删除").arg(t.formKind));
    for (const auto &[table, column] : t.parts)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {number});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {id});
    return db::WriteResult::done();
}

template <class K>
QString numberOf(const FundTable &t, const db::Image<K> &fund) {
    return fund.value(t.numberColumn).toString();
}

}  // namespace

db::WriteResult special::startFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &actor) {
        return markStarted(db, fundTable(), fund.key(), actor);
    });
}

db::WriteResult special::deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &) {
        return deleteUnbooked(db, fundTable(), fund.key(), numberOf(fundTable(), fund));
    });
}

db::WriteResult managed::startFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &actor) {
        if (const QString refusal = storedFundRefusal(db, numberOf(fundTable(), fund)); !refusal.isEmpty())
            return db::WriteResult::refused(refusal);
        return markStarted(db, fundTable(), fund.key(), actor);
    });
}

db::WriteResult managed::deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &) {
        return deleteUnbooked(db, fundTable(), fund.key(), numberOf(fundTable(), fund));
    });
}

}  // namespace funds
