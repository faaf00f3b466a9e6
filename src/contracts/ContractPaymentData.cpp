/*
 * Posts payments against a contract's payment plan and supplies the lists and choices that lead up
 * to it. A plan is loaded with what is already paid on each row, choices are prefilled or spread
 * over the rows in memory, and posting then takes locks and works the balances out again before
 * writing. Each paid row gives one payment record, one reimbursement form, one form line and one
 * attachment, linked by the IDs and the form number. Paid sums come from the same SQL expression
 * in the list and in the posting check, so both count the same records.
 */
#include "contracts/ContractPaymentData.h"

#include "contracts/ContractActing.h"
#include "contracts/ContractState.h"
#include "funds/FundTables.h"
#include "masterdata/SubjectData.h"
#include "platform/db/ExactSum.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"
#include "reimbursement/BankListFiles.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormNumber.h"

#include <QSqlRecord>
#include <map>

namespace contracts {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }
// Keeps the amount as a Money value inside the variant, so a bound amount does not pass through a
// floating-point number on the way.
QVariant money(const Money &m) { return QVariant::fromValue(m); }

// The valid records' sum of one plan row, read where the payment checks it.
Money paidOn(const db::Db &db, qint64 planId) {
    // The summed units are turned back into Money here. A plan row without a valid record gives
    // zero, through the COALESCE in paidUnitsOf.
    return db::moneyFromUnits(
        db.scalar(u("SELECT %1 FROM 合同收付款计划表 p WHERE p.ID = ?").arg(paidUnitsOf(u("p"))), {planId}));
}

// A plan row held for the payment, with what is left on it now.
struct LockedRow {
    PaymentLine line;
    QString subjectCode;
    QDate date;
    // What was left before this line's own amount was taken off; for a row named twice, the second
    // entry already has the first amount deducted.
    Money balance;
};

// Why the payment cannot be posted before anything is read, or nothing.
std::optional<db::WriteResult> refuseBeforeReading(const ContractPayment &p, std::vector<PaymentLine> &lines,
                                                   QDate &date) {
    // The first refusal ends the check, so the order here decides which message the user sees. The
    // lines vector may then be partly filled, and the caller drops it.
    for (const PaymentLine &l : p.lines) {
        if (const auto refusal = door::amountRefusal(l.amount, u("本次付款金额")))
            return db::WriteResult::refused(*refusal);
        if (l.amount.isNegative())
            return db::WriteResult::refused(kAmountNotPositive);
        // A zero line is left out without complaint: amounts 0, 200 and 0 post one payment. Only
        // when nothing remains is the call refused.
        if (!l.amount.isZero())
            lines.push_back(l);
    }
    if (lines.empty())
        return db::WriteResult::refused(kNothingToPay);
    const std::optional<QDate> parsed = dates::parse(p.dateText);
    if (!parsed)
        return db::WriteResult::refused(kBadPaymentDate);
    // The year of this date also selects the numbering series of the forms, so it has to be known
    // before a number can be taken.
    date = *parsed;
    if (p.method != reimbursement::kCash && p.method != reimbursement::kOnlineBank)
        return db::WriteResult::refused(unknownMethodText(p.method));
    const std::pair<QString, QString> boxes[] = {
        {u("对方单位"), p.payee}, {u("开户银行"), p.payeeBank}, {u("银行帐号"), p.payeeAccount}};
    // The three payee boxes are checked for both payment methods, cash included, because the forms
    // store them either way.
    for (const auto &[box, text] : boxes)
        if (const auto refusal = reimbursement::bankBoxRefusal(box, text))
            return db::WriteResult::refused(*refusal);
    return std::nullopt;
}

