#include "funds/ResearchProjectData.h"

#include "funds/DepartmentPosts.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace funds::research {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

constexpr int kNumberLength = 30;  // KT课题信息.课题编号

// The condition that makes a project writable by its creator.
const char *const kOpenOfUser = "课题编号 = ? AND CZYDH = ? AND COALESCE(锁定, 0) = 0";

const char *const kProjectColumns =
    "ID, 课题编号, 课题名称, 类别, 级别, 课题简介, 负责人, 经费, 来源, 开始时间, 周期, 课题完成形式, "
    "锁定, 锁定日期, 终止日期, CZYDH";

Project projectFrom(const QSqlRecord &r) {
    Project p;
    p.id = r.value(0).toLongLong();
    p.number = r.value(1).toString();
    p.name = r.value(2).toString();
    p.category = r.value(3).toString();
    p.level = r.value(4).toString();
    p.description = r.value(5).toString();
    p.leader = r.value(6).toString();
    p.amount = Money::fromVariant(r.value(7));
    p.source = r.value(8).toString();
    p.start = dates::dateFromDb(r.value(9));
    p.period = r.value(10).toString();
    p.completion = r.value(11).toString();
    p.locked = !r.value(12).isNull() && r.value(12).toInt() != 0;
    p.lockedAt = dates::fromDb(r.value(13));
    p.ended = dates::dateFromDb(r.value(14));
    p.creator = r.value(15).toString();
    return p;
}

// The header values that an insert and an update write, in this order.
QVariantList headerValues(const Project &p) {
    return {p.name, db::orNull(p.category), db::orNull(p.level), db::orNull(p.description), p.leader,
            QVariant::fromValue(p.amount), db::orNull(p.source), db::orNull(p.start), db::orNull(p.period),
            db::orNull(p.completion)};
}

// Holds the project's header row for the rest of the transaction (shared by
// writers of its children, exclusive for its delete and its lock), then
// checks that it is still an open project of the user. The first step of
// every transaction that writes the project or its children.
db::WriteResult guardOpenProject(const db::Db &db, const QString &number, const QString &userId, db::Lock lock) {
    if (!db::lockRow(db, u("KT课题信息"), u("课题编号"), number, lock))
        return db::WriteResult::gone();
    const int open = db.scalar(u("SELECT COUNT(*) FROM KT课题信息 WHERE ") + u(kOpenOfUser), {number, userId}).toInt();
    return open == 1 ? db::WriteResult::done() : db::WriteResult::changedMeanwhile();
}

// Makes the writes of the project's `table` take turns, before a write that
// numbers or changes several of its rows (renumbering, moving a mark): a
// project without rows yet has no row to wait on, so the turn is taken as
// such. Its rows are held too, in the order of their IDs, for the writes
// that wait on a row rather than a turn.
void holdProjectRows(const db::Db &db, const QString &table, const QString &number) {
    db::takeTurn(db, table, number);
    db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY ID").arg(table) + db::lockClause(db, db::Lock::Update),
            {number});
}

// Numbers the rows of `table` of the project 1..n in the order of `ids`,
// then the project's other rows in their stored order.
void renumber(const db::Db &db, const QString &table, const QString &number, std::vector<qint64> ids) {
    const QSet<qint64> listed(ids.begin(), ids.end());
    for (const QSqlRecord &r : db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY 序, ID").arg(table), {number}))
        if (!listed.contains(r.value(0).toLongLong()))
            ids.push_back(r.value(0).toLongLong());
    int seq = 0;
    for (qint64 id : ids)
        db.exec(u("UPDATE %1 SET 序 = ? WHERE ID = ? AND 课题编号 = ?").arg(table), {++seq, id, number});
}

std::vector<qint64> storedOrder(const db::Db &db, const QString &table, const QString &number) {
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY 序, ID").arg(table), {number}))
        ids.push_back(r.value(0).toLongLong());
    return ids;
}

// Runs `write` inside one transaction after the project's guard; commits
// only when it comes back Done.
template <class Write>
db::WriteResult writeOpenProject(const db::Db &db, const QString &number, const QString &userId, db::Lock lock,
                                 Write write) {
    db::Transaction t(db);
    db::WriteResult r = guardOpenProject(db, number, userId, lock);
    if (!r)
        return r;
    r = write();
    if (r)
        t.commit();
    return r;
}

int count(const db::Db &db, const char *sql, const QVariantList &params) {
    return db.scalar(u(sql), params).toInt();
}

}  // namespace

