#pragma once
#include "funds/FundTables.h"
#include "platform/db/Db.h"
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
};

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

// Inserts a new project for `userId` (CZYDH), never locked. Refused with
// numberTakenMessage when any project, ended ones included, has the number
// (also when another workstation takes it meanwhile). Done carries the ID.
db::WriteResult insertProject(const db::Db &db, const Project &p, const QString &userId);
// Writes the header of an open project of `userId` back by number; the
// number and the creator stay. Gone when the project no longer exists,
// ChangedMeanwhile when it was locked meanwhile or is someone else's.
db::WriteResult updateProject(const db::Db &db, const Project &p, const QString &userId);

// Whether receipts, allocations or reimbursement forms name the project.
bool projectHasBookings(const db::Db &db, const QString &number);
// Deletes an open project of `userId` with its route, plan lines and members
// in one transaction. Refused while receipts, allocations or reimbursement
// forms name it.
db::WriteResult deleteProject(const db::Db &db, const QString &number, const QString &userId);

// The lock's checks, on what is stored: the plan total equals the amount,
// there are members, exactly one current member with a 工号 is the first
// reviewer, and a project with an amount other than 0 has a route. The
// reason of the first failing check, or empty when the project may be
// locked.
QString lockRefusal(const db::Db &db, const QString &number);
// Locks an open project of `userId` after lockRefusal passed, in one
// transaction with it: 锁定 = 1, 锁定日期 and UpdateDate the present time.
db::WriteResult lockProject(const db::Db &db, const QString &number, const QString &userId);

// ------------------------------------------------------------ plan lines

using PlanLine = funds::PlanLine;

// The lines whose subject exists in 财务科目, in stored order.
std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number);
using funds::planTotal;

// Writes the lines of an open project of `userId` in one transaction:
// stored lines (id set) are updated, new ones inserted. Refused when a
// subject does not exist or occurs twice in the plan; ChangedMeanwhile when
// a stored line is gone or the project was locked meanwhile.
db::WriteResult savePlanLines(const db::Db &db, const QString &number, const QString &userId,
                              const std::vector<PlanLine> &lines);
db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const QString &userId, qint64 lineId);

// ------------------------------------------------------------ approval route

struct RouteStep {
    qint64 id = 0;  // 0 while not stored
    int seq = 0;    // 序
    QString departmentCode;  // 部门
    QString postCode;        // 岗位
    QString approver;        // 审批人; empty is stored as NULL
    QString departmentName;  // empty when the department no longer exists
    QString postName;        // empty when the post no longer exists
    // Whether the department or post has gone from the organisation tables.
    bool isOrphan() const { return departmentName.isEmpty() || postName.isEmpty(); }
};

// Every step of the project by 序 (then ID), also those whose department or
// post has gone (isOrphan), so that they can be seen and deleted.
std::vector<RouteStep> listRouteSteps(const db::Db &db, const QString &number);

// Stores one step of an open project of `userId` (updated when it has an
// id, inserted otherwise) and numbers the whole route 1..n in one
// transaction: `order` lists the ids of the stored steps as the route list
// shows them, with 0 where the step being saved stands; steps stored
// meanwhile by another workstation follow in their stored order. Done
// carries the step's ID.
db::WriteResult saveRouteStep(const db::Db &db, const QString &number, const QString &userId,
                              const RouteStep &step, const std::vector<qint64> &order);
// Deletes a step and numbers the remaining ones 1..n in their stored order.
db::WriteResult deleteRouteStep(const db::Db &db, const QString &number, const QString &userId, qint64 stepId);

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
};

std::vector<Member> listMembers(const db::Db &db, const QString &number);

// Stores one member of an open project of `userId`: a new one gets the next
// 序. When the member is the first reviewer, every other member of the
// project loses the mark in the same transaction. Refused when the first
// reviewer has no 工号. Done carries the member's ID.
db::WriteResult saveMember(const db::Db &db, const QString &number, const QString &userId, const Member &m);
// Deletes a member and numbers the remaining ones 1..n in their stored order.
db::WriteResult deleteMember(const db::Db &db, const QString &number, const QString &userId, qint64 memberId);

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
};

std::vector<CodeEntry> listCodeEntries(const db::Db &db, CodeList list);
// Inserts an entry and gives its ID.
qint64 insertCodeEntry(const db::Db &db, CodeList list, const QString &text);
// Changes or deletes an entry by ID; Gone when it no longer exists.
db::WriteResult updateCodeEntry(const db::Db &db, CodeList list, qint64 id, const QString &text);
db::WriteResult deleteCodeEntry(const db::Db &db, CodeList list, qint64 id);

// ------------------------------------------------------------ organisation

}  // namespace funds::research
