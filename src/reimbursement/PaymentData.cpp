#include "reimbursement/PaymentData.h"

#include "core/PostHolders.h"
#include "funds/FundTables.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/InLists.h"
#include "platform/db/Numbering.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "reimbursement/ContractPaymentLink.h"
#include "reimbursement/FormStates.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <functional>

namespace reimbursement {

namespace {

// A form waits for the cashier while it is approved and neither paid,
// returned nor voided. The same condition chooses the lists and guards the
// writes, so a form that another workstation paid or returned after the list
// was read is never paid twice. The pending indexes (092_payment_pending*)
// hold the forms of this condition: they change together.
const QString kWaitingForPayment = QStringLiteral(
    "报销单表.报批日期 IS NOT NULL AND 报销单表.审批日期 IS NOT NULL AND 报销单表.审批通过 = 1 "
    "AND 报销单表.财务支付确认日期 IS NULL AND 报销单表.报销支付单编号 IS NULL AND 报销单表.出纳退回 = 0 "
    "AND 报销单表.作废日期 IS NULL");

QString text(const QVariant &v) { return v.isNull() ? QString() : v.toString(); }

QDate yearStart(int year) { return QDate(year, 1, 1); }

}  // namespace

QString formMethodWord(PaymentMethod m) {
    return m == PaymentMethod::Cash ? QStringLiteral("现金") : QStringLiteral("银行-网上银行");
}

QString sheetMethodWord(PaymentMethod m) {
    return m == PaymentMethod::Cash ? QStringLiteral("现金") : QStringLiteral("网上银行");
}

std::vector<PendingForm> pendingForms(const db::Db &db, const PendingFilter &f) {
    const bool cash = f.method == PaymentMethod::Cash;
    // Every column comes from the list's index alone on SQLite, the summary
    // too (092_payment_pending.sqlite.sql); PostgreSQL's index holds the
    // condition's keys alone, so the list reads each form's row there.
    QString sql = QStringLiteral(
        "SELECT 报销单表.报销单ID, 报销单表.报销单编号, 报销单表.报销日期, 报销单表.审批日期, 职能部门new.职能部门名称, "
        "报销单表.报销人姓名, 报销单表.摘要, 报销单表.金额, %1, 报销单表.对方单位名称, 报销单表.报销单来源, "
        "报销单表.报销单类别, 报销单表.凭证编号 "
        "FROM 报销单表 INNER JOIN 职能部门new ON 报销单表.部门代号 = 职能部门new.职能部门编号 "
        "WHERE 报销单表.付款方式 = ? AND 报销单表.报销日期 < ? AND ")
                      .arg(cash ? QStringLiteral("报销单表.发卡银行, 报销单表.银行卡号")
                                : QStringLiteral("报销单表.对方银行, 报销单表.对方帐号"));
    sql += kWaitingForPayment;
    QVariantList params{formMethodWord(f.method), f.cutOff.addDays(1)};
    if (!f.departmentCode.isEmpty()) {
        sql += QStringLiteral(" AND 报销单表.部门代号 = ?");
        params << f.departmentCode;
    }
    sql += QStringLiteral(" ORDER BY 报销单表.报销日期, 报销单表.报销单ID");
    // Read in place, by a statement the connection keeps prepared; the
    // texts that repeat over the forms (departments, banks, payees, kinds)
    // made once each.
    std::vector<PendingForm> out;
    db::SharedTexts shared;
    db.eachRow(sql, params, [&out, &shared](const db::Db::Row &r) {
        if (out.empty())
            out.reserve(size_t(std::max(r.count(), 0)));
        PendingForm &p = out.emplace_back();
        p.id = r.value(0).toLongLong();
        p.number = r.text(1);
        // Days only: a date-time would look the time zone up for each.
        p.date = r.date(2);
        p.decidedAt = r.date(3);
        p.departmentName = r.sharedText(4, shared);
        p.reimburser = r.text(5);
        p.summary = r.text(6);
        p.amount = r.money(7);
        p.bank = r.sharedText(8, shared);
        p.account = r.text(9);
        p.payee = r.sharedText(10, shared);
        p.source = r.sharedText(11, shared);
        p.kind = r.sharedText(12, shared);
        p.voucherNumber = r.text(13);
        p.handle = FormRecord::handleOf(p.id);
    });
    return out;
}

QString sheetNumberText(PaymentMethod m, int year, qint64 running) {
    const int digits = m == PaymentMethod::Cash ? 6 : 5;
    return QStringLiteral("%1-%2-%3").arg(sheetMethodWord(m)).arg(year, 4, 10, QLatin1Char('0'))
        .arg(running, digits, 10, QLatin1Char('0'));
}

db::Numbering sheetNumbering(PaymentMethod m, int countYear, int numberYear) {
    return {QStringLiteral("报销支付确认单"), QStringLiteral("报销支付单编号"),
            [m, numberYear](qint64 running) { return sheetNumberText(m, numberYear, running); },
            QStringLiteral("流水号"), QStringLiteral("支付方式 = ? AND 支付日期 >= ? AND 支付日期 < ?"),
            {sheetMethodWord(m), yearStart(countYear), yearStart(countYear + 1)}};
}

namespace {
const bool kDeclared = db::declareNumbering(sheetNumbering(PaymentMethod::Cash, 2024, 2024));
}  // namespace

namespace {

// Calls `run` for the ids a few hundred at a time with "?, ?, …" for them
// and their values.
void inChunks(const std::vector<qint64> &ids, const std::function<void(const QString &, const QVariantList &)> &run) {
    db::inLists(db::valuesOf(ids), run);
}

// The forms of the list that still wait for payment, held until the commit
// so that no other cashier pays or returns them meanwhile: their ids in the
// order given, and what they add up to.
struct WaitingForms {
    std::vector<qint64> ids;
    Money total;
};
WaitingForms holdWaitingForms(const db::Db &db, const Confirmation &c, const std::vector<qint64> &formIds) {
    // Locked in the order of their ids: two cashiers holding overlapping
    // lists never wait for each other in a circle. Whether a form may be paid
    // is its stage's, as the forms' state table says.
    std::vector<qint64> sorted = formIds;
    std::sort(sorted.begin(), sorted.end());
    // The listed forms are held, a list at a time; each is then stamped only
    // in the state its statement names.
    db::lockRowsInKeyOrder(db, QStringLiteral("报销单表"), QStringLiteral("报销单ID"), sorted, db::Lock::Update);
    QSet<qint64> waiting;
    WaitingForms out;
    inChunks(sorted, [&](const QString &marks, const QVariantList &ids) {
        const QString sql = QStringLiteral("SELECT 报销单ID, COALESCE(金额, 0), 作废日期, 报批日期, 审批日期, 审批通过, "
                                           "报销支付单编号, 出纳退回, 财务支付确认日期 FROM 报销单表 WHERE 付款方式 = ? "
                                           "AND 报销单ID IN (%1) ORDER BY 报销单ID")
                                .arg(marks);
        for (const QSqlRecord &r : db.rows(sql, QVariantList{formMethodWord(c.method)} + ids)) {
            if (!r.value(8).isNull() || !formActions().allows(formStage(formStateColumns(r)), FormAction::Pay))
                continue;
            if (!waiting.contains(r.value(0).toLongLong()))
                out.total += Money::fromVariant(r.value(1));
            waiting.insert(r.value(0).toLongLong());
        }
    });
    for (qint64 id : formIds) {
        if (waiting.remove(id))
            out.ids.push_back(id);
    }
    return out;
}

// Stamps the held forms as paid by the sheet, a few statements for the whole
// list rather than some for each form, the state still named in the
// statement; false when one of them was not stamped.
bool stampForms(const db::Db &db, const Confirmation &c, const std::vector<qint64> &held, const QString &sheet,
                const QVariant &stampedAt) {
    int stamped = 0;
    inChunks(held, [&](const QString &marks, const QVariantList &ids) {
        const QString sql = QStringLiteral("UPDATE 报销单表 SET 报销支付单编号 = ?, 财务支付确认日期 = ? WHERE 付款方式 = ? AND ") +
                            kWaitingForPayment + QStringLiteral(" AND 报销单ID IN (%1)").arg(marks);
        stamped += db.execAffected(sql, QVariantList{sheet, stampedAt, formMethodWord(c.method)} + ids);
    });
    return stamped == int(held.size());
}

// Holds the contract records of the contract-payment forms among the held
// ones, which the sheet then confirms: they go with their forms, which no
// other write changes before the commit, and are held with them, a few
// hundred forms to a statement (each in the order of the records' ids).
void holdContractRecords(const db::Db &db, const std::vector<qint64> &forms) {
    std::vector<qint64> records;
    inChunks(forms, [&](const QString &marks, const QVariantList &ids) {
        const QString sql = QStringLiteral("SELECT ID FROM 合同收付款记录 WHERE 凭证编号 IN (SELECT 报销单编号 FROM 报销单表 "
                                           "WHERE 报销单来源 = ? AND 报销单ID IN (%1))")
                                .arg(marks);
        for (const QSqlRecord &r : db.rows(sql, QVariantList{kContractPaymentSource} + ids))
            records.push_back(r.value(0).toLongLong());
    });
    db::lockRowsInKeyOrder(db, QStringLiteral("合同收付款记录"), QStringLiteral("ID"), std::move(records), db::Lock::Update);
}

// Copies the forms paid by the sheet into its lines in the order given and
// puts the sheet number on the contract records of the contract-payment
// forms among them.
void writeLines(const db::Db &db, const Confirmation &c, const std::vector<qint64> &paid, const QString &sheet) {
    const QString columns = c.method == PaymentMethod::Cash ? QStringLiteral("发卡银行, 银行卡号, 报销人姓名, NULL")
                                                             : QStringLiteral("对方银行, 对方帐号, NULL, 对方单位名称");
    inChunks(paid, [&](const QString &marks, const QVariantList &ids) {
        QString order = QStringLiteral("CASE 报销单ID");
        for (int i = 0; i < ids.size(); ++i)
            order += QStringLiteral(" WHEN ? THEN %1").arg(i);
        db.execAffected(QStringLiteral("INSERT INTO 报销支付确认清单 (报销支付单编号, 凭证编号, 银行, 卡号, 姓名, 单位, 金额) "
                                       "SELECT ?, 报销单编号, %1, COALESCE(金额, 0) FROM 报销单表 WHERE 报销单ID IN (%2) "
                                       "ORDER BY %3 END")
                            .arg(columns, marks, order),
                        QVariantList{sheet} + ids + ids);
    });
    db.execAffected(QStringLiteral("UPDATE 合同收付款记录 SET 支付确认单编号 = ? WHERE 凭证编号 IN "
                                   "(SELECT 报销单编号 FROM 报销单表 WHERE 报销支付单编号 = ? AND 报销单来源 = ?)"),
                    {sheet, sheet, kContractPaymentSource});
}

QString formNumberOf(const db::Db &db, qint64 formId) {
    return text(db.scalar(QStringLiteral("SELECT 报销单编号 FROM 报销单表 WHERE 报销单ID = ?"), {formId}));
}

}  // namespace

ConfirmationResult confirmPayment(const db::Db &db, const core::ActingUser &user, const Confirmation &c) {
    db::GuardedWrite guard;
    ConfirmationResult out;
    if (c.forms.empty()) {
        out.result = db::WriteResult::refused(kNothingTickedMessage);
        return out;
    }
    std::vector<qint64> formIds;
    for (const db::ListHandle<FormRecord> &f : c.forms)
        formIds.push_back(f.key().toLongLong());
    const QDateTime now = funds::serverNow(db);
    const db::Numbering numbering = sheetNumbering(c.method, c.paymentDay.year(), now.date().year());
    const QVariant stampedAt = c.method == PaymentMethod::Cash ? QVariant(now) : QVariant(now.date());
    out.result = db::writeWithNewNumber(db, numbering, [&](db::NumberTaker &number) -> db::WriteResult {
        const core::Acting acting = core::actAs(db, user, kPaymentRight);
        if (!acting)
            return *acting.refusal;
        const WaitingForms held = holdWaitingForms(db, c, formIds);
        out.paid = held.ids;
        out.leftOut.clear();
        for (qint64 id : formIds) {
            if (std::find(out.paid.begin(), out.paid.end(), id) == out.paid.end())
                out.leftOut << formNumberOf(db, id);
        }
        if (out.paid.empty())
            return db::WriteResult::changedMeanwhile();
        holdContractRecords(db, out.paid);
        // Every other payment sheet waits from here to the commit.
        const db::NewNumber n = number.take();
        db.execAffected(QStringLiteral("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 确认人, 支付方式, 金额) "
                                       "VALUES (?, ?, ?, ?, ?, ?)"),
                        {n.text, n.running, QDateTime(c.paymentDay, now.time()), acting.actor.name,
                         sheetMethodWord(c.method), QVariant::fromValue(held.total)});
        if (!stampForms(db, c, out.paid, n.text, stampedAt))
            return db::WriteResult::changedMeanwhile();
        writeLines(db, c, out.paid, n.text);
        return db::WriteResult::done(n.text);
    });
    if (out.result.isDone())
        out.sheetNumber = out.result.value.toString();
    return out;
}

db::WriteResult returnToSubmitter(const db::Db &db, const core::ActingUser &user, const CashierReturn &r) {
    db::GuardedWrite guard;
    if (r.reason.trimmed().isEmpty())
        return db::WriteResult::refused(kReasonRequiredMessage);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kPaymentRight);
    if (!acting)
        return *acting.refusal;
    const HeldForm held = holdForm(db, r.form, FormAction::Return);
    if (!held)
        return *held.refusal;
    const QDateTime now = funds::serverNow(db);
    const QString &cashier = acting.actor.name;
    const int changed = db.execAffected(
        QStringLiteral("UPDATE 报销单表 SET 出纳退回 = 1, 出纳退回原因 = ?, 出纳 = ?, 出纳退回日期 = ? "
                       "WHERE 报销单ID = ? AND ") + kWaitingForPayment,
        {r.reason, cashier, now.date(), r.form.key()});
    if (changed != 1)
        return db::WriteResult::changedMeanwhile();
    if (text(held.stored.value(QStringLiteral("报销单来源"))) == kContractPaymentSource)
        voidContractPaymentRecord(db, *held.held, acting.actor, now, QStringLiteral("支付确认时退单"));
    tx.commit();
    return db::WriteResult::done();
}