// ------------------------------------------------------------ header

std::vector<Project> listRunningProjects(const db::Db &db) {
    std::vector<Project> out;
    for (const QSqlRecord &r : db.rows(u("SELECT ") + u(kProjectColumns) +
                                       u(" FROM KT课题信息 WHERE 终止日期 IS NULL ORDER BY 课题编号")))
        out.push_back(projectFrom(r));
    return out;
}

std::optional<Project> loadProject(const db::Db &db, const QString &number) {
    const auto rows = db.rows(u("SELECT ") + u(kProjectColumns) + u(" FROM KT课题信息 WHERE 课题编号 = ?"), {number});
    if (rows.empty())
        return std::nullopt;
    return projectFrom(rows.front());
}

NumberCheck checkProjectNumber(const QString &typed) {
    NumberCheck c{typed.trimmed(), {}};
    if (c.number.isEmpty())
        c.reason = u("请输入课题编号");
    else if (std::any_of(c.number.begin(), c.number.end(), [](QChar ch) { return ch.isSpace(); }))
        c.reason = u("课题编号中不能有空格，请核对！");
    else if (c.number.size() > kNumberLength)
        c.reason = u("课题编号不能超过%1个字符，请核对！").arg(kNumberLength);
    return c;
}

QString numberTakenMessage(const QString &number) { return number + u(" 课题编号已经存在，请核对！"); }
QString numberMissingMessage(const QString &number) { return number + u(" 课题编号不存在，请核对！"); }

