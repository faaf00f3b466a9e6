#pragma once
#include "ledger/CountingRule.h"
#include "platform/db/Db.h"
#include "platform/util/Money.h"

#include <QString>
#include <array>
#include <vector>

// The lines of a department plan with what was booked against each line's
// subject month by month in the plan's year: the analyses of a plan's
// execution (the execution table, the execution report, the execution
// status) all read their lines here.
namespace budget {

// The three kinds of line the analyses compute; any other 数据来源 gets no
// budget or actual figures.
inline const QString kExpenseLine = QStringLiteral("支出预算");
inline const QString kIncomeLine = QStringLiteral("收入预算");
inline const QString kOnBehalfLine = QStringLiteral("代收代付");

using MonthAmounts = std::array<Money, 12>;  // January first

struct PlanLineFigures {
    qint64 id = 0;
    int seq = 0;             // 序: formula and extraction references count by it
    QString subject;         // 科目代码
    bool subjectIsNull = false;
    QString subjectName;     // as the plan's own budget system names it
    QString source;          // 数据来源
    QString formula;         // 公式, empty when none
    QString extraction;      // 数据代号
    Money extractionShare;   // 提取比例 in per cent
    MonthAmounts planned{};  // 一月 .. 十二月
    MonthAmounts adjusted{}; // 调整数: approved adjustments of the plan
    MonthAmounts spent{};    // 执行: reimbursements counted by the rule
    MonthAmounts income{};   // 收入
    MonthAmounts personnel{};// 人事
    MonthAmounts material{}; // 物资: material issues charged to the budget

    bool isFormulaLine() const { return !formula.isEmpty(); }
};

// What the figures are read for: the plan, the department whose forms,
// income and personnel cost count, the year, the rule for forms, and the
// department of the user who reads them.
struct PlanLineQuery {
    QString plan;
    QString dept;
    int year = 0;
    ledger::ExecutionRule rule;
    QString viewerDept;
};

// The plan's lines in 序 order, then ID, each once, with the figures of the
// twelve months of the year. Nothing is read unless the plan is the
// department's of that year and a user of the viewer's department may look
// at the department (mayViewDepartment); nor are the lines of a plan whose
// budget system is missing. Sums come from one statement per kind, grouped by
// the database by subject and month:
//   - adjustments: rows of the plan's approved adjustment forms, by the
//     month their 月份 names (trimmed, so "四月 " is April), 拟调整预算额 −
//     原预算金额;
//   - expense: lines of the department's forms submitted (报批日期) in the
//     month, counted by the execution rule;
//   - income: lines of the department's income vouchers dated in the month,
//     submitted, not voided, and undecided or approved, grouped by subject
//     alone whatever names they carry;
//   - personnel: the department's 人事费用 rows of the month with 预算 = 1;
//   - material: the department's KC领用单 rows submitted in the month with
//     预算 = 1.
std::vector<PlanLineFigures> planLineFigures(const db::Db &db, const PlanLineQuery &query);

// The month (1..12) an adjustment's 月份 names, blanks around it ignored;
// 0 for any other text.
int monthOfWord(const QString &word);

}  // namespace budget
