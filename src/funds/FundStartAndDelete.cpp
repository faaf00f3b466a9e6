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

// Runs `write(actor, held)` in one transaction once the user may act
// through the family's window and the fund is held as read, not started;
// commits only when it comes back Done.
template <class K, class Write>
db::WriteResult writeOnUnstartedFund(const db::Db &db, const core::ActingUser &user, const core::Right &right,
                                     const FundTable &t, const db::Image<K> &fund, Write write) {
    return core::writeActing(db, user, right, [&](const core::Actor &actor) {
        const db::HoldOutcome held = unstartedFundHeld(db, t, fund);
        if (!held)
            return *held.refusal;
        return write(actor, *held.held);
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
// the check and the delete. The parts go with it, held by its kind's delete
// (`holdRowsGoingWith`).
using HoldRowsGoingWith = void (*)(const db::Db &, const db::Held &);
db::WriteResult deleteUnbooked(const db::Db &db, const FundTable &t, const db::Held &fund,
                               HoldRowsGoingWith holdRowsGoingWith) {
    const QString number = fund.stored().value(t.numberColumn).toString();
    if (isBookedOn(db, t.receiptTable, t.numberColumn, t.formKind, number))
        return db::WriteResult::refused(QStringLiteral("该%1已有到款记录或报销记录，不能删除").arg(t.formKind));
    holdRowsGoingWith(db, fund);
    for (const auto &[table, column] : t.parts)
        db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, column), {number});
    db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {fund.key()});
    return db::WriteResult::done();
}

}  // namespace

db::WriteResult special::startFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund,
                                   Fund *started) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &actor, const db::Held &) {
        const db::WriteResult done = markStarted(db, fundTable(), fund.key(), actor);
        if (started)
            if (std::optional<Fund> f = loadFund(db, fund.value(fundTable().numberColumn).toString()))
                *started = std::move(*f);
        return done;
    });
}

db::WriteResult special::deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &, const db::Held &held) {
        return deleteUnbooked(db, fundTable(), held, &SpecialFund::holdRowsGoingWith);
    });
}

db::WriteResult managed::startFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                                   Fund *started) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &actor, const db::Held &) {
        const QString number = fund.value(fundTable().numberColumn).toString();
        if (const QString refusal = storedFundRefusal(db, number); !refusal.isEmpty())
            return db::WriteResult::refused(refusal);
        const db::WriteResult done = markStarted(db, fundTable(), fund.key(), actor);
        if (started)
            if (std::optional<Fund> f = loadFund(db, number))
                *started = std::move(*f);
        return done;
    });
}

db::WriteResult managed::deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund) {
    db::GuardedWrite guard;
    return writeOnUnstartedFund(db, user, fundRight(), fundTable(), fund, [&](const core::Actor &, const db::Held &held) {
        return deleteUnbooked(db, fundTable(), held, &ManagedFund::holdRowsGoingWith);
    });
}

}  // namespace funds
