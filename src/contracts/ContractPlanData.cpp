/*
 * Reads, stores, deletes and clears the instalments of a contract's receipt or payment plan. The
 * side picks the table and column names, and each row read carries an image of what was stored,
 * which a later write hands back as proof of what the window saw. A write holds the contract,
 * checks that its type fits the side, holds the instalments or their whole list against those
 * images, and only then changes rows. A save also rereads the plan before it ends, so that the
 * caller's rows and list match what is stored and can serve the next write.
 */
#include "contracts/ContractPlanData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QSqlRecord>

namespace contracts {

// NULL has to stay apart from a stored zero, so the conversion to Money is reached only when a
// value is present.
std::optional<Money> optionalMoney(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return Money::fromVariant(v);
}

namespace {

// An absent amount becomes a null QVariant, so a 余额 loaded as NULL is written back as NULL and not
// as 0.
QVariant bindable(const std::optional<Money> &m) { return m ? QVariant::fromValue(*m) : QVariant(); }

// Whether records are booked against the instalment.
bool isBooked(const db::Db &db, const PlanTable &t, qint64 id) {
    // Table and column names cannot be bound as parameters, so they are put into the text from
    // PlanTable; the id is bound.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.records, t.recordPlanId), {id})
               .toLongLong() > 0;
}

}  // namespace

// The initialisers follow the field order of PlanTable, in which date, amount and condition name
// plan columns and the last three describe the records. The names go straight into SQL text, so
// they must stay fixed literals. Both tables are local statics, which is why callers may keep the
// returned reference.
const PlanTable &planTable(PlanSide side) {
    static const PlanTable receipt{QStringLiteral("合同收款计划表"), QStringLiteral("收款日期"), QStringLiteral("收款金额"),
                                   QStringLiteral("收款条件"),    QStringLiteral("合同收款记录"), QStringLiteral("合同收款计划ID"),
                                   QStringLiteral("收款金额")};
    static const PlanTable payment{QStringLiteral("合同付款计划表"), QStringLiteral("付款日期"), QStringLiteral("付款金额"),
                                   QStringLiteral("付款条件"),    QStringLiteral("合同付款记录"), QStringLiteral("合同付款计划ID"),
                                   QStringLiteral("付款金额")};
    return side == PlanSide::Receipt ? receipt : payment;
}

namespace {
// ID is given as the key of the row; the writes below turn an image's key back into the ID for
// their WHERE clauses.
db::RecordShape instalmentShape(PlanSide side) {
    return db::RecordShape::wholeRow(planTable(side).table, QStringLiteral("ID"));
}
}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const db::RecordShape &ReceiptInstalment::shape() {
    static const db::RecordShape shape = instalmentShape(PlanSide::Receipt);
    return shape;
}

const db::RecordShape &PaymentInstalment::shape() {
    static const db::RecordShape shape = instalmentShape(PlanSide::Payment);
    return shape;
}

// Reads the fields the grid shows and the image of the same row in one query, so the two cannot
// disagree. Columns 0 to 4 are read by position and must keep their place; the shape's own select
// list comes after them. ID as the second sort key keeps instalments of the same date in a steady
// order.
std::vector<PlanInstalment> loadInstalments(const db::Db &db, PlanSide side, const QString &number) {
    const PlanTable &t = planTable(side);
    std::vector<PlanInstalment> out;
    for (const QSqlRecord &r :
         db.rows(QStringLiteral("SELECT ID, %2, %3, 余额, %4, 合同编号, %5 FROM %1 WHERE 合同编号 = ? ORDER BY %2, ID")
                     .arg(t.table, t.date, t.amount, t.condition,
                          (side == PlanSide::Receipt ? ReceiptInstalment::shape() : PaymentInstalment::shape()).selectList()),
                 {number})) {
        PlanInstalment p;
        p.id = r.value(0).toLongLong();
        p.date = dates::dateFromDb(r.value(1));
        p.amount = Money::fromVariant(r.value(2));
        p.balance = optionalMoney(r.value(3));
        p.condition = r.value(4).toString();
        // The kind of image must follow the side: loadListedPlan takes it out with std::get for
        // that side, which throws when the variant holds the other kind.
        if (side == PlanSide::Receipt)
            p.image = ReceiptInstalment::imageOf(r);
        else
            p.image = PaymentInstalment::imageOf(r);
        out.push_back(p);
    }
    return out;
}

// Both instalment classes name this struct a friend, so the functions here can build list images
// through it without each being a friend. The template argument chooses the kind whose listImageOf
// is called.
struct PlanLists {
    template <class K>
    static InstalmentList of(const QVariant &number, std::vector<db::Image<K>> rows) {
        return K::listImageOf(number, std::move(rows));
    }
};

// Builds the list from the images of the rows just loaded instead of querying again, so no row
// committed in between can be in one and not in the other. A contract without instalments still
// gets a list, empty but carrying its number, and a later save can compare that with the stored
// set.
ListedPlan loadListedPlan(const db::Db &db, PlanSide side, const QString &number) {
    ListedPlan plan;
    plan.rows = loadInstalments(db, side, number);
    if (side == PlanSide::Receipt) {
        std::vector<db::Image<ReceiptInstalment>> images;
        // Dereferencing the image needs no check here, because loadInstalments sets one on each
        // row it returns.
        for (const PlanInstalment &p : plan.rows)
            images.push_back(std::get<db::Image<ReceiptInstalment>>(*p.image));
        plan.listed = PlanLists::of<ReceiptInstalment>(number, std::move(images));
    } else {
        std::vector<db::Image<PaymentInstalment>> images;
        for (const PlanInstalment &p : plan.rows)
            images.push_back(std::get<db::Image<PaymentInstalment>>(*p.image));
        plan.listed = PlanLists::of<PaymentInstalment>(number, std::move(images));
    }
    return plan;
}

// Works on the list alone and reads nothing from the database. With stored rows 11, 12 and 13, key
// 12 leaves 11 and 13, and no key leaves an empty list; in both cases the contract number of the
// old list is kept as its parent.
InstalmentList listedWithout(const InstalmentList &listed, const std::optional<QVariant> &key) {
    const auto kept = [&](const auto &rows) {
        // `rows` is a reference to const, so its type is stripped of both to get a vector that can
        // be filled.
        std::remove_cvref_t<decltype(rows)> out;
        // Without a key nothing is copied, which gives the empty list wanted after the whole plan
        // was cleared.
        if (key)
            for (const auto &row : rows)
                if (row.key() != *key)
                    out.push_back(row);
        return out;
    };
    if (const auto *receipts = std::get_if<db::ListImage<ReceiptInstalment>>(&listed))
        return PlanLists::of<ReceiptInstalment>(receipts->parentValue(), kept(receipts->rows()));
    const auto &payments = std::get<db::ListImage<PaymentInstalment>>(listed);
    return PlanLists::of<PaymentInstalment>(payments.parentValue(), kept(payments.rows()));
}

namespace {

// Holds every stored instalment of the side as the window listed them.
db::ListHoldOutcome holdListedPlan(const db::Db &db, const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                                   const InstalmentList &listed, const QString &which) {
    // The list's kind is known only at run time; the visit turns it into the type K that the hold
    // needs.
    return std::visit(
        [&]<class K>(const db::ListImage<K> &list) -> db::ListHoldOutcome {
            // A list of the other side is refused before any row is held. An empty list has a kind
            // too, so an empty receipt list cannot stand for an empty payment plan.
            if ((side == PlanSide::Receipt) != std::is_same_v<K, ReceiptInstalment>)
                return {db::notUnderRecord(which)};
            return db::holdList(db, contract, list, db::Lock::Update, which);
        },
        listed);
}

// Why the grid's amounts are none a box would take, before anything is read.
std::optional<QString> refuseAmounts(const PlanTable &t, const std::vector<PlanInstalment> &rows) {
    // Stops at the first refusal. An absent 余额 is accepted, since the column may be NULL.
    for (const PlanInstalment &p : rows) {
        if (const auto refusal = door::amountRefusal(p.amount, t.amount))
            return refusal;
        if (p.balance)
            if (const auto refusal = door::amountRefusal(*p.balance, QStringLiteral("余额")))
                return refusal;
    }
    return std::nullopt;
}

// The side the contract's type shows: receipts for a 收款合同, payments for
// any other. The type is held meanwhile, so that its category cannot change
// under the rows written.
std::optional<db::WriteResult> refuseSide(const db::Db &db, const QVariant &typeCode, PlanSide side) {
    // The lock comes before the read: a category read first could be changed by another
    // transaction before the lock was taken.
    db::lockRow(db, QStringLiteral("合同类型"), QStringLiteral("合同类型编号"), typeCode, db::Lock::Share);
    const bool receives =
        db.scalar(QStringLiteral("SELECT 合同类别 FROM 合同类型 WHERE 合同类型编号 = ?"), {typeCode}).toString() ==
        QStringLiteral("收款合同");
    // Passes when both sides of the comparison agree: a 收款合同 with the receipt side, or any other
    // category, an empty one included, with the payment side.
    if (receives == (side == PlanSide::Receipt))
        return std::nullopt;
    // Reached only on a mismatch, so a contract that receives was asked for a payment plan, and
    // the other way round.
    return db::WriteResult::refused(receives ? kNotPaymentContract : kNotReceiptContract);
}

// Holds the register contract for the plan writes of the side, and the user
// acting on it.
template <class Write>
db::WriteResult writeOnPlan(const db::Db &db, const core::ActingUser &user,
                            const db::Image<reg::RegisteredContract> &contract, PlanSide side, Write write) {
    // `write` runs last, inside the hold on the contract and after the side was accepted; a
    // refusal from either check returns without calling it. The contract itself is locked only for
    // sharing, as the plan writes change instalment rows and not the contract.
    return onRegisterContract(db, user, contract, ContractAction::EditRegister, db::Lock::Share,
                              [&](const HeldContract &) {
                                  // The contract's type as read is its type now: the hold compared it.
                                  if (auto refusal = refuseSide(db, contract.value(QStringLiteral("合同类型")), side))
                                      return *refusal;
                                  return write();
                              });
}

// Holds a stored instalment under the contract as it was read: refused when
// it is of the other side or another contract.
template <PlanSide S>
db::HoldOutcome holdInstalment(const db::Db &db, const db::Image<reg::RegisteredContract> &contract,
                               const InstalmentImage &image, const QString &which) {
    // get_if yields null for an image of the other side, which becomes a refusal here where
    // std::get would throw.
    const auto *own = std::get_if<db::Image<InstalmentOf<S>>>(&image);
    if (!own)
        return {db::notUnderRecord(which), {}};
    return db::holdUnder(db, contract, *own, db::Lock::Update, which);
}

db::HoldOutcome holdInstalment(const db::Db &db, const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                               const InstalmentImage &image, const QString &which) {
    // Turns the side known at run time into the template argument that fixes the image's type.
    return side == PlanSide::Receipt ? holdInstalment<PlanSide::Receipt>(db, contract, image, which)
                                     : holdInstalment<PlanSide::Payment>(db, contract, image, which);
}

// The same call serves both kinds of image, so callers can sort, compare and bind keys without
// knowing the side.
QVariant keyOf(const InstalmentImage &image) {
    return std::visit([](const auto &i) { return i.key(); }, image);
}

// Lets deleteInstalment do without a side parameter: the table follows from the image, so the two
// cannot contradict each other. Whether the contract's type allows that side is still checked by
// writeOnPlan.
PlanSide sideOf(const InstalmentImage &image) {
    return std::holds_alternative<db::Image<ReceiptInstalment>>(image) ? PlanSide::Receipt : PlanSide::Payment;
}

// Names an instalment by its date for messages; instalments of the same date get the same name.
QString whichInstalment(const PlanInstalment &p) { return QStringLiteral("%1的计划").arg(dates::show(p.date)); }

}  // namespace

// Goes through three stages: hold the whole listed plan, hold each stored row of the grid, then
// write. No row is written until all holds have succeeded. The work is done on copies, and the
// caller's `rows` and `listed` are replaced only after success.
db::WriteResult saveInstalments(const db::Db &db, const core::ActingUser &user,
                                const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                                InstalmentList &listed, std::vector<PlanInstalment> &rows) {
    db::GuardedWrite guard;
    const PlanTable &t = planTable(side);
    // Needs no database, so a bad amount is refused before the contract or any row is held.
    if (const auto refusal = refuseAmounts(t, rows))
        return db::WriteResult::refused(*refusal);
    // The number comes from the contract's image, so new rows are inserted under the very contract
    // that is held.
    const QString number = contract.value(QStringLiteral("合同编号")).toString();
    std::vector<PlanInstalment> saved = rows;
    std::optional<InstalmentList> listedNow;
    const db::WriteResult r = writeOnPlan(db, user, contract, side, [&] {
        // The plan as the window listed it, rows it no longer shows included:
        // rows written beside another workstation's (a plan generated twice)
        // would double it unseen.
        if (const db::ListHoldOutcome held = holdListedPlan(db, contract, side, listed, QStringLiteral("合同%1的计划").arg(number));
            !held)
            return *held.refusal;
        // The stored rows are held in the order of their IDs, whatever order
        // the grid lists them in.
        std::vector<const PlanInstalment *> stored;
        // The pointers lead into `saved`, which must not grow or shrink while they are in use; the
        // loops below change its elements only.
        for (const PlanInstalment &p : saved)
            if (p.image)
                stored.push_back(&p);
        // One fixed order lets two saves of the same rows wait for each other instead of each
        // holding a row the other needs. Rows with IDs 9, 4 and 7 are held as 4, 7, 9.
        std::sort(stored.begin(), stored.end(), [](const PlanInstalment *a, const PlanInstalment *b) {
            return keyOf(*a->image).toLongLong() < keyOf(*b->image).toLongLong();
        });
        for (size_t k = 0; k < stored.size(); ++k) {
            // After sorting, equal keys stand next to each other, so a look at the row before is
            // enough. A stored row listed twice would be updated twice, and the later values would
            // silently replace the earlier ones.
            if (k > 0 && keyOf(*stored[k]->image) == keyOf(*stored[k - 1]->image))
                return db::WriteResult::refused(QStringLiteral("%1在计划中出现了两次").arg(whichInstalment(*stored[k])));
            // A receipt booked meanwhile lowered 余额: writing the stale grid
            // would undo it.
            if (const db::HoldOutcome held = holdInstalment(db, contract, side, *stored[k]->image, whichInstalment(*stored[k]));
                !held)
                return *held.refusal;
        }
        for (PlanInstalment &p : saved) {
            // The order matches the placeholders of both statements: the INSERT puts the contract
            // number in front, the UPDATE appends the ID.
            const QVariantList values{db::orNull(p.date), QVariant::fromValue(p.amount), bindable(p.balance),
                                      db::orNull(p.condition)};
            // The image, not `id`, decides between insert and update.
            if (!p.image) {
                p.id = db.insertReturningId(QStringLiteral("INSERT INTO %1 (合同编号, %2, %3, 余额, %4) VALUES (?, ?, ?, ?, ?)")
                                                .arg(t.table, t.date, t.amount, t.condition),
                                            QVariantList{number} + values);
            } else {
                // Taken from the held image, so the UPDATE reaches exactly the row that was
                // compared, whatever `id` held before.
                p.id = keyOf(*p.image).toLongLong();
                db.exec(QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ?, 余额 = ?, %4 = ? WHERE ID = ?")
                            .arg(t.table, t.date, t.amount, t.condition),
                        values + QVariantList{p.id});
            }
        }
        // What the window holds from now on: the rows as stored.
        ListedPlan now = loadListedPlan(db, side, number);
        // Inserted rows get their first image here, and updated rows need a new one because the
        // old image describes values that were just overwritten. Matching by ID leaves the grid's
        // own order untouched.
        for (PlanInstalment &p : saved)
            for (const PlanInstalment &n : now.rows)
                if (n.id == p.id)
                    p.image = n.image;
        // Moved only after the loop above has finished with now.rows. It may hold more rows than
        // the grid, namely stored ones the grid no longer shows.
        listedNow = std::move(now.listed);
        return db::WriteResult::done();
    });
    // The lambda fills listedNow just before it reports done, so it can be dereferenced here.
    if (r.isDone()) {
        rows = std::move(saved);
        listed = std::move(*listedNow);
    }
    return r;
}

// Holds the row as it was read, then looks for records, then deletes. The caller's list is not
// touched; listedWithout gives the list without this row.
db::WriteResult deleteInstalment(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<reg::RegisteredContract> &contract, const InstalmentImage &instalment) {
    db::GuardedWrite guard;
    const PlanSide side = sideOf(instalment);
    const PlanTable &t = planTable(side);
    return writeOnPlan(db, user, contract, side, [&] {
        if (const db::HoldOutcome held = holdInstalment(db, contract, side, instalment, QStringLiteral("该笔计划")); !held)
            return *held.refusal;
        // Counted only once the row is held, because an earlier count could be out of date by the
        // time of the DELETE.
        if (isBooked(db, t, keyOf(instalment).toLongLong()))
            return db::WriteResult::refused(kInstalmentBooked);
        db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(t.table), {keyOf(instalment)});
        return db::WriteResult::done();
    });
}

