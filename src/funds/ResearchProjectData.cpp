#include "funds/ResearchProjectData.h"

#include "core/PostHolders.h"
#include "funds/DepartmentPosts.h"
#include "platform/db/RowLock.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace funds::research {

namespace {

QString u(const char *s) { return QString::fromUtf8(s); }

constexpr int kNumberLength = 30;  // KT课题信息.课题编号

// The condition that makes a project writable by its creator: his, neither
// locked nor ended.
const char *const kOpenOfUser = "课题编号 = ? AND CZYDH = ? AND COALESCE(锁定, 0) = 0 AND 终止日期 IS NULL";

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
    p.image = db::RecordImage(projectShape(), r);
    return p;
}

// The header values that an insert and an update write, in this order.
QVariantList headerValues(const Project &p) {
    return {p.name, db::orNull(p.category), db::orNull(p.level), db::orNull(p.description), p.leader,
            QVariant::fromValue(p.amount), db::orNull(p.source), db::orNull(p.start), db::orNull(p.period),
            db::orNull(p.completion)};
}

// The refusal of a user who has left: he acts on no project any more.
std::optional<db::WriteResult> userRefusal(const db::Db &db, const QString &userId) {
    if (const auto employee = core::archivedEmployee(db, userId); employee && employee->left)
        return db::WriteResult::refused(u("员工“%1”已离职，不能再修改课题信息").arg(userId));
    return std::nullopt;
}

