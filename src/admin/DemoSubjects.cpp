// The finance subjects of the demo institution: an expense tree under 501
// (one subject ended) and an income tree under 401, with their kind flags,
// and a few invoice subjects mapped onto them.
#include "admin/Demo.h"

#include <QDate>
#include <QDateTime>

namespace admin::demo {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

QVariant orNull(const char *s) { return db::orNull(u(s)); }

const QDateTime kEntered(QDate(2021, 1, 4), QTime(9, 0));

}  // namespace

void fillSubjects(const db::Db &db, QTextStream &out) {
    enum Kind { Budget, Income };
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
    for (const Subj &s : subjects) {
        const bool budget = s.kind == Budget;
        db.exec(QStringLiteral("INSERT INTO 财务科目 (科目代号, 科目名称, 备注, 终止日期, CzyDH, updatedate, 上级科目代号, "
                               "预算, 非预算, 冲成本, 向公司借款, 其他, 费用类别, 支出项, 科目属性) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, ?, ?, ?)"),
                {u(s.code), u(s.name), s.ended.isValid() ? QVariant(u("自2024年起不再使用")) : QVariant(),
                 db::orNull(s.ended), u("1002"), kEntered, orNull(s.parent),
                 budget ? 1 : 0, budget ? 0 : 1, orNull(s.category), budget ? 1 : 0,
                 budget ? u("支出") : u("收入")});
    }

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

    out << "财务科目：" << std::size(subjects) << " 个科目（1 个已终止），" << std::size(mappings)
        << " 条票据科目转换\n";
}

}  // namespace admin::demo
