#include "contracts/ContractPlanData.h"

#include "contracts/ContractState.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSqlRecord>

namespace contracts {

std::optional<Money> optionalMoney(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

namespace {

QVariant bindable(const std::optional<Money> &m) { return m ? QVariant::fromValue(*m) : QVariant(); }

// Whether records are booked against the instalment.
bool isBooked(const db::Db &db, const PlanTable &t, qint64 id) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.records, t.recordPlanId), {id})
               .toLongLong() > 0;
}

}  // namespace

const PlanTable &planTable(PlanSide side) {
    static const PlanTable receipt{QStringLiteral("合同收款计划表"), QStringLiteral("收款日期"), QStringLiteral("收款金额"),
                                   QStringLiteral("收款条件"),    QStringLiteral("合同收款记录"), QStringLiteral("合同收款计划ID"),
                                   QStringLiteral("收款金额")};
    static const PlanTable payment{QStringLiteral("合同付款计划表"), QStringLiteral("付款日期"), QStringLiteral("付款金额"),
                                   QStringLiteral("付款条件"),    QStringLiteral("合同付款记录"), QStringLiteral("合同付款计划ID"),
                                   QStringLiteral("付款金额")};
    return side == PlanSide::Receipt ? receipt : payment;
}

std::vector<PlanInstalment> loadInstalments(const db::Db &db, PlanSide side, const QString &number) {
    const PlanTable &t = planTable(side);
    std::vector<PlanInstalment> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, %2, %3, 余额, %4 FROM %1 WHERE 合同编号 = ? ORDER BY %2, ID")
                     .arg(t.table, t.date, t.amount, t.condition),
                 {number})) {
        PlanInstalment p;
        p.id = r.value(0).toLongLong();
        p.date = dates::dateFromDb(r.value(1));
        p.amount = p.loadedAmount = Money::fromVariant(r.value(2));
        p.balance = p.loadedBalance = optionalMoney(r.value(3));
        p.condition = r.value(4).toString();
        out.push_back(p);
    }
    return out;
}

namespace {

// Why the grid's amounts are none a box would take, before anything is read.
std::optional<QString> refuseAmounts(const PlanTable &t, const std::vector<PlanInstalment> &rows) {
    for (const PlanInstalment &p : rows) {
        if (const auto refusal = door::amountRefusal(p.amount, t.amount))
            return refusal;
        if (p.balance)
            if (const auto refusal = door::amountRefusal(*p.balance, QStringLiteral("余额")))
                return refusal;
    }
    return std::nullopt;
}

// Holds the contract of `number` for the register editor's plan writes: the
// plan is kept while the contract is not submitted, and a contract deleted
// meanwhile gets no rows, which a later contract of its number would
// inherit.
db::WriteResult writeOnPlan(const db::Db &db, const QString &number, const std::function<db::WriteResult()> &write) {
    return writeOnContract(db, contractNumbered(number), ContractAction::EditRegister, db::Lock::Share,
                           [&](const HeldContract &) { return write(); });
}

}  // namespace

