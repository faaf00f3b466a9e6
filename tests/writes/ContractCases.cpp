/*
 * Makes the contracts, plan rows and bills that the write tests act on. Whole contracts go through
 * the program's own save functions under a fresh number and are then read back, so a test holds
 * what the database holds. States and bills are written by direct SQL, which reaches a given state
 * without the steps that normally lead there. A contract save that is not done throws, so no test
 * goes on with a half-made case.
 */
#include "ContractCases.h"

#include "admin/Demo.h"

namespace writes::contractcases {

using namespace contracts;

// The exception's text joins what was being prepared with the reason the save gave.
void require(const db::WriteResult &r, const char *what) {
    if (!r.isDone())
        throw db::DbError(-1, u(what) + QStringLiteral("：") + r.reason);
}

QVariant scalar(World &w, const char *sql, const QVariantList &values) { return w.db.scalar(u(sql), values); }
Money moneyOf(World &w, const char *sql, const QVariantList &values) { return Money::fromVariant(scalar(w, sql, values)); }

// ------------------------------------------------------------------ states

QString stateLabel(S s) {
    // There is no default case, so a compiler can warn when a new state has no label; a value
    // outside the enumeration gives an empty string.
    switch (s) {
    case S::Entering: return u("未提交");
    case S::InCirculation: return u("会签中");
    case S::NotPassed: return u("会签未通过");
    case S::Passed: return u("审批通过未签订");
    case S::Signed: return u("签约完成");
    case S::Filed: return u("履行中无生效日期");
    case S::NotYetInForce: return u("尚未到生效日期");
    case S::InForce: return u("履行中");
    case S::InEffectUnmarked: return u("已生效未标履行中");
    case S::Terminated: return u("已中止");
    case S::CompletedOpen: return u("履行完成无生效日期");
    case S::Completed: return u("履行完成");
    case S::Voided: return u("已作废");
    case S::NoState: return u("无状态");
    }
    return {};
}

// Puts the contract's row into a state, as another workstation (or the
// contract's life) would have.
void putInState(const db::Db &db, const QDate &today, qint64 id, S s) {
    // no is an invalid QVariant and is bound as NULL. The dates lie around today: for 31 March
    // 2025, past is 1 March, future is 30 April and when is 19 February at 09:00, so a submission
    // always comes before the end of its circulation.
    const QVariant no, past(today.addDays(-30)), future(today.addDays(30)),
        when(QDateTime(today.addDays(-40), QTime(9, 0)));
    struct Row {
        // The brace lists below fill these fields by position, so a field added or moved here
        // changes the meaning of every row.
        QVariant state, submitted, ended, passed, signing, effective, terminated;
    };
    const auto row = [&]() -> Row {
        switch (s) {
        case S::Entering: return {u("签约中"), no, no, no, no, no, no};
        // This state and the next differ from Entering only in dates and result: submitted with no
        // end is still circulating, while an end with the result 0 is a failed round.
        case S::InCirculation: return {u("签约中"), when, no, no, no, no, no};
        case S::NotPassed: return {u("签约中"), when, past, 0, no, no, no};
        case S::Passed: return {u("审批通过"), when, past, 1, no, no, no};
        case S::Signed: return {u("签约完成"), when, past, 1, past, no, no};
        // Filed, NotYetInForce and InForce share one status word; the effective date alone tells
        // them apart, being absent, 30 days ahead or 30 days back.
        case S::Filed: return {u("履行中"), no, no, no, past, no, no};
        case S::NotYetInForce: return {u("履行中"), no, no, no, past, future, no};
        case S::InForce: return {u("履行中"), no, no, no, past, past, no};
        // Same as Signed except that the effective date has already passed.
        case S::InEffectUnmarked: return {u("签约完成"), when, past, 1, past, past, no};
        case S::Terminated: return {u("已中止"), no, no, no, past, past, past};
        case S::CompletedOpen: return {u("履行完成"), no, no, no, past, no, no};
        case S::Completed: return {u("履行完成"), no, no, no, past, past, no};
        case S::Voided: return {u("已作废"), no, no, no, no, no, no};
        case S::NoState: return {no, no, no, no, no, no, no};
        }
        return {};
    }();
    // All seven columns are set, NULLs included, so nothing of the contract's earlier state is
    // left behind.
    db.exec(u("UPDATE 合同信息 SET 合同状态 = ?, 提交日期 = ?, 流转结束日期 = ?, 流转通过 = ?, 合同签订日期 = ?,"
              " 合同生效日期 = ?, 合同中止日期 = ? WHERE ID = ?"),
            {row.state, row.submitted, row.ended, row.passed, row.signing, row.effective, row.terminated, id});
}


// Goes through w.other, where the rest of these helpers write through the connection they are
// given or w.db, so the row disappears without w.db having deleted it.
void deleteContractRow(World &w, qint64 id) { w.other.exec(u("DELETE FROM 合同信息 WHERE ID = ?"), {id}); }

// ------------------------------------------------------------------ the filing's contracts

const FundPick &specialFund(World &w) {
    // Picked on the first call and kept for the whole process: the first special fund that has a
    // subject this year. If none is found the exception leaves the static unset, and the next call
    // searches again.
    static const FundPick pick = [&w] {
        for (const FundEntry &f : fundList(w.db, FundKind::Special, w.today)) {
            const auto subjects = fundSubjects(w.db, FundKind::Special, f.code, w.today.year());
            if (!subjects.empty())
                return FundPick{f.code, subjects.front().code};
        }
        throw db::DbError(-1, u("演示数据没有带计划的专项经费"));
    }();
    return pick;
}

// A contract of its own filed through the filing window's save, as the
// window reads it afterwards; in force from a month ago when asked.
ContractRecord filedContract(World &w, bool inForce) {
    ContractRecord r;
    r.number = w.unique(u("WHT"));
    r.name = u("试写合同");
    r.counterparty = u("对方单位");
    // Sixty days back, so that the effective date set below, thirty days back, falls after the
    // signing.
    r.start = r.signing = w.today.addDays(-60);
    r.amount = Money::fromInt(300);
    r.ownSignatory = u("甲");
    r.otherSignatory = u("乙");
    r.fundKind = fundKindWord(FundKind::Special);
    r.fundCode = specialFund(w).code;
    r.departmentCode = kDept;
    r.postCode = u("002002");
    SavedContract saved;
    // Looked up on the first call only and used for every later contract.
    static const core::ActingUser filer = admin::demo::financeHead(w.db);
    require(fileContract(w.db, filer, r, {}, saved), "试写合同未能建档");
    if (inForce)
        w.db.exec(u("UPDATE 合同信息 SET 合同生效日期 = ? WHERE ID = ?"), {w.today.addDays(-30), saved.stored.id});
    // Read again because r holds only what was sent, not the stored id or the effective date set
    // above.
    return *loadContract(w.db, r.number);
}

// The filing window's payment plan row of the contract.
PlanRow planRowOf(World &w, qint64 amount) {
    PlanRow row;
    row.date = w.today.addDays(-1);
    row.amount = Money::fromInt(amount);
    row.condition = u("验收后");
    // The same pick that gave filedContract its fund, so the row's subject belongs to the
    // contract's fund.
    row.subjectCode = specialFund(w).subject;
    return row;
}

// ------------------------------------------------------------------ the register's contracts

reg::Contract registered(World &w, const char *type, const char *typeName) {
    reg::ContractEdit e;
    e.name = u("试写登记合同");
    e.typeCode = u(type);
    e.counterparty = u("对方单位");
    e.amount = Money::fromInt(1000);
    e.start = w.today;
    e.end = w.today.addYears(1);
    QString number;
    static const core::ActingUser clerk = admin::demo::financeHead(w.db);
    const db::WriteResult r = reg::insertContract(w.db, clerk, e, u(typeName), w.unique(u("WRG")), kDept, number);
    require(r, "试写登记合同未能保存");
    // On success the result's value is the new row's id.
    return *reg::loadContract(w.db, r.value.toLongLong());
}

// A register contract put into a state, as the editor reads it then.
reg::Contract registeredIn(World &w, S state, const char *type, const char *typeName) {
    const reg::Contract c = registered(w, type, typeName);
    putInState(w.db, w.today, c.id, state);
    // Loaded a second time because c still shows the contract as it was before the change of
    // state.
    return *reg::loadContract(w.db, c.id);
}

// ------------------------------------------------------------------ bills

QString demoBook(World &w) { return u("FP%1-001").arg(w.today.year()); }

// A free bill of its own in the finance office's invoice book.
FreeBill freshBill(World &w) {
    const QString number = w.unique(u("9"));
    // The book's name carries the year, for example FP2025-001 when today is in 2025.
    return {number, w.db.insertReturningId(u("INSERT INTO 票据 (入库单编号, 票据编号, 预开) VALUES (?, ?, 0)"),
                                           {demoBook(w), number}),
            std::nullopt};
}

}  // namespace writes::contractcases