// Holds the plan rows in the order of their IDs (two payments naming the
// same rows in another order never wait for each other in a circle), each
// as the window listed it under the contract (its payment rows); then checks
// each has room for every amount the call puts on it: a row named twice
// counts twice.
std::optional<db::WriteResult> holdRows(const db::Db &db, const db::Image<ContractToPay> &contract,
                                        const std::vector<PaymentLine> &lines, std::vector<LockedRow> &locked) {
    // Pointers into the caller's vector give a second order for locking only; lines must not grow
    // or be moved while they are in use.
    std::vector<const PaymentLine *> byKey;
    for (const PaymentLine &l : lines)
        byKey.push_back(&l);
    std::stable_sort(byKey.begin(), byKey.end(), [](const PaymentLine *a, const PaymentLine *b) {
        return a->row.key().toLongLong() < b->row.key().toLongLong();
    });
    // Every row is held before any balance is read below. Reading first would let another payment
    // use up the same balance between the check and the insert.
    for (const PaymentLine *l : byKey)
        if (const db::HoldOutcome held = db::holdUnder(db, contract, l->row, db::Lock::Update, u("合同付款计划")); !held)
            return *held.refusal;
    std::map<qint64, Money> left;
    // Runs in the caller's order, not the locking order, so records and form numbers follow the
    // order in which the lines were given.
    for (const PaymentLine &l : lines) {
        const qint64 planId = l.row.key().toLongLong();
        LockedRow row{l, l.row.value(u("科目编号")).toString(), dates::dateFromDb(l.row.value(u("日期"))), {}};
        // The paid sum is read once for each plan row and then counted down in memory, since this
        // call's own payments are not in the table yet.
        if (!left.count(planId))
            left[planId] = Money::fromVariant(l.row.value(u("金额"))) - paidOn(db, planId);
        row.balance = left[planId];
        // Example: a row of 1000 with 300 paid has 700 left. Two lines of 400 on it: the first
        // passes and leaves 300, the second is above 300 and the whole payment is refused. An
        // amount equal to the balance passes.
        if (l.amount > row.balance)
            return db::WriteResult::changedMeanwhile(
                QStringLiteral("合同付款计划（%1 %2）").arg(dates::show(row.date), row.subjectCode));
        left[planId] -= l.amount;
        locked.push_back(row);
    }
    return std::nullopt;
}

// The contract fields that every form of one payment repeats, taken once from the contract's
// image.
struct ContractHead {
    QString number, name, fundKind, fundCode;
};

// The subjects' kind words and cost categories, each subject held until the
// commit; a code that is no finance subject (a school fund's item) books
// without them.
std::map<QString, masterdata::SubjectBooking> lockBookings(const db::Db &db, const std::vector<LockedRow> &rows) {
    QStringList codes;
    for (const LockedRow &r : rows)
        codes << r.subjectCode;
    db::lockRowsInKeyOrder(db, u("财务科目"), u("科目代号"), codes, db::Lock::Share);
    std::map<QString, masterdata::SubjectBooking> out;
    // Each code gets an entry even when no subject is found, because payPlanRows looks it up with
    // at(), which throws on a missing key. A repeated code is read once.
    for (const QString &code : codes)
        if (!out.count(code))
            out[code] = masterdata::readSubjectBooking(db, code).value_or(masterdata::SubjectBooking{});
    return out;
}

// Writes one paid row: its record, its form, the form's line and the line's
// attachment.
PaymentMade writeOne(const db::Db &db, const core::Actor &payer, const ContractPayment &p, const ContractHead &head,
                     const LockedRow &row, const masterdata::SubjectBooking &booking, const QDate &date,
                     const QDateTime &now, const db::NewNumber &number) {
    // The inserts run in the order of their references: the form needs the record's ID, the line
    // needs the form's ID and the attachment needs the line's ID.
    PaymentMade made;
    made.planId = row.line.row.key().toLongLong();
    made.formNumber = number.text;
    // The record names its form by the form's number once the form is
    // there: a row stands under every record it names, and the form names
    // the record by its ID in turn.
    made.recordId = db.insertReturningId(
        u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 发票编号, 科目代号, 收款, 凭证编号) VALUES (?, ?, ?, ?, ?, 0, NULL)"),
        {made.planId, date, money(row.line.amount), p.invoice, row.subjectCode});
    const QString summary = u("支付") + head.name + u("的合同款");
    made.formId = db.insertReturningId(
        u("INSERT INTO 报销单表 (报销单编号, 部门代号, 流水号, 报销单类别, 经费类别, 报销日期, 付款方式, 摘要, 金额, "
          "对方单位名称, 对方帐号, 对方银行, 报销单来源, 对应编号, 对应ID, 报销人姓名, 报销人, CzyDH, updatedate) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {number.text, payer.dept, number.running, head.fundKind, head.fundCode, date, p.method, summary,
         money(row.line.amount), p.payee, p.payeeAccount, p.payeeBank, reimbursement::kContractPaymentSource, head.number,
         made.recordId, payer.name, payer.employeeId, payer.employeeId, now},
        u("报销单ID"));
    // Completes the link in the other direction: the record was inserted with a NULL form number,
    // which is filled in now that the form exists.
    db.execAffected(u("UPDATE 合同收付款记录 SET 凭证编号 = ? WHERE ID = ?"), {number.text, made.recordId});
    const qint64 lineId = db.insertReturningId(
        u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别, CzyDH, updatedate) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {made.formId, summary, row.subjectCode, money(row.line.amount), db::orNull(booking.kindWord),
         db::orNull(booking.costCategory), payer.employeeId, now});
    db.execAffected(u("INSERT INTO 报销附件 (报销单明细ID, 附件类型, 项目, 金额, 附件数量, 票据编号, 合同编号, 出票单位, "
                      "CzyDH, updatedate) VALUES (?, '合同', ?, ?, 1, ?, ?, ?, ?, ?)"),
                    {lineId, head.number + QLatin1Char(' ') + head.name, money(row.line.amount),
                     p.invoice.trimmed(), head.number, p.payee, payer.employeeId, now});
    return made;
}

}  // namespace