db::WriteResult insertProject(const db::Db &db, const Project &p, const QString &userId) {
    // The unique index on the number decides, also between two workstations
    // saving one number at the same moment.
    QVariantList values{p.number};
    values += headerValues(p);
    values << userId << QDateTime::currentDateTime();
    try {
        const qint64 id = db.insertReturningId(
            u("INSERT INTO KT课题信息 (课题编号, 课题名称, 类别, 级别, 课题简介, 负责人, 经费, 来源, 开始时间, 周期, "
              "课题完成形式, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            values);
        return db::WriteResult::done(id);
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(numberTakenMessage(p.number));
        throw;
    }
}

db::WriteResult updateProject(const db::Db &db, const Project &p, const QString &userId) {
    QVariantList values = headerValues(p);
    values << QDateTime::currentDateTime() << p.number << userId;
    const int changed = db.execAffected(
        u("UPDATE KT课题信息 SET 课题名称 = ?, 类别 = ?, 级别 = ?, 课题简介 = ?, 负责人 = ?, 经费 = ?, 来源 = ?, "
          "开始时间 = ?, 周期 = ?, 课题完成形式 = ?, UpdateDate = ? WHERE ") + u(kOpenOfUser),
        values);
    if (changed == 1)
        return db::WriteResult::done();
    return count(db, "SELECT COUNT(*) FROM KT课题信息 WHERE 课题编号 = ?", {p.number}) == 0
               ? db::WriteResult::gone()
               : db::WriteResult::changedMeanwhile();
}

bool projectHasBookings(const db::Db &db, const QString &number) {
    return count(db, "SELECT COUNT(*) FROM KT课题到款记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM KT课题划拨记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM 报销单表 WHERE 报销单类别 = ? AND 经费类别 = ?", {u("课题经费"), number}) > 0;
}

db::WriteResult deleteProject(const db::Db &db, const QString &number, const QString &userId) {
    return writeOpenProject(db, number, userId, db::Lock::Update, [&] {
        if (projectHasBookings(db, number))
            return db::WriteResult::refused(number + u(" 课题已有到款、划拨或报销记录，不能删除"));
        for (const char *table : {"KT课题报销审批路径", "KT课题经费计划", "KT课题小组成员", "KT课题信息"})
            db.exec(u("DELETE FROM %1 WHERE 课题编号 = ?").arg(u(table)), {number});
        return db::WriteResult::done();
    });
}

QString lockRefusal(const db::Db &db, const QString &number) {
    const auto project = loadProject(db, number);
    if (!project)
        return numberMissingMessage(number);
    if (planTotal(listPlanLines(db, number)) != project->amount)
        return u("经费计划金额合计与课题经费金额不符，请核对");
    if (count(db, "SELECT COUNT(*) FROM KT课题小组成员 WHERE 课题编号 = ?", {number}) == 0)
        return u("没有设置小组成员");
    if (!project->amount.isZero() && count(db, "SELECT COUNT(*) FROM KT课题报销审批路径 WHERE 课题编号 = ?", {number}) == 0)
        return u("没有设置报销审批环节");
    const int marked = count(db, "SELECT COUNT(*) FROM KT课题小组成员 WHERE 课题编号 = ? AND 报销 = 1", {number});
    const int usable = count(db,
                             "SELECT COUNT(*) FROM KT课题小组成员 WHERE 课题编号 = ? AND 报销 = 1 "
                             "AND 工号 IS NOT NULL AND 工号 <> '' AND 退出日期 IS NULL",
                             {number});
    if (marked == 0)
        return u("没有设置报销初审人");
    if (marked > 1)
        return u("报销初审人只能有一个，请核对");
    if (usable != 1)
        return u("报销初审人必须是从单位岗位中选择的、尚未退出的小组成员，请核对");
    return {};
}

db::WriteResult lockProject(const db::Db &db, const QString &number, const QString &userId) {
    return writeOpenProject(db, number, userId, db::Lock::Update, [&] {
        const QString refusal = lockRefusal(db, number);
        if (!refusal.isEmpty())
            return db::WriteResult::refused(refusal);
        const QDateTime now = QDateTime::currentDateTime();
        return db::oneRowChanged(db.execAffected(
            u("UPDATE KT课题信息 SET 锁定 = 1, 锁定日期 = ?, UpdateDate = ? WHERE ") + u(kOpenOfUser),
            {now, now, number, userId}));
    });
}

// ------------------------------------------------------------ plan lines

std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number) {
    return loadPlanLines(db, {QStringLiteral("KT课题经费计划"), QStringLiteral("课题编号")}, number, PlanOrder::Stored);
}

db::WriteResult savePlanLines(const db::Db &db, const QString &number, const QString &userId,
                              const std::vector<PlanLine> &lines) {
    QSet<QString> seen;
    for (const PlanLine &l : lines)
        if (seen.contains(l.subjectCode))
            return db::WriteResult::refused(l.subjectCode + u(" 这个科目已经存在，请核对"));
        else
            seen.insert(l.subjectCode);
    try {
        return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
            holdProjectRows(db, u("KT课题经费计划"), number);
            QHash<qint64, QString> stored;
            for (const QSqlRecord &r : db.rows(u("SELECT ID, 经费代号 FROM KT课题经费计划 WHERE 课题编号 = ?"), {number}))
                stored.insert(r.value(0).toLongLong(), r.value(1).toString());
            QStringList codes;
            for (const PlanLine &l : lines)
                codes << l.subjectCode;
            const QStringList missing = db::lockRowsInKeyOrder(db, u("财务科目"), u("科目代号"), codes, db::Lock::Share);
            for (const PlanLine &l : lines) {
                if (missing.contains(l.subjectCode))
                    return db::WriteResult::refused(l.subjectCode + u(" 财务科目不存在，请核对"));
                if (l.id != 0 && !stored.contains(l.id))
                    return db::WriteResult::changedMeanwhile();
            }
            // Lines that take each other's subjects (two swapped, say) let go
            // of theirs first, so that no line meets a subject another line
            // is about to give up; each keeps its ID.
            for (const PlanLine &l : lines)
                if (l.id != 0 && stored.value(l.id) != l.subjectCode)
                    db.exec(u("UPDATE KT课题经费计划 SET 经费代号 = NULL WHERE ID = ?"), {l.id});
            for (const PlanLine &l : lines) {
                if (l.id != 0)
                    db.exec(u("UPDATE KT课题经费计划 SET 经费代号 = ?, 经费 = ? WHERE ID = ?"),
                            {l.subjectCode, QVariant::fromValue(l.amount), l.id});
                else
                    db.exec(u("INSERT INTO KT课题经费计划 (课题编号, 经费代号, 经费) VALUES (?, ?, ?)"),
                            {number, l.subjectCode, QVariant::fromValue(l.amount)});
            }
            // One line per subject: another workstation may have stored a
            // line on one of these subjects meanwhile.
            if (count(db,
                      "SELECT COUNT(*) FROM (SELECT 经费代号 FROM KT课题经费计划 WHERE 课题编号 = ? AND 经费代号 IS NOT NULL "
                      "GROUP BY 经费代号 HAVING COUNT(*) > 1) d",
                      {number}) > 0)
                return db::WriteResult::changedMeanwhile();
            return db::WriteResult::done();
        });
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))  // the index says the same as the count above
            return db::WriteResult::changedMeanwhile();
        throw;
    }
}

