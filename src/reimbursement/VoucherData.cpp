/*
 * Reads a reimbursement form into a printable voucher, stamps the day of its printing and gives
 * forms their voucher numbers. Reading gathers the header, receipt count, lines and approvals in
 * separate queries, with no transaction of its own. Both writes check the acting user's right
 * first, then hold the form rows, and decide on what those rows contain. Numbering picks forms and
 * writes them under the same no-number condition, so a form numbered in between shows up as a
 * wrong row count and ends the attempt.
 */
#include "reimbursement/VoucherData.h"

#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/InLists.h"
#include "reimbursement/EntryData.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "reimbursement/FormStates.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace reimbursement {

namespace {

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

// Shared by the read that picks forms and the update that writes them, so both agree that NULL and
// the empty string mean no number.
const QString kNoNumber = QStringLiteral("(凭证编号 IS NULL OR 凭证编号 = '')");

QString departmentName(const db::Db &db, const QString &code) {
    return text(db.scalar(QStringLiteral("SELECT 职能部门名称 FROM 职能部门new WHERE 职能部门编号 = ?"), {code}));
}

// The holder is looked up for the day of the decision, so a later change of staff does not rename
// the approver on an old voucher. The space is added even when one name is missing: 财务部 without a
// holder gives the department followed by a trailing space.
QStringList approvalEntries(const db::Db &db, qint64 formId) {
    QStringList out;
    // Read whole before the names are looked up on the same connection.
    for (const QSqlRecord &q : db.rows(QStringLiteral("SELECT 部门代号, 岗位代号, 审批日期, 姓名 FROM 报销单审批 "
                                                     "WHERE 报销单ID = ? AND 审批日期 IS NOT NULL "
                                                     "ORDER BY 审批环节序号 DESC"),
                                      {formId})) {
        QString dept, holder;
        if (!q.value(0).isNull() && !q.value(1).isNull()) {
            dept = departmentName(db, q.value(0).toString());
            holder = postHolderOn(db, q.value(1).toString(), dates::dateFromDb(q.value(2)));
        }
        if (!dept.isEmpty() || !holder.isEmpty())
            out << dept + QLatin1Char(' ') + holder;
        else if (!text(q.value(3)).isEmpty())
            out << text(q.value(3));
    }
    return out;
}

}  // namespace

// Covers just the lines readVoucher kept, so a line whose subject is missing adds nothing here.
Money AccountingVoucher::total() const { return linesTotal(lines); }

// The days of entering and leaving both count as held. The start is compared with the next
// midnight, so an entry stamped at any hour of the day still matches. If A leaves on 10 May and B
// enters on 10 May, both match that day and A, the earlier entry, is returned; on 11 May only B
// matches.
QString postHolderOn(const db::Db &db, const QString &postCode, const QDate &day) {
    return text(db.scalar(
        QStringLiteral("SELECT 员工档案.姓名 FROM 岗位员工new INNER JOIN 员工档案 ON 岗位员工new.员工代号 = 员工档案.工号 "
                       "WHERE 岗位员工new.岗位代号 = ? AND 岗位员工new.入岗日期 < ? "
                       "AND (岗位员工new.离岗日期 IS NULL OR 岗位员工new.离岗日期 >= ?) "
                       "ORDER BY 岗位员工new.入岗日期 LIMIT 1"),
        {postCode, day.addDays(1), day}));
}

std::optional<AccountingVoucher> readVoucher(const db::Db &db, qint64 formId) {
    std::optional<FormHeader> form = readFormHeader(db, formId);
    if (!form || !form->departmentKnown)
        return std::nullopt;
    AccountingVoucher v;
    // The header is moved out, so code below must use v.form instead of form.
    v.form = std::move(*form);
    v.handle = FormRecord::handleOf(formId);
    v.attachments = readReceiptCount(db, formId);
    for (FormLine &l : readFormLines(db, formId))
        if (l.subjectKnown)
            v.lines.push_back(std::move(l));
    v.approvals = approvalEntries(db, formId);
    return v;
}

