// Builders of the budget execution status tests on top of the execution
// table's: material issues, forms with a payment confirmation, and the
// lines of the grid as the calculation sees them.
#pragma once
#include "ExecutionFixture.h"
#include "budget/BudgetStatusCalc.h"

#include <QDateTime>

namespace status_test {

using namespace exec_test;

class StatusTest : public ExecutionTest {
protected:
    static void clearStatusTables() {
        clearExecutionTables();
        clearTables({s("KC领用单"), s("职能部门new"), s("上级部门new")});
    }

    static void material(const char *subject, const char *amount, int counts, const char *dept, const QDate &day) {
        d().exec(s("INSERT INTO KC领用单 (科目代号, 金额, 预算, 部门编号, 提交日期) VALUES (?, ?, ?, ?, ?)"),
                 {s(subject), s(amount), counts, s(dept), day});
    }

    // An approved form of one line; `paid` sets 财务支付确认日期.
    static void paidForm(const char *dept, const QDateTime &submitted, const char *subject, const char *amount,
                         const QDate &paid = QDate(), const char *kind = "预算") {
        static int serial = 0;
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 部门代号, 报批日期, 审批通过, 审批日期, 出纳退回, 财务支付确认日期) "
              "VALUES (?, ?, ?, 1, ?, 0, ?)"),
            {s("BXS-") + QString::number(++serial), s(dept), submitted, submitted.date(), date(paid)}, s("报销单ID"));
        d().exec(s("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 报销类型) VALUES (?, ?, ?, ?)"),
                 {id, s(subject), s(amount), text(kind)});
    }
};

}  // namespace status_test
