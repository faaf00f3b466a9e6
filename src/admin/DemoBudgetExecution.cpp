// What the budget income and expense execution table shows: the property
// management office (00701) with its buildings, households and two years of
// fee charges, an office of the finance department and one that stands for
// no department; a budget system with income, expense, on-behalf and
// formula lines, approved plans of 00701 and 002 made and decided through
// the plan functions, their adjustments, income vouchers and personnel cost.
// The offices' reimbursement forms are among the funds' demo forms.
#include "admin/Demo.h"

#include "plan/DeptPlanWrites.h"
#include "plan/PlanApproval.h"
#include "platform/util/Dates.h"

#include <QDate>

namespace admin::demo {

namespace {

QString u(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

const QString kMaker = QStringLiteral("1002");
const char *const kSystemName = "物业收支预算";

struct SystemRow {
    const char *subject;
    const char *name;
    const char *source;
    const char *formula = nullptr;
};

// Income, the property fees' costs, water and power collected for others,
// and the profit as a formula over them.
const SystemRow kRows[] = {
    {"6001", "物业管理收入", "收入预算"},
    {"6051", "其他业务收入", "收入预算"},
    {"5010201", "办公费", "支出预算"},
    {"5010301", "设备购置费", "支出预算"},
    {"6401.11", "主营业务成本", "支出预算"},
    {"6601", "管理费用", "支出预算"},
    {"2241", "代收水电费", "代收代付"},
    {"9000", "利润总额", "支出预算", "R1E+R2E-R3E-R4E-R5E-R6E"},
};

void addSystem(const db::Db &db, const QDate &today) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批, "
          "czydh, updatedate) VALUES ('TX05', ?, 'CW', '03', '预算主表', '月度控制', ?, 0, ?, ?)"),
        {u(kSystemName), QDate(today.year(), 1, 1), kMaker, today});
    int seq = 0;
    for (const SystemRow &r : kRows)
        db.exec(u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 起始日期, czydh, "
                  "updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, ++seq, u(r.subject), u(r.name), r.formula ? 1 : 0, u(r.source), db::orNull(u(r.formula)),
                 QDate(today.year(), 1, 1), kMaker, today});
    for (const auto &[step, dept, post] : {std::tuple{1, "007", "007001"}, {2, "002", "002001"}})
        db.exec(u("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期) VALUES (?, ?, ?, ?, ?)"),
                {id, step, u(dept), u(post), QDate(today.year(), 1, 1)});
}

// A plan of the department with the monthly amounts of the rows (yuan; the
// formula row's is the profit the others leave),
// submitted and agreed by both steps.
// The plan's approver at the post, deciding from his in-tray.
void agree(const db::Db &db, const core::ActingUser &approver, const QString &number) {
    for (const plan::WaitingPlan &w : plan::plansWaitingFor(db, approver.employeeId()))
        if (w.plan.number == number && w.post == approver.post()) {
            requireDone(plan::decidePlan(db, approver, w.handle, plan::approvalsOf(db, number).image, {w.dept, w.post},
                                         true, u("同意")),
                        number);
            return;
        }
    throw db::DbError(-1, QStringLiteral("预算计划不在待审列表中：") + number);
}

QString approvedPlan(const db::Db &db, int year, const char *dept, const std::vector<int> &monthly) {
    const core::ActingUser maker = loggedIn(db, kMaker, u("002"), u("002001"));
    const db::WriteResult made = plan::createDeptPlan(db, maker, year, u(kSystemName), u(dept));
    requireDone(made, QStringLiteral("预算计划未能建立"));
    const QString number = made.value.toString();
    const db::Image<plan::DepartmentPlan> image = *plan::findPlan(db, number)->image;
    for (size_t i = 0; i < std::size(kRows); ++i) {
        plan::NewPlanLine line;
        line.subject = u(kRows[i].subject);
        line.source = u(kRows[i].source);
        line.formula = u(kRows[i].formula);
        line.months.fill(Money::fromInt(monthly[i]));
        line.total = Money::fromInt(monthly[i]) * 12;
        requireDone(plan::addPlanLine(db, maker, image, line), number);
    }
    requireDone(plan::submitPlan(db, maker, image), number);
    agree(db, loggedIn(db, u("1011"), u("007"), u("007001")), number);
    agree(db, maker, number);
    return number;
}

void adjustment(const db::Db &db, const QString &plan, bool approved, const char *month, const char *subject,
                int proposed, int before, const QDate &on) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 预算调整审批单 (预算计划编号, 是否通过, 提交审批日期) VALUES (?, ?, ?)"), {plan, approved ? 1 : 0, on});
    db.exec(u("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额) VALUES (?, ?, ?, ?, ?)"),
            {id, u(month), u(subject), proposed, before});
}

enum class Voucher { Approved, Undecided, Refused, Unsubmitted, Voided };

void incomeVoucher(const db::Db &db, const char *dept, const QDate &on, Voucher state,
                   const std::vector<std::pair<const char *, int>> &lines) {
    const bool submitted = state != Voucher::Unsubmitted;
    const bool decided = state == Voucher::Approved || state == Voucher::Refused;
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 收入凭证 (收款部门编号, 凭证日期, 交审日期, 作废日期, 审批日期, 审批同意) VALUES (?, ?, ?, ?, ?, ?)"),
        {u(dept), on, submitted ? QVariant(on) : QVariant(), state == Voucher::Voided ? QVariant(on) : QVariant(),
         decided ? QVariant(on) : QVariant(), state == Voucher::Approved ? 1 : 0});
    for (const auto &[subject, amount] : lines) {
        const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                      [&](const SystemRow &r) { return u(r.subject) == u(subject); });
        db.exec(u("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额) VALUES (?, ?, ?, ?)"),
                {id, u(subject), u(row->name), amount});
    }
}

