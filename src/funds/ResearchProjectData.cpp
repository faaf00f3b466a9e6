/*
 * Reads and writes research projects, the rows that hang on them (plan lines, approval route,
 * group members) and the two small code lists for category and level. A window reads rows together
 * with an image of each and hands the images back with its write. Changes to a stored project or
 * its rows pass through writeOnProject, which checks the user's right, holds the project row as it
 * was read and turns down a project that is another's, locked or ended before the actual write
 * runs in the same transaction. Child rows are then compared with their own images, and route
 * steps and members are renumbered from 1 where needed. Writes that take an output pointer read
 * the result back before the transaction ends, so the window gets fresh images for its next write.
 * lockProject closes the cycle: after it, writeOnProject refuses further changes.
 */
#include "funds/ResearchProjectData.h"

#include "core/PostHolders.h"
#include "funds/DepartmentPosts.h"
#include "platform/db/GuardedWrite.h"
#include "platform/db/RowLock.h"
#include "platform/db/TextLengths.h"
#include "platform/util/Dates.h"
#include "platform/util/DoorChecks.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <type_traits>

namespace funds::research {

namespace {

// The literals hold Chinese table names, column names and messages as UTF-8 bytes, so they must be
// decoded as such before they go into SQL or onto the screen.
QString u(const char *s) { return QString::fromUtf8(s); }

constexpr int kNumberLength = 30;  // KT课题信息.课题编号

// projectFrom reads these sixteen columns by position, 0 for ID up to 15 for CZYDH. The queries
// append the image's own columns after them, so a new column belongs at the end here, with a new
// index there; one put in the middle would shift every field behind it.
const char *const kProjectColumns =
    "ID, 课题编号, 课题名称, 类别, 级别, 课题简介, 负责人, 经费, 来源, 开始时间, 周期, 课题完成形式, "
    "锁定, 锁定日期, 终止日期, CZYDH";

// The window whose acts the project writes are: its menu item. The
// superuser, whom the menu gives every window, keeps projects of his own.
const core::Right &projectRight() {
    static const core::Right right{u("课题信息"), u("课题信息"), true};
    return right;
}

QString whichProject(const QString &number) { return u("课题“%1”").arg(number); }

// The header values that an insert and an update write, in this order.
QVariantList headerValues(const Project &p) {
    // Ten values, bound by position from 课题名称 to 课题完成形式. A column moved or added here has to move
    // in the INSERT of insertProject and in the UPDATE of updateProject as well. The number is
    // left out because an insert puts it in front and an update uses it only to find the row.
    return {p.name, db::orNull(p.category), db::orNull(p.level), db::orNull(p.description), p.leader,
            QVariant::fromValue(p.amount), db::orNull(p.source), db::orNull(p.start), db::orNull(p.period),
            db::orNull(p.completion)};
}

// Why the actor may not write the project as stored: another's, locked or
// ended (as the window read it; a change meanwhile was told before).
std::optional<db::WriteResult> closedProjectRefusal(const QSqlRecord &stored, const core::Actor &actor) {
    // Ownership is tested first, so somebody else's project is reported as not the user's own even
    // when it is also locked or ended.
    if (!core::isOwnMark(stored.value(u("CZYDH")).toString(), actor))
        return db::WriteResult::refused(stored.value(u("课题名称")).toString() + u(" 课题信息非您输入，您无法修改课题信息"));
    const QString which = whichProject(stored.value(u("课题编号")).toString());
    // NULL counts as not locked and any number other than 0 as locked, the same reading that
    // projectFrom gives the window.
    if (!stored.value(u("锁定")).isNull() && stored.value(u("锁定")).toInt() != 0)
        return db::WriteResult::refused(which + u("已经锁定，不能再修改"));
    if (!stored.value(u("终止日期")).isNull())
        return db::WriteResult::refused(which + u("已经终止，不能再修改"));
    return std::nullopt;
}

// Runs `write(number)` in one transaction once the user may act through the
// window and the project is held as the window read it (shared by writers of
// its rows, exclusive for its own writes), his and open; commits only when
// it comes back Done. A write that takes the project's hold too (a delete
// of the rows that go with it) is handed it.
template <class Write>
db::WriteResult writeOnProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                               db::Lock lock, Write write) {
    // The steps depend on each other: writeActing supplies the actor, the hold supplies the stored
    // row, and the refusal test needs both. Only then does the caller's lambda run, so the lambdas
    // in this code need not repeat these checks.
    return db::refuseTooLongText([&] {
        return core::writeActing(db, user, projectRight(), [&](const core::Actor &actor) {
            // The number is the key of the image, not a value typed into the form, so the write
            // lands on the project the window read.
            const QString number = project.key().toString();
            const db::HoldOutcome held = db::holdAsRead(db, project, lock, whichProject(number));
            if (!held)
                return *held.refusal;
            // Judged on the row as it stands under the hold, not on fields the window passed in.
            if (const auto refusal = closedProjectRefusal(held.stored, actor))
                return *refusal;
            // The lambda of deleteProject takes the hold as a second parameter, the others take
            // the number alone. The test is made at compile time, so only the call that fits the
            // lambda has to compile.
            if constexpr (std::is_invocable_v<Write, const QString &, const db::Held &>)
                return write(number, *held.held);
            else
                return write(number);
        });
    });
}

// A row under the project that the window read, held as read: a row of
// another project is refused, one changed or gone meanwhile said so.
template <class K>
std::optional<db::WriteResult> rowAsRead(const db::Db &db, const db::Image<ResearchProject> &project,
                                         const db::Image<K> &row) {
    // An empty result means the row is held and the caller may go on; otherwise the result is what
    // the caller returns to the window.
    if (const db::HoldOutcome held = db::holdUnder(db, project, row, db::Lock::Update); !held)
        return held.refusal;
    return std::nullopt;
}

// Holds every row of the project's `table` as the window read them (`rows`),
// before a write that numbers or changes several of them (renumbering,
// moving a mark): ChangedMeanwhile when one was added, removed or changed
// since. The writes of the table take turns first: a project without rows
// yet has no row to wait on, so the turn is taken as such.
template <class K>
std::optional<db::WriteResult> holdProjectRows(const db::Db &db, const db::Image<ResearchProject> &project,
                                               const db::ListImage<K> &rows) {
    // The turn is named by table and project number, and it is taken before the rows are compared.
    // With the steps swapped, a second writer could compare its list while the first is still
    // about to add a row to it. savePlanLines takes its turn under the same kind of name.
    db::takeTurn(db, K::shape().table, project.key().toString());
    if (const db::ListHoldOutcome held = db::holdList(db, project, rows, db::Lock::Update); !held)
        return held.refusal;
    return std::nullopt;
}

// Numbers the rows of `table` of the project 1..n in the order of `ids`
// (a row listed twice keeps its first place), then the project's other rows
// in their stored order. A key that is no row of the project numbers nothing.
void renumber(const db::Db &db, const QString &table, const QString &number, const std::vector<qint64> &listed) {
    // Example: the project has rows 5, 6, 7, 8 in that order and 7, 5, 7 is listed. The second 7
    // is dropped, then 6 and 8 follow from the stored order, so 7, 5, 6, 8 get 序 1, 2, 3, 4.
    std::vector<qint64> ids;
    QSet<qint64> placed;
    for (qint64 id : listed)
        if (!placed.contains(id)) {
            placed.insert(id);
            ids.push_back(id);
        }
    // Rows the caller did not list are appended rather than left alone, as their old numbers could
    // otherwise equal the ones given out below.
    for (const QSqlRecord &r : db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY 序, ID").arg(table), {number}))
        if (!placed.contains(r.value(0).toLongLong()))
            ids.push_back(r.value(0).toLongLong());
    // The counter moves on only when a row was really updated. With IDs 99, 7, 5, where 99 is no
    // row of this project, the first UPDATE touches nothing, 7 gets 1 and 5 gets 2, so an unknown
    // key leaves no gap.
    int seq = 0;
    for (qint64 id : ids)
        if (db.execAffected(u("UPDATE %1 SET 序 = ? WHERE ID = ? AND 课题编号 = ?").arg(table), {seq + 1, id, number}) == 1)
            ++seq;
}

// Handed to renumber after a delete, to close the gap while keeping the order: rows numbered 1, 3,
// 4 become 1, 2, 3. ID breaks ties between rows with equal 序, so the order is the same at each
// reading.
std::vector<qint64> storedOrder(const db::Db &db, const QString &table, const QString &number) {
    std::vector<qint64> ids;
    for (const QSqlRecord &r : db.rows(u("SELECT ID FROM %1 WHERE 课题编号 = ? ORDER BY 序, ID").arg(table), {number}))
        ids.push_back(r.value(0).toLongLong());
    return ids;
}

int count(const db::Db &db, const char *sql, const QVariantList &params) {
    return db.scalar(u(sql), params).toInt();
}

// Fills the plain fields only. The image is set by the callers from the same record, since it
// needs the columns that follow the sixteen read here.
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

}  // namespace

// ------------------------------------------------------------ header

const db::RecordShape &ResearchProject::shape() {
    // The key is the project number, not ID, unlike the route steps, members and code entries.
    // That is why writeOnProject can take key() as the number and use it in the WHERE clauses.
    static const db::RecordShape shape = db::RecordShape::wholeRow(u("KT课题信息"), u("课题编号"));
    return shape;
}

// Leaves out ended projects but keeps locked ones. Fields and image come from one SELECT, so they
// describe the same state of the row and a later hold compares against what the user actually saw.
std::vector<Project> listRunningProjects(const db::Db &db) {
    std::vector<Project> out;
    for (const QSqlRecord &r : db.rows(u("SELECT ") + u(kProjectColumns) + u(", ") + ResearchProject::shape().selectList() +
                                       u(" FROM KT课题信息 WHERE 终止日期 IS NULL ORDER BY 课题编号"))) {
        out.push_back(projectFrom(r));
        out.back().image = ResearchProject::imageOf(r);
    }
    return out;
}

// Finds ended projects too, unlike the list above, and gives nothing when no row has the number.
// The write functions call it inside their transaction to read back what they stored.
std::optional<Project> loadProject(const db::Db &db, const QString &number) {
    const auto rows = db.rows(u("SELECT ") + u(kProjectColumns) + u(", ") + ResearchProject::shape().selectList() +
                                  u(" FROM KT课题信息 WHERE 课题编号 = ?"),
                              {number});
    if (rows.empty())
        return std::nullopt;
    Project p = projectFrom(rows.front());
    p.image = ResearchProject::imageOf(rows.front());
    return p;
}

NumberCheck checkProjectNumber(const QString &typed) {
    // The blanks around the number are cut before the tests, and the trimmed form is the one
    // handed on. So blanks alone ask for a number, “ A1 ” passes as “A1”, and “A 1” is refused for
    // the blank inside. The length is taken after trimming: 30 characters pass, 31 do not. An
    // empty reason means the number is usable.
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

// The project as the write leaves it, read inside that write.
static void readSaved(const db::Db &db, const QString &number, Project *saved) {
    // A caller that passes null wants nothing back. Otherwise it gets the new image along with the
    // fields; the image it wrote with no longer matches the row, so a second save with that one
    // would be taken for a change by somebody else.
    if (!saved)
        return;
    if (std::optional<Project> p = loadProject(db, number))
        *saved = std::move(*p);
}

db::WriteResult insertProject(const db::Db &db, const core::ActingUser &user, const Project &given, Project *saved,
                              std::optional<Route> *route, std::optional<Group> *group) {
    db::GuardedWrite guard;
    // The number and the amount are checked before a transaction is opened, as neither check needs
    // the database.
    const NumberCheck checked = checkProjectNumber(given.number);
    if (!checked.reason.isEmpty())
        return db::WriteResult::refused(checked.reason);
    if (const auto refusal = funds::amountAtDoor(given.amount, u("课题经费")))
        return *refusal;
    // The row is stored, read back and named in the message under the trimmed number, not under
    // the text as typed.
    Project p = given;
    p.number = checked.number;
    try {
        return db::refuseTooLongText([&] {
            return core::writeActing(db, user, projectRight(), [&](const core::Actor &actor) {
                // The unique index on the number decides, also between two
                // workstations saving one number at the same moment.
                QVariantList values{p.number};
                // The bound values follow the column list: the number, the ten header values, then
                // the creator and the server's time, thirteen in all. The creator written here is
                // what closedProjectRefusal later compares with the actor.
                values += headerValues(p);
                values << actor.employeeId << serverNow(db);
                const qint64 id = db.insertReturningId(
                    u("INSERT INTO KT课题信息 (课题编号, 课题名称, 类别, 级别, 课题简介, 负责人, 经费, 来源, 开始时间, 周期, "
                      "课题完成形式, CZYDH, UpdateDate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    values);
                readSaved(db, p.number, saved);
                // Route and group are read for the new project as well, because their list images
                // are needed to save the first step or a first reviewer, even while the lists are
                // empty.
                if (route)
                    *route = readRoute(db, p.number);
                if (group)
                    *group = readGroup(db, p.number);
                return db::WriteResult::done(id);
            });
        });
    } catch (const db::DbError &e) {
        // Only a unique violation is turned into a message for the user. Any other database error
        // goes on to the caller, so that it is not mistaken for a number already taken.
        if (db::isUniqueViolation(e))
            return db::WriteResult::refused(numberTakenMessage(p.number));
        throw;
    }
}

db::WriteResult updateProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const Project &p, Project *saved) {
    db::GuardedWrite guard;
    if (const auto refusal = funds::amountAtDoor(p.amount, u("课题经费")))
        return *refusal;
    return writeOnProject(db, user, project, db::Lock::Update, [&](const QString &number) {
        // Ten header values, the time and the number fill the twelve placeholders. The number in
        // `p` is not used: a project keeps the number it was created with, which its plan, route
        // and member rows refer to.
        QVariantList values = headerValues(p);
        values << serverNow(db) << number;
        db.exec(u("UPDATE KT课题信息 SET 课题名称 = ?, 类别 = ?, 级别 = ?, 课题简介 = ?, 负责人 = ?, 经费 = ?, 来源 = ?, "
                  "开始时间 = ?, 周期 = ?, 课题完成形式 = ?, UpdateDate = ? WHERE 课题编号 = ?"),
                values);
        readSaved(db, number, saved);
        return db::WriteResult::done();
    });
}

bool projectHasBookings(const db::Db &db, const QString &number) {
    // Money received, money allocated or an expense claim is each enough to answer yes. A claim
    // has no column of its own for the project: it belongs to one when 报销单类别 is 课题经费 and 经费类别
    // holds the project's number.
    return count(db, "SELECT COUNT(*) FROM KT课题到款记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM KT课题划拨记录 WHERE 课题编号 = ?", {number}) > 0 ||
           count(db, "SELECT COUNT(*) FROM 报销单表 WHERE 报销单类别 = ? AND 经费类别 = ?", {u("课题经费"), number}) > 0;
}

db::WriteResult deleteProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project) {
    db::GuardedWrite guard;
    return writeOnProject(db, user, project, db::Lock::Update, [&](const QString &number, const db::Held &held) {
        // Asked only once the project is held exclusively, and before anything is deleted.
        if (projectHasBookings(db, number))
            return db::WriteResult::refused(number + u(" 课题已有到款、划拨或报销记录，不能删除"));
        // The route, plan and member rows are held before they are deleted. The function takes the
        // project's own hold as its argument, which is why this lambda has the second parameter.
        ResearchProject::holdRowsGoingWith(db, held);
        // The dependent rows go first and the project row last, so no statement leaves rows behind
        // whose project is already gone.
        for (const char *table : {"KT课题报销审批路径", "KT课题经费计划", "KT课题小组成员"})
            db.exec(u("DELETE FROM %1 WHERE 课题编号 = ?").arg(u(table)), {number});
        db.exec(u("DELETE FROM KT课题信息 WHERE 课题编号 = ?"), {number});
        return db::WriteResult::done();
    });
}

// An empty string means the project may be locked. The tests run in a fixed order and only the
// first failure is told, so a user may meet several messages one after the other.
QString lockRefusal(const db::Db &db, const QString &number) {
    const auto project = loadProject(db, number);
    if (!project)
        return numberMissingMessage(number);
    // The sum must match exactly: lines of 6000 and 4000 fit a project of 10000, while a total of
    // 9999.99 does not.
    if (planTotal(listPlanLines(db, number)) != project->amount)
        return u("经费计划金额合计与课题经费金额不符，请核对");
    if (count(db, "SELECT COUNT(*) FROM KT课题小组成员 WHERE 课题编号 = ?", {number}) == 0)
        return u("没有设置小组成员");
    // A project with an amount of zero may be locked without a route; any other amount needs at
    // least one step.
    if (!project->amount.isZero() && count(db, "SELECT COUNT(*) FROM KT课题报销审批路径 WHERE 课题编号 = ?", {number}) == 0)
        return u("没有设置报销审批环节");
    // Two counts are kept so the message can name the real cause. Two marked members give “only
    // one”, even if one of them has left. One marked member with an exit date gives marked 1 and
    // usable 0, which leads to the last message instead of “none set”.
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

db::WriteResult lockProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                            Project *saved) {
    db::GuardedWrite guard;
    // The conditions are checked under the exclusive hold. Writers of plan lines, steps and
    // members take a shared hold on the same project row, so they cannot change what was just
    // checked before the lock is stored.
    return writeOnProject(db, user, project, db::Lock::Update, [&](const QString &number) {
        const QString refusal = lockRefusal(db, number);
        if (!refusal.isEmpty())
            return db::WriteResult::refused(refusal);
        // Read once, so that 锁定日期 and UpdateDate carry the same moment.
        const QDateTime now = serverNow(db);
        db.exec(u("UPDATE KT课题信息 SET 锁定 = 1, 锁定日期 = ?, UpdateDate = ? WHERE 课题编号 = ?"), {now, now, number});
        if (saved)
            *saved = *loadProject(db, number);
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ plan lines

namespace {

// Tells the plan functions which table holds the lines and which column names their owner. The
// shape and the listing both use it, so the images and the rows read stay in step.
const PlanTable kPlanTable{QStringLiteral("KT课题经费计划"), QStringLiteral("课题编号")};

}  // namespace

const db::RecordShape &ProjectPlanLine::shape() {
    static const db::RecordShape shape = planLineShape(kPlanTable);
    return shape;
}

std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number) {
    // Each line comes with its image, which savePlanLines uses to tell a stored line from a new
    // one and deletePlanLine needs to find its row.
    return planLinesOf<ProjectPlanLine>(planLineRows(db, kPlanTable, number, PlanOrder::Stored),
                                        [](const QSqlRecord &r) { return ProjectPlanLine::imageOf(r); });
}

db::WriteResult savePlanLines(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const std::vector<PlanLine> &given, std::vector<PlanLine> *saved) {
    db::GuardedWrite guard;
    // A working copy, since the subject codes are normalised in place. The list need not be
    // complete: a stored line that is not in it stays as it is, and only deletePlanLine removes
    // one.
    std::vector<PlanLine> lines = given;
    QVariantList keys;
    QSet<QString> seen;
    for (PlanLine &l : lines) {
        l.subjectCode = door::code(l.subjectCode);
        // Compared after normalising, so two spellings that door::code brings to the same code
        // count as one subject.
        if (seen.contains(l.subjectCode))
            return db::WriteResult::refused(l.subjectCode + u(" 这个科目已经存在，请核对"));
        seen.insert(l.subjectCode);
        if (const auto refusal = funds::amountAtDoor(l.amount, u("经费计划金额")))
            return *refusal;
    }
    // The subject check does not catch one stored row given twice with different subjects; the
    // second UPDATE would then silently overwrite the first.
    addStoredKeys(keys, lines);
    if (const auto refusal = funds::sameRowTwice(keys))
        return *refusal;
    try {
        // A shared hold is enough because the project row itself is not changed. As several
        // writers can share it, the turn taken next is what puts the writes of this project's plan
        // in sequence.
        return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
            db::takeTurn(db, u("KT课题经费计划"), number);
            // The subjects as they stand now, by row ID, to find out below which lines are
            // changing theirs.
            QHash<qint64, QString> stored;
            for (const QSqlRecord &r : db.rows(u("SELECT ID, 经费代号 FROM KT课题经费计划 WHERE 课题编号 = ?"), {number}))
                stored.insert(r.value(0).toLongLong(), r.value(1).toString());
            QStringList codes;
            for (const PlanLine &l : lines)
                codes << l.subjectCode;
            // Locking the subjects in key order keeps two saves that use the same subjects in
            // different order from waiting on each other in a circle. The shared lock also keeps a
            // subject from being deleted before the lines that name it are committed.
            const QStringList missing = db::lockRowsInKeyOrder(db, u("财务科目"), u("科目代号"), codes, db::Lock::Share);
            for (const PlanLine &l : lines) {
                if (missing.contains(l.subjectCode))
                    return db::WriteResult::refused(l.subjectCode + u(" 财务科目不存在，请核对"));
                // A new line has no stored row to compare; only its subject had to exist.
                if (!l.image)
                    continue;
                // A refusal keeps its own text. Any other outcome is returned as a plain
                // ChangedMeanwhile for the whole plan.
                if (const auto refusal = rowAsRead(db, project, *l.image))
                    return refusal->kind == db::WriteResult::Kind::Refused ? *refusal
                                                                           : db::WriteResult::changedMeanwhile();
            }
            // Lines that take each other's subjects (two swapped, say) let go
            // of theirs first, so that no line meets a subject another line
            // is about to give up; each keeps its ID.
            for (const PlanLine &l : lines)
                if (l.image && stored.value(l.id()) != l.subjectCode)
                    db.exec(u("UPDATE KT课题经费计划 SET 经费代号 = NULL WHERE ID = ?"), {l.image->key()});
            // Example: row 11 holds A, row 12 holds B, and the user swaps them. Both were set to
            // NULL above, so 11 can take B and 12 can take A. Without that pass the first UPDATE
            // would put B on two rows at once, which a unique index refuses. A new line may take
            // over a subject given up by a stored one in the same way.
            for (const PlanLine &l : lines) {
                if (l.image)
                    db.exec(u("UPDATE KT课题经费计划 SET 经费代号 = ?, 经费 = ? WHERE ID = ?"),
                            {l.subjectCode, QVariant::fromValue(l.amount), l.image->key()});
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
            if (saved)
                *saved = listPlanLines(db, number);
            return db::WriteResult::done();
        });
    } catch (const db::DbError &e) {
        if (db::isUniqueViolation(e))  // the index says the same as the count above
            return db::WriteResult::changedMeanwhile();
        throw;
    }
}

db::WriteResult deletePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                               const db::Image<ProjectPlanLine> &line, std::vector<PlanLine> *left) {
    db::GuardedWrite guard;
    return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
        // Only this line is held, not the whole list: the delete touches no other row, and plan
        // lines have no 序 to renumber.
        if (const auto refusal = rowAsRead(db, project, line))
            return *refusal;
        db.exec(u("DELETE FROM KT课题经费计划 WHERE ID = ?"), {line.key()});
        if (left)
            *left = listPlanLines(db, number);
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ approval route

const db::RecordShape &ProjectRouteStep::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(u("KT课题报销审批路径"), u("ID"));
    return shape;
}

// The first reviewer's mark is part of the row: a window that read another
// first reviewer must not save its own reading back.
const db::RecordShape &ProjectMember::shape() {
    static const db::RecordShape shape = db::RecordShape::wholeRow(u("KT课题小组成员"), u("ID"));
    return shape;
}

Route readRoute(const db::Db &db, const QString &number) {
    std::vector<RouteStep> out;
    std::vector<db::Image<ProjectRouteStep>> images;
    // The joins are LEFT so that a step stays in the route, with an empty name, when its
    // department or post is no longer found. An inner join would drop it from the screen and from
    // the list image alike.
    for (const QSqlRecord &r : db.rows(
             u("SELECT r.ID, r.序, r.部门, r.岗位, r.审批人, d.职能部门名称, p.岗位名称, r.课题编号, %1 FROM KT课题报销审批路径 r "
               "LEFT JOIN 职能部门new d ON r.部门 = d.职能部门编号 "
               "LEFT JOIN 岗位信息new p ON r.岗位 = p.岗位代号 "
               "WHERE r.课题编号 = ? ORDER BY r.序, r.ID")
                 .arg(ProjectRouteStep::shape().selectList(u("r"))),
             {number})) {
        RouteStep s;
        s.seq = r.value(1).toInt();
        s.departmentCode = r.value(2).toString();
        s.postCode = r.value(3).toString();
        s.approver = r.value(4).toString();
        s.departmentName = r.value(5).toString();
        s.postName = r.value(6).toString();
        s.image = ProjectRouteStep::imageOf(r);
        // The same image goes into the step and into the list. The step's own is used to change or
        // delete that step, the list's to make sure the whole route is still as the window showed
        // it.
        images.push_back(*s.image);
        out.push_back(s);
    }
    // The list image is built for a project without steps too, as saveRouteStep asks for one even
    // for the first step.
    return {std::move(out), ProjectRouteStep::listImageOf(number, std::move(images))};
}

std::vector<RouteStep> listRouteSteps(const db::Db &db, const QString &number) { return readRoute(db, number).steps; }

db::WriteResult saveRouteStep(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const db::ListImage<ProjectRouteStep> &route, const RouteStep &given,
                              const std::vector<qint64> &order, std::optional<Route> *saved) {
    db::GuardedWrite guard;
    RouteStep step = given;
    step.departmentCode = door::code(step.departmentCode);
    step.postCode = door::code(step.postCode);
    return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
        // The whole route is held, not just the step, because renumber rewrites 序 on the other
        // rows as well.
        if (const auto refusal = holdProjectRows(db, project, route))
            return *refusal;
        if (step.image)
            if (const auto refusal = rowAsRead(db, project, *step.image))
                return *refusal;
        // The pair is checked even when the step has not moved, so saving an unchanged step can be
        // refused if its post no longer belongs to its department.
        if (!postBelongsToDepartment(db, step.postCode, step.departmentCode))
            return db::WriteResult::refused(postNotOfDepartmentText(step.postCode, step.departmentCode));
        // A step put at a post must be one somebody answers; a step left
        // where it stands keeps its approver as stored.
        QVariant approver = step.image ? step.image->value(u("审批人")) : QVariant();
        // A new step counts as moved, and so does one whose department or post differs from the
        // image. A save that only changes the order leaves this false and skips the search for an
        // approver.
        const bool moved = !step.image || step.image->value(u("部门")).toString() != step.departmentCode ||
                           step.image->value(u("岗位")).toString() != step.postCode;
        if (moved) {
            if (const auto unanswered = core::unansweredPost(db, step.departmentCode, step.postCode))
                return db::WriteResult::refused(u("审批环节%1，请重新选择").arg(unanswered->text()));
            // The name is copied from the employee who holds the post at this moment. It stays on
            // the step when the post later passes to somebody else, until the step itself is
            // moved.
            approver = db.scalar(u("SELECT e.姓名 FROM 岗位信息new p INNER JOIN 员工档案 e ON e.工号 = p.工号 "
                                   "WHERE p.岗位代号 = ?"),
                                 {step.postCode});
        }
        qint64 id = step.id();
        if (step.image) {
            db.exec(u("UPDATE KT课题报销审批路径 SET 部门 = ?, 岗位 = ?, 审批人 = ? WHERE ID = ?"),
                    {step.departmentCode, step.postCode, approver, step.image->key()});
        } else {
            // The 0 in 序 is only a placeholder inside the transaction; renumber below gives the
            // step its real place.
            id = db.insertReturningId(
                u("INSERT INTO KT课题报销审批路径 (课题编号, 序, 部门, 岗位, 审批人) VALUES (?, 0, ?, ?, ?)"),
                {number, step.departmentCode, step.postCode, approver});
        }
        std::vector<qint64> ids;
        // The window cannot know the ID of a step not yet stored, so 0 stands for it in the order.
        // With order 4, 0, 9 and a new ID 12 the list becomes 4, 12, 9, numbered 1, 2, 3.
        for (qint64 listed : order)
            ids.push_back(listed == 0 ? id : listed);
        // A step the order does not mention follows the listed ones: order 4, 9 with new ID 12
        // gives 4, 9, 12.
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        renumber(db, u("KT课题报销审批路径"), number, ids);
        if (saved)
            *saved = readRoute(db, number);
        return db::WriteResult::done(id);
    });
}

