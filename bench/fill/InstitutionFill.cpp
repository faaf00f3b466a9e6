#include "fill/InstitutionFill.h"

#include "BenchCommand.h"
#include "plan/AnnualPlanData.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

namespace bench::institution {

namespace {

QString padded(const char *prefix, int n, int width) {
    return u(prefix) + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
}

// Days from the first of January of the first year to the last of December
// of the last.
const int kDays = int(QDate(kFirstYear, 1, 1).daysTo(kToday)) + 1;

// A month of forms goes in at a time, each in a transaction of its own.
constexpr int kChunks = (kLastYear - kFirstYear + 1) * 12;

// Forms paid together are on one sheet per method: this many forms apart.
constexpr int kFormsPerSheetBlock = 40;

// What the form-writing statements say of form i, as SQL over the counter
// i (1 … forms).
class Forms {
public:
    Forms(const Fill &f, qint64 forms) : f_(f), forms_(forms) {}

    // The day of form `i` (an expression): forms follow each other over the
    // ten years in the order of their ids.
    QString day(const QString &i = u("i")) const {
        const QString offset = u("(((%1) - 1) * %2 / %3)").arg(i).arg(kDays).arg(forms_);
        return f_.pg() ? u("(timestamp '%1-01-01' + %2 * interval '1 day')").arg(kFirstYear).arg(offset)
                       : u("datetime(julianday('%1-01-01') + %2)").arg(kFirstYear).arg(offset);
    }
    QString dayAfter(int days) const { return f_.daysAfter(day(), days); }

    // Traits of a form that must not follow each other or its kind (i % 20)
    // take digits of different scramblings of i: the upper half of i times
    // an odd constant, modulo 2^32 (0 … 65535).
    static QString scrambled(const char *factor, const QString &i = u("i")) {
        return u("(((%1) * %2) % 4294967296 / 65536)").arg(i, u(factor));
    }

    // The state: 0 unsubmitted, 1 under review, 2 rejected, 3 voided, 4
    // returned by the cashier, 5 waiting for the cashier, 6 paid. The last
    // fiftieth of the forms holds them all; the older ones are decided.
    QString state() const {
        const QString s = scrambled("2654435761") + u(" % 100");
        return u("(CASE WHEN i > %1 THEN (CASE WHEN %2 < 10 THEN 0 WHEN %2 < 40 THEN 1 WHEN %2 < 45 THEN 2 "
                 "WHEN %2 < 47 THEN 3 WHEN %2 < 50 THEN 4 WHEN %2 < 62 THEN 5 ELSE 6 END) "
                 "ELSE (CASE WHEN %2 < 2 THEN 2 WHEN %2 = 2 THEN 3 WHEN %2 = 3 THEN 4 WHEN %2 = 4 THEN 0 ELSE 6 END) END)")
            .arg(QString::number(forms_ - forms_ / 50), s);
    }
    QString in(const char *states) const { return state() + u(" IN (%1)").arg(u(states)); }

    // Seven in ten paid in cash.
    static QString cash() { return u("(") + scrambled("2654435761") + u(" / 100 % 10 < 7)"); }
    // The reimburser, one of 2,000 employees, and the form's department, the
    // reimburser's: employee e works in department (e - 1) % 50 + 1.
    static QString reimburser() { return scrambled("3266489917") + u(" % 2000 + 1"); }
    static QString department() { return u("(") + reimburser() + u(" - 1) % 50 + 1"); }
    // The post of the form's first approval step, and one form in ten from a
    // contract payment.
    static QString approvalPost() { return scrambled("2246822519") + u(" % 200 + 1"); }
    static QString fromContract() { return u("(") + scrambled("2246822519") + u(" / 200 % 10 = 0)"); }
    // The subject of line l: four different ones on a form.
    static QString lineSubject() {
        return u("(") + scrambled("2654435761", u("(i + 3) / 4")) + u(" + (i % 4) * 13) % 50 + 1");
    }