void personnel(const db::Db &db, const char *dept, const char *subject, int amount, bool counts, const QDate &on) {
    db.exec(u("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期) VALUES (?, ?, ?, ?, ?)"),
            {u(subject), amount, counts ? 1 : 0, u(dept), on});
}

// The tenth of a month of the year, or today when that is later.
QDate inMonth(int year, int month, const QDate &today) { return std::min(QDate(year, month, 10), today); }

// Buildings, rooms and households of an office, with every household's
// charges from January of last year up to this month: the owners' fee
// (01), shops' (03) on every fifth household, the developer's (02) on
// unsold rooms (every seventh), and water (04), which no indicator counts.
// Most charges were collected in their month; some of last year's were
// collected only this year, some are still outstanding.
int feesOfOffice(const db::Db &db, int office, qint64 firstId, int households, const QDate &today) {
    int charges = 0;
    for (int i = 0; i < households; ++i) {
        const qint64 id = firstId + i;
        if (i % 10 == 0)
            db.exec(u("INSERT INTO 楼表 (L_ID, 管理处) VALUES (?, ?)"), {id, office});
        db.exec(u("INSERT INTO 室表 (S_ID, L_ID) VALUES (?, ?)"), {id, firstId + i - i % 10});
        db.exec(u("INSERT INTO 业主表 (ZH_ID, S_ID) VALUES (?, ?)"), {id, id});
        for (QDate month(today.year() - 1, 1, 1); month <= today; month = month.addMonths(1)) {
            const QString cny = month.toString(u("yyyyMM"));
            const bool lastYear = month.year() < today.year();
            const bool thisMonth = month.year() == today.year() && month.month() == today.month();
            QVariant collected = std::min(month.addDays(14), today);
            if (i % 6 == 1 && (thisMonth || (lastYear && month.month() >= 11)))
                collected = QVariant();  // outstanding
            else if (i % 6 == 2 && lastYear && month.month() >= 9)
                collected = QDate(today.year(), 1, std::min(20, today.day() + (today.month() > 1 ? 20 : 0)));
            const auto add = [&](const char *type, int amount) {
                db.exec(u("INSERT INTO WYZJ (ZH_ID, ZJ_CNY, ZJ_JE, ZJ_LX, ZJ_SKRQ, updatedate) VALUES (?, ?, ?, ?, ?, ?)"),
                        {id, cny, amount, u(type), collected, today});
                ++charges;
            };
            add(i % 5 == 4 ? "03" : "01", i % 5 == 4 ? 480 : 160 + 10 * (i % 4));
            if (i % 7 == 3)
                add("02", 90);
            add("04", 35 + i % 3);
        }
    }
    return charges;
}

}  // namespace

void fillBudgetExecution(const db::Db &db, QTextStream &out) {
    const QDate today = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now())).date();
    const int year = today.year();
    for (const auto &[code, name, dept] : {std::tuple{701, "物业管理办公室", "00701"}, {702, "城西管理处", ""},
                                           {703, "校本部管理处", "002"}})
        db.exec(u("INSERT INTO 设置管理处 (GYD_DH, Gyd_name, 对应部门代号) VALUES (?, ?, ?)"),
                {code, u(name), db::orNull(u(dept))});
    const int charges = feesOfOffice(db, 701, 70100, 40, today) + feesOfOffice(db, 702, 70200, 20, today) +
                        feesOfOffice(db, 703, 70300, 10, today);

    addSystem(db, today);
    const QString property = approvedPlan(db, year, "00701", {30000, 2000, 800, 3000, 12000, 6000, 4000, 10200});
    const QString finance = approvedPlan(db, year, "002", {0, 500, 1500, 2000, 3000, 8000, 0, -14000});
    adjustment(db, property, true, "三月", "5010201", 1300, 800, QDate(year, 3, 2));
    adjustment(db, property, true, "四月 ", "6401.11", 15000, 12000, QDate(year, 3, 20));
    adjustment(db, property, false, "五月", "6601", 9000, 6000, QDate(year, 4, 25));
    adjustment(db, finance, true, "二月", "5010201", 2000, 1500, QDate(year, 1, 28));

    for (int m = 1; m <= today.month(); ++m) {
        const QDate on = inMonth(year, m, today);
        incomeVoucher(db, "00701", on, m == today.month() ? Voucher::Undecided : Voucher::Approved,
                      {{"6001", 28000 + 500 * m}, {"6051", 1800}, {"2241", 3900}});
        personnel(db, "00701", "6401.11", 11500, true, on);
        personnel(db, "00701", "6601", 5200, true, on);
        personnel(db, "00701", "2241", 3850, true, on);
        personnel(db, "002", "6601", 7600, true, on);
        incomeVoucher(db, "002", on, Voucher::Approved, {{"6051", 600}});
    }
    const QDate first = inMonth(year, 1, today);
    incomeVoucher(db, "00701", first, Voucher::Refused, {{"6001", 5000}});
    incomeVoucher(db, "00701", first, Voucher::Unsubmitted, {{"6001", 6000}});
    incomeVoucher(db, "00701", first, Voucher::Voided, {{"6001", 7000}});
    personnel(db, "00701", "6401.11", 900, false, first);  // outside the budget

    out << QStringLiteral("预算收支执行表：3 个管理处（%1 条物业费记录），预算体系 TX05，已审核计划 %2、%3\n")
               .arg(charges)
               .arg(property, finance);
}

}  // namespace admin::demo
