// Builders for the execution table tests: budget systems and department
// plans with their lines, the documents booked against them (adjustments,
// reimbursement forms, income vouchers, personnel cost), management offices
// and their property-fee charges.
#pragma once
#include "budget/ExecutionTableRun.h"
#include "core/LogonContext.h"
#include "funds/WindowDriving.h"
#include "support/OrgBuilder.h"
#include "support/TestDb.h"

#include <QDate>
#include <vector>

namespace exec_test {

// Decodes the literal as UTF-8, which the Chinese table and column names need. A null pointer
// comes out as an empty string, so values that may be NULL go through text() instead.
inline QString s(const char *text) { return QString::fromUtf8(text); }
inline db::Db d() { return db::Db::shared(); }
// A null pointer becomes an invalid QVariant and reaches the column as NULL, while "" stays an
// empty string.
inline QVariant text(const char *t) { return t ? QVariant(s(t)) : QVariant(); }
// A default QDate() is invalid and is bound as NULL, which is how the builders leave a date unset.
inline QVariant date(const QDate &day) { return day.isValid() ? QVariant(day) : QVariant(); }

// The position in the list passed to budgetSystem() becomes the 序 of the row.
struct SystemRow {
    const char *subject;
    const char *name;
};

// `monthly` goes into all twelve month columns, so 100 makes an annual budget of 1200.00.
struct DemoPlanLine {
    const char *subject;
    const char *source = "支出预算";
    int monthly = 0;          // planned every month
    const char *formula = nullptr;
    int seq = 0;              // 0: the next number
};

// A null `kind` is stored as NULL, not as an empty type.
struct FormLineSpec {
    const char *subject;
    const char *amount;
    const char *kind = "预算";  // 报销类型
};

// Approved by default, but with each of its dates NULL until set. Tests fill it with designated
// initializers, which must follow the order of the members, so moving one breaks them.
struct FormSpec {
    const char *dept = "D1";
    QDate submitted{};           // 报批日期
    int passed = 1;            // 审批通过
    QDate decided{};             // 审批日期
    QDate voided{};              // 作废日期
    int returned = 0;          // 出纳退回
    const char *formType = nullptr;  // 报销单类型
    std::vector<FormLineSpec> lines{};
};

// `amount` is written to the credit column 贷方金额.
struct IncomeLineSpec {
    const char *subject;
    const char *name;
    const char *amount;
};

// Unlike FormSpec, a voucher starts out not agreed, with all four dates NULL.
struct IncomeSpec {
    const char *dept = "D1";
    QDate dated{};               // 凭证日期
    QDate submitted{};           // 交审日期
    QDate voided{};
    QDate decided{};             // 审批日期
    int agreed = 0;
    std::vector<IncomeLineSpec> lines{};
};

// The builders are static and write through the shared connection. Nothing here empties the tables
// by itself: a derived fixture calls clearExecutionTables() before it builds its data.
class ExecutionTest : public test::DbTest {
protected:
    // Window W shown to E1 (post P1) of the department, with the windows
    // an earlier step left open unloaded first.
    template <class W>
    static W *openAs(const char *dept, const QString &deptName) {
        drive::unloadAll();
        // The logon is replaced before the window is created, so that what the window reads of it
        // while opening belongs to this department.
        core::logon().setFields({s("E1"), s("用户"), s(dept), deptName, s("P1"), s("岗位一")});
        W *w = form<W>();
        w->Show();
        // Lets the events queued by showing the window run before the test looks at it.
        QApplication::processEvents();
        return w;
    }

    // The department tables 上级部门new and 职能部门new are not in this list; a fixture that builds
    // departments clears them itself.
    static void clearExecutionTables() {
        clearTables({s("预算计划"), s("预算详细"), s("预算体系索引"), s("预算体系明细表"), s("预算调整审批单"),
                     s("预算调整详细"), s("报销单明细"), s("报销单表"), s("收入凭证"), s("收入凭证明细"), s("人事费用"),
                     s("设置管理处"), s("楼表"), s("室表"), s("业主表"), s("WYZJ"), s("专项审核权限表")});
    }

