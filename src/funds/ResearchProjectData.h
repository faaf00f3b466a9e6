#pragma once
#include "funds/FundTables.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// Data access of the research projects: the header KT课题信息 with its plan
// lines (KT课题经费计划), approval route (KT课题报销审批路径) and group
// members (KT课题小组成员).
//
// A project is open while 锁定 is NULL or 0 and only its creator (CZYDH)
// may change it. Every write below runs in one transaction that first holds
// the header row (db::lockRow: shared for the children's writes, exclusive
// for the delete and the lock) and checks "this number, this creator, not
// locked", so a project locked or deleted at another workstation is never
// written, and a lock or delete waits for the children's writes in flight.
namespace funds::research {

// The project header as stored.
struct Project {
    qint64 id = 0;
    QString number;       // 课题编号
    QString name;         // 课题名称
    QString category;     // 类别; empty is stored as NULL (so are the texts below)
    QString level;        // 级别
    QString description;  // 课题简介
    QString leader;       // 负责人
    Money amount;         // 经费
    QString source;       // 来源
    QDate start;          // 开始时间 (立项日期)
    QString period;       // 周期
    QString completion;   // 课题完成形式
    bool locked = false;  // 锁定 = 1; NULL and 0 are open
    QDateTime lockedAt;   // 锁定日期
    QDate ended;          // 终止日期: set outside the system
    QString creator;      // CZYDH
    db::RecordImage image{};  // the header as read (projectShape)
};

// What the window shows of a project's header, and compares before a write
// of the header (update, delete, lock).
const db::RecordShape &projectShape();

// The running projects (终止日期 empty), by number.
std::vector<Project> listRunningProjects(const db::Db &db);
// One project by number, ended or not.
std::optional<Project> loadProject(const db::Db &db, const QString &number);

// A typed project number: surrounding blanks taken off. The reason is the
// message for the user when the number cannot be a project's (empty, holds a
// blank, too long); empty when it can.
struct NumberCheck {
    QString number;
    QString reason;
};
NumberCheck checkProjectNumber(const QString &typed);

QString numberTakenMessage(const QString &number);    // " 课题编号已经存在，请核对！"
QString numberMissingMessage(const QString &number);  // " 课题编号不存在，请核对！"

// Every write of a project runs as its creator `userId`: refused when the
// user has left; ChangedMeanwhile when the project is someone else's, was
// locked or ended meanwhile; Gone when it no longer exists.
//
// Inserts a new project for `userId` (CZYDH), never locked, under its number
// as checkProjectNumber takes it. Refused with the check's reason, for an
// amount a box would not take, and with numberTakenMessage when any project,
// ended ones included, has the number (also when another workstation takes it
// meanwhile). Done carries the ID.
db::WriteResult insertProject(const db::Db &db, const Project &p, const QString &userId);
// Writes the header of an open project of `userId` back by number, over the
// header as it was read (asRead.image): ChangedMeanwhile when another
// workstation changed it since. The number and the creator stay.
db::WriteResult updateProject(const db::Db &db, const Project &p, const Project &asRead, const QString &userId);

// Whether receipts, allocations or reimbursement forms name the project.
bool projectHasBookings(const db::Db &db, const QString &number);
// Deletes an open project of `userId`, as it was read, with its route, plan
// lines and members in one transaction. Refused while receipts, allocations
// or reimbursement forms name it.
db::WriteResult deleteProject(const db::Db &db, const Project &asRead, const QString &userId);

// The lock's checks, on what is stored: the plan total equals the amount,
// there are members, exactly one current member with a 工号 is the first
// reviewer, and a project with an amount other than 0 has a route. The
// reason of the first failing check, or empty when the project may be
// locked.
QString lockRefusal(const db::Db &db, const QString &number);
// Locks an open project of `userId`, as it was read, after lockRefusal
// passed, in one transaction with it: 锁定 = 1, 锁定日期 and UpdateDate the
// present time.
db::WriteResult lockProject(const db::Db &db, const Project &asRead, const QString &userId);

// ------------------------------------------------------------ plan lines

using PlanLine = funds::PlanLine;

// The lines whose subject exists in 财务科目, in stored order.
std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number);
using funds::planTotal;

// Writes the lines of an open project of `userId` in one transaction:
// stored lines (id set) are updated over the line as read (image), new ones
// inserted. Subject codes are taken without blanks around them. Refused when
// a subject does not exist or occurs twice in the plan, a line comes twice,
// or an amount has more than two decimals; ChangedMeanwhile when a stored
// line changed or went meanwhile, or the project was locked meanwhile.
db::WriteResult savePlanLines(const db::Db &db, const QString &number, const QString &userId,
                              const std::vector<PlanLine> &lines);