db::WriteResult stampVoucherPrinted(const db::Db &db, const core::ActingUser &user,
                                    const db::ListHandle<FormRecord> &form, VoucherPrintedFrom from) {
    db::GuardedWrite guard;
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, from == VoucherPrintedFrom::Entry ? kEntryRight : kPaymentRight);
    if (!acting)
        return *acting.refusal;
    const HeldForm held = holdForm(db, form, FormAction::PrintVoucher);
    if (!held)
        return *held.refusal;
    // Ownership is judged on the 报销人 stored in the held row, not on what the window last showed.
    // Printing from the payment window skips this test.
    if (from == VoucherPrintedFrom::Entry &&
        !core::isOwnMark(held.stored.value(QStringLiteral("报销人")).toString(), acting.actor))
        return db::WriteResult::refused(
            notYourFormMessage(held.stored.value(QStringLiteral("报销单编号")).toString(), QStringLiteral("打印凭证")));
    // The day comes from the server, so a workstation's clock has no influence on it. Printing
    // again overwrites the earlier day.
    const QDate today = funds::serverNow(db).date();
    db.execAffected(QStringLiteral("UPDATE 报销单表 SET 凭证打印日期 = ? WHERE 报销单ID = ?"), {today, form.key()});
    tx.commit();
    return db::WriteResult::done();
}

// Running number 42 in May 2024 gives o202405000042. Six is a minimum width: 1234567 gives
// o2024051234567, with no digit cut off.
QString voucherNumberText(const QDate &month, qint64 running) {
    return QLatin1Char('o') + month.toString(QStringLiteral("yyyyMM")) +
           QStringLiteral("%1").arg(running, 6, 10, QLatin1Char('0'));
}

namespace {

// Of the listed forms, the ids of those without a voucher number, a few
// hundred to a statement; with `hold`, every listed form is first held for
// update until the commit.
QSet<qint64> unnumbered(const db::Db &db, const std::vector<qint64> &formIds, bool hold = false) {
    // Held in the order of their ids, so that two workstations numbering
    // overlapping lists never wait for each other in a circle. A form is
    // numbered only in a stage its state table allows it in.
    std::vector<qint64> byId = formIds;
    // Sorting also brings duplicates side by side, which unique relies on: 9, 4, 9 becomes 4, 9.
    std::sort(byId.begin(), byId.end());
    byId.erase(std::unique(byId.begin(), byId.end()), byId.end());
    // The listed forms are held, a list at a time; each is then numbered
    // only while its statement finds it without a number.
    if (hold)
        db::lockRowsInKeyOrder(db, QStringLiteral("报销单表"), QStringLiteral("报销单ID"), byId, db::Lock::Update);
    QSet<qint64> out;
    db::inLists(db::valuesOf(byId), [&](const QString &marks, const QVariantList &ids) {
        const QString sql = QStringLiteral("SELECT 报销单ID, 作废日期, 报批日期, 审批日期, 审批通过, 报销支付单编号, 出纳退回, "
                                           "财务支付确认日期 FROM 报销单表 WHERE 报销单ID IN (%1) AND ")
                                .arg(marks) +
                            kNoNumber + QStringLiteral(" ORDER BY 报销单ID");
        // Column 7 is 财务支付确认日期, read by position, so a change to the SELECT list must keep its
        // place. A confirmed payment bars numbering whatever the state table allows for the stage.
        for (const QSqlRecord &r : db.rows(sql, ids))
            if (r.value(7).isNull() && formActions().allows(formStage(formStateColumns(r)), FormAction::NumberVoucher))
                out.insert(r.value(0).toLongLong());
    });
    return out;
}

// Writes each form its number (forms[i] takes numbers[i]) while it has none,
// a few hundred forms to a statement; false when one had a number already.
bool writeVoucherNumbers(const db::Db &db, const std::vector<qint64> &forms, const std::vector<db::NewNumber> &numbers) {
    for (size_t first = 0; first < forms.size(); first += size_t(db::kValuesPerList)) {
        const size_t last = std::min(forms.size(), first + size_t(db::kValuesPerList));
        QString texts, runnings;
        QVariantList textValues, runningValues, ids;
        for (size_t i = first; i < last; ++i) {
            texts += QStringLiteral(" WHEN ? THEN ?");
            // The cast keeps this CASE an integer whatever type the driver gives the bound value.
            runnings += QStringLiteral(" WHEN ? THEN CAST(? AS INTEGER)");
            textValues << forms[i] << numbers[i].text;
            runningValues << forms[i] << numbers[i].running;
            ids << forms[i];
        }
        // Values are bound in the order of the placeholders: all text pairs, all running-number
        // pairs, then the ids. Forms 7 and 9 bind 7, text, 9, text, 7, running, 9, running, 7, 9,
        // which is five values for each form.
        const int changed = db.execAffected(
            QStringLiteral("UPDATE 报销单表 SET 凭证编号 = CASE 报销单ID%1 END, 凭证流水号 = CASE 报销单ID%2 END"
                           " WHERE 报销单ID IN (%3) AND ")
                    .arg(texts, runnings, db::marks(ids.size())) +
                kNoNumber,
            textValues + runningValues + ids);
        // Fewer rows than ids means a form no longer met the no-number condition. Earlier batches
        // are already written by then, so after false the caller must not commit.
        if (changed != ids.size())
            return false;
    }
    return true;
}

}  // namespace

