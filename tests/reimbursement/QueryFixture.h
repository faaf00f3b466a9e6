// Forms in every state for the reimbursement queries, over a small
// organisation: 财务处 (D1) with a sub-department 出纳室 (D11) and 教务处 (D2).
#pragma once
#include "platform/ui/controls/FlexGrid.h"
#include "platform/ui/forms/Form.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QFontMetrics>
#include <gtest/gtest.h>
#include <vector>

namespace qtest {

// Gives each query test a fresh organisation and lets it add forms in a chosen state. SetUp
// empties the tables and rebuilds departments, employees, posts and subjects before every test;
// addForm then writes a header and its lines, deriving the dates and payment columns from the
// state. expectShownWhole serves the tests that look at a result grid instead of the rows.
inline QString s(const char *text) { return QString::fromUtf8(text); }

// Voided means submitted and then voided without a decision; Paid implies approved.
enum class St { Unsubmitted, Pending, Approved, Rejected, Voided, Paid };

struct Line {
    const char *subject;
    QVariant amount;  // exact decimal text, or a null QVariant
    const char *summary = "明细";
    const char *type = "";      // 报销类型
    const char *category = "";  // 报销费用类别
};

struct FormSpec {
    const char *dept = "D1";
    // Use E1 or E2: addForm stores the name 张三 for E1 and 李四 for any other code.
    const char *reimburser = "E1";
    QDateTime date = QDateTime(QDate(2025, 5, 10), QTime(0, 0));
    St state = St::Pending;
    const char *method = "现金";
    // Stored as given and not summed from the lines, so a test that changes one must change the
    // other if they are to agree. A null QVariant leaves the column NULL.
    QVariant amount = QStringLiteral("100");  // header 金额
    QVariant summary = QStringLiteral("摘要");
    QVariant formType{};                       // 报销单类型
    QVariant kind = QStringLiteral("教学经费");  // 报销单类别
    std::vector<Line> lines = {{"S1", QStringLiteral("100")}};
    QVariant preparer = QStringLiteral("制单员");
};

class QueryTest : public test::DbTest {
protected:
    void SetUp() override {
        clearTables({s("职能部门类别"), s("岗位类别"), s("职能部门new"), s("上级部门new"), s("岗位信息new"), s("员工档案"),
                     s("专项审核权限表"), s("报销单表"), s("报销单明细"), s("报销单审批"), s("财务科目"), s("分摊单表"),
                     s("分摊单明细表")});
        test::OrgBuilder org(db());
        org.department(s("D1"), s("财务处"));
        org.department(s("D11"), s("出纳室"), s("D1"));
        org.department(s("D2"), s("教务处"));
        org.employee(s("E1"), s("张三"), s("x"));
        org.employee(s("E2"), s("李四"), s("x"));
        org.employee(s("E3"), s("王五"), s("x"));
        org.post(s("P1"), s("处长"), s("D1"), s("E1"));
        org.post(s("P2"), s("会计"), s("D1"), s("E2"));
        // A query joining forms to posts by employee meets E1 twice here, which shows whether it
        // counts a form double.
        org.post(s("P3"), s("出纳"), s("D1"), s("E1"));  // E1 holds two posts of D1
        org.post(s("P4"), s("空岗"), s("D1"));
        org.post(s("P5"), s("教务处长"), s("D2"), s("E3"));
        // The first element names std::pair so that the list's type can be deduced; the second can
        // then be a bare brace.
        for (const auto &[code, name] : {std::pair{"S1", "办公费"}, {"S2", "差旅费"}})
            db().exec(s("INSERT INTO 财务科目 (科目代号, 科目名称) VALUES (?, ?)"), {s(code), s(name)});
    }

    // The serial is not reset by SetUp, so form numbers depend on which tests ran earlier; rely on
    // the returned id.
    static qint64 addForm(const FormSpec &f) {
        static int serial = 0;
        ++serial;
        const bool submitted = f.state != St::Unsubmitted;
        const bool decided = f.state == St::Approved || f.state == St::Rejected || f.state == St::Paid;
        // The default 10 May 2025 gives submission on 11 May, decision on 12 May, voiding on 13
        // May and payment on 19 June at 09:30. Payment thus falls in a later month than the form,
        // which keeps filters on the two dates apart.
        const QDate d = f.date.date();
        // Values bind by position, so a new column needs its value at the same place in the list.
        // Payment number, voucher and bank card are filled for Paid alone; 对方单位名称 and 合同编号 stay
        // NULL in every state.
        const qint64 id = db().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 流水号, 部门代号, 报销日期, 摘要, 金额, 付款方式, 报销人姓名, 报销人, "
              "报批日期, 审批日期, 审批通过, 作废日期, 报销支付单编号, 财务支付确认日期, 凭证编号, 对方单位名称, 合同编号, "
              "发卡银行, 银行卡号, 报销单类型, 制单人, 报销单类别) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {QStringLiteral("BX2025-%1").arg(serial, 6, 10, QLatin1Char('0')), serial, s(f.dept), f.date, f.summary,
             f.amount, s(f.method), s(f.reimburser) == s("E1") ? s("张三") : s("李四"), s(f.reimburser),
             submitted ? QVariant(d.addDays(1)) : QVariant(), decided ? QVariant(d.addDays(2)) : QVariant(),
             f.state == St::Approved || f.state == St::Paid ? 1 : 0,
             f.state == St::Voided ? QVariant(d.addDays(3)) : QVariant(),
             f.state == St::Paid ? QVariant(s("现金-2025-000001")) : QVariant(),
             f.state == St::Paid ? QVariant(QDateTime(d.addDays(40), QTime(9, 30))) : QVariant(),
             f.state == St::Paid ? QVariant(QStringLiteral("o202505%1").arg(serial, 6, 10, QLatin1Char('0'))) : QVariant(),
             QVariant(), QVariant(), f.state == St::Paid ? QVariant(s("中国工商银行")) : QVariant(),
             f.state == St::Paid ? QVariant(s("6222021010050001")) : QVariant(), f.formType, f.preparer, f.kind},
            s("报销单ID"));
        for (const Line &l : f.lines)
            db().exec(s("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别) VALUES (?, ?, ?, ?, ?, ?)"),
                      {id, s(l.summary), s(l.subject), l.amount, db::orNull(s(l.type)), db::orNull(s(l.category))});
        return id;
    }

    // The cells of row r in those columns show whole: each column is at
    // least as wide as its text plus 90 twips.
    static void expectShownWhole(FlexGrid *g, int r, std::initializer_list<int> cols) {
        // Measures with the grid's own font and converts pixels to twips, the unit the column
        // widths are compared in. EXPECT_GE lets the loop go on, so one run reports every column
        // that is too narrow.
        const QFontMetrics fm(g->font());
        for (int c : cols)
            EXPECT_GE(g->ColWidth(c), toTwips(fm.horizontalAdvance(g->TextMatrix(r, c))) + 90)
                << "column " << c << ": " << g->TextMatrix(r, c).toStdString();
    }
};

}  // namespace qtest