    QString kind() const {
        return u("CASE WHEN i % 20 < 12 THEN '办学经费' WHEN i % 20 < 15 THEN '专项经费' WHEN i % 20 < 18 THEN '课题经费' "
                 "WHEN i % 20 = 18 THEN '代管经费' ELSE '额度报销' END");
    }
    // The fund within the kind, spread by i / 20 so that every fund of a
    // kind has forms; one research form in eight is on KT00001.
    QString fund() const {
        return u("CASE WHEN i % 20 < 12 THEN ") + f_.code("C", u("(i / 20 * 31) % 200 + 1"), 3) +
               u(" WHEN i % 20 < 15 THEN ") + f_.code("ZX-", u("(i / 20 * 17) % 2000 + 1"), 8) +
               u(" WHEN i % 20 < 18 THEN (CASE WHEN (i / 20) % 8 = 0 THEN 'KT00001' ELSE ") +
               f_.code("KT", u("(i / 20 * 19) % 3000 + 1"), 5) + u(" END) WHEN i % 20 = 18 THEN ") +
               f_.code("DG-", u("(i / 20 * 23) % 500 + 1"), 6) + u(" ELSE ") +
               f_.code("ED-", u("(i / 20 * 29) % 5000 + 1"), 8) + u(" END");
    }

    // The amount of line l, and of form i as the sum of its four lines.
    static QString lineAmount(const QString &l) { return u("((%1) * 37 % 100000)").arg(l); }
    static QString formAmount() {
        QStringList parts;
        for (int k = 3; k >= 0; --k)
            parts << lineAmount(u("4 * i - %1").arg(k));
        return u("(") + parts.join(u(" + ")) + u(") / 100.0");
    }

    // The sheet that paid form i: the forms of one method within 40 ids of
    // each other, paid five days after the first of them.
    QString sheetDay() const {
        return f_.daysAfter(day(u("((i - 1) / %1) * %1 + 1").arg(kFormsPerSheetBlock)), 5);
    }
    QString sheetNumber() const {
        const QString block = u("((i - 1) / %1 + 1)").arg(kFormsPerSheetBlock);
        return u("CASE WHEN %1 THEN '现金-' || %2 || '-' || %3 ELSE '网上银行-' || %2 || '-' || %4 END")
            .arg(cash(), f_.yearOf(sheetDay()), f_.code("", block, 6), f_.code("", block, 5));
    }
    QString yearMonthOf(const QString &date) const {
        return f_.pg() ? u("to_char(%1, 'YYYYMM')").arg(date) : u("strftime('%Y%m', %1)").arg(date);
    }

private:
    const Fill &f_;
    qint64 forms_;
};

void fillOrganisation(const Fill &f) {
    f.run(kDepartments, u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 显示协调位置, 帐号)"),
          f.code("D", u("i"), 3) + u(", '部门' || i, i, '1001' || ") + f.code("", u("i"), 6));
    f.run(kEmployees, u("INSERT INTO 员工档案 (工号, 姓名)"), f.code("E", u("i"), 4) + u(", '员工' || i"));
    f.run(kPosts, u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号)"),
          f.code("P", u("i"), 3) + u(", '岗位' || i, ") + f.code("D", u("i % 50 + 1"), 3) + u(", ") +
              f.code("E", u("i"), 4));
    f.run(kPosts, u("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期)"),
          f.code("E", u("i"), 4) + u(", ") + f.code("P", u("i"), 3) + u(", 1, '2010-01-01 00:00:00'"));
}

void fillMasterDataAndPlans(const db::Db &db, const Fill &f) {
    f.run(kCategories,
          u("INSERT INTO 经费类别设置 (经费类别编号, 经费类别名称, 经费审批部门, 经费审批岗位, 用于报销, 底色, 开始日期)"),
          f.code("C", u("i"), 3) + u(", '类别' || i, ") + f.code("D", u("i % 50 + 1"), 3) + u(", ") +
              f.code("P", u("i % 200 + 1"), 3) + u(", 1, CASE WHEN i % 3 = 0 THEN 15652797 END, '2000-01-01 00:00:00'"));
    f.run(kItems, u("INSERT INTO 财务科目 (科目代号, 科目名称, 预算, 费用类别, 支出项)"),
          f.code("S", u("i"), 2) + u(", '科目' || i, 1, '公用经费', 1"));
    for (int y = kFirstYear; y <= kLastYear; ++y) {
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
                  (f.pg() ? u("CAST(? AS TIMESTAMP)") : u("?")) + u(", ") + f.code("D", u("i"), 3),
              {prefix, y, QDate(y, 1, 3)});
        f.run(20 * 100, u("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 年度预算总额)"),
              u("CAST(? AS VARCHAR(20)) || ") + f.code("", u("(i - 1) / 100 + 1"), 2) + u(", (i - 1) % 100 + 1, ") +
                  f.code("S", u("i % 50 + 1"), 2) + u(", 5000"),
              {prefix});
    }
}

