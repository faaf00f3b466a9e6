/*
 * Reads the current departments as a flat list with parent codes and turns it into a depth-first
 * node list that a tree control can add in one pass. The order is set in the SQL and kept by the
 * index lists of TreeBuilder, so the tree step sorts nothing. The rest reads the posts of a
 * department and formats them as list text, which postTextFromItem and postCodeFromItem take apart
 * again.
 */
#include "masterdata/DepartmentData.h"

#include <QHash>
#include <QSet>

namespace masterdata {

namespace {

QString orderClause(DepartmentOrder order) {
    switch (order) {
    case DepartmentOrder::DisplayPosition:
        // The CASE puts empty positions first by itself, wherever the database would sort NULL.
        return QStringLiteral(" ORDER BY CASE WHEN d.显示协调位置 IS NULL THEN 0 ELSE 1 END, d.显示协调位置, d.职能部门编号");
    case DepartmentOrder::Code:
        return QStringLiteral(" ORDER BY d.职能部门编号");
    case DepartmentOrder::CodeLengthThenCode:
        return QStringLiteral(" ORDER BY length(d.职能部门编号), d.职能部门编号");
    }
    return QString();
}

// Adds the subtree below `parent` in list order, depth first.
class TreeBuilder {
public:
    // Indexes the entries by parent code; pushing them in list order keeps siblings in that order.
    // Only a reference to the entries is held, so they must outlive the builder.
    explicit TreeBuilder(const std::vector<DepartmentEntry> &entries) : entries_(entries) {
        for (int i = 0; i < static_cast<int>(entries.size()); ++i)
            children_[entries[i].parentCode].push_back(i);
    }

    std::vector<DepartmentNode> build() {
        // The empty parent code gathers the top level. The nodes are moved out, so a builder
        // serves one call.
        addChildren(QString(), QString(), 0);
        return std::move(nodes_);
    }

private:
    void addChildren(const QString &parentCode, const QString &parentKey, int depth) {
        const auto it = children_.constFind(parentCode);
        if (it == children_.constEnd())
            return;
        for (int index : *it) {
            const DepartmentEntry &e = entries_[index];
            // A department appears once; this also ends a loop of links.
            if (e.code.isEmpty() || placed_.contains(e.code))
                continue;
            placed_.insert(e.code);
            const QString key = QStringLiteral("$") + e.code;
            // Entry 0102 below 01 gets the key $0102, the parent key $01 and a depth one more than
            // its parent's.
            nodes_.push_back({key, e.code + QLatin1Char(' ') + e.name, parentKey, depth, e.code, e.name});
            addChildren(e.code, key, depth + 1);
        }
    }

    const std::vector<DepartmentEntry> &entries_;
    QHash<QString, std::vector<int>> children_;
    QSet<QString> placed_;
    std::vector<DepartmentNode> nodes_;
};

}  // namespace

// rn = 1 stands in the ON clause so that departments without a dated link stay; in the WHERE
// clause it would drop them. Their NULL parent is read as an empty string, which the tree takes as
// top level.
std::vector<DepartmentEntry> readCurrentDepartments(const db::Db &db, DepartmentOrder order) {
    // The latest dated link of each department; on equal dates the smallest
    // parent code.
    const QString sql = QStringLiteral(
        "SELECT d.职能部门编号, d.职能部门名称, p.上级部门编号 FROM 职能部门new d "
        "LEFT JOIN (SELECT 职能部门编号, 上级部门编号, ROW_NUMBER() OVER ("
        "PARTITION BY 职能部门编号 ORDER BY 起始日期 DESC, 上级部门编号) AS rn "
        "FROM 上级部门new WHERE 起始日期 IS NOT NULL) p "
        "ON p.职能部门编号 = d.职能部门编号 AND p.rn = 1 "
        "WHERE d.终止日期 IS NULL") + orderClause(order);
    std::vector<DepartmentEntry> out;
    for (const QSqlRecord &r : db.rows(sql))
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString()});
    return out;
}

std::vector<DepartmentNode> buildDepartmentTree(const std::vector<DepartmentEntry> &entries) {
    return TreeBuilder(entries).build();
}

std::vector<DepartmentNode> LoadDepartmentTree(const db::Db &db, DepartmentOrder order) {
    return buildDepartmentTree(readCurrentDepartments(db, order));
}

QString departmentCodeFromKey(const QString &key) {
    return key.startsWith(QLatin1Char('$')) ? key.mid(1) : key;
}

QString PostListItem::text() const {
    return postCode + QLatin1Char(' ') + postName + QLatin1Char('[') + holderId + QLatin1Char(' ') + holderName +
           QLatin1Char(']');
}

std::vector<PostListItem> 获取岗位信息(const db::Db &db, const QString &departmentCode) {
    const auto rows = db.rows(
        QStringLiteral("SELECT 岗位信息new.岗位代号, 岗位信息new.岗位名称, 员工档案.工号, 员工档案.姓名 "
                       "FROM 岗位信息new INNER JOIN 员工档案 ON 岗位信息new.工号 = 员工档案.工号 "
                       "WHERE 岗位信息new.职能部门代号 = ? ORDER BY 岗位信息new.岗位代号"),
        {departmentCode});
    std::vector<PostListItem> out;
    for (const QSqlRecord &r : rows)
        out.push_back({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()});
    return out;
}

QString postTextFromItem(const QString &itemText) {
    // The item "A01 会计[1001 X]" gives "A01 会计" here and "A01" in postCodeFromItem; text without a
    // bracket comes back whole.
    const int bracket = itemText.indexOf(QLatin1Char('['));
    return bracket < 0 ? itemText : itemText.left(bracket);
}

QString postCodeFromItem(const QString &itemText) {
    return postTextFromItem(itemText).section(QLatin1Char(' '), 0, 0);
}

}  // namespace masterdata