db::WriteResult saveInstalments(const db::Db &db, PlanSide side, const QString &number, std::vector<PlanInstalment> &rows) {
    const PlanTable &t = planTable(side);
    if (const auto refusal = refuseAmounts(t, rows))
        return db::WriteResult::refused(*refusal);
    std::vector<PlanInstalment> saved = rows;
    const db::WriteResult r = writeOnPlan(db, number, [&] {
        // The stored rows are held in the order of their IDs, whatever order
        // the grid lists them in.
        std::vector<qint64> stored;
        for (const PlanInstalment &p : saved)
            if (p.id != 0)
                stored.push_back(p.id);
        const std::vector<qint64> missing =
            db::lockRowsInKeyOrder(db, t.table, QStringLiteral("ID"), stored, db::Lock::Update);
        for (PlanInstalment &p : saved) {
            const QVariantList values{db::orNull(p.date), QVariant::fromValue(p.amount), bindable(p.balance),
                                      db::orNull(p.condition)};
            if (p.id == 0) {
                p.id = db.insertReturningId(QStringLiteral("INSERT INTO %1 (合同编号, %2, %3, 余额, %4) VALUES (?, ?, ?, ?, ?)")
                                                .arg(t.table, t.date, t.amount, t.condition),
                                            QVariantList{number} + values);
            } else {
                // The row is held while its contract, amount and 余额 are
                // compared with what the window loaded: a receipt booked
                // meanwhile lowered 余额, and writing the stale grid would
                // undo it.
                if (std::find(missing.begin(), missing.end(), p.id) != missing.end())
                    return db::WriteResult::gone(QStringLiteral("%1的计划").arg(dates::show(p.date)));
                const auto stored =
                    db.rows(QStringLiteral("SELECT %2, 余额, 合同编号 FROM %1 WHERE ID = ?").arg(t.table, t.amount), {p.id});
                if (stored.front().value(2).toString() != number)
                    return db::WriteResult::gone(QStringLiteral("%1的计划").arg(dates::show(p.date)));
                if (Money::fromVariant(stored.front().value(0)) != p.loadedAmount ||
                    optionalMoney(stored.front().value(1)) != p.loadedBalance)
                    return db::WriteResult::changedMeanwhile(QStringLiteral("%1的计划").arg(dates::show(p.date)));
                db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, 余额 = ?, %4 = ? WHERE ID = ?")
                            .arg(t.table, t.date, t.amount, t.condition),
                        values + QVariantList{p.id});
            }
            p.loadedAmount = p.amount;
            p.loadedBalance = p.balance;
        }
        return db::WriteResult::done();
    });
    if (r.isDone())
        rows = std::move(saved);
    return r;
}

db::WriteResult deleteInstalment(const db::Db &db, PlanSide side, qint64 id) {
    const PlanTable &t = planTable(side);
    const QVariant number = db.scalar(QStringLiteral("SELECT 合同编号 FROM %1 WHERE ID = ?").arg(t.table), {id});
    if (number.isNull())
        return db::WriteResult::gone();
    return writeOnPlan(db, number.toString(), [&] {
        if (!db::lockRow(db, t.table, QStringLiteral("ID"), id, db::Lock::Update))
            return db::WriteResult::gone();
        if (isBooked(db, t, id))
            return db::WriteResult::refused(kInstalmentBooked);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {id});
        return db::WriteResult::done();
    });
}

db::WriteResult clearInstalments(const db::Db &db, PlanSide side, const QString &number) {
    const PlanTable &t = planTable(side);
    return writeOnPlan(db, number, [&] {
        db.rows(QStringLiteral("SELECT ID FROM %1 WHERE 合同编号 = ? ORDER BY ID%2")
                    .arg(t.table, db::lockClause(db, db::Lock::Update)),
                {number});
        const qint64 booked =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %2 r INNER JOIN %1 p ON r.%3 = p.ID WHERE p.合同编号 = ?")
                          .arg(t.table, t.records, t.recordPlanId),
                      {number})
                .toLongLong();
        if (booked > 0)
            return db::WriteResult::refused(kPlanBooked);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE 合同编号 = ?").arg(t.table), {number});
        return db::WriteResult::done();
    });
}

std::optional<Money> storedContractAmount(const db::Db &db, const QString &number) {
    return optionalMoney(db.scalar(QStringLiteral("SELECT 合同金额 FROM 合同信息 WHERE 合同编号 = ?"), {number}));
}

std::vector<PlanNode> loadPlanNodes(const db::Db &db, const QString &number) {
    std::vector<PlanNode> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 阶段, 时间节点 FROM 合同履行计划表 WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toString(), dates::dateFromDb(r.value(1))});
    return out;
}

}  // namespace contracts