void fillFunds(const Fill &f) {
    f.run(kSpecialFunds,
          u("INSERT INTO ZX专项信息 (专项编号, 专项名称, 专项经费, 开始日期, 执行日期, 终止日期, 负责部门, 负责岗位, 流水号)"),
          f.code("ZX-", u("i"), 8) + u(", '专项' || i, 500000 + i * 10.5, ") + f.date(13) + u(", ") + f.date(13) +
              u(", CASE WHEN i % 10 = 0 THEN ") + f.daysAfter(f.date(13), 400) + u(" END, ") +
              f.code("D", u("i % 50 + 1"), 3) + u(", ") + f.code("P", u("i % 200 + 1"), 3) + u(", i"));
    f.run(kProjects, u("INSERT INTO KT课题信息 (课题编号, 课题名称, 经费, 开始时间, 锁定, 锁定日期, 终止日期, 负责人)"),
          f.code("KT", u("i"), 5) + u(", '课题' || i, 200000 + i, ") + f.date(17) + u(", 1, CASE WHEN i % 20 <> 0 THEN ") +
              f.date(17) + u(" END, CASE WHEN i % 10 = 0 THEN ") + f.daysAfter(f.date(17), 700) + u(" END, ") +
              f.code("E", u("i % 2000 + 1"), 4));
    f.run(kProjects * 10, u("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费)"),
          f.code("KT", u("(i - 1) / 10 + 1"), 5) + u(", ") + f.code("S", u("((i - 1) % 10 + 1) * 3"), 2) + u(", 20000"));
    f.run(kManagedFunds, u("INSERT INTO DG代管经费信息 (代管编号, 代管名称, 代管经费, 开始日期, 执行, 流水号)"),
          f.code("DG-", u("i"), 6) + u(", '代管' || i, 80000 + i * 3.5, ") + f.date(19) + u(", 1, i"));
    f.run(kManagedFunds * 5, u("INSERT INTO DG代管经费计划 (代管编号, 经费代号, 经费)"),
          f.code("DG-", u("(i - 1) / 5 + 1"), 6) + u(", ") + f.code("S", u("((i - 1) % 5 + 1) * 7"), 2) + u(", 16000"));
    f.run(kQuotaPlans,
          u("INSERT INTO 额度计划 (编号, 名称, 年份, 经费类别, 经费科目, 额度计划, 开始日期, 拨付日期, 流水号)"),
          f.code("ED-", u("i"), 8) + u(", '额度' || i, ") + f.yearOf(f.date(43)) + u(", ") +
              f.code("C", u("i % 200 + 1"), 3) + u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", 3000 + i % 10, ") +
              f.date(43) + u(", CASE WHEN i % 4 <> 0 THEN ") + f.date(43) + u(" END, i"));
    f.run(kQuotaPlans * 4, u("INSERT INTO 额度计划详细 (编号, 工号, 姓名, 额度)"),
          f.code("ED-", u("(i - 1) / 4 + 1"), 8) + u(", ") + f.code("E", u("(i * 7) % 2000 + 1"), 4) +
              u(", '员工' || ((i * 7) % 2000 + 1), 750"));
}