// ---------------------------------------------------------------- the images

const db::RecordShape &ContractToPay::shape() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const db::RecordShape shape = db::RecordShape::wholeRow(u("合同信息"), u("ID"));
    return shape;
}

const db::RecordShape &PlanRowToPay::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(u("合同收付款计划表"), u("ID"));
    return shape;
}

// ---------------------------------------------------------------- plan

std::optional<PayableContract> loadPayableContract(const db::Db &db, const QString &number) {
    // The values below are read by position, so the image's columns come after the fixed ones; a
    // column put in between would shift every field behind it.
    const auto rows = db.rows(u("SELECT ID, 合同编号, 合同名称, 对应经费类别, 对应经费编号, 对应部门, 对方单位, 对方开户行, 对方帐号, ") + ContractToPay::shape().selectList() + u(" FROM 合同信息"
                                " WHERE 合同编号 = ?"),
                              {number});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows.front();
    return PayableContract{r.value(1).toString(), r.value(2).toString(), r.value(3).toString(), r.value(4).toString(),
                           r.value(5).toString(), r.value(6).toString(), r.value(7).toString(), r.value(8).toString(),
                           ContractToPay::imageOf(r)};
}

// Lists payment rows only (收款 = 0), earliest date first and by ID within a day. spreadAmount fills
// rows in the order it is given, so this order decides which rows are paid first.
std::vector<PaymentPlanRow> loadPaymentPlan(const db::Db &db, const QString &contractNumber) {
    std::vector<PaymentPlanRow> out;
    const auto rows = db.rows(
        u("SELECT p.ID, p.日期, p.金额, %1 AS 已付, p.科目编号, p.科目名称, p.合同编号, p.收款, %2 FROM 合同收付款计划表 p "
          "WHERE p.合同编号 = ? AND p.收款 = 0 ORDER BY p.日期, p.ID")
            .arg(paidUnitsOf(u("p")), PlanRowToPay::shape().selectList(u("p"))),
        {contractNumber});
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toLongLong(), dates::dateFromDb(r.value(1)), Money::fromVariant(r.value(2)),
                       db::moneyFromUnits(r.value(3)), r.value(4).toString(), r.value(5).toString(),
                       PlanRowToPay::imageOf(r)});
    return out;
}

// The argument is the plan table's alias in the surrounding query and goes into the SQL text as it
// stands, so it must be a fixed name from the program, never input. A record whose 作废 is NULL is
// not counted, as NULL = 0 is not true in SQL.
QString paidUnitsOf(const QString &plan) {
    return u("COALESCE((SELECT SUM(%1) FROM 合同收付款记录 r WHERE r.计划ID = %2.ID AND r.作废 = 0), 0)")
        .arg(db::unitsOf(u("r.金额")), plan);
}

// ---------------------------------------------------------------- choice