db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const QString &userId, qint64 lineId) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        return db::oneRowChanged(
            db.execAffected(u("DELETE FROM KT课题经费计划 WHERE ID = ? AND 课题编号 = ?"), {lineId, number}));
    });
}

// ------------------------------------------------------------ approval route

std::vector<RouteStep> listRouteSteps(const db::Db &db, const QString &number) {
    std::vector<RouteStep> out;
    for (const QSqlRecord &r :
         db.rows(u("SELECT r.ID, r.序, r.部门, r.岗位, r.审批人, d.职能部门名称, p.岗位名称 FROM KT课题报销审批路径 r "
                   "LEFT JOIN 职能部门new d ON r.部门 = d.职能部门编号 "
                   "LEFT JOIN 岗位信息new p ON r.岗位 = p.岗位代号 "
                   "WHERE r.课题编号 = ? ORDER BY r.序, r.ID"),
                 {number})) {
        RouteStep s;
        s.id = r.value(0).toLongLong();
        s.seq = r.value(1).toInt();
        s.departmentCode = r.value(2).toString();
        s.postCode = r.value(3).toString();
        s.approver = r.value(4).toString();
        s.departmentName = r.value(5).toString();
        s.postName = r.value(6).toString();
        out.push_back(s);
    }
    return out;
}

db::WriteResult saveRouteStep(const db::Db &db, const QString &number, const QString &userId,
                              const RouteStep &step, const std::vector<qint64> &order) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题报销审批路径"), number);
        if (!postBelongsToDepartment(db, step.postCode, step.departmentCode))
            return db::WriteResult::refused(postNotOfDepartmentText(step.postCode, step.departmentCode));
        qint64 id = step.id;
        if (id != 0) {
            const int changed = db.execAffected(
                u("UPDATE KT课题报销审批路径 SET 部门 = ?, 岗位 = ?, 审批人 = ? WHERE ID = ? AND 课题编号 = ?"),
                {step.departmentCode, step.postCode, db::orNull(step.approver), id, number});
            if (changed != 1)
                return db::WriteResult::changedMeanwhile();
        } else {
            id = db.insertReturningId(
                u("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位, 审批人) VALUES (?, 0, ?, ?, ?)"),
                {number, step.departmentCode, step.postCode, db::orNull(step.approver)});
        }
        std::vector<qint64> ids;
        for (qint64 listed : order)
            ids.push_back(listed == 0 ? id : listed);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        renumber(db, u("KT课题报销审批路径"), number, ids);
        return db::WriteResult::done(id);
    });
}

db::WriteResult deleteRouteStep(const db::Db &db, const QString &number, const QString &userId, qint64 stepId) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题报销审批路径"), number);
        if (db.execAffected(u("DELETE FROM KT课题报销审批路径 WHERE ID = ? AND 课题编号 = ?"), {stepId, number}) != 1)
            return db::WriteResult::changedMeanwhile();
        renumber(db, u("KT课题报销审批路径"), number, storedOrder(db, u("KT课题报销审批路径"), number));
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ members

std::vector<Member> listMembers(const db::Db &db, const QString &number) {
    std::vector<Member> out;
    for (const QSqlRecord &r :
         db.rows(u("SELECT ID, 序, 工号, 姓名, 单位, 职务, 职称, 主要任务, 加入日期, 退出日期, 报销 "
                   "FROM KT课题小组成员 WHERE 课题编号 = ? ORDER BY 序, ID"),
                 {number})) {
        Member m;
        m.id = r.value(0).toLongLong();
        m.seq = r.value(1).toInt();
        m.employeeId = r.value(2).toString();
        m.name = r.value(3).toString();
        m.unit = r.value(4).toString();
        m.role = r.value(5).toString();
        m.title = r.value(6).toString();
        m.task = r.value(7).toString();
        m.joined = dates::dateFromDb(r.value(8));
        m.left = dates::dateFromDb(r.value(9));
        m.firstReviewer = !r.value(10).isNull() && r.value(10).toInt() != 0;
        out.push_back(m);
    }
    return out;
}