// Receipts of the three kinds of funds (a fifth of the research receipts
// for KT00001) with two details each, and the allocations of school funds
// to research projects with one.
void fillReceipts(const Fill &f) {
    const QString special = f.code("ZX-", u("i % 2000 + 1"), 8);
    const QString project = u("CASE WHEN i % 5 = 0 THEN 'KT00001' ELSE ") + f.code("KT", u("i % 3000 + 1"), 5) + u(" END");
    const struct {
        const char *table;
        const char *fundColumn;
        QString fund;
        int records;
        int stride;
    } receipts[] = {
        {"ZX专项到款记录", "专项编号", special, 20000, 31},
        {"KT课题到款记录", "课题编号", project, 20000, 37},
        {"DG代管经费到款记录", "代管编号", f.code("DG-", u("i % 500 + 1"), 6), 5000, 29},
    };
    for (const auto &r : receipts) {
        f.run(r.records, u("INSERT INTO %1 (到款记录编号, %2, 到款日期, 到款金额, 流水号)").arg(u(r.table), u(r.fundColumn)),
              f.code("DK-", u("i"), 8) + u(", ") + r.fund + u(", ") + f.date(r.stride) + u(", 1000 + (i % 500) * 3.33, i"));
        f.run(r.records * 2, u("INSERT INTO %1明细 (到款记录编号, 经费代号, 到位金额)").arg(u(r.table)),
              f.code("DK-", u("(i - 1) / 2 + 1"), 8) + u(", ") + f.code("S", u("(i % 10 + 1) * 3"), 2) +
                  u(", 500 + i % 7"));
    }
    f.run(10000,
          u("INSERT INTO KT课题划拨记录 (划拨记录编号, 计划编号, 课题编号, 经费类别, 经费编号, 划拨日期, 划拨金额, 流水号)"),
          f.code("DK-", u("i"), 8) + u(", 'JH-' || ") + f.yearOf(f.date(41)) + u(", ") +
              f.code("KT", u("i % 3000 + 1"), 5) + u(", ") + f.code("C", u("i % 200 + 1"), 3) + u(", ") +
              f.code("S", u("i % 50 + 1"), 2) + u(", ") + f.date(41) + u(", 500 + (i % 100) * 1.5, i"));
    f.run(10000, u("INSERT INTO KT课题划拨记录明细 (划拨记录编号, 经费代号, 金额)"),
          f.code("DK-", u("i"), 8) + u(", ") + f.code("S", u("i % 50 + 1"), 2) + u(", 500 + (i % 100) * 1.5"));
}