// Nothing is held, so the answer can be outdated by the time numbering runs, which selects again.
// Forms in a stage that forbids numbering are left out too. The caller's order and duplicates are
// kept.
std::vector<qint64> formsWithoutVoucherNumber(const db::Db &db, const std::vector<qint64> &formIds) {
    const QSet<qint64> without = unnumbered(db, formIds);
    std::vector<qint64> out;
    for (qint64 id : formIds)
        if (without.contains(id))
            out.push_back(id);
    return out;
}

db::Numbering voucherNumbering(const QDate &month) {
    // The month is captured by value because the returned numbering calls the function after this
    // one has ended.
    return {QStringLiteral("报销单表"), QStringLiteral("凭证编号"),
            [month](qint64 running) { return voucherNumberText(month, running); }, QStringLiteral("凭证流水号")};
}

namespace {
// Runs while the program starts. The date affects just the number's text; the table and columns
// declared are the same for every month.
const bool kDeclared = db::declareNumbering(voucherNumbering(QDate(2024, 1, 1)));
}  // namespace

VoucherNumbering numberVouchers(const db::Db &db, const core::ActingUser &user,
                                const std::vector<db::ListHandle<FormRecord>> &listed) {
    db::GuardedWrite guard;
    VoucherNumbering out;
    std::vector<qint64> formIds;
    for (const db::ListHandle<FormRecord> &f : listed)
        formIds.push_back(f.key().toLongLong());
    // Fixed before the first attempt, so a retry keeps the same month even across midnight.
    const db::Numbering numbering = voucherNumbering(funds::serverNow(db).date());
    out.result = db::writeWithNewNumber(db, numbering, [&](db::NumberTaker &number) -> db::WriteResult {
        // This body can run again when a number was taken meanwhile, so results of the failed
        // attempt are dropped first, and the right and the forms are checked afresh.
        out.given.clear();
        const core::Acting acting = core::actAs(db, user, kPaymentRight);
        if (!acting)
            return *acting.refusal;
        const QSet<qint64> held = unnumbered(db, formIds, true);
        // In list order, each form once.
        std::vector<qint64> forms;
        QSet<qint64> listed;
        // With 5, 3, 5, 8 listed and 3 already numbered, forms becomes 5, 8 and two numbers are
        // taken. A repeated form would otherwise use up a second number.
        for (qint64 id : formIds)
            if (held.contains(id) && !listed.contains(id)) {
                listed.insert(id);
                forms.push_back(id);
            }
        // Returning before take means a list with nothing to number does not make other numbering
        // wait.
        if (forms.empty())
            return db::WriteResult::done();
        // Every other voucher number waits from here to the commit: the
        // numbers are read in two statements and written in one.
        const std::vector<db::NewNumber> numbers = number.take(int(forms.size()));
        if (!writeVoucherNumbers(db, forms, numbers))
            return db::WriteResult::changedMeanwhile();
        for (size_t i = 0; i < forms.size(); ++i)
            out.given[forms[i]] = numbers[i].text;
        return db::WriteResult::done();
    });
    return out;
}

}  // namespace reimbursement
