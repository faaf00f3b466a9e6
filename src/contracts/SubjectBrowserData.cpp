/*
 * Turns what the subject browser asks for into one query on 财务科目 and returns the matching subjects
 * with their ancestors. browsingFor packs the caller's words into a SubjectBrowsing;
 * readBrowsedSubjects builds a seed query from it and lets a recursive query climb from those
 * codes to the top. The kind word ends up in the SQL text as a column name, so it must pass
 * flagColumn first, while the other criteria are bound as values.
 */
#include "contracts/SubjectBrowserData.h"

#include <QSqlRecord>

namespace contracts {

namespace {

// The flag column of a kind word, from a fixed list; empty for any other word.
QString flagColumn(const QString &kind) {
    static const QStringList kFlags{QStringLiteral("预算"), QStringLiteral("非预算"), QStringLiteral("冲成本"),
                                    QStringLiteral("向公司借款"), QStringLiteral("其他")};
    // The word returned is both the kind and the column's name, so a new kind needs a flag column
    // spelled exactly like its entry in this list.
    return kFlags.contains(kind) ? kind : QString();
}

}  // namespace

bool isSubjectKindWord(const QString &kind) { return !flagColumn(kind).isEmpty(); }

SubjectBrowsing browsingFor(const QString &kind, const QString &expenseCategory, const QString &sharingWord,
                            const QString &departmentCode, const QDateTime &at) {
    SubjectBrowsing b;
    b.kind = kind;
    b.expenseCategory = expenseCategory;
    b.withinBudgetSystems = kind == QStringLiteral("预算") && sharingWord != QStringLiteral("分摊单");
    b.departmentCode = departmentCode;
    b.at = at;
    return b;
}

std::vector<core::SubjectRow> readBrowsedSubjects(const db::Db &db, const SubjectBrowsing &browsing) {
    const QString flag = flagColumn(browsing.kind);
    // An empty flag would leave a condition with no column before "= 1", which is not valid SQL.
    if (flag.isEmpty())
        return {};
    QString listed = QStringLiteral("SELECT 科目代号 FROM 财务科目 WHERE %1 = 1").arg(flag);
    // Values bind by position, so each condition adds its text and its values together: a category
    // with the budget restriction binds category, department, at, at.
    QVariantList values;
    if (!browsing.expenseCategory.isEmpty()) {
        listed += QStringLiteral(" AND 费用类别 = ?");
        values << browsing.expenseCategory;
    }
    if (browsing.withinBudgetSystems) {
        listed += QStringLiteral(
            " AND 科目代号 IN (SELECT d.明细科目代号 FROM 预算体系明细表 d"
            " INNER JOIN 预算体系索引 s ON d.体系ID = s.ID"
            " INNER JOIN 职能部门new f ON f.职能部门类别代号 = s.部门类别代号"
            " WHERE f.职能部门编号 = ? AND s.起始日期 <= ? AND (s.终止日期 IS NULL OR s.终止日期 > ?))");
        values << browsing.departmentCode << browsing.at << browsing.at;
    }
    // The chain of parents is walked in the database; UNION drops a code met
    // again, so a loop of parent codes ends the walk.
    const QString sql = QStringLiteral(
                            "WITH RECURSIVE chain(code) AS (%1"
                            " UNION SELECT s.上级科目代号 FROM 财务科目 s INNER JOIN chain c ON s.科目代号 = c.code"
                            " WHERE s.上级科目代号 IS NOT NULL)"
                            " SELECT 科目代号, 科目名称, 上级科目代号 FROM 财务科目"
                            " WHERE 科目代号 IN (SELECT code FROM chain) ORDER BY 科目代号")
                            .arg(listed);
    std::vector<core::SubjectRow> out;
    for (const QSqlRecord &r : db.rows(sql, values)) {
        core::SubjectRow row;
        row.code = r.value(0).toString();
        row.name = r.value(1).toString();
        row.parentCode = r.value(2).toString();
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace contracts
