// The funds running report and the annual plan on a large database, as a
// command that a process timer runs beside the database's own shell:
//
//   ledger_bench CONN fill LINES          create the schema and fill it
//   ledger_bench CONN run FIGURE [TIMES]  compute a figure TIMES times
//   ledger_bench CONN sql FIGURE [TIMES]  print the statements the figure
//                                         runs, values written in, for
//                                         sqlite3 or psql
//
// CONN is "sqlite:FILE" or "pg:HOST:PORT/DATABASE" (user postgres). FIGURE is
// school, special, projects (one list of the report for December), report
// (the three lists with the plan number), plan (what the plan window reads
// when it opens), intray (the approval in-tray of one holder of a post),
// balance-school, balance-special, balance-research (the first review's
// balance check of a form with seven lines), entry-list (one user's forms
// in the entry window's default list) or entry-funds (the school funds and
// the subjects of one category). The data: ten years, 200 fund categories of 50 items in
// every annual plan with department plans beside them, 2,000 special funds,
// 3,000 research projects, 20,000 receipts of each kind, 10,000 allocations,
// 5,000 quota plans and LINES reimbursement lines, four to a form, in every
// state; every submitted form has its approval rows, the pending ones (a
// fifth of the forms) spread over 200 posts, and one form of each fund kind
// has seven lines. bench/run-ledger-table.sh makes the table.
#include "BenchCommand.h"
#include "plan/AnnualPlanData.h"
#include "plan/FundsRunningReport.h"
#include "reimbursement/ApprovalData.h"
#include "reimbursement/BalanceChecks.h"
#include "reimbursement/EntryData.h"

#include <memory>

namespace {

using bench::Fill;
using bench::u;

constexpr int kFirstYear = 2015;
constexpr int kYear = 2024;
constexpr int kMonth = 12;
constexpr int kCategories = 200;
constexpr int kItems = 50;
constexpr int kSpecialFunds = 2000;
constexpr int kProjects = 3000;
constexpr int kPosts = 200;
// The seven-line forms of the balance checks, after the filled ones.
constexpr qint64 kSevenLineForm = 900000000;

void fillMasterDataAndPlans(const db::Db &db, const Fill &f) {
    f.run(kCategories, u("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 底色, 开始日期)"),
          f.code("C", u("i"), 3) + u(", '类别' || i, CASE WHEN i % 3 = 0 THEN 15652797 END, '2000-01-01 00:00:00'"));
    f.run(kItems, u("INSERT INTO 财务科目 (科目代号, 科目名称)"), f.code("S", u("i"), 2) + u(", '科目' || i"));
    for (int y = kFirstYear; y <= kYear; ++y) {
        db.exec(u("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期) VALUES (?, ?, ?)"),
                {plan::annualPlanNumber(y), y, QDate(y, 1, 5)});
        f.run(kCategories * kItems,
              u("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 上年度结转, 年度预算总额, "
                "用于报销, 是否结转)"),
              u("CAST(? AS VARCHAR(50)), ") + f.code("C", u("(i - 1) / 50 + 1"), 3) + u(", '类别', ") +
                  f.code("S", u("(i - 1) % 50 + 1"), 2) + u(", '科目', (i % 7) * 100.5, 100000 + (i % 97) * 1000.25, 1, 0"),
              {plan::annualPlanNumber(y)});
        // Department plans of the same year share the tables.
        const QString prefix = QString::number(y) + u("-BM-");
        f.run(20, u("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号)"),
              u("CAST(? AS VARCHAR(20)) || ") + f.code("", u("i"), 2) + u(", CAST(? AS INTEGER), 1, ") +
                  (f.pg() ? u("CAST(? AS TIMESTAMP)") : u("?")) + u(", ") +
                  f.code("", u("i"), 3),
              {prefix, y, QDate(y, 1, 3)});
        f.run(20 * 100, u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额)"),
              u("CAST(? AS VARCHAR(20)) || ") + f.code("", u("(i - 1) / 100 + 1"), 2) + u(", (i - 1) % 100 + 1, ") +
                  f.code("S", u("i % 50 + 1"), 2) + u(", 5000"),
              {prefix});
    }
}

