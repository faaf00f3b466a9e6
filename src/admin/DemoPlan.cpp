// Annual plans of the school funds for last year and this year, both under
// execution, by fund category and funding item; and one department plan of
// this year under the budget system TX01, so that both shapes of the plan
// tables live side by side.
#include "admin/Demo.h"

#include "platform/util/Dates.h"
#include "platform/util/Money.h"

#include <QDate>

namespace admin::demo {

namespace {

struct PlanLine {
    const char *category;
    const char *categoryName;
    const char *item;
    const char *itemName;
    int yuan;  // this year's budget
    bool forReimbursement;
    bool carryOver;
    const char *remark;
};

const PlanLine kLines[] = {
    {"01", "教学经费", "5010201", "办公费", 120000, true, false, nullptr},
    {"01", "教学经费", "5010202", "印刷费", 80000, true, false, "含试卷印刷"},
    {"01", "教学经费", "5010205", "培训费", 150000, true, true, nullptr},
    {"01", "教学经费", "5010302", "图书资料费", 300000, true, true, "图书馆年度采购"},
    {"02", "科研经费", "5010203", "差旅费", 200000, true, false, nullptr},
    {"02", "科研经费", "5010204", "会议费", 90000, true, false, nullptr},
    {"02", "科研经费", "5010301", "设备购置费", 500000, true, true, "实验室设备更新"},
    {"03", "行政经费", "5010101", "基本工资", 2400000, false, false, "由人事处统一发放"},
    {"03", "行政经费", "5010102", "津贴补贴", 960000, false, false, nullptr},
    {"03", "行政经费", "5010201", "办公费", 180000, true, false, nullptr},
    {"03", "行政经费", "5010203", "差旅费", 60000, true, false, nullptr},
    {"03", "行政经费", "5010204", "会议费", 80000, true, false, nullptr},
    {"04", "后勤经费", "5010201", "办公费", 50000, true, false, nullptr},
    {"04", "后勤经费", "5010301", "设备购置费", 260000, true, true, nullptr},
    {"05", "学生活动经费", "5010202", "印刷费", 20000, true, false, nullptr},
    {"05", "学生活动经费", "5010204", "会议费", 40000, true, false, "学生社团活动"},
};

const QString kOperator = QStringLiteral("1002");

QString u(const char *s) { return s ? QString::fromUtf8(s) : QString(); }

// Last year's amounts were a little lower: 95 %, in whole hundreds.
Money amountFor(const PlanLine &l, bool lastYear) {
    const int yuan = lastYear ? l.yuan * 95 / 100 / 100 * 100 : l.yuan;
    return Money::fromInt(yuan);
}

void addAnnualPlan(const db::Db &db, int year, bool lastYear, const QDate &started, const QDateTime &stamp) {
    const QString number = QStringLiteral("JH-") + QString::number(year);
    db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, 审核完成日期, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?)"),
            {number, year, started, kOperator, stamp});
    for (const PlanLine &l : kLines) {
        db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 年度预算总额, "
                               "用于报销, 是否结转, 备注, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {number, u(l.category), u(l.categoryName), u(l.item), u(l.itemName),
                 QVariant::fromValue(amountFor(l, lastYear)), l.forReimbursement ? 1 : 0, l.carryOver ? 1 : 0,
                 db::orNull(u(l.remark)), kOperator, stamp});
    }
}

// The budget system TX01 under which the administrative departments (category
// 01) draw up their plans, in force since the start of last year.
void addBudgetSystem(const db::Db &db, int year, const QDateTime &stamp) {
    const qint64 id = db.insertReturningId(
        QStringLiteral("INSERT INTO 预算体系索引 (体系编号, 体系名称, 部门类别代号, 预算类型, 起始日期, czydh, updatedate) "
                       "VALUES ('TX01', '行政部门支出预算', '01', '预算主表', ?, ?, ?)"),
        {QDate(year - 1, 1, 1), kOperator, stamp});
    struct Row { int no; const char *subject; const char *name; };
    for (const Row &r : {Row{1, "5010201", "办公费"}, Row{2, "5010202", "印刷费"}, Row{3, "5010203", "差旅费"},
                         Row{4, "5010204", "会议费"}})
        db.exec(QStringLiteral("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 数据来源, czydh, updatedate) "
                               "VALUES (?, ?, ?, ?, '支出预算', ?, ?)"),
                {id, r.no, u(r.subject), u(r.name), kOperator, stamp});
}

// A department plan of the finance office with monthly amounts, not yet
// approved, under the budget system TX01; its number has the department
// plans' own form.
QString addDepartmentPlan(const db::Db &db, int year, const QDateTime &stamp) {
    addBudgetSystem(db, year, stamp);
    const QString number = QString::number(year) + QStringLiteral("0101YS01");
    db.exec(QStringLiteral("INSERT INTO 预算计划 (计划编号, 年度, 审核通过, 部门代号, 预算体系编号, 预算类型, 审核状态, "
                           "审批环节序号, CzyDH, UpdateDate) VALUES (?, ?, 0, '002', 'TX01', '预算主表', '未审核', 1, ?, ?)"),
            {number, year, kOperator, stamp});
    struct Row { int no; const char *subject; int monthly; };
    for (const Row &r : {Row{1, "5010201", 3000}, Row{2, "5010203", 2500}, Row{3, "5010204", 1500}}) {
        QVariantList values{number, r.no, u(r.subject), QVariant::fromValue(Money::fromInt(r.monthly * 12))};
        for (int m = 0; m < 12; ++m)
            values << QVariant::fromValue(Money::fromInt(r.monthly));
        values << QStringLiteral("支出预算");
        db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额, 一月, 二月, 三月, 四月, 五月, "
                               "六月, 七月, 八月, 九月, 十月, 十一月, 十二月, 数据来源) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
    }
    return number;
}

}  // namespace

void fillPlan(const db::Db &db, QTextStream &out) {
    const QDateTime now = dates::fromDb(db.scalar(QStringLiteral("SELECT ") + db.dialect().now()));
    const int year = now.date().year();
    const QDate startedThisYear = std::min(now.date(), QDate(year, 1, 8));
    addAnnualPlan(db, year - 1, true, QDate(year - 1, 1, 9), QDateTime(QDate(year - 1, 1, 9), QTime(9, 30)));
    addAnnualPlan(db, year, false, startedThisYear, now);
    const QString departmentPlan = addDepartmentPlan(db, year, now);
    out << QStringLiteral("年度预算计划：JH-%1、JH-%2（已开始执行，各 %3 行）；部门预算计划：%4（预算体系 TX01）\n")
               .arg(year - 1)
               .arg(year)
               .arg(std::size(kLines))
               .arg(departmentPlan);
}

}  // namespace admin::demo