// Holds the project's header row for the rest of the transaction (shared by
// writers of its children, exclusive for its delete and its lock), then
// checks that it is still an open project of the user, who has not left.
// The first step of every transaction that writes the project or its
// children.
db::WriteResult guardOpenProject(const db::Db &db, const QString &number, const QString &userId, db::Lock lock) {
    if (!db::lockRow(db, u("KT课题信息"), u("课题编号"), number, lock))
        return db::WriteResult::gone();
    if (const auto refusal = userRefusal(db, userId))
        return *refusal;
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

// Numbers the rows of `table` of the project 1..n in the order of `ids`
// (a row listed twice keeps its first place), then the project's other rows
// in their stored order.
void renumber(const db::Db &db, const QString &table, const QString &number, const std::vector<qint64> &listed) {
    std::vector<qint64> ids;
    QSet<qint64> placed;
    for (qint64 id : listed)
        if (!placed.contains(id)) {
            placed.insert(id);
            ids.push_back(id);
        }
    for (const QSqlRecord &r : db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY 序, ID").arg(table), {number}))
        if (!placed.contains(r.value(0).toLongLong()))
            ids.push_back(r.value(0).toLongLong());
    int seq = 0;
    for (qint64 id : ids)
        if (db.execAffected(u("UPDATE %1 SET 序 = ? WHERE ID = ? AND 课题编号 = ?").arg(table), {seq + 1, id, number}) == 1)
            ++seq;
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

// The same for a write of the header itself, which must also be as the
// window read it.
template <class Write>
db::WriteResult writeShownProject(const db::Db &db, const Project &asRead, const QString &userId, Write write) {
    return writeOpenProject(db, asRead.number, userId, db::Lock::Update, [&] {
        if (const db::HoldOutcome held = db::holdAsRead(db, asRead.image, db::Lock::Update); !held)
            return *held.refusal;
        return write();
    });
}

// A child row of the project that the window read, held as read.
std::optional<db::WriteResult> childAsRead(const db::Db &db, const db::RecordImage &image, const QString &number) {
    return funds::rowHeldAsRead(db, image, u("课题编号"), number);
}

int count(const db::Db &db, const char *sql, const QVariantList &params) {
    return db.scalar(u(sql), params).toInt();
}

}  // namespace

// ------------------------------------------------------------ header

const db::RecordShape &projectShape() {
    static const db::RecordShape shape{
        u("KT课题信息"), u("课题编号"),
        {u("课题名称"), u("类别"), u("级别"), u("课题简介"), u("负责人"), u("经费"), u("来源"), u("开始时间"), u("周期"),
         u("课题完成形式"), u("锁定"), u("终止日期"), u("CZYDH")}};
    return shape;
}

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

db::WriteResult insertProject(const db::Db &db, const Project &given, const QString &userId) {
    const NumberCheck checked = checkProjectNumber(given.number);
    if (!checked.reason.isEmpty())
        return db::WriteResult::refused(checked.reason);
    if (const auto refusal = funds::amountAtDoor(given.amount, u("课题经费")))
        return *refusal;
    if (const auto refusal = userRefusal(db, userId))
        return *refusal;
    Project p = given;
    p.number = checked.number;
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

db::WriteResult updateProject(const db::Db &db, const Project &p, const Project &asRead, const QString &userId) {
    if (const auto refusal = funds::amountAtDoor(p.amount, u("课题经费")))
        return *refusal;
    return writeShownProject(db, asRead, userId, [&] {
        QVariantList values = headerValues(p);
        values << QDateTime::currentDateTime() << asRead.number;
        db.exec(u("UPDATE KT课题信息 SET 课题名称 = ?, 类别 = ?, 级别 = ?, 课题简介 = ?, 负责人 = ?, 经费 = ?, 来源 = ?, "
                  "开始时间 = ?, 周期 = ?, 课题完成形式 = ?, UpdateDate = ? WHERE 课题编号 = ?"),
                values);
        return db::WriteResult::done();
    });
}

bool projectHasBookings(const db::Db &db, const QString &number) {
    return count(db, "SELECT COUNT(*) FROM KT课题到款记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM KT课题划拨记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM 报销单表 WHERE 报销单类别 = ? AND 经费类别 = ?", {u("课题经费"), number}) > 0;
}

db::WriteResult deleteProject(const db::Db &db, const Project &asRead, const QString &userId) {
    const QString number = asRead.number;
    return writeShownProject(db, asRead, userId, [&] {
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

db::WriteResult lockProject(const db::Db &db, const Project &asRead, const QString &userId) {
    return writeShownProject(db, asRead, userId, [&] {
        const QString refusal = lockRefusal(db, asRead.number);
        if (!refusal.isEmpty())
            return db::WriteResult::refused(refusal);
        const QDateTime now = QDateTime::currentDateTime();
        db.exec(u("UPDATE KT课题信息 SET 锁定 = 1, 锁定日期 = ?, UpdateDate = ? WHERE 课题编号 = ?"),
                {now, now, asRead.number});
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ plan lines

std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number) {
    return loadPlanLines(db, {QStringLiteral("KT课题经费计划"), QStringLiteral("课题编号")}, number, PlanOrder::Stored);
}

db::WriteResult savePlanLines(const db::Db &db, const QString &number, const QString &userId,
                              const std::vector<PlanLine> &given) {
    std::vector<PlanLine> lines = given;
    std::vector<qint64> ids;
    QSet<QString> seen;
    for (PlanLine &l : lines) {
        l.subjectCode = door::code(l.subjectCode);
        if (seen.contains(l.subjectCode))
            return db::WriteResult::refused(l.subjectCode + u(" 这个科目已经存在，请核对"));
        seen.insert(l.subjectCode);
        if (const auto refusal = funds::amountAtDoor(l.amount, u("经费计划金额")))
            return *refusal;
        ids.push_back(l.id);
    }
    if (const auto refusal = funds::sameRowTwice(ids))
        return *refusal;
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
                if (l.id == 0)
                    continue;
                if (const auto refusal = childAsRead(db, l.image, number))
                    return refusal->kind == db::WriteResult::Kind::Refused ? *refusal
                                                                           : db::WriteResult::changedMeanwhile();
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

db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const QString &userId, const PlanLine &line) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        if (const auto refusal = childAsRead(db, line.image, number))
            return *refusal;
        db.exec(u("DELETE FROM KT课题经费计划 WHERE ID = ?"), {line.id});
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ approval route

namespace {

const db::RecordShape &routeStepShape() {
    static const db::RecordShape shape{u("KT课题报销审批路径"), u("ID"), {u("部门"), u("岗位"), u("审批人")}};
    return shape;
}

const db::RecordShape &memberShape() {
    static const db::RecordShape shape{u("KT课题小组成员"), u("ID"),
                                       {u("工号"), u("姓名"), u("单位"), u("职务"), u("职称"), u("主要任务"),
                                        u("加入日期"), u("退出日期")}};
    return shape;
}

}  // namespace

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
        s.image = db::RecordImage(routeStepShape(), r);
        out.push_back(s);
    }
    return out;
}

std::optional<db::RecordImage> routeStepAsStored(const db::Db &db, qint64 id) {
    return db::RecordImage::read(db, routeStepShape(), id);
}

db::WriteResult saveRouteStep(const db::Db &db, const QString &number, const QString &userId,
                              const RouteStep &given, const std::vector<qint64> &order) {
    RouteStep step = given;
    step.departmentCode = door::code(step.departmentCode);
    step.postCode = door::code(step.postCode);
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题报销审批路径"), number);
        if (step.id != 0) {
            if (const auto refusal = childAsRead(db, step.image, number))
                return *refusal;
        }
        if (!postBelongsToDepartment(db, step.postCode, step.departmentCode))
            return db::WriteResult::refused(postNotOfDepartmentText(step.postCode, step.departmentCode));
        // A step put at a post must be one somebody answers; a step left
        // where it stands keeps its approver as stored.
        QVariant approver = step.image.value(u("审批人"));
        const bool moved = step.id == 0 || step.image.value(u("部门")).toString() != step.departmentCode ||
                           step.image.value(u("岗位")).toString() != step.postCode;
        if (moved) {
            if (const auto unanswered = core::unansweredPost(db, step.departmentCode, step.postCode))
                return db::WriteResult::refused(u("审批环节%1，请重新选择").arg(unanswered->text()));
            approver = db.scalar(u("SELECT e.姓名 FROM 岗位信息new p INNER JOIN 员工档案 e ON e.工号 = p.工号 "
                                   "WHERE p.岗位代号 = ?"),
                                 {step.postCode});
        }
        qint64 id = step.id;
        if (id != 0) {
            db.exec(u("UPDATE KT课题报销审批路径 SET 部门 = ?, 岗位 = ?, 审批人 = ? WHERE ID = ?"),
                    {step.departmentCode, step.postCode, approver, id});
        } else {
            id = db.insertReturningId(
                u("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位, 审批人) VALUES (?, 0, ?, ?, ?)"),
                {number, step.departmentCode, step.postCode, approver});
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

db::WriteResult deleteRouteStep(const db::Db &db, const QString &number, const QString &userId, const RouteStep &step) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题报销审批路径"), number);
        if (const auto refusal = childAsRead(db, step.image, number))
            return *refusal;
        db.exec(u("DELETE FROM KT课题报销审批路径 WHERE ID = ?"), {step.id});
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
        m.image = db::RecordImage(memberShape(), r);
        out.push_back(m);
    }
    return out;
}

std::optional<db::RecordImage> memberAsStored(const db::Db &db, qint64 id) {
    return db::RecordImage::read(db, memberShape(), id);
}

db::WriteResult saveMember(const db::Db &db, const QString &number, const QString &userId, const Member &given) {
    Member m = given;
    m.employeeId = door::code(m.employeeId);
    if (m.firstReviewer && m.employeeId.isEmpty())
        return db::WriteResult::refused(u("报销初审人必须是从单位岗位中选择的成员"));
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题小组成员"), number);
        if (m.id != 0) {
            if (const auto refusal = childAsRead(db, m.image, number))
                return *refusal;
        }
        if (!m.employeeId.isEmpty()) {
            // The name of a member chosen from the posts is the archive's.
            const std::optional<core::ArchivedEmployee> employee = core::archivedEmployee(db, m.employeeId);
            if (!employee)
                return db::WriteResult::refused(u("员工“%1”不存在，请从单位岗位中重新选择").arg(m.employeeId));
            const bool chosenNow = m.id == 0 || m.image.value(u("工号")).toString() != m.employeeId;
            if (chosenNow && employee->left)
                return db::WriteResult::refused(
                    u("员工“%1 %2”已离职，不能加入课题组").arg(m.employeeId, employee->name));
            m.name = employee->name;
        }
        const QVariantList values{db::orNull(m.employeeId), m.role, m.name, m.unit, db::orNull(m.title),
                                  db::orNull(m.task), m.joined, db::orNull(m.left), m.firstReviewer ? 1 : 0};
        qint64 id = m.id;
        if (id != 0) {
            QVariantList params = values;
            params << id;
            db.exec(u("UPDATE KT课题小组成员 SET 工号 = ?, 职务 = ?, 姓名 = ?, 单位 = ?, 职称 = ?, 主要任务 = ?, "
                      "加入日期 = ?, 退出日期 = ?, 报销 = ? WHERE ID = ?"),
                    params);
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

db::WriteResult deleteMember(const db::Db &db, const QString &number, const QString &userId, const Member &m) {
    return writeOpenProject(db, number, userId, db::Lock::Share, [&] {
        holdProjectRows(db, u("KT课题小组成员"), number);
        if (const auto refusal = childAsRead(db, m.image, number))
            return *refusal;
        db.exec(u("DELETE FROM KT课题小组成员 WHERE ID = ?"), {m.id});
        renumber(db, u("KT课题小组成员"), number, storedOrder(db, u("KT课题小组成员"), number));
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ code lists

CodeListTable codeListTable(CodeList list) {
    return list == CodeList::Category ? CodeListTable{"KT课题类别信息", "类别"} : CodeListTable{"KT课题级别信息", "级别"};
}

namespace {

db::RecordShape codeEntryShape(CodeList list) {
    const CodeListTable t = codeListTable(list);
    return {u(t.table), u("ID"), {u(t.column)}};
}

CodeEntry codeEntryFrom(CodeList list, const QSqlRecord &r) {
    return {r.value(0).toLongLong(), r.value(1).toString(), db::RecordImage(codeEntryShape(list), r)};
}

// Runs `write` on the entry held as read, in one transaction.
template <class Write>
db::WriteResult writeStoredEntry(const db::Db &db, CodeList list, const CodeEntry &asRead, Write write) {
    db::Transaction tx(db);
    const QString which = u("“%1”").arg(asRead.text);
    if (asRead.image.isNull())
        return db::WriteResult::refused(u("没有读出要修改的条目，请重新打开后再试"));
    if (const db::HoldOutcome held = db::holdAsRead(db, asRead.image, db::Lock::Update, which); !held)
        return *held.refusal;
    const CodeListTable t = codeListTable(list);
    write(u(t.table), u(t.column));
    tx.commit();
    return db::WriteResult::done();
}

}  // namespace

std::vector<CodeEntry> listCodeEntries(const db::Db &db, CodeList list) {
    const CodeListTable t = codeListTable(list);
    std::vector<CodeEntry> out;
    for (const QSqlRecord &r : db.rows(u("SELECT ID, %1 FROM %2 ORDER BY ID").arg(u(t.column), u(t.table))))
        out.push_back(codeEntryFrom(list, r));
    return out;
}

std::optional<CodeEntry> loadCodeEntry(const db::Db &db, CodeList list, qint64 id) {
    const CodeListTable t = codeListTable(list);
    const auto rows = db.rows(u("SELECT ID, %1 FROM %2 WHERE ID = ?").arg(u(t.column), u(t.table)), {id});
    if (rows.empty())
        return std::nullopt;
    return codeEntryFrom(list, rows.front());
}

db::WriteResult insertCodeEntry(const db::Db &db, CodeList list, const QString &text) {
    if (text.isEmpty())
        return db::WriteResult::refused(list == CodeList::Category ? u("请输入课题类别") : u("请输入课题级别"));
    const CodeListTable t = codeListTable(list);
    return db::WriteResult::done(
        db.insertReturningId(u("INSERT INTO %1 (%2) VALUES (?)").arg(u(t.table), u(t.column)), {text}));
}

db::WriteResult updateCodeEntry(const db::Db &db, CodeList list, const CodeEntry &asRead, const QString &text) {
    return writeStoredEntry(db, list, asRead, [&](const QString &table, const QString &column) {
        db.exec(u("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(table, column), {text, asRead.id});
    });
}

db::WriteResult deleteCodeEntry(const db::Db &db, CodeList list, const CodeEntry &asRead) {
    return writeStoredEntry(db, list, asRead, [&](const QString &table, const QString &) {
        db.exec(u("DELETE FROM %1 WHERE ID = ?").arg(table), {asRead.id});
    });
}

// ------------------------------------------------------------ organisation

}  // namespace funds::research
