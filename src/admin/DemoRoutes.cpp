// The approval routes of the school funds: per category one template for
// every amount, or a small and a large band, each with its steps through the
// finance office and, for large amounts, the president; one ended template.
#include "admin/Demo.h"

#include <QDate>

namespace admin::demo {

void fillRoutes(const db::Db &db, QTextStream &out) {
    struct Template {
        const char *code, *name, *category;
        int lower, upper;
        std::vector<std::pair<const char *, const char *>> steps;  // department, post
        QDate ended;
    };
    const Template templates[] = {
        {"B0001", "教学经费小额报销", "01", 0, 5000, {{"002", "002002"}, {"002", "002001"}}, {}},
        {"B0002", "教学经费大额报销", "01", 5000, 0, {{"002", "002002"}, {"002", "002001"}, {"001", "001001"}}, {}},
        {"B0003", "科研经费报销", "02", 0, 0, {{"002", "002002"}, {"002", "002001"}}, {}},
        {"B0004", "行政经费一万元以下", "03", 0, 10000, {{"002", "002001"}}, {}},
        {"B0005", "行政经费一万元以上", "03", 10000, 0, {{"002", "002001"}, {"001", "001001"}}, {}},
        {"B0006", "后勤经费报销", "04", 0, 0, {{"002", "002002"}, {"002", "002001"}}, {}},
        {"B0007", "后勤经费报销（旧）", "04", 0, 0, {{"001", "001001"}}, QDate(2024, 12, 31)},
        {"B0008", "学生活动经费报销", "05", 0, 0, {{"002", "002002"}}, {}},
    };
    const QDate start(2024, 1, 1);
    int steps = 0;
    for (int i = 0; i < int(std::size(templates)); ++i) {
        const Template &t = templates[i];
        db.exec(QStringLiteral("INSERT INTO 经费报销路径设置 (路径编号, 流水号, 路径名称, 经费类别编号, 金额下限, 金额上限, "
                               "开始日期, 终止日期, CzyDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '超级用户', ?)"),
                {QString::fromUtf8(t.code), i + 1, QString::fromUtf8(t.name), QString::fromUtf8(t.category), t.lower,
                 t.upper, start, db::orNull(t.ended), start});
        int number = 0;
        for (const auto &[department, post] : t.steps) {
            db.exec(QStringLiteral("INSERT INTO 经费报销审批路径详细 (路径编号, 序, 部门, 岗位, 开始日期, CzyDH, UpdateDate) "
                                   "VALUES (?, ?, ?, ?, ?, '超级用户', ?)"),
                    {QString::fromUtf8(t.code), ++number, QString::fromUtf8(department), QString::fromUtf8(post), start,
                     start});
            ++steps;
        }
    }
    out << "报销审批路径：" << std::size(templates) << " 个，其中 1 个已终止，审批环节 " << steps << " 个\n";
}

}  // namespace admin::demo