    // A budget system with its rows numbered 1..n.
    static qint64 budgetSystem(const char *code, const std::vector<SystemRow> &rows) {
        // The name is the code with 体系 appended. The returned id links the detail rows, whereas
        // plans refer to a system by its code.
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算类型, 预算控制) VALUES (?, ?, '预算主表', '月度控制')"),
            {s(code), s(code) + s("体系")});
        int seq = 0;
        for (const SystemRow &r : rows)
            d().exec(s("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称) VALUES (?, ?, ?, ?)"),
                     {id, ++seq, s(r.subject), s(r.name)});
        return id;
    }

    // A department plan; approved (审核通过 1 with 审核完成日期) unless told.
    static void plan(const char *number, const char *dept, int year, const char *system, int passed = 1,
                     const QDate &ended = QDate(2031, 1, 5), const char *type = "预算主表") {
        // Passing QDate() for `ended` leaves 审核完成日期 NULL: a plan marked as passed whose approval
        // is not finished. The system code is not checked here, so a plan may name a system that
        // does not exist.
        d().exec(s("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号, 预算体系编号, 预算类型) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {s(number), year, passed, date(ended), s(dept), s(system), s(type)});
    }

    static void lines(const char *plan, const std::vector<DemoPlanLine> &specs) {
        int seq = 0;
        for (const DemoPlanLine &l : specs) {
            // An explicit number also moves the count on: lines given as 0, 5, 0 are numbered 1,
            // 5, 6.
            seq = l.seq ? l.seq : seq + 1;
            // The order follows the columns of the INSERT below: five leading values, then twelve
            // months, for its seventeen placeholders.
            QVariantList values{s(plan), seq, text(l.subject), s(l.source), text(l.formula)};
            for (int m = 0; m < 12; ++m)
                values << l.monthly;
            d().exec(s("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 数据来源, 公式, 一月, 二月, 三月, 四月, 五月, 六月, "
                       "七月, 八月, 九月, 十月, 十一月, 十二月) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     values);
        }
    }

    // Each call makes an approval form of its own with a single line. The proposed and the earlier
    // amount are stored side by side, not as a difference.
    static void adjustment(const char *plan, int approved, const char *month, const char *subject, const char *proposed,
                           const char *before) {
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 预算调整审批单 (预算计划编号, 是否通过) VALUES (?, ?)"), {s(plan), approved});
        d().exec(s("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额) VALUES (?, ?, ?, ?, ?)"),
                 {id, s(month), s(subject), s(proposed), s(before)});
    }

    static void reimbursement(const FormSpec &f) {
        // Counts on through the whole test program, so numbers do not repeat after the tables are
        // cleared. The prefix differs from that of StatusTest::paidForm, which has its own count.
        static int serial = 0;
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 报销单表 (报销单编号, 部门代号, 报批日期, 审批通过, 审批日期, 作废日期, 出纳退回, 报销单类型) "
              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {s("BXT-") + QString::number(++serial), s(f.dept), date(f.submitted), f.passed, date(f.decided),
             date(f.voided), f.returned, text(f.formType)},
            s("报销单ID"));
        for (const FormLineSpec &l : f.lines)
            d().exec(s("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额, 报销类型) VALUES (?, ?, ?, ?)"),
                     {id, s(l.subject), s(l.amount), text(l.kind)});
    }

    // The voucher goes in first because its lines need the returned id as 凭证ID.
    static void income(const IncomeSpec &v) {
        const qint64 id = d().insertReturningId(
            s("INSERT INTO 收入凭证 (收款部门编号, 凭证日期, 交审日期, 作废日期, 审批日期, 审批同意) VALUES (?, ?, ?, ?, ?, ?)"),
            {s(v.dept), date(v.dated), date(v.submitted), date(v.voided), date(v.decided), v.agreed});
        for (const IncomeLineSpec &l : v.lines)
            d().exec(s("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额) VALUES (?, ?, ?, ?)"),
                     {id, s(l.subject), s(l.name), s(l.amount)});
    }

    // `day` is bound directly and not through date(), so callers pass a valid date.
    static void personnel(const char *subject, const char *amount, int counts, const char *dept, const QDate &day) {
        d().exec(s("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期) VALUES (?, ?, ?, ?, ?)"),
                 {s(subject), s(amount), counts, s(dept), day});
    }

    // A management office; a null `dept` leaves 对应部门代号 NULL.
    static void office(int code, const char *name, const char *dept) {
        d().exec(s("INSERT INTO 设置管理处 (GYD_DH, Gyd_name, 对应部门代号) VALUES (?, ?, ?)"), {code, s(name), text(dept)});
    }

    // Grants the department the right of type 预算执行情况, with which the report also lists the plans
    // of other departments.
    static void viewRight(const char *dept) {
        d().exec(s("INSERT INTO 专项审核权限表 (类型, 部门代号) VALUES ('预算执行情况', ?)"), {s(dept)});
    }

    // A household of the office (one building and room of its own) whose
    // id is returned for its charges.
    static qint64 household(int office) {
        // One number serves as building, room and household id, starting at 1001. A charge thus
        // leads through 业主表 and 室表 to 楼表, where the office stands.
        static qint64 next = 1000;
        const qint64 id = ++next;
        d().exec(s("INSERT INTO 楼表 (L_ID, 管理处) VALUES (?, ?)"), {id, office});
        d().exec(s("INSERT INTO 室表 (S_ID, L_ID) VALUES (?, ?)"), {id, id});
        d().exec(s("INSERT INTO 业主表 (ZH_ID, S_ID) VALUES (?, ?)"), {id, id});
        return id;
    }

    // A charge for month `cny` of type `type`; a null amount stays NULL, an
    // invalid `collected` leaves it outstanding.
    static void charge(qint64 household, const char *cny, const char *type, const char *amount,
                       const QDate &collected = QDate()) {
        d().exec(s("INSERT INTO WYZJ (ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ) VALUES (?, ?, ?, ?, ?)"),
                 {household, s(cny), text(amount), s(type), date(collected)});
    }

    // Looks the office up by its code. If it is missing, the failure is recorded and an empty
    // office is returned, so the test runs on but ends as failed.
    static budget::ManagementOffice officeNamed(int code) {
        for (const budget::ManagementOffice &o : budget::managementOffices(d()))
            if (o.code == code)
                return o;
        ADD_FAILURE() << "no office " << code;
        return {};
    }
};

}  // namespace exec_test