// Deletes a stored line as it was read.
db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const QString &userId, const PlanLine &line);

// ------------------------------------------------------------ approval route

struct RouteStep {
    qint64 id = 0;  // 0 while not stored
    int seq = 0;    // 序
    QString departmentCode;  // 部门
    QString postCode;        // 岗位
    QString approver;        // 审批人; empty is stored as NULL
    QString departmentName;  // empty when the department no longer exists
    QString postName;        // empty when the post no longer exists
    db::RecordImage image{};  // a stored step as read: department, post, approver
    // Whether the department or post has gone from the organisation tables.
    bool isOrphan() const { return departmentName.isEmpty() || postName.isEmpty(); }
};

// Every step of the project by 序 (then ID), also those whose department or
// post has gone (isOrphan), so that they can be seen and deleted.
std::vector<RouteStep> listRouteSteps(const db::Db &db, const QString &number);

// Stores one step of an open project of `userId` (updated over the step as
// read when it has an id, inserted otherwise) and numbers the whole route
// 1..n in one transaction: `order` lists the ids of the stored steps as the
// route list shows them, with 0 where the step being saved stands; steps
// stored meanwhile by another workstation follow in their stored order.
// The codes are taken without blanks around them; a step put at a post
// (new, or moved) must be one somebody answers now (core::unansweredPost),
// and its approver is that post's holder as the tables name him, whatever
// step.approver says. Done carries the step's ID.
db::WriteResult saveRouteStep(const db::Db &db, const QString &number, const QString &userId,
                              const RouteStep &step, const std::vector<qint64> &order);
// Deletes a step as it was read and numbers the remaining ones 1..n in their
// stored order.
db::WriteResult deleteRouteStep(const db::Db &db, const QString &number, const QString &userId, const RouteStep &step);

// The step as stored now, for a window that keeps it after saving it.
std::optional<db::RecordImage> routeStepAsStored(const db::Db &db, qint64 id);

// ------------------------------------------------------------ members

struct Member {
    qint64 id = 0;  // 0 while not stored
    int seq = 0;    // 序
    QString employeeId;  // 工号; empty for a member typed by name
    QString name;        // 姓名
    QString unit;        // 单位
    QString role;        // 职务
    QString title;       // 职称
    QString task;        // 主要任务
    QDate joined;        // 加入日期
    QDate left;          // 退出日期; null while a member
    bool firstReviewer = false;  // 报销
    // A stored member as read. The first-reviewer mark is not part of it:
    // saving one member as first reviewer takes it from the others.
    db::RecordImage image{};
};

std::vector<Member> listMembers(const db::Db &db, const QString &number);

// Stores one member of an open project of `userId`: a stored one over the
// member as read, a new one with the next 序. When the member is the first
// reviewer, every other member of the project loses the mark in the same
// transaction. A member chosen from the posts (m.employeeId set, taken
// without blanks around it) must be an employee of the archive, and his
// name is the archive's; one newly chosen must not have left. Refused when
// the first reviewer has no 工号. Done carries the member's ID.
db::WriteResult saveMember(const db::Db &db, const QString &number, const QString &userId, const Member &m);
// Deletes a member as read and numbers the remaining ones 1..n in their
// stored order.
db::WriteResult deleteMember(const db::Db &db, const QString &number, const QString &userId, const Member &m);

// The member as stored now, for a window that keeps it after saving it.
std::optional<db::RecordImage> memberAsStored(const db::Db &db, qint64 id);

// ------------------------------------------------------------ code lists

// The two lists of texts that a project's category and level are taken
// from: KT课题类别信息.类别 and KT课题级别信息.级别.
enum class CodeList { Category, Level };

// The table and column that hold a list's texts.
struct CodeListTable {
    const char *table;
    const char *column;
};
CodeListTable codeListTable(CodeList list);

struct CodeEntry {
    qint64 id = 0;
    QString text;
    db::RecordImage image{};  // as read
};

std::vector<CodeEntry> listCodeEntries(const db::Db &db, CodeList list);
// Inserts an entry (Done with its ID); an empty text is refused.
db::WriteResult insertCodeEntry(const db::Db &db, CodeList list, const QString &text);
// Changes or deletes an entry as it was read: Gone when it no longer exists,
// ChangedMeanwhile when another workstation changed it since. A stored
// entry may be cleared to the empty text.
db::WriteResult updateCodeEntry(const db::Db &db, CodeList list, const CodeEntry &asRead, const QString &text);
db::WriteResult deleteCodeEntry(const db::Db &db, CodeList list, const CodeEntry &asRead);
// The entry as stored now; nothing when it is gone.
std::optional<CodeEntry> loadCodeEntry(const db::Db &db, CodeList list, qint64 id);

// ------------------------------------------------------------ organisation

}  // namespace funds::research