db::WriteResult saveMember(const db::Db &db, const QString &number, const QString &userId, const Member &m) {
    if (m.firstReviewer && m.employeeId.isEmpty())
        return db::WriteResult::refused(u("报销初审人必须是从单位岗位中选择的成员"));
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题小组成员"), number);
        const QVariantList values{db::orNull(m.employeeId), m.role, m.name, m.unit, db::orNull(m.title),
                                  db::orNull(m.task), m.joined, db::orNull(m.left), m.firstReviewer ? 1 : 0};
        qint64 id = m.id;
        if (id != 0) {
            QVariantList params = values;
            params << id << number;
            const int changed = db.execAffected(
                u("UPDATE KT课题小组成员 SET 工号 = ?, 职务 = ?, 姓名 = ?, 单位 = ?, 职称 = ?, 主要任务 = ?, "
                  "加入日期 = ?, 退出日期 = ?, 报销 = ? WHERE ID = ? AND 课题编号 = ?"),
                params);
            if (changed != 1)
                return db::WriteResult::changedMeanwhile();
        } else {
            const int next =
                db.scalar(u("SELECT COALESCE(MAX(序), 0) + 1 FROM KT课题小组成员 WHERE 课题编号 = ?"), {number}).toInt();
            QVariantList params{number, next};
            params += values;
            id = db.insertReturningId(
                u("INSERT INTO KT课题小组成员 (课题编号, 序, 工号, 职务, 姓名, 单位, 职称, 主要任务, 加入日期, "
                  "退出日期, 报销) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                params);
        }
        if (m.firstReviewer)  // the mark moves: nobody else keeps it
            db.exec(u("UPDATE KT课题小组成员 SET 报销 = 0 WHERE 课题编号 = ? AND ID <> ?"), {number, id});
        return db::WriteResult::done(id);
    });
}

db::WriteResult deleteMember(const db::Db &db, const QString &number, const QString &userId, qint64 memberId) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题小组成员"), number);
        if (db.execAffected(u("DELETE FROM KT课题小组成员 WHERE ID = ? AND 课题编号 = ?"), {memberId, number}) != 1)
            return db::WriteResult::changedMeanwhile();
        renumber(db, u("KT课题小组成员"), number, storedOrder(db, u("KT课题小组成员"), number));
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ code lists

CodeListTable codeListTable(CodeList list) {
    return list == CodeList::Category ? CodeListTable{"KT课题类别信息", "类别"} : CodeListTable{"KT课题级别信息", "级别"};
}

std::vector<CodeEntry> listCodeEntries(const db::Db &db, CodeList list) {
    const CodeListTable t = codeListTable(list);
    std::vector<CodeEntry> out;
    for (const QSqlRecord &r : db.rows(u("SELECT ID, %1 FROM %2 ORDER BY ID").arg(u(t.column), u(t.table))))
        out.push_back({r.value(0).toLongLong(), r.value(1).toString()});
    return out;
}

qint64 insertCodeEntry(const db::Db &db, CodeList list, const QString &text) {
    const CodeListTable t = codeListTable(list);
    return db.insertReturningId(u("INSERT INTO %1 (%2) VALUES (?)").arg(u(t.table), u(t.column)), {text});
}

db::WriteResult updateCodeEntry(const db::Db &db, CodeList list, qint64 id, const QString &text) {
    const CodeListTable t = codeListTable(list);
    const int changed = db.execAffected(u("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(u(t.table), u(t.column)), {text, id});
    return changed == 1 ? db::WriteResult::done() : db::WriteResult::gone();
}

db::WriteResult deleteCodeEntry(const db::Db &db, CodeList list, qint64 id) {
    const CodeListTable t = codeListTable(list);
    const int changed = db.execAffected(u("DELETE FROM %1 WHERE ID = ?").arg(u(t.table)), {id});
    return changed == 1 ? db::WriteResult::done() : db::WriteResult::gone();
}

// ------------------------------------------------------------ organisation

}  // namespace funds::research
