#include "core/SubjectTree.h"

#include "platform/db/Db.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/util/Dates.h"

#include <QHash>

namespace core {

QString subjectKey(const QString &code) { return QStringLiteral("$") + code; }

QString subjectCodeFromKey(const QString &key) { return key.startsWith(QLatin1Char('$')) ? key.mid(1) : key; }

QString subjectText(const QString &code, const QString &name) { return code + QLatin1Char(' ') + name; }

std::vector<SubjectRow> readSubjects(EndedSubjects ended) {
    QString sql = QStringLiteral("SELECT 科目代号, 科目名称, 备注, 上级科目代号, 终止日期 FROM 财务科目");
    if (ended == EndedSubjects::Exclude)
        sql += QStringLiteral(" WHERE 终止日期 IS NULL");
    sql += QStringLiteral(" ORDER BY length(科目代号), 科目代号");
    std::vector<SubjectRow> out;
    QSqlQuery q = db::Db::shared().exec(sql);
    while (q.next()) {
        SubjectRow r;
        r.code = q.value(0).toString();
        r.name = q.value(1).toString();
        r.remark = q.value(2).toString();
        r.parentCode = q.value(3).toString();
        r.endDate = dates::dateFromDb(q.value(4));
        out.push_back(std::move(r));
    }
    return out;
}

namespace {

// For each row the index of the row it hangs under, or -1 for the top level:
// the parent's index when the parent is in the list, with loops cut so that
// their members stand at the top level.
std::vector<int> effectiveParents(const std::vector<const SubjectRow *> &rows) {
    QHash<QString, int> indexOf;
    for (int i = 0; i < int(rows.size()); ++i)
        indexOf.insert(rows[size_t(i)]->code, i);
    const int n = int(rows.size());
    std::vector<int> parent(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        const QString &p = rows[size_t(i)]->parentCode;
        if (!p.isEmpty())
            parent[size_t(i)] = indexOf.value(p, -1);
    }
    // Walk each parent chain once; a chain that comes back to a row of the
    // walk in progress has found a loop, whose members lose their parent.
    enum : char { Unseen, OnPath, Done };
    std::vector<char> state(size_t(n), Unseen);
    std::vector<bool> inLoop(size_t(n), false);
    for (int start = 0; start < n; ++start) {
        std::vector<int> path;
        int j = start;
        while (j != -1 && state[size_t(j)] == Unseen) {
            state[size_t(j)] = OnPath;
            path.push_back(j);
            j = parent[size_t(j)];
        }
        if (j != -1 && state[size_t(j)] == OnPath) {
            for (auto it = path.rbegin(); it != path.rend(); ++it) {
                inLoop[size_t(*it)] = true;
                if (*it == j)
                    break;
            }
        }
        for (int p : path)
            state[size_t(p)] = Done;
    }
    for (int i = 0; i < n; ++i)
        if (inLoop[size_t(i)])
            parent[size_t(i)] = -1;
    return parent;
}

}  // namespace

std::vector<SubjectTreeEntry> arrangeSubjectTree(const std::vector<SubjectRow> &rows) {
    std::vector<const SubjectRow *> unique;
    QHash<QString, bool> seen;
    for (const SubjectRow &r : rows) {
        if (seen.contains(r.code))
            continue;
        seen.insert(r.code, true);
        unique.push_back(&r);
    }
    const std::vector<int> parent = effectiveParents(unique);
    const int n = int(unique.size());
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    std::vector<int> roots;
    for (int i = 0; i < n; ++i)
        (parent[size_t(i)] == -1 ? roots : children[size_t(parent[size_t(i)])]).push_back(i);

    std::vector<SubjectTreeEntry> out;
    out.reserve(size_t(n));
    // Depth first with an explicit stack; children pushed in reverse so that
    // they come out in list order.
    std::vector<std::pair<int, int>> stack;  // row index, depth
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [i, depth] = stack.back();
        stack.pop_back();
        const SubjectRow &r = *unique[size_t(i)];
        SubjectTreeEntry e;
        e.row = r;
        e.key = subjectKey(r.code);
        e.text = subjectText(r.code, r.name);
        e.parentKey = parent[size_t(i)] == -1 ? QString() : subjectKey(unique[size_t(parent[size_t(i)])]->code);
        e.depth = depth;
        out.push_back(std::move(e));
        const auto &kids = children[size_t(i)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

void fillSubjectTree(TreeView *tree, const std::vector<SubjectRow> &rows,
                     const std::function<void(Node *, const SubjectRow &)> &decorate) {
    tree->Nodes().Clear();
    for (const SubjectTreeEntry &e : arrangeSubjectTree(rows)) {
        Node *n = e.parentKey.isEmpty() ? tree->Nodes().Add(QString(), tvwLast, e.key, e.text, 1)
                                        : tree->Nodes().Add(e.parentKey, tvwChild, e.key, e.text, 1);
        if (n && decorate)
            decorate(n, e.row);
    }
}

}  // namespace core
