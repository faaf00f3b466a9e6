// The lines of the demo's department plans, written as the program writes
// a plan's lines: every line with its twelve months and 年度预算总额 their
// sum, a formula or extraction line with what its formula or share gives.
#include "admin/Demo.h"

#include "platform/script/FormulaRows.h"

namespace admin::demo {

void insertPlanLines(const db::Db &db, const QString &plan, const std::vector<DemoPlanLine> &lines) {
    std::vector<script::ListRow> rows;
    std::vector<std::vector<Money>> figures;
    for (const DemoPlanLine &l : lines) {
        script::ListRow row;
        row.formula = l.formula;
        row.extraction = l.extraction;
        if (!l.share.isNull())
            row.share = script::rationalOf(Money::fromVariant(l.share));
        rows.push_back(row);
        figures.emplace_back(l.months.begin(), l.months.end());
    }
    const std::vector<std::vector<script::CellResult>> cells = script::evaluateRows(rows, figures, 12);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const DemoPlanLine &l = lines[i];
        QVariantList values{plan, int(i + 1), l.subject, l.source, db::orNull(l.formula), db::orNull(l.extraction), l.share};
        Money total;
        for (const script::CellResult &month : cells[i]) {
            if (!month.ok())
                throw db::DbError(-1, plan + QStringLiteral("：") + month.error->description);
            total += month.value;
            values << QVariant::fromValue(month.value);
        }
        values << QVariant::fromValue(total);
        db.exec(QStringLiteral("INSERT INTO 预算详细 (计划编号, 序, 科目代码, 数据来源, 公式, 数据代号, 提取比例, 一月, 二月, "
                               "三月, 四月, 五月, 六月, 七月, 八月, 九月, 十月, 十一月, 十二月, 年度预算总额) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                values);
    }
}

}  // namespace admin::demo
