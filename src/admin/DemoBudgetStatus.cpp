// What the budget execution status windows show: approved plans of the
// president's office (001) and the finance department (002) under a budget
// system of every kind of line, with subtotals over subtotals and shares
// extracted from other lines; their adjustments, income vouchers, personnel
// cost and material issues, each in the states that count and those that
// do not. The departments' reimbursement forms are among the funds' demo
// forms.
#include "admin/Demo.h"

#include "platform/util/Dates.h"

#include <QDate>

namespace admin::demo {

namespace {

QString u(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

struct StatusLine {
    const char *subject;
    const char *name;
    const char *source;
    int monthly;
    const char *formula = nullptr;
    const char *extraction = nullptr;
    int share = 0;
};

const StatusLine kLines[] = {
    {"5010201", "办公费", "支出预算", 2000},
    {"5010301", "设备购置费", "支出预算", 5000},
    {"6051", "其他业务收入", "收入预算", 3000},
    {"2241", "代收水电费", "代收代付", 1500},
    {"9101", "支出小计", "支出预算", 0, "R1E+R2E"},
    {"9102", "收支差额", "支出预算", 0, "R3E-R5E"},  // over a formula line: two levels
    {"9103", "办公费预留", "支出预算", 0, nullptr, "R1E", 30},
    {"9104", "设备费分摊", "支出预算", 0, "R2E/2", "R2E", 50},
};

void addSystem(const db::Db &db, const QDate &today) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批, "
          "czydh, updatedate) VALUES ('TX06', '部门综合预算', 'ZH', '01', '预算主表', '年度控制', ?, 0, '1002', ?)"),
        {QDate(today.year(), 1, 1), today});
    int seq = 0;
    for (const StatusLine &l : kLines)
        db.exec(u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 对应数据代号, "
                  "起始日期, czydh, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '1002', ?)"),
                {id, ++seq, u(l.subject), u(l.name), l.formula ? 1 : 0, u(l.source), db::orNull(u(l.formula)),
                 db::orNull(u(l.extraction)), QDate(today.year(), 1, 1), today});
}

// An approved plan of the department with the lines above, the monthly
// amounts scaled by `scale` per cent.
QString approvedPlan(const db::Db &db, const QDate &today, const char *dept, int scale) {
    const QString number = QStringLiteral("ZH-%1-%2").arg(u(dept)).arg(today.year());
    db.exec(u("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 审核完成日期, 部门代号, 预算体系编号, 预算类型, 审核状态, "
              "CzyDH, UpdateDate) VALUES (?, ?, 1, ?, ?, 'TX06', '预算主表', '审核通过', '1002', ?)"),
            {number, today.year(), QDate(today.year(), 1, 5), u(dept), today});
    std::vector<DemoPlanLine> lines;
    for (const StatusLine &l : kLines) {
        DemoPlanLine line{u(l.subject), u(l.source), u(l.formula), u(l.extraction),
                          l.extraction ? QVariant(l.share) : QVariant(), {}};
        line.months.fill(Money::fromInt(l.monthly * scale / 100));
        lines.push_back(line);
    }
    insertPlanLines(db, number, lines);
    return number;
}

void adjustment(const db::Db &db, const QString &plan, int approved, const char *month, const char *subject,
                int proposed, int before, const QDate &on) {
    const qint64 id = db.insertReturningId(
        u("INSERT INTO 预算调整审批单 (预算计划编号, 是否通过, 提交审批日期) VALUES (?, ?, ?)"), {plan, approved, on});
    db.exec(u("INSERT INTO 预算调整详细 (预算调整ID, 月份, 科目代码, 拟调整预算额, 原预算金额) VALUES (?, ?, ?, ?, ?)"),
            {id, u(month), u(subject), proposed, before});
}

// Submitted, voided, undecided, refused and approved vouchers: only the
// undecided and the approved count.
void incomeVouchers(const db::Db &db, const char *dept, const QDate &on, int amount) {
    struct State {
        bool submitted, voided, decided;
        int agreed;
    };
    const State states[] = {{true, false, true, 1}, {true, false, false, 0}, {true, false, true, 0},
                            {false, false, false, 0}, {true, true, false, 0}};
    int n = 0;
    for (const State &s : states) {
        const qint64 id = db.insertReturningId(
            u("INSERT INTO 收入凭证 (收款部门编号, 凭证日期, 交审日期, 作废日期, 审批日期, 审批同意) VALUES (?, ?, ?, ?, ?, ?)"),
            {u(dept), on, s.submitted ? QVariant(on) : QVariant(), s.voided ? QVariant(on) : QVariant(),
             s.decided ? QVariant(on) : QVariant(), s.agreed});
        db.exec(u("INSERT INTO 收入凭证明细 (凭证ID, 科目代号, 科目名称, 贷方金额) VALUES (?, '6051', '其他业务收入', ?)"),
                {id, amount + 100 * n++});
    }
}

QDate inMonth(int year, int month, const QDate &today) { return std::min(QDate(year, month, 12), today); }

}  // namespace

void fillBudgetStatus(const db::Db &db, QTextStream &out) {
    const QDate today = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now())).date();
    const int year = today.year();
    addSystem(db, today);
    const QString office = approvedPlan(db, today, "001", 60);
    const QString finance = approvedPlan(db, today, "002", 100);
    adjustment(db, finance, 1, "三月", "5010201", 2600, 2000, QDate(year, 2, 25));
    adjustment(db, finance, 0, "四月", "5010301", 9000, 5000, QDate(year, 3, 25));
    adjustment(db, office, 1, "二月", "2241", 1200, 900, QDate(year, 1, 20));
    int rows = 0;
    for (int m = 1; m <= today.month(); ++m) {
        const QDate on = inMonth(year, m, today);
        for (const char *dept : {"001", "002"}) {
            incomeVouchers(db, dept, on, 2500);
            // Material issues charged to the budget count; the others not.
            for (const auto &[subject, amount, counts] :
                 {std::tuple{"5010201", 320, 1}, {"5010301", 1800, 1}, {"5010301", 700, 0}, {"2241", 260, 1}})
                db.exec(u("INSERT INTO KC领用单 (科目代号, 金额, 预算, 部门编号, 提交日期) VALUES (?, ?, ?, ?, ?)"),
                        {u(subject), amount, counts, u(dept), on});
            for (const auto &[subject, amount, counts] : {std::tuple{"2241", 1400, 1}, {"5010201", 500, 0}})
                db.exec(u("INSERT INTO 人事费用 (预算科目, 金额, 预算, 预算部门, 日期) VALUES (?, ?, ?, ?, ?)"),
                        {u(subject), amount, counts, u(dept), on});
            rows += 5 + 4 + 2;
        }
    }
    out << "预算执行情况：2 份部门综合预算计划（" << office << "，" << finance << "），" << rows
        << " 条收入凭证、物资领用和人事费用\n";
}

}  // namespace admin::demo