// The forms first..last, their lines and their first approval steps.
void fillForms(const Fill &f, const Forms &forms, qint64 first, qint64 last) {
    const QString st = forms.state();
    const QString cash = Forms::cash();
    f.runRange(
        first, last,
        u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 摘要, 金额, 付款方式, "
          "发卡银行, 银行卡号, 对方单位名称, 对方帐号, 对方银行, 报销人姓名, 报销人, CzyDH, 报批日期, 提交审批日期, 审批日期, "
          "审批通过, 作废日期, 报销单来源, 报销支付单编号, 财务支付确认日期, 出纳, 出纳退回, 出纳退回日期, 出纳退回原因, "
          "凭证编号, 凭证流水号)"),
        u("i, 'BX' || ") + f.yearOf(forms.day()) + u(" || '-' || ") + f.code("", u("i"), 6) + u(", i, ") +
            f.code("D", Forms::department(), 3) + u(", ") + forms.kind() + u(", ") + forms.fund() + u(", ") +
            forms.day() + u(", '摘要' || i, ") + Forms::formAmount() +
            u(", CASE WHEN %1 THEN '现金' ELSE '银行-网上银行' END, CASE WHEN %1 THEN '中国工商银行' END, "
              "CASE WHEN %1 THEN '622202' || ").arg(cash) + f.code("", u("i"), 13) +
            u(" END, CASE WHEN NOT %1 THEN '供应商' || (i % 900) END, CASE WHEN NOT %1 THEN '3100' || ").arg(cash) +
            f.code("", u("i"), 12) + u(" END, CASE WHEN NOT %1 THEN '中国建设银行' END, ").arg(cash) +
            u("'员工' || (") + Forms::reimburser() + u("), ") + f.code("E", Forms::reimburser(), 4) + u(", ") +
            f.code("E", Forms::reimburser(), 4) +
            u(", CASE WHEN NOT %1 THEN ").arg(forms.in("0, 3")) + forms.dayAfter(1) +
            u(" END, CASE WHEN NOT %1 THEN ").arg(forms.in("0, 3")) + forms.dayAfter(1) +
            u(" END, CASE WHEN %1 THEN ").arg(forms.in("2, 4, 5, 6")) + forms.dayAfter(2) +
            u(" END, CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %2 = 3 THEN ").arg(forms.in("4, 5, 6"), st) +
            forms.dayAfter(1) + u(" END, CASE WHEN %1 THEN '合同付款' END, CASE WHEN %2 = 6 THEN ").arg(Forms::fromContract(), st) +
            forms.sheetNumber() + u(" END, CASE WHEN %1 = 6 THEN ").arg(st) + forms.sheetDay() +
            u(" END, CASE WHEN %1 IN (4, 6) THEN '出纳' END, CASE WHEN %1 = 4 THEN 1 ELSE 0 END, CASE WHEN %1 = 4 THEN ")
                .arg(st) +
            forms.dayAfter(3) + u(" END, CASE WHEN %1 = 4 THEN '票据不全' END, CASE WHEN %1 = 6 AND NOT %2 THEN 'o' || ")
                                    .arg(st, cash) +
            forms.yearMonthOf(forms.sheetDay()) + u(" || ") + f.code("", u("i"), 6) +
            u(" END, CASE WHEN %1 = 6 AND NOT %2 THEN i END").arg(st, cash));
    f.runRange(4 * first - 3, 4 * last,
               u("INSERT INTO 报销单明细 (报销单ID, 摘要, 科目代号, 金额, 报销类型, 报销费用类别)"),
               u("(i + 3) / 4, '明细' || i, ") + f.code("S", Forms::lineSubject(), 2) + u(", ") + Forms::lineAmount(u("i")) +
                   u(" / 100.0, '预算', '公用经费'"));
    f.runRange(first, last,
               u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 审批日期, 同意, 审批人, 姓名)"),
               u("i, ") + f.code("D", Forms::department(), 3) + u(", ") + f.code("P", Forms::approvalPost(), 3) +
                   u(", 0, CASE WHEN %1 <> 1 THEN ").arg(st) + forms.dayAfter(2) +
                   u(" END, CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %2 <> 1 THEN '审批人' END, "
                     "CASE WHEN %2 <> 1 THEN '审批人' END")
                       .arg(forms.in("4, 5, 6"), st),
               {}, forms.in("1, 2, 4, 5, 6"));
}

// The payment sheets of the paid forms with their lines, and the contract
// records of the contract-payment forms.
void fillSheets(const db::Db &db) {
    db.exec(u("INSERT INTO 报销支付确认单 (报销支付单编号, 流水号, 支付日期, 确认人, 支付方式, 金额) "
              "SELECT 报销支付单编号, MIN((报销单ID - 1) / %1 + 1), MIN(财务支付确认日期), '出纳', "
              "CASE WHEN MIN(付款方式) = '现金' THEN '现金' ELSE '网上银行' END, SUM(金额) "
              "FROM 报销单表 WHERE 报销支付单编号 IS NOT NULL GROUP BY 报销支付单编号")
                .arg(kFormsPerSheetBlock));
    db.exec(u("INSERT INTO 报销支付确认清单 (报销支付单编号, 凭证编号, 银行, 卡号, 姓名, 单位, 金额) "
              "SELECT 报销支付单编号, 报销单编号, COALESCE(发卡银行, 对方银行), COALESCE(银行卡号, 对方帐号), "
              "CASE WHEN 付款方式 = '现金' THEN 报销人姓名 END, 对方单位名称, 金额 FROM 报销单表 "
              "WHERE 报销支付单编号 IS NOT NULL ORDER BY 报销单ID"));
    db.exec(u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 科目代号, 凭证编号, 支付确认单编号) "
              "SELECT 报销单ID, 报销日期, 金额, 'S01', 报销单编号, 报销支付单编号 FROM 报销单表 WHERE 报销单来源 = '合同付款'"));
}