std::vector<PaymentChoice> preChoose(const std::vector<PaymentPlanRow> &rows, const QDate &today) {
    // The result has one choice for each plan row at the same index; callers can match the two
    // lists by position only.
    std::vector<PaymentChoice> out;
    out.reserve(rows.size());
    for (const PaymentPlanRow &r : rows) {
        PaymentChoice c{r.balance(), false, std::nullopt};
        // Due today counts as due. With today 10 May, a row of 10 May with 500 left is ticked for
        // 500; one of 11 May, one without a valid date or one with nothing left stays unticked and
        // has no amount.
        if (c.balance > Money() && r.date.isValid() && r.date <= today) {
            c.chosen = true;
            c.amount = c.balance;
        }
        out.push_back(c);
    }
    return out;
}

Money chosenTotal(const std::vector<PaymentChoice> &rows) {
    Money sum;
    // An amount on an unticked row is ignored, and a ticked row without an amount adds nothing.
    for (const PaymentChoice &c : rows)
        if (c.chosen && c.amount)
            sum += *c.amount;
    return sum;
}

// Changes the rows in place. On a refusal, or for an amount of zero or less, they stay exactly as
// they were.
SpreadOutcome spreadAmount(std::vector<PaymentChoice> &rows, Money amount, Money contractBalance) {
    SpreadOutcome out;
    if (contractBalance < amount) {
        out.refusal = kSpreadBeyondBalance;
        return out;
    }
    if (amount <= Money())
        return out;
    // Filling starts at the first ticked row, so the user's tick sets the starting point; rows
    // before it are not touched. With no tick at all it starts at the top.
    size_t start = 0;
    while (start < rows.size() && !rows[start].chosen)
        ++start;
    if (start == rows.size())
        start = 0;
    Money left = amount;
    for (size_t i = start; i < rows.size(); ++i) {
        PaymentChoice &c = rows[i];
        // Also skips a row with nothing left while the amount is still running, so the filling
        // carries on past it to later rows.
        if (left <= Money() || c.balance <= Money()) {
            // Not reached: it pays nothing of this amount.
            c.chosen = false;
            c.amount.reset();
            continue;
        }
        // Balances 300, 0, 500 and 200 with 600 to spread from the top give 300, nothing, 300 and
        // nothing.
        const Money take = c.balance >= left ? left : c.balance;
        c.amount = take;
        c.chosen = true;
        left -= take;
    }
    // Can be less than the amount when the rows from the starting point run out: 800 started at
    // rows with 500 and 200 left spreads 700.
    out.spread = amount - left;
    return out;
}

QString amountNotChosenSumText(const Money &typed, const Money &chosen) {
    return QStringLiteral("付款金额 %1 与所选各行本次付款金额合计 %2 不符，请核对（可按“分摊”把付款金额分到各行）")
        .arg(typed.toPlain(), chosen.toPlain());
}

// Zero and the full balance are both accepted; a zero row is then dropped when the payment is
// posted.
std::optional<QString> rowAmountRefusal(const Money &amount, const Money &balance) {
    if (amount.isNegative())
        return kNegativeAmount;
    if (amount > balance)
        return kAboveBalance;
    return std::nullopt;
}

// ---------------------------------------------------------------- posting