void fillFunds(const Fill &f) {
    f.run(kSpecialFunds, u("INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期, 执行日期, 终止日期)"),
          f.code("ZX-", u("i"), 8) + u(", '专项' || i, 500000 + i * 10.5, ") + f.date(13) + u(", ") + f.date(13) +
              u(", CASE WHEN i % 10 = 0 THEN ") + f.daysAfter(f.date(13), 400) + u(" END"));
    f.run(kProjects, u("INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间, 锁定, 锁定日期, 终止日期)"),
          f.code("KT", u("i"), 5) + u(", '课题' || i, 200000 + i, ") + f.date(17) + u(", 1, CASE WHEN i % 20 <> 0 THEN ") +
              f.date(17) + u(" END, CASE WHEN i % 10 = 0 THEN ") + f.daysAfter(f.date(17), 700) + u(" END"));
    const QString special = f.code("ZX-", u("i % 2000 + 1"), 8), project = f.code("KT", u("i % 3000 + 1"), 5);
    f.run(20000, u("INSERT INTO ZX专项到款记录 (到款记录编号, 专项编号, 到款日期, 到款金额)"),
          f.code("DK-", u("i"), 8) + u(", ") + special + u(", ") + f.date(31) + u(", 1000 + (i % 500) * 3.33"));
    f.run(20000, u("INSERT INTO KT课题到款记录 (到款记录编号, 课题编号, 到款日期, 到款金额)"),
          f.code("DK-", u("i"), 8) + u(", ") + project + u(", ") + f.date(37) + u(", 800 + (i % 300) * 2.71"));
    f.run(10000, u("INSERT INTO KT课题划拨记录 (划拨记录编号, 计划编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额)"),
          f.code("DK-", u("i"), 8) + u(", 'JH-' || ") + f.yearOf(f.date(41)) + u(", ") + project + u(", ") +
              f.code("C", u("i % 200 + 1"), 3) + u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", ") + f.date(41) +
              u(", 500 + (i % 100) * 1.5"));
    f.run(5000, u("INSERT INTO 额度计划 (编号, 年份, 经费类别, 经费科目, 额度计划, 拨付日期)"),
          f.code("ED-", u("i"), 8) + u(", ") + f.yearOf(f.date(43)) + u(", ") + f.code("C", u("i % 200 + 1"), 3) +
              u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", 3000 + i % 10, CASE WHEN i % 4 <> 0 THEN ") +
              f.date(43) + u(" END"));
}

// Forms: three in five on school funds, one on special funds, one on
// research projects; among them unsubmitted, pending, approved, rejected
// and returned ones. Four lines a form.
void fillReimbursements(const Fill &f, qint64 lines) {
    const QString d = f.date(7919);
    f.run(lines / 4,
          u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 报销单类别, 经费类别, 报销日期, 报批日期, 审批日期, "
            "审批通过, 出纳退回, 出纳退回日期, 报销人)"),
          u("i, ") + f.code("BX-", u("i"), 7) +
              u(", i, CASE WHEN i % 5 < 3 THEN '办学经费' WHEN i % 5 = 3 THEN '专项经费' ELSE '课题经费' END, "
                "CASE WHEN i % 5 < 3 THEN ") +
              f.code("C", u("i % 200 + 1"), 3) + u(" WHEN i % 5 = 3 THEN ") + f.code("ZX-", u("i % 2000 + 1"), 8) +
              u(" ELSE ") + f.code("KT", u("i % 3000 + 1"), 5) + u(" END, ") + d + u(", CASE WHEN i % 10 <> 0 THEN ") +
              d + u(" END, CASE WHEN i % 10 > 2 THEN ") + d +
              u(" END, CASE WHEN i % 10 = 3 THEN 0 ELSE 1 END, CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END, "
                "CASE WHEN i % 17 = 0 THEN ") +
              d + u(" END, ") + f.code("E", u("i % 200 + 1"), 3));
    f.run(lines, u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额)"),
          u("(i - 1) / 4 + 1, ") + f.code("S", u("i % 50 + 1"), 2) + u(", ((i * 37) % 100000) / 100.0"));
}

// Posts P001 … P200, each held by one employee (E001 …), and the first
// step of every submitted form, addressed to a post by the form's number:
// pending while the form is under review (a fifth of the forms), decided
// otherwise.
void fillApprovals(const Fill &f, qint64 lines) {
    f.run(kPosts, u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号)"),
          f.code("P", u("i"), 3) + u(", '岗位' || i, 'D', ") + f.code("E", u("i"), 3));
    const QString d = f.date(7919);  // the form's date, as fillReimbursements gives it
    f.run(lines / 4, u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 审批日期, 同意, 审批人)"),
          u("i, 'D', ") + f.code("P", u("i % 200 + 1"), 3) + u(", 0, CASE WHEN i % 10 > 2 THEN ") + d +
              u(" END, CASE WHEN i % 10 > 3 THEN 1 ELSE 0 END, CASE WHEN i % 10 > 2 THEN '审批人' END"),
          {}, u("i % 10 <> 0"));
}

