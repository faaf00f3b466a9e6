#include "core/SubjectTree.h"

#include "platform/db/Db.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/util/Dates.h"

#include <QHash>

namespace core {

QString subjectKey(const QString &code) { return QStringLiteral("$") + code; }

QString subjectCodeFromKey(const QString &key) { return key.startsWith(QLatin1Char('$')) ? key.mid(1) : key; }

QString subjectText(const QString &code, const QString &name) { return code + QLatin1Char(' ') + name; }

const db::RecordShape &FinanceSubject::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(QStringLiteral("财务科目"), QStringLiteral("科目代号"));
    return shape;
}

namespace {

// What the tree shows of a subject, then its whole row for its image.
QString subjectColumns() {
    return QStringLiteral("SELECT 科目代号, 科目名称, 备注, 上级科目代号, 终止日期, ") +
           FinanceSubject::shape().selectList() + QStringLiteral(" FROM 财务科目");
}

SubjectRow subjectRowOf(const QSqlRecord &row, db::Image<FinanceSubject> image) {
    SubjectRow r;
    r.code = row.value(0).toString();
    r.name = row.value(1).toString();
    r.remark = row.value(2).toString();
    r.parentCode = row.value(3).toString();
    r.endDate = dates::dateFromDb(row.value(4));
    r.image = std::move(image);
    return r;
}

}  // namespace

std::vector<SubjectRow> readSubjects(const db::Db &db, EndedSubjects ended) {
    QString sql = subjectColumns();
    if (ended == EndedSubjects::Exclude)
        sql += QStringLiteral(" WHERE 终止日期 IS NULL");
    sql += QStringLiteral(" ORDER BY length(科目代号), 科目代号");
    std::vector<SubjectRow> out;
    QSqlQuery q = db.exec(sql);
    while (q.next()) {
        const QSqlRecord row = q.record();
        out.push_back(subjectRowOf(row, FinanceSubject::imageOf(row)));
    }
    return out;
}

std::optional<SubjectRow> readSubject(const db::Db &db, const QString &code) {
    const auto rows = db.rows(subjectColumns() + QStringLiteral(" WHERE 科目代号 = ?"), {code});
    if (rows.empty())
        return std::nullopt;
    return subjectRowOf(rows.front(), FinanceSubject::imageOf(rows.front()));
}

namespace {

// Whether `node` is `from` or one of the subjects above it.
bool isSelfOrAbove(int node, int from, const std::vector<int> &parent) {
    for (int j = from; j != -1; j = parent[size_t(j)])
        if (j == node)
            return true;
    return false;
}

}  // namespace

SubjectTreeLayout arrangeSubjectTree(const std::vector<SubjectRow> &rows, BrokenParents broken) {
    std::vector<const SubjectRow *> unique;
    QHash<QString, int> indexOf;
    for (const SubjectRow &r : rows) {
        if (indexOf.contains(r.code))
            continue;
        indexOf.insert(r.code, int(unique.size()));
        unique.push_back(&r);
    }
    const int n = int(unique.size());

    // Subjects are hung under their parents from the last one back to the
    // first. A parent that does not exist, or one that would close a loop,
    // either stops the building there (the subjects handled so far keep their
    // places, that one and those before it stay at the top level) or leaves
    // only that subject at the top level. The parent links stay a forest
    // throughout, so every walk up them ends.
    SubjectTreeLayout out;
    std::vector<int> parent(size_t(n), -1);
    for (int i = n - 1; i >= 0; --i) {
        const SubjectRow &r = *unique[size_t(i)];
        if (r.parentCode.isEmpty())
            continue;
        const int p = indexOf.value(r.parentCode, -1);
        QString problem;
        if (p == -1)
            problem = QStringLiteral("科目 %1 的上级科目 %2 不存在").arg(r.code, r.parentCode);
        else if (isSelfOrAbove(i, p, parent))
            problem = QStringLiteral("科目 %1 与上级科目 %2 形成循环").arg(r.code, r.parentCode);
        if (problem.isEmpty()) {
            parent[size_t(i)] = p;
            continue;
        }
        out.stoppedBy = problem;  // going back, the last one said is the first row's
        if (broken == BrokenParents::StopBuilding)
            break;
    }

    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    std::vector<int> roots;
    for (int i = 0; i < n; ++i)
        (parent[size_t(i)] == -1 ? roots : children[size_t(parent[size_t(i)])]).push_back(i);

    out.entries.reserve(size_t(n));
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
        out.entries.push_back(std::move(e));
        const auto &kids = children[size_t(i)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

QString fillSubjectTree(TreeView *tree, const std::vector<SubjectRow> &rows,
                        const std::function<void(Node *, const SubjectRow &)> &decorate, BrokenParents broken) {
    tree->Nodes().Clear();
    const SubjectTreeLayout layout = arrangeSubjectTree(rows, broken);
    for (const SubjectTreeEntry &e : layout.entries) {
        Node *n = e.parentKey.isEmpty() ? tree->Nodes().Add(QString(), tvwLast, e.key, e.text, 1)
                                        : tree->Nodes().Add(e.parentKey, tvwChild, e.key, e.text, 1);
        if (n && decorate)
            decorate(n, e.row);
    }
    return layout.stoppedBy;
}

}  // namespace core