// One form of each kind with seven lines, dated in the last year, pending.
void fillSevenLineForms(const db::Db &db, qint64 forms) {
    const char *kinds[][2] = {{"办学经费", "C001"}, {"专项经费", "ZX-00000001"}, {"课题经费", "KT00001"}};
    for (int k = 0; k < 3; ++k) {
        const qint64 id = forms + 1 + k;
        db.exec(u("INSERT INTO 报销单表 (报销单ID, 报销单编号, 流水号, 部门代号, 报销单类别, 经费类别, 报销日期, 报批日期, "
                  "付款方式, 报销人, 报销人姓名) VALUES (?, ?, ?, 'D001', ?, ?, ?, ?, '现金', 'E0001', '员工1')"),
                {id, u("BX-SEVEN-%1").arg(k), id, u(kinds[k][0]), u(kinds[k][1]), QDate(kLastYear, 6, 1),
                 QDate(kLastYear, 6, 2)});
        for (int line = 1; line <= 7; ++line)
            db.exec(u("INSERT INTO 报销单明细 (报销单ID, 科目代号, 金额) VALUES (?, ?, ?)"),
                    {id, u("S%1").arg(line * 3, 2, 10, QLatin1Char('0')), u("123.45")});
    }
    // The forms were given their ids: new ones follow them.
    if (db.dialect().isPostgres())
        db.exec(u("SELECT setval(pg_get_serial_sequence('报销单表', '报销单id'), (SELECT MAX(报销单ID) FROM 报销单表))"));
}

void inOneTransaction(const db::Db &db, const std::function<void()> &work) {
    db::Transaction tx(db);
    work();
    tx.commit();
}

}  // namespace

QString department(int n) { return padded("D", n, 3); }
QString employee(int n) { return padded("E", n, 4); }
QString post(int n) { return padded("P", n, 3); }
QString category(int n) { return padded("C", n, 3); }
QString item(int n) { return padded("S", n, 2); }
QString special(int n) { return padded("ZX-", n, 8); }
QString project(int n) { return padded("KT", n, 5); }
QString managed(int n) { return padded("DG-", n, 6); }
QString quota(int n) { return padded("ED-", n, 8); }

qint64 sevenLineForm(const db::Db &db, int kind) {
    return db.scalar(u("SELECT 报销单ID FROM 报销单表 WHERE 报销单编号 = ?"), {u("BX-SEVEN-%1").arg(kind)}).toLongLong();
}

void fill(const db::Db &db, qint64 lines) {
    QElapsedTimer t;
    t.start();
    const qint64 forms = (lines > 0 ? lines : kDefaultLines) / 4;
    const Fill f(db, kFirstYear);
    db::applySchema(db);
    inOneTransaction(db, [&] {
        fillOrganisation(f);
        fillMasterDataAndPlans(db, f);
        fillFunds(f);
        fillReceipts(f);
    });
    const Forms formSql(f, forms);
    for (int chunk = 0; chunk < kChunks; ++chunk) {
        const qint64 first = forms * chunk / kChunks + 1, last = forms * (chunk + 1) / kChunks;
        inOneTransaction(db, [&] { fillForms(f, formSql, first, last); });
        if (chunk % 12 == 11)
            std::printf("forms of %d: %.0f s\n", kFirstYear + chunk / 12, double(t.elapsed()) / 1000.0), std::fflush(stdout);
    }
    inOneTransaction(db, [&] {
        fillSheets(db);
        fillSevenLineForms(db, forms);
    });
    settleFill(db);
    std::printf("fill: %lld lines, %.1f s\n", (long long)forms * 4, double(t.elapsed()) / 1000.0);
}

qint64 filledLines(const db::Db &db) { return (sevenLineForm(db, 0) - 1) * 4; }

bool addToInstitution(const db::Db &db, const QString &lines, const char *what,
                      const std::function<bool(const db::Db &)> &present,
                      const std::function<void(const db::Db &)> &add) {
    const bool empty = !hasTable(db, u("报销单表"));
    if (lines != u("0") && (empty || filledLines(db) <= 0))
        fill(db, lines.toLongLong());
    else if (empty)
        db::applySchema(db);
    else
        db::upgradeSystemDatabase(db);
    return addOnce(db, what, present, add);
}

}  // namespace bench::institution
