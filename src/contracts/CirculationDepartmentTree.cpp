#include "contracts/CirculationDepartmentTree.h"

#include "platform/ui/controls/TreeView.h"

#include <QHash>
#include <QSet>
#include <QSqlRecord>

namespace contracts::circulation {

namespace {

struct Department {
    QString name, superior;
    bool flagged = false;
};

// Current departments with the superior of their open link; a department
// without any link is a top department, one whose links have all ended is
// left out. Of two open links the first read counts.
struct Departments {
    QHash<QString, Department> byCode;
    QStringList codes;  // in code order
};

Departments readDepartments(const db::Db &db) {
    const auto rows = db.rows(
        QStringLiteral("SELECT d.职能部门编号, d.职能部门名称, l.上级部门编号, d.发票领用"
                       " FROM 职能部门new d LEFT JOIN 上级部门new l ON l.职能部门编号 = d.职能部门编号"
                       " WHERE l.终止日期 IS NULL AND d.终止日期 IS NULL"
                       " ORDER BY d.职能部门编号, l.上级部门编号"));
    Departments out;
    for (const QSqlRecord &r : rows) {
        const QString code = r.value(0).toString();
        if (out.byCode.contains(code))
            continue;
        out.byCode.insert(code, {r.value(1).toString(), r.value(2).toString().trimmed(), r.value(3).toInt() == 1});
        out.codes << code;
    }
    return out;
}

class Builder {
public:
    explicit Builder(const Departments &departments) : departments_(departments) {}

    std::vector<TreeDepartment> build() {
        for (const QString &code : departments_.codes)
            if (departments_.byCode.value(code).flagged)
                add(code);
        return std::move(out_);
    }

private:
    // Adds the department after the missing part of its superior chain;
    // `climbing` holds the departments waiting below on this climb, so a
    // cycle is cut where it closes.
    void add(const QString &code) {
        if (added_.contains(code))
            return;
        const Department d = departments_.byCode.value(code);
        climbing_.insert(code);
        QString parent = d.superior;
        if (!parent.isEmpty() && !added_.contains(parent)) {
            if (departments_.byCode.contains(parent) && !climbing_.contains(parent))
                add(parent);
            if (!added_.contains(parent))
                parent.clear();
        }
        climbing_.remove(code);
        added_.insert(code);
        out_.push_back({QStringLiteral("B") + code, parent.isEmpty() ? QString() : QStringLiteral("B") + parent,
                        code + QLatin1Char(' ') + d.name});
    }

    const Departments &departments_;
    QSet<QString> added_, climbing_;
    std::vector<TreeDepartment> out_;
};

}  // namespace

std::vector<TreeDepartment> circulationDepartments(const db::Db &db) {
    const Departments departments = readDepartments(db);
    return Builder(departments).build();
}

void FillCirculationDepartmentTree(TreeView *tree) {
    const std::vector<TreeDepartment> nodes = circulationDepartments(db::Db::shared());
    tree->Nodes().Clear();
    for (const TreeDepartment &n : nodes)
        tree->Nodes().Add(n.parentKey, n.parentKey.isEmpty() ? tvwLast : tvwChild, n.key, n.text, 1);
}

}  // namespace contracts::circulation