// All or nothing: one booked instalment is enough to keep the whole plan.
db::WriteResult clearInstalments(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<reg::RegisteredContract> &contract, PlanSide side,
                                 const InstalmentList &listed) {
    db::GuardedWrite guard;
    const PlanTable &t = planTable(side);
    const QString number = contract.value(QStringLiteral("合同编号")).toString();
    return writeOnPlan(db, user, contract, side, [&] {
        // A row another workstation added is not the user's to clear unseen.
        if (const db::ListHoldOutcome held = holdListedPlan(db, contract, side, listed, QStringLiteral("合同%1的计划").arg(number));
            !held)
            return *held.refusal;
        // The join reaches the records through their plan rows, so one count covers all
        // instalments of this contract.
        const qint64 booked =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %2 r INNER JOIN %1 p ON r.%3 = p.ID WHERE p.合同编号 = ?")
                          .arg(t.table, t.records, t.recordPlanId),
                      {number})
                .toLongLong();
        if (booked > 0)
            return db::WriteResult::refused(kPlanBooked);
        // Deleting by contract number removes no row the user has not seen, since the hold above
        // refused any difference between the stored set and the list.
        db.exec(QStringLiteral("DELETE FROM %1 WHERE 合同编号 = ?").arg(t.table), {number});
        return db::WriteResult::done();
    });
}

std::optional<Money> storedContractAmount(const db::Db &db, const QString &number) {
    return optionalMoney(db.scalar(QStringLiteral("SELECT 合同金额 FROM 合同信息 WHERE 合同编号 = ?"), {number}));
}

// Rows are not filtered by their date; plangen::byNodes refuses a node date that is not valid.
std::vector<PlanNode> loadPlanNodes(const db::Db &db, const QString &number) {
    std::vector<PlanNode> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 阶段, 时间节点 FROM 合同履行计划表 WHERE 合同编号 = ? ORDER BY ID"),
                                       {number}))
        out.push_back({r.value(0).toString(), dates::dateFromDb(r.value(1))});
    return out;
}

}  // namespace contracts