namespace {

const QString kSheetColumns = QStringLiteral("ID, 报销支付单编号, 支付日期, 支付方式, 确认人, 金额");

PaymentSheet sheetFrom(const QSqlRecord &r) {
    PaymentSheet s;
    s.id = r.value(0).toLongLong();
    s.number = text(r.value(1));
    s.paidAt = dates::fromDb(r.value(2));
    s.method = text(r.value(3));
    s.confirmedBy = text(r.value(4));
    if (!r.value(5).isNull())
        s.amount = Money::fromVariant(r.value(5));
    return s;
}

std::optional<PaymentSheet> oneSheet(const db::Db &db, const QString &where, const QVariant &key) {
    const auto rows = db.rows(QStringLiteral("SELECT %1 FROM 报销支付确认单 WHERE %2 = ?").arg(kSheetColumns, where), {key});
    if (rows.empty())
        return std::nullopt;
    return sheetFrom(rows[0]);
}

}  // namespace

std::vector<PaymentSheet> listSheets(const db::Db &db, const SheetFilter &f) {
    QString sql = QStringLiteral("SELECT %1 FROM 报销支付确认单 WHERE EXISTS (SELECT 1 FROM 报销支付确认清单 "
                                 "INNER JOIN 报销单表 ON 报销支付确认清单.凭证编号 = 报销单表.报销单编号 "
                                 "WHERE 报销支付确认清单.报销支付单编号 = 报销支付确认单.报销支付单编号")
                      .arg(kSheetColumns);
    QVariantList params;
    if (!f.departmentCode.isEmpty()) {
        sql += QStringLiteral(" AND 报销单表.部门代号 = ?");
        params << f.departmentCode;
    }
    sql += QLatin1Char(')');
    if (!f.method.isEmpty()) {
        sql += QStringLiteral(" AND 支付方式 = ?");
        params << f.method;
    }
    if (f.from.isValid() && f.to.isValid()) {
        sql += QStringLiteral(" AND 支付日期 >= ? AND 支付日期 < ?");
        params << f.from << f.to.addDays(1);
    }
    if (f.number) {
        sql += QStringLiteral(" AND 报销支付单编号 = ?");
        params << f.number->trimmed();
    }
    sql += QStringLiteral(" ORDER BY 支付日期 DESC, ID DESC");
    std::vector<PaymentSheet> out;
    for (const QSqlRecord &r : db.rows(sql, params))
        out.push_back(sheetFrom(r));
    return out;
}