// What the balance checks read beside the receipts and allocations: their
// details by subject and the plans of the research projects (ten subjects
// each, S03 to S30).
void fillFundDetails(const Fill &f) {
    const char *details[] = {"ZX专项到款记录明细", "KT课题到款记录明细"};
    for (const char *table : details)
        f.run(40000, u("INSERT INTO %1 (到款记录编号, 经费代号, 到位金额)").arg(u(table)),
              f.code("DK-", u("(i - 1) / 2 + 1"), 8) + u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", 500 + i % 7"));
    f.run(10000, u("INSERT INTO KT课题划拨记录明细 (划拨记录编号, 经费代号, 金额)"),
          f.code("DK-", u("i"), 8) + u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", 500 + (i % 100) * 1.5"));
    f.run(kProjects * 10, u("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费)"),
          f.code("KT", u("(i - 1) / 10 + 1"), 5) + u(", ") + f.code("S", u("((i - 1) % 10 + 1) * 3"), 2) + u(", 20000"));
}

// One form of each kind with seven lines, dated in the last year, pending.
void fillSevenLineForms(const db::Db &db) {
    const char *kinds[][2] = {{"办学经费", "C001"}, {"专项经费", "ZX-00000001"}, {"课题经费", "KT00001"}};
    for (int k = 0; k < 3; ++k) {
        const qint64 id = kSevenLineForm + k;
        db.exec(u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 报销单类别, 经费类别, 报销日期, 报批日期) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {id, u("BX-SEVEN-%1").arg(k), id, u(kinds[k][0]), u(kinds[k][1]), QDate(kYear, 6, 1), QDate(kYear, 6, 2)});
        for (int line = 1; line <= 7; ++line)
            db.exec(u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)"),
                    {id, u("S%1").arg(line * 3, 2, 10, QLatin1Char('0')), u("123.45")});
    }
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const auto report = std::make_shared<plan::FundsRunningReport>(db);
    const QString number = plan::annualPlanNumber(kYear);
    if (name == u("school"))
        return [=] { report->schoolFunds(number, kYear, kMonth); };
    if (name == u("special"))
        return [=] { report->specialFunds(kYear, kMonth); };
    if (name == u("projects"))
        return [=] { report->researchProjects(kYear, kMonth); };
    if (name == u("report"))
        return [=] {
            report->schoolFunds(report->startedPlanNumber(kYear), kYear, kMonth);
            report->specialFunds(kYear, kMonth);
            report->researchProjects(kYear, kMonth);
        };
    if (name == u("plan"))
        return [&db] {
            plan::loadFundCategories(db, kYear);
            plan::loadFundingItems(db, kYear);
            plan::loadAnnualPlan(db, kYear);
            plan::loadAnnualPlanRows(db, plan::annualPlanNumber(kYear));
        };
    // The entry window: one user's list with the default option, and the
    // school funds of the year with the subjects of one category.
    if (name == u("entry-list"))
        return [&db] {
            reimbursement::listForms(db, u("E007"), reimbursement::ListFilter::Default, QDate(kYear, kMonth, 15));
        };
    if (name == u("entry-funds"))
        return [&db] {
            const auto funds = reimbursement::listFunds(db, reimbursement::FundKind::School, u("E007"),
                                                        QDate(kYear, kMonth, 15));
            reimbursement::listSubjects(db, reimbursement::FundKind::School, u("C007"), funds.startedPlan);
        };
    if (name == u("intray"))
        return [&db] { reimbursement::loadInTray(db, u("E001")); };
    for (int k = 0; k < 3; ++k)
        if (name == QStringList{u("balance-school"), u("balance-special"), u("balance-research")}[k])
            return [&db, k] { reimbursement::checkFirstReview(db, kSevenLineForm + k, kYear); };
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "ledger_bench CONN fill LINES | run FIGURE [TIMES] | sql FIGURE [TIMES]",
        [](const db::Db &db, const QString &lines) {
            bench::fillDatabase(db, [&](const db::Db &d) {
                const Fill f(d, kFirstYear);
                fillMasterDataAndPlans(d, f);
                fillFunds(f);
                fillReimbursements(f, lines.toLongLong());
                fillApprovals(f, lines.toLongLong());
                fillFundDetails(f);
                fillSevenLineForms(d);
            });
        },
        figure);
}
