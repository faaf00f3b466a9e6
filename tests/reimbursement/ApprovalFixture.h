// Builders for the approval tests: finance subjects, forms in each state with
// their lines, routes frozen with their first step open, and the funds whose
// balances the first review weighs.
#pragma once
#include "platform/util/Money.h"
#include "support/TestDb.h"

#include <QDate>
#include <tuple>
#include <utility>
#include <vector>

namespace approval_test {

// Puts approval test data straight into the tables, without going through the program's own
// submission or approval code. addForm stores a form header with its lines and returns the new id;
// route takes that id to store the steps and open the first one, and pendingStep then finds the
// opened row. subject and schoolPlan add rows tied to no form. The writers share the connection
// that d() returns, and nothing is cleared unless a suite calls clearApprovalTables.
inline QString s(const char *text) { return QString::fromUtf8(text); }

// Returned is an approved form that came back from the cashier, so addForm stores it with 审批通过 =
// 1, just like Approved.
enum class Stage { Unsubmitted, Pending, Approved, Rejected, Returned };

struct FormSpec {
    QString kind = s("办学经费");
    QString fund = s("01");
    // Has no default, so a spec must set it: addForm takes the year of the form number and the
    // submission, decision and return dates from it.
    QDate date;
    std::vector<std::pair<const char *, const char *>> lines;  // subject, amount
    QString dept = s("D1");
    QString reimburser = s("报销人");
    QString payment = s("现金");
    QString source;
};

// A suite's database with every table the approval tests write emptied by
// clearApprovalTables.
class ApprovalDbTest : public test::DbTest {
protected:
    static void clearApprovalTables() {
        clearTables(
        {s("报销单表"), s("报销单明细"), s("报销附件"), s("报销审批路径"), s("报销单审批"), s("财务科目"), s("预算计划"),
         s("预算详细"), s("KT课题划拨记录"), s("KT课题划拨记录明细"), s("额度计划"), s("ZX专项信息"), s("ZX专项到款记录"),
         s("ZX专项到款记录明细"), s("KT课题信息"), s("KT课题经费计划"), s("KT课题到款记录"), s("KT课题到款记录明细"),
         s("个性化设置"), s("岗位信息new"), s("职能部门new"), s("员工档案"), s("经费类别设置"), s("合同付款记录"),
         s("合同付款计划表")});
    }
};

inline db::Db d() { return db::Db::shared(); }

inline void subject(const char *code, const char *name) {
    d().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
}

// The serial runs on for the whole program and does not restart when tables are cleared, so tests
// should hold on to the returned id rather than expect a certain number.
inline qint64 addForm(const FormSpec &f, Stage stage) {
    static int serial = 0;
    ++serial;
    const bool submitted = stage != Stage::Unsubmitted;
    // A form dated 10 March is submitted that same day, decided on the 12th and, if Returned, sent
    // back on the 14th. Rejected differs from Approved only in 审批通过 being 0.
    const bool decided = stage == Stage::Approved || stage == Stage::Rejected || stage == Stage::Returned;
    Money total;
    for (const auto &l : f.lines)
        total += *Money::parse(s(l.second));
    const qint64 id = d().insertReturningId(
        s("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
          "报销人姓名, 报销单来源, 报批日期, 审批日期, 审批通过, 出纳退回, 出纳退回日期) "
          "VALUES (?, ?, ?, ?, ?, ?, '摘要', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("BX%1-%2").arg(f.date.year()).arg(serial, 6, 10, QLatin1Char('0')), serial, f.dept, f.kind,
         f.fund, f.date, total.toDbText(), f.payment, f.reimburser, db::orNull(f.source),
         submitted ? QVariant(f.date) : QVariant(), decided ? QVariant(f.date.addDays(2)) : QVariant(),
         stage == Stage::Approved || stage == Stage::Returned ? 1 : 0, stage == Stage::Returned ? 1 : 0,
         stage == Stage::Returned ? QVariant(f.date.addDays(4)) : QVariant()},
        s("报销单ID"));
    for (const auto &l : f.lines)
        d().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额) VALUES (?, ?, ?, ?)"),
                 {id, s("用途"), s(l.first), Money::parse(s(l.second))->toDbText()});
    return id;
}

// Freezes a route of (step, post) into a submitted form and opens its first
// step.
inline void route(qint64 form, const std::vector<std::pair<int, const char *>> &steps, const QString &dept = s("D1")) {
    for (const auto &[step, post] : steps)
        d().exec(s("INSERT INTO 报销审批路径 (报销单ID, 部门代号, 岗位代号, 审批环节序号) VALUES (?, ?, ?, ?)"),
                 {form, dept, s(post), step});
    // Opens the first element of the list, whatever its step number, so the list must not be
    // empty.
    d().exec(s("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, CzyDH) VALUES (?, ?, ?, ?, 'u')"),
             {form, dept, s(steps.front().second), steps.front().first});
}

// Gives 0 when no step of the form is undecided.
inline qint64 pendingStep(qint64 form) {
    const QVariant id = d().scalar(s("SELECT ID FROM 报销单审批 WHERE 报销单ID = ? AND 审批日期 IS NULL"), {form});
    return id.isNull() ? 0 : id.toLongLong();
}

// The started annual plan of a year with (category, subject, carried over, budget) rows.
inline void schoolPlan(int year, const std::vector<std::tuple<const char *, const char *, const char *, const char *>> &rows,
                       bool started = true) {
    const QString number = QStringLiteral("JH-%1").arg(year);
    d().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
             {number, year, started ? QVariant(QDate(year, 1, 5)) : QVariant()});
    // A null pointer for the carried-over amount is stored as NULL, while the budget must always
    // be given.
    for (const auto &[category, subj, carried, budget] : rows)
        d().exec(s("INSERT INTO 预算详细 (计划编号, 经费类别, 经费编号, 上年度结转, 年度预算总额, 用于报销) "
                   "VALUES (?, ?, ?, ?, ?, 1)"),
                 {number, s(category), s(subj), carried ? QVariant(s(carried)) : QVariant(), s(budget)});
}

}  // namespace approval_test
