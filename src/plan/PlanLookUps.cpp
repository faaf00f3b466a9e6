/*
 * Builds small SELECT statements from table and column names given by the caller. Names cannot be
 * bound as parameters and go into the SQL text, so both look-ups first pass them through
 * requireLookUp, which throws unless the fixed list holds them. The compared values are bound.
 */
#include "plan/PlanLookUps.h"

#include "platform/db/SqlNames.h"

#include <QMap>
#include <QSet>

namespace plan {

namespace {

// The pairs that the look-ups may name: a table and the columns read or
// compared in it.
const QMap<QString, QSet<QString>> &lookUpColumns() {
    // Built on the first call and shared afterwards. A new look-up needs its table and each column
    // it reads, compares or sorts by entered here.
    static const QMap<QString, QSet<QString>> columns{
        {QStringLiteral("职能部门类别"), {QStringLiteral("ID"), QStringLiteral("部门类别代号"), QStringLiteral("部门类别名称")}},
        {QStringLiteral("职能部门new"),
         {QStringLiteral("职能部门编号"), QStringLiteral("职能部门名称"), QStringLiteral("职能部门ID"),
          QStringLiteral("职能部门类别代号")}},
        {QStringLiteral("岗位信息new"),
         {QStringLiteral("岗位代号"), QStringLiteral("岗位名称"), QStringLiteral("职能部门代号"), QStringLiteral("工号")}},
        {QStringLiteral("员工档案"), {QStringLiteral("工号"), QStringLiteral("姓名")}},
        {QStringLiteral("财务科目"), {QStringLiteral("科目代号"), QStringLiteral("科目名称")}},
        {QStringLiteral("预算体系索引"),
         {QStringLiteral("ID"), QStringLiteral("体系编号"), QStringLiteral("体系名称"), QStringLiteral("预算计划字"),
          QStringLiteral("部门类别代号")}},
        {QStringLiteral("预算体系明细表"),
         {QStringLiteral("ID"), QStringLiteral("序"), QStringLiteral("明细科目代号"), QStringLiteral("科目名称")}},
        {QStringLiteral("公式表"), {QStringLiteral("ID"), QStringLiteral("体系明细ID")}},
        {QStringLiteral("预算审核路径设置"), {QStringLiteral("ID"), QStringLiteral("环节序号")}},
        {QStringLiteral("编辑列表信息"),
         {QStringLiteral("ID"), QStringLiteral("NewAdd_Text"), QStringLiteral("Index_Text")}},
    };
    return columns;
}

}  // namespace

void requireLookUp(const QString &table, const QStringList &columns) {
    const auto it = lookUpColumns().constFind(table);
    bool known = it != lookUpColumns().constEnd();
    // known is tested first, so the iterator is not dereferenced when the table was not found.
    for (const QString &c : columns)
        known = known && db::isPlainName(c) && it->contains(c);
    if (!known)
        throw db::DbError(-1, QStringLiteral("不能按“%1”查找“%2”").arg(table, columns.join(QStringLiteral("、"))));
}

QString lookUpValue(const db::Db &db, const QString &table, const QString &field, const QString &value,
                    const QString &returnField) {
    requireLookUp(table, {field, returnField});
    // Sorting before LIMIT 1 makes the answer the same each time when several rows match.
    return db
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %1 LIMIT 1").arg(returnField, table, field),
                {value})
        .toString();
}

QStringList listValues(const db::Db &db, const QString &table, const QString &field, const QString &orderBy,
                       const QString &indexText) {
    const QString order = orderBy.isEmpty() ? field : orderBy;
    QStringList columns{field, order};
    // Index_Text is checked like the other columns. Just the edit list table has it in the list
    // above, so a non-empty indexText with another table throws.
    if (!indexText.isEmpty())
        columns << QStringLiteral("Index_Text");
    requireLookUp(table, columns);
    const QString where = indexText.isEmpty() ? QString() : QStringLiteral(" WHERE Index_Text = ?");
    QStringList out;
    // The statement has a placeholder exactly when indexText is not empty, and the bound list
    // follows the same test; the two must stay in step.
    for (const QSqlRecord &r : db.rows(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4").arg(field, table, where, order),
                                       indexText.isEmpty() ? QVariantList{} : QVariantList{indexText}))
        out << r.value(0).toString();
    return out;
}

}  // namespace plan