namespace {

// The forms are made in the payer's name, in his department: he stands at
// his post, holds the right of a window that opens the payment window and
// reaches the contract's department. The superuser belongs to no department
// and pays nothing.
core::Acting payer(const db::Db &db, const core::ActingUser &user) {
    return actWithAnyOf(db, user, {{kAffairsControl, u("合同事务处理"), false}, {kRegisterControl, u("合同信息"), false}});
}

// The checks that need no database come first, so a bad amount, date or method is refused before a
// number or lock is asked for. Inside the callback the contract is held before its plan rows, and
// nothing is inserted until all rows have passed.
db::WriteResult payPlanRows(const db::Db &db, const core::ActingUser &user, const db::Image<ContractToPay> &contract,
                            const ContractPayment &p, std::vector<PaymentMade> &made) {
    made.clear();
    std::vector<PaymentLine> lines;
    QDate date;
    if (const auto refusal = refuseBeforeReading(p, lines, date))
        return *refusal;
    return db::writeWithNewNumber(db, reimbursement::formNumbering(date.year()), [&](db::NumberTaker &taker) {
        // Emptied again inside the callback, so a repeated run would not leave entries of an
        // earlier run beside its own.
        made.clear();
        const core::Acting acting = payer(db, user);
        if (!acting)
            return *acting.refusal;
        // A shared hold lets payments on different rows of one contract run side by side; the
        // update locks on the plan rows keep those on the same row apart.
        const HeldContract held = holdContractFor(db, contract, ContractAction::Pay, db::Lock::Share);
        if (!held)
            return *held.refusal;
        if (auto refusal = core::reachRefusal(db, acting.actor, contract.value(u("对应部门")).toString(),
                                              kEveryDepartmentRight))
            return *refusal;
        const ContractHead head{contract.value(u("合同编号")).toString(), contract.value(u("合同名称")).toString(),
                                contract.value(u("对应经费类别")).toString(), contract.value(u("对应经费编号")).toString()};
        // Read once, so all forms, lines and attachments of this payment carry the same time.
        const QDateTime now = funds::serverNow(db);
        std::vector<LockedRow> rows;
        if (const auto conflict = holdRows(db, contract, lines, rows))
            return *conflict;
        const auto bookings = lockBookings(db, rows);
        db::NewNumber number;
        for (const LockedRow &row : rows) {
            // Each row needs its own form number. The first comes from the taker and each later
            // one is derived from the number before it: three rows mean one take and two calls of
            // numberAfter.
            number = taker.taken() ? db::numberAfter(db, reimbursement::formNumbering(date.year()), number)
                                   : taker.take();
            made.push_back(writeOne(db, acting.actor, p, head, row, bookings.at(row.subjectCode), date, now, number));
        }
        return db::WriteResult::done();
    });
}

}  // namespace

QString unknownMethodText(const QString &method) {
    return QStringLiteral("付款方式“%1”不存在，只能是“%2”或“%3”").arg(method, reimbursement::kCash, reimbursement::kOnlineBank);
}

db::WriteResult payContract(const db::Db &db, const core::ActingUser &user, const db::Image<ContractToPay> &contract,
                            const ContractPayment &p, std::vector<PaymentMade> &made) {
    // Must be declared before the write and live until it has returned; its scope is the whole
    // call.
    db::GuardedWrite guard;
    return db::refuseTooLongText([&] { return payPlanRows(db, user, contract, p, made); });
}

// ---------------------------------------------------------------- history

QString PaymentHistoryRow::note() const {
    if (!isVoid())
        return {};
    // A voided record without a reason still shows a word, so it can be told from a valid one.
    return voidReason.isEmpty() ? u("作废") : voidReason;
}

std::vector<PaymentHistoryRow> loadPaymentHistory(const db::Db &db, const QString &contractNumber) {
    std::vector<PaymentHistoryRow> out;
    // Voided records are kept in the list; historyTotals leaves them out of the paid sum instead.
    const auto rows = db.rows(u("SELECT r.日期, r.金额, p.科目编号, p.科目名称, r.凭证编号, r.支付确认单编号, r.作废, "
                                "r.作废原因 FROM 合同收付款记录 r INNER JOIN 合同收付款计划表 p ON r.计划ID = p.ID "
                                "WHERE p.合同编号 = ? ORDER BY r.日期, r.ID"),
                              {contractNumber});
    out.reserve(rows.size());
    for (const QSqlRecord &r : rows) {
        PaymentHistoryRow h{dates::fromDb(r.value(0)), Money::fromVariant(r.value(1)), r.value(2).toString(),
                            r.value(3).toString(), r.value(4).toString(), r.value(5).toString(), std::nullopt,
                            r.value(7).toString()};
        // A NULL stays an empty optional instead of becoming 0, which toInt would make of it and
        // which would count the record as valid.
        if (!r.isNull(6))
            h.voided = r.value(6).toInt();
        out.push_back(h);
    }
    return out;
}

HistoryTotals historyTotals(const std::vector<PaymentHistoryRow> &rows) {
    HistoryTotals t;
    for (const PaymentHistoryRow &r : rows) {
        // An empty optional does not equal 0, so a record with a NULL 作废 is left out here just as
        // paidUnitsOf leaves it out in SQL.
        if (r.voided == 0)
            t.paid += r.amount;
        if (!r.confirmation.isEmpty())
            t.confirmed += r.amount;
    }
    return t;
}

}  // namespace contracts
