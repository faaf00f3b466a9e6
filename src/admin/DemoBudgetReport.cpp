// What the budget execution report shows: a budget system with expense,
// income and on-behalf lines, a formula line over another formula line and
// an extraction line; approved plans of the finance office (002) and the
// research office (004) for this year and the last, with an adjustment,
// income vouchers and personnel cost in several months.
#include "admin/Demo.h"

#include "platform/util/Dates.h"

#include <QDate>

namespace admin::demo {

namespace {

QString u(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

const QString kMaker = QStringLiteral("1002");
const QString kSystem = QStringLiteral("TX07");

struct ReportLine {
    const char *subject;
    const char *name;
    const char *source;
    int monthly;                    // planned every month
    const char *formula = nullptr;  // over the lines' 序
    const char *extraction = nullptr;
    int share = 0;
};

// 序 1..9: R3E is the sum of the expenses, R8E the balance over it (a
// formula over a formula), R9E a tenth of the income set aside.
const ReportLine kLines[] = {
    {"5010201", "办公费", "支出预算", 1500},
    {"5010301", "设备购置费", "支出预算", 2000},
    {"5019", "支出合计", "支出预算", 0, "R1E+R2E"},
    {"6051", "其他业务收入", "收入预算", 4000},
    {"6001", "事业收入", "收入预算", 6000},
    {"2241", "代收代付款", "代收代付", 800},
    {"6601", "管理费用", "支出预算", 1200},
    {"9000", "收支结余", "支出预算", 0, "R4E+R5E-R3E-R7E"},
    {"2901", "提取发展基金", "支出预算", 0, nullptr, "R5E", 10},
};

void addSystem(const db::Db &db, int year, const QDate &today) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批, "
          "czydh, updatedate) VALUES (?, '部门收支预算', 'BM', '01', '预算主表', '年度控制', ?, 0, ?, ?)"),
        {kSystem, QDate(year - 1, 1, 1), kMaker, today});
    int seq = 0;
    for (const ReportLine &l : kLines)
        db.exec(u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 对应数据代号, "
                  "起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {id, ++seq, u(l.subject), u(l.name), l.formula ? 1 : 0, u(l.source), db::orNull(u(l.formula)),
                 db::orNull(u(l.extraction)), QDate(year - 1, 1, 1), kMaker, today});
}

QString addPlan(const db::Db &db, const char *dept, int year, int scale) {
    const QString number = QStringLiteral("BM%1-%2").arg(year).arg(u(dept));
    db.exec(u("INSERT INTO 预算计划 (计划编号, 年度, 审核状态, 审核通过, 审核完成日期, 部门代号, 预算体系编号, 预算类型) "
              "VALUES (?, ?, '审核通过', 1, ?, ?, ?, '预算主表')"),
            {number, year, QDate(year, 1, 10), u(dept), kSystem});
    std::vector<DemoPlanLine> lines;
    for (const ReportLine &l : kLines) {
        DemoPlanLine line{u(l.subject), u(l.source), u(l.formula), u(l.extraction), l.share, {}};
        for (int m = 0; m < 12 && l.monthly; ++m)
            line.months[size_t(m)] = Money::fromInt(l.monthly * scale + (m % 3) * 100);
        lines.push_back(line);
    }
    insertPlanLines(db, number, lines);
    return number;
}

void addIncome(const db::Db &db, const char *dept, const QDate &on, const char *subject, const char *name, int amount) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 收入凭证 (收款部门编号, 凭证日期, 交审日期, 审批日期, 审批同意) VALUES (?, ?, ?, ?, 1)"),
        {u(dept), on, on, on});
    db.exec(u("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额) VALUES (?, ?, ?, ?)"),
            {id, u(subject), u(name), amount});
}

void addPersonnel(const db::Db &db, const char *dept, const QDate &on, const char *subject, int amount) {
    db.exec(u("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期) VALUES (?, ?, 1, ?, ?)"),
            {u(subject), amount, u(dept), on});
}

// Actual figures of a plan's year up to `lastMonth`.
void addActuals(const db::Db &db, const char *dept, int year, int lastMonth, int scale) {
    for (int m = 1; m <= lastMonth; ++m) {
        const QDate on(year, m, std::min(15, QDate(year, m, 1).daysInMonth()));
        addIncome(db, dept, on, "6001", "事业收入", 5200 * scale + 150 * m);
        addIncome(db, dept, on, "6051", "其他业务收入", 3600 * scale);
        addIncome(db, dept, on, "2241", "代收代付款", 500 * scale);
        addPersonnel(db, dept, on, "6601", 1100 * scale);
        addPersonnel(db, dept, on, "5010201", 1300 * scale + 20 * m);
        addPersonnel(db, dept, on, "2241", 450 * scale);
    }
}

}  // namespace

void fillBudgetReport(const db::Db &db, QTextStream &out) {
    const QDate today = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now())).date();
    const int year = today.year();
    addSystem(db, year, today);
    QStringList plans;
    for (const auto &[dept, scale] : {std::pair{"002", 2}, {"004", 1}}) {
        plans << addPlan(db, dept, year - 1, scale) << addPlan(db, dept, year, scale);
        addActuals(db, dept, year - 1, 12, scale);
        addActuals(db, dept, year, today.month(), scale);
    }
    // An approved increase of the finance office's equipment in March.
    const qint64 form = db.insertReturningId(
        u("INSERT INTO 预算调整审批单 (预算计划编号, 是否通过) VALUES (?, 1)"), {plans[1]});
    db.exec(u("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额) VALUES (?, '三月', '5010301', ?, ?)"),
            {form, 6000, 4000});
    out << QStringLiteral("预算执行报表：预算体系 %1，已审核计划 %2\n").arg(kSystem, plans.join(QStringLiteral("、")));
}

}  // namespace admin::demo