db::WriteResult deleteRouteStep(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                                const db::ListImage<ProjectRouteStep> &route, const db::Image<ProjectRouteStep> &step,
                                std::optional<Route> *left) {
    db::GuardedWrite guard;
    return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
        if (const auto refusal = holdProjectRows(db, project, route))
            return *refusal;
        if (const auto refusal = rowAsRead(db, project, step))
            return *refusal;
        db.exec(u("DELETE FROM KT课题报销审批路径 WHERE ID = ?"), {step.key()});
        // The stored order is read after the delete, so it holds just the remaining steps and
        // renumber closes the gap.
        renumber(db, u("KT课题报销审批路径"), number, storedOrder(db, u("KT课题报销审批路径"), number));
        if (left)
            *left = readRoute(db, number);
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ members

Group readGroup(const db::Db &db, const QString &number) {
    std::vector<Member> out;
    std::vector<db::Image<ProjectMember>> images;
    // Fields are read by position, and the image columns follow behind 课题编号. A new field therefore
    // goes just before %1, with the next free index.
    for (const QSqlRecord &r :
         db.rows(u("SELECT ID, 序, 工号, 姓名, 单位, 职务, 职称, 主要任务, 加入日期, 退出日期, 报销, 课题编号, %1 "
                   "FROM KT课题小组成员 WHERE 课题编号 = ? ORDER BY 序, ID")
                     .arg(ProjectMember::shape().selectList()),
                 {number})) {
        Member m;
        m.seq = r.value(1).toInt();
        m.employeeId = r.value(2).toString();
        m.name = r.value(3).toString();
        m.unit = r.value(4).toString();
        m.role = r.value(5).toString();
        m.title = r.value(6).toString();
        m.task = r.value(7).toString();
        m.joined = dates::dateFromDb(r.value(8));
        m.left = dates::dateFromDb(r.value(9));
        // NULL in 报销 reads as no mark, as it does in the counts of lockRefusal, where only 1 is
        // counted.
        m.firstReviewer = !r.value(10).isNull() && r.value(10).toInt() != 0;
        m.image = ProjectMember::imageOf(r);
        images.push_back(*m.image);
        out.push_back(m);
    }
    return {std::move(out), ProjectMember::listImageOf(number, std::move(images))};
}

std::vector<Member> listMembers(const db::Db &db, const QString &number) { return readGroup(db, number).members; }

db::WriteResult saveMember(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                           const db::ListImage<ProjectMember> &group, const Member &given,
                           std::optional<Group> *saved) {
    db::GuardedWrite guard;
    Member m = given;
    m.employeeId = door::code(m.employeeId);
    // A member without an employee number may belong to the group but cannot review claims.
    // lockRefusal demands the number as well, so such a mark would only block the lock later.
    if (m.firstReviewer && m.employeeId.isEmpty())
        return db::WriteResult::refused(u("报销初审人必须是从单位岗位中选择的成员"));
    return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
        // The mark moves off the others as the window showed them.
        if (m.firstReviewer)
            if (const auto refusal = holdProjectRows(db, project, group))
                return *refusal;
        if (m.image)
            if (const auto refusal = rowAsRead(db, project, *m.image))
                return *refusal;
        // Without a number the person is not looked up, and the name is stored as typed.
        if (!m.employeeId.isEmpty()) {
            // The name of a member chosen from the posts is the archive's; one
            // chosen now must be an employee who has not left.
            const bool chosenNow = !m.image || m.image->value(u("工号")).toString() != m.employeeId;
            // A new member, or one whose number was changed, must pass namedEmployee, whose reason
            // is shown if he does not. With the number unchanged it is enough that the archive
            // still has the employee, so the exit date of somebody who has since left can still be
            // entered.
            if (chosenNow) {
                const core::Named named = core::namedEmployee(db, m.employeeId);
                if (!named)
                    return db::WriteResult::refused(named.why + u("，请从单位岗位中重新选择"));
                m.name = named.name;
            } else if (const auto employee = core::archivedEmployee(db, m.employeeId)) {
                m.name = employee->name;
            } else {
                return db::WriteResult::refused(u("员工“%1”不存在，请从单位岗位中重新选择").arg(m.employeeId));
            }
        }
        // Both statements list the columns in this order, with 职务 before 姓名, unlike the SELECT in
        // readGroup. The update appends the row ID to these nine values; the insert puts the
        // project number and 序 in front.
        const QVariantList values{db::orNull(m.employeeId), m.role, m.name, m.unit, db::orNull(m.title),
                                  db::orNull(m.task), m.joined, db::orNull(m.left), m.firstReviewer ? 1 : 0};
        qint64 id = m.id();
        if (m.image) {
            QVariantList params = values;
            params << m.image->key();
            db.exec(u("UPDATE KT课题小组成员 SET 工号 = ?, 职务 = ?, 姓名 = ?, 单位 = ?, 职称 = ?, 主要任务 = ?, "
                      "加入日期 = ?, 退出日期 = ?, 报销 = ? WHERE ID = ?"),
                    params);
        } else {
            // A new member goes to the end: with 1, 2, 5 stored the next is 6, and the first
            // member of a project gets 1 because COALESCE turns the missing maximum into 0.
            const int next =
                db.scalar(u("SELECT COALESCE(MAX(序), 0) + 1 FROM KT课题小组成员 WHERE 课题编号 = ?"), {number}).toInt();
            QVariantList params{number, next};
            params += values;
            id = db.insertReturningId(
                u("INSERT INTO KT课题小组成员 (课题编号, 序, 工号, 职务, 姓名, 单位, 职称, 主要任务, 加入日期, "
                  "退出日期, 报销) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                params);
        }
        // This has to follow the write above, as the ID of a new member is known only then.
        // Example: 3 carries the mark and 4 is saved with it; 4 gets 1 and 3 goes to 0, so the
        // project never commits with both marked by this save.
        if (m.firstReviewer)  // the mark moves: nobody else keeps it
            db.exec(u("UPDATE KT课题小组成员 SET 报销 = 0 WHERE 课题编号 = ? AND ID <> ? AND 报销 <> 0"), {number, id});
        if (saved)
            *saved = readGroup(db, number);
        return db::WriteResult::done(id);
    });
}

db::WriteResult deleteMember(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                             const db::ListImage<ProjectMember> &group, const db::Image<ProjectMember> &m,
                             std::optional<Group> *left) {
    db::GuardedWrite guard;
    return writeOnProject(db, user, project, db::Lock::Share, [&](const QString &number) {
        // Held as a whole even when the member has no mark, since closing the gap in 序 may change
        // every row behind the deleted one.
        if (const auto refusal = holdProjectRows(db, project, group))
            return *refusal;
        if (const auto refusal = rowAsRead(db, project, m))
            return *refusal;
        db.exec(u("DELETE FROM KT课题小组成员 WHERE ID = ?"), {m.key()});
        renumber(db, u("KT课题小组成员"), number, storedOrder(db, u("KT课题小组成员"), number));
        if (left)
            *left = readGroup(db, number);
        return db::WriteResult::done();
    });
}

// ------------------------------------------------------------ code lists

CodeListTable codeListTable(CodeList list) {
    // Table and column names cannot be bound as SQL parameters, so they are put into the statement
    // text. They come from these fixed literals and never from user input; the entry's text and ID
    // are bound. The third value names the menu item and with it the right.
    return list == CodeList::Category ? CodeListTable{"KT课题类别信息", "类别", "课题类别设置"}
                                      : CodeListTable{"KT课题级别信息", "级别", "课题级别设置"};
}

namespace {

// The list's window: its menu item, given to the superuser with every other.
core::Right codeListRight(CodeList list) {
    const QString control = u(codeListTable(list).control);
    return {control, control, true};
}

template <CodeList L>
CodeEntry<L> codeEntryFrom(const QSqlRecord &r, db::Image<ProjectCodeEntry<L>> image) {
    return {r.value(1).toString(), std::move(image)};
}

// Runs `write(table, column)` on the entry held as read, in one transaction,
// once the user may act through the list's window.
template <CodeList L, class Write>
db::WriteResult writeStoredEntry(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<ProjectCodeEntry<L>> &asRead, Write write) {
    // The entry is named in a refusal by its text as the window read it, which is what the user
    // still sees. The lambda returns nothing: once the entry is held the result is Done, and a
    // database failure leaves as an exception.
    return core::writeActing(db, user, codeListRight(L), [&](const core::Actor &) {
        const CodeListTable t = codeListTable(L);
        const QString which = u("“%1”").arg(asRead.value(u(t.column)).toString());
        if (const db::HoldOutcome held = db::holdAsRead(db, asRead, db::Lock::Update, which); !held)
            return *held.refusal;
        write(u(t.table), u(t.column));
        return db::WriteResult::done();
    });
}

}  // namespace

namespace {

db::RecordShape codeEntryShape(CodeList list) {
    return db::RecordShape::wholeRow(u(codeListTable(list).table), u("ID"));
}

}  // namespace

const db::RecordShape &ProjectCategory::shape() {
    static const db::RecordShape shape = codeEntryShape(CodeList::Category);
    return shape;
}

const db::RecordShape &ProjectLevel::shape() {
    static const db::RecordShape shape = codeEntryShape(CodeList::Level);
    return shape;
}

template <CodeList L>
std::vector<CodeEntry<L>> listCodeEntries(const db::Db &db) {
    const CodeListTable t = codeListTable(L);
    std::vector<CodeEntry<L>> out;
    // ID order is the order in which entries were added, so renaming one does not move it in the
    // list.
    for (const QSqlRecord &r : db.rows(u("SELECT ID, %1 FROM %2 ORDER BY ID").arg(u(t.column), u(t.table))))
        out.push_back(codeEntryFrom<L>(r, ProjectCodeEntry<L>::imageOf(r)));
    return out;
}

template <CodeList L>
std::optional<CodeEntry<L>> loadCodeEntry(const db::Db &db, qint64 id) {
    const CodeListTable t = codeListTable(L);
    const auto rows = db.rows(u("SELECT ID, %1 FROM %2 WHERE ID = ?").arg(u(t.column), u(t.table)), {id});
    if (rows.empty())
        return std::nullopt;
    return codeEntryFrom<L>(rows.front(), ProjectCodeEntry<L>::imageOf(rows.front()));
}

template <CodeList L>
db::WriteResult insertCodeEntry(const db::Db &db, const core::ActingUser &user, const QString &text,
                                std::optional<CodeEntry<L>> *saved) {
    db::GuardedWrite guard;
    if (text.isEmpty())
        return db::WriteResult::refused(L == CodeList::Category ? u("请输入课题类别") : u("请输入课题级别"));
    // No row is held here, as the entry does not exist yet; the right to the list's window is the
    // only thing to check. The entry read back carries the image that a later change or delete of
    // it needs.
    return core::writeActing(db, user, codeListRight(L), [&](const core::Actor &) {
        const CodeListTable t = codeListTable(L);
        const qint64 id = db.insertReturningId(u("INSERT INTO %1 (%2) VALUES (?)").arg(u(t.table), u(t.column)), {text});
        if (saved)
            *saved = loadCodeEntry<L>(db, id);
        return db::WriteResult::done(id);
    });
}

template <CodeList L>
db::WriteResult updateCodeEntry(const db::Db &db, const core::ActingUser &user, const db::Image<ProjectCodeEntry<L>> &asRead,
                                const QString &text, std::optional<CodeEntry<L>> *saved) {
    db::GuardedWrite guard;
    return writeStoredEntry<L>(db, user, asRead, [&](const QString &table, const QString &column) {
        // The ID survives the new text, so the entry can be read back by the key of the old image.
        // That image itself is out of date after this statement.
        db.exec(u("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(table, column), {text, asRead.key()});
        if (saved)
            *saved = loadCodeEntry<L>(db, asRead.key().toLongLong());
    });
}

template <CodeList L>
db::WriteResult deleteCodeEntry(const db::Db &db, const core::ActingUser &user,
                                const db::Image<ProjectCodeEntry<L>> &asRead) {
    db::GuardedWrite guard;
    return writeStoredEntry<L>(db, user, asRead, [&](const QString &table, const QString &) {
        db.exec(u("DELETE FROM %1 WHERE ID = ?").arg(table), {asRead.key()});
    });
}

// The templates are defined in this source file, so other files can link only against the versions
// instantiated here. A further code list needs its own line below, besides its table in
// codeListTable; a template function added above needs its line in this macro.
#define TESSALY_CODE_LIST(L)                                                                                           \
    template std::vector<CodeEntry<L>> listCodeEntries<L>(const db::Db &);                                             \
    template std::optional<CodeEntry<L>> loadCodeEntry<L>(const db::Db &, qint64);                                     \
    template db::WriteResult insertCodeEntry<L>(const db::Db &, const core::ActingUser &, const QString &,            \
                                                std::optional<CodeEntry<L>> *);                                        \
    template db::WriteResult updateCodeEntry<L>(const db::Db &, const core::ActingUser &,                             \
                                                const db::Image<ProjectCodeEntry<L>> &, const QString &,               \
                                                std::optional<CodeEntry<L>> *);                                        \
    template db::WriteResult deleteCodeEntry<L>(const db::Db &, const core::ActingUser &,                             \
                                                const db::Image<ProjectCodeEntry<L>> &);
TESSALY_CODE_LIST(CodeList::Category)
TESSALY_CODE_LIST(CodeList::Level)
#undef TESSALY_CODE_LIST

}  // namespace funds::research
