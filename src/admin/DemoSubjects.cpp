// The finance subjects of the demo institution: an expense tree under 501
// (one subject ended) and an income tree under 401, with their kind flags,
// and a few invoice subjects mapped onto them.
#include "admin/Demo.h"

#include <QDate>
#include <QDateTime>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

// Lets the tables below hold plain literals: the text is decoded first, then db::orNull decides
// what is bound. The end date goes to db::orNull directly.
QVariant orNull(const char *s) { return db::orNull(u(s)); }

// One fixed entry time for subjects and mappings alike, so repeated fills write the same stamp.
const QDateTime kEntered(QDate(2021, 1, 4), QTime(9, 0));

}  // namespace

// Plain inserts with no look for existing rows, so a second run attempts the same codes again. The
// plan lines of fillPlan repeat codes and names such as 5010201 办公费; change them together.
void fillSubjects(const db::Db &db, QTextStream &out) {
    // The kind decides 预算, 非预算, 支出项 and 科目属性. Budget sets 预算 and 支出项, Income sets 非预算, and the two
    // line kinds leave all three at 0, differing only in 收入 or 支出.
    enum Kind { Budget, Income, IncomeLine, CostLine };
    // parent holds the code of another row; a default-constructed ended means the subject is still
    // in use.
    struct Subj { const char *code; const char *name; const char *parent; Kind kind; const char *category; QDate ended; };
    const Subj subjects[] = {
        {"501", "教育事业支出", "", Budget, "", {}},
        {"50101", "工资福利支出", "501", Budget, "工资福利", {}},
        {"5010101", "基本工资", "50101", Budget, "工资福利", {}},
        {"5010102", "津贴补贴", "50101", Budget, "工资福利", {}},
        {"50102", "商品和服务支出", "501", Budget, "商品和服务", {}},
        {"5010201", "办公费", "50102", Budget, "商品和服务", {}},
        {"5010202", "印刷费", "50102", Budget, "商品和服务", {}},
        {"5010203", "差旅费", "50102", Budget, "商品和服务", {}},
        {"5010204", "会议费", "50102", Budget, "商品和服务", {}},
        {"5010205", "培训费", "50102", Budget, "商品和服务", {}},
        {"5010206", "招待费", "50102", Budget, "商品和服务", QDate(2023, 12, 31)},
        {"50103", "资本性支出", "501", Budget, "资本性支出", {}},
        {"5010301", "设备购置费", "50103", Budget, "资本性支出", {}},
        {"5010302", "图书资料费", "50103", Budget, "资本性支出", {}},
        {"401", "事业收入", "", Income, "", {}},
        {"40101", "科研收入", "401", Income, "收入", {}},
    };
    // The lines of the budget systems beyond those trees: income and cost of
    // the property offices, collections for others, totals and shares set
    // aside. Plans and their execution name them; no form is booked to them.
    const Subj lines[] = {
        {"6001", "事业收入", "", IncomeLine, "", {}},
        {"6051", "其他业务收入", "", IncomeLine, "", {}},
        {"6401.11", "主营业务成本", "", CostLine, "", {}},
        {"6601", "管理费用", "", CostLine, "", {}},
        {"2241", "代收代付款", "", IncomeLine, "", {}},
        {"2901", "提取发展基金", "", CostLine, "", {}},
        {"5019", "支出合计", "", CostLine, "", {}},
        {"9000", "收支结余", "", CostLine, "", {}},
        {"9101", "支出小计", "", CostLine, "", {}},
        {"9102", "收支差额", "", CostLine, "", {}},
        {"9103", "办公费预留", "", CostLine, "", {}},
        {"9104", "设备费分摊", "", CostLine, "", {}},
    };
    // The trees go first, and within them each parent stands before its children, so 501 is
    // written before 50101 and that before 5010101.
    std::vector<Subj> all(std::begin(subjects), std::end(subjects));
    all.insert(all.end(), std::begin(lines), std::end(lines));
    for (const Subj &s : all) {
        const bool budget = s.kind == Budget;
        const bool income = s.kind == Income;
        // Values bind by position: twelve for fifteen columns, as three flags are literal zeros.
        // The remark is fixed text that fits the end date 2023-12-31, so another end date needs
        // its own wording. In the last value the || is evaluated before the ?:, so both income
        // kinds give 收入.
        db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 备注, 终止日期, CzyDH, updatedate, 上级科目代号, "
                               "预算, 非预算, 冲成本, 向公司借款, 其他, 费用类别, 支出项, 科目属性) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?)"),
                {u(s.code), u(s.name), s.ended.isValid() ? QVariant(u("自2024年起不再使用")) : QVariant(),
                 db::orNull(s.ended), u("1002"), kEntered, orNull(s.parent),
                 budget ? 1 : 0, income ? 1 : 0, orNull(s.category), budget ? 1 : 0,
                 income || s.kind == IncomeLine ? u("收入") : u("支出")});
    }

    // Several invoice subjects may share one finance subject, as 03 and 04 both map to 5010203.
    // subjectName is a copy of that subject's name and must follow it.
    struct Mapping { const char *code; const char *name; const char *subject; const char *subjectName; const char *remark; };
    const Mapping mappings[] = {
        {"01", "办公用品", "5010201", "办公费", ""},
        {"02", "印刷品", "5010202", "印刷费", ""},
        {"03", "交通票据", "5010203", "差旅费", "火车票、机票、长途汽车票"},
        {"04", "住宿票据", "5010203", "差旅费", ""},
        {"05", "会务票据", "5010204", "会议费", ""},
        {"06", "图书发票", "5010302", "图书资料费", "含电子资源"},
    };
    for (const Mapping &m : mappings)
        db.exec(QStringLiteral("INSERT INTO 票据科目转换 (发票科目代号, 发票科目名称, 会计科目代号, 会计科目名称, 备注, "
                               "CzyDH, updatedate) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {u(m.code), u(m.name), u(m.subject), u(m.subjectName), u(m.remark), u("1002"), kEntered});

    // The counts come from the tables, here 28 subjects, 12 of them plan lines, and 6 mappings;
    // the single ended subject is written into the text and must be kept in step by hand.
    out << "财务科目：" << all.size() << " 个科目（1 个已终止，" << std::size(lines) << " 个预算体系的计划行），"
        << std::size(mappings) << " 条票据科目转换\n";
}

}  // namespace admin::demo