std::optional<PaymentSheet> sheetById(const db::Db &db, qint64 id) { return oneSheet(db, QStringLiteral("ID"), id); }

std::optional<PaymentSheet> sheetByNumber(const db::Db &db, const QString &number) {
    return oneSheet(db, QStringLiteral("报销支付单编号"), number);
}

std::vector<DepartmentChoice> allDepartments(const db::Db &db) {
    std::vector<DepartmentChoice> out;
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT 职能部门编号, 职能部门名称 FROM 职能部门new ORDER BY 职能部门编号")))
        out.push_back({text(r.value(0)), text(r.value(1))});
    return out;
}

std::vector<SheetLine> sheetLines(const db::Db &db, const QString &sheetNumber) {
    std::vector<SheetLine> out;
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT 报销支付确认清单.凭证编号, 报销支付确认清单.银行, 报销支付确认清单.卡号, 报销支付确认清单.姓名, "
                       "报销支付确认清单.单位, 报销支付确认清单.用途, 报销支付确认清单.金额, 职能部门new.职能部门名称, "
                       "报销单表.报销单ID FROM 报销支付确认清单 "
                       "INNER JOIN 报销单表 ON 报销支付确认清单.凭证编号 = 报销单表.报销单编号 "
                       "INNER JOIN 职能部门new ON 报销单表.部门代号 = 职能部门new.职能部门编号 "
                       "WHERE 报销支付确认清单.报销支付单编号 = ? ORDER BY 报销支付确认清单.ID"),
        {sheetNumber});
    while (q.next()) {
        SheetLine l;
        l.formNumber = text(q.value(0));
        l.bank = text(q.value(1));
        l.card = text(q.value(2));
        l.name = text(q.value(3));
        l.unit = text(q.value(4));
        l.purpose = text(q.value(5));
        if (!q.value(6).isNull())
            l.amount = Money::fromVariant(q.value(6));
        l.departmentName = text(q.value(7));
        l.formId = q.value(8).toLongLong();
        out.push_back(std::move(l));
    }
    return out;
}

}  // namespace reimbursement
