#pragma once
#include "core/ActingUser.h"
#include "funds/FundTables.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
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
// the header row as the window read it (shared for the children's writes,
// exclusive for the header's own) and checks "this creator, not locked, not
// ended", so a project locked or deleted at another workstation is never
// written, and a lock or delete waits for the children's writes in flight.
namespace funds::research {

struct Project;
struct RouteStep;
struct Member;
struct Route;
struct Group;

// The project header as the window reads it, and compares before a write of
// the header (update, delete, lock) or of the rows under it.
class ResearchProject {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ResearchProject)
    TESSALY_RECORD_DELETE(ResearchProject)
    friend db::WriteResult deleteProject(const db::Db &db, const core::ActingUser &user,
                                         const db::Image<ResearchProject> &project);
    friend std::vector<Project> listRunningProjects(const db::Db &db);
    friend std::optional<Project> loadProject(const db::Db &db, const QString &number);
};

// The rows under a project, each named by the project's number.
class ProjectPlanLine : public db::RowUnderKey<ResearchProject, u"课题编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ProjectPlanLine)
    friend std::vector<PlanLineOf<ProjectPlanLine>> listPlanLines(const db::Db &db, const QString &number);
};

struct Route;
struct Group;

// A step as read, its place 序 included: the window shows the steps in that
// order, and a save of one step numbers them all.
class ProjectRouteStep : public db::RowUnderKey<ResearchProject, u"课题编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ProjectRouteStep)
    friend Route readRoute(const db::Db &db, const QString &number);
};

// A member as read, the first-reviewer mark included: saving one member as
// first reviewer takes it from the others, whose images that changes.
class ProjectMember : public db::RowUnderKey<ResearchProject, u"课题编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ProjectMember)
    friend Group readGroup(const db::Db &db, const QString &number);
};

// The project header as stored.
struct Project {
    qint64 id = 0;        // ID, as the list shows it (writes name the project by its image)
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
    std::optional<db::Image<ResearchProject>> image;  // the header as read; none for a new one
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

// Every write of a project is the act of the user the log-in made, through
// the window 课题信息 (core::actAs: refused when he may not act now, or his
// post is not granted the window), and only of the project's creator: the
// project's CZYDH is his 工号 ("超级用户" for the superuser, told by his
// log-in, never by an employee's 工号: core::isOwnMark). A write of a
// stored project, or of the rows under it, holds the project as the window
// read it (`project`): ChangedMeanwhile when another workstation changed it
// since (locked or ended it, say), Gone when it no longer exists; refused
// when it was read locked or ended, or is someone else's.
//
// Inserts a new project with the user as its creator, never locked, under
// its number as checkProjectNumber takes it. Refused with the check's
// reason, for an amount a box would not take, and with numberTakenMessage
// when any project, ended ones included, has the number (also when another
// workstation takes it meanwhile). Done carries the ID.
// `saved`, when given, gets the project as the insert left it, read inside
// it: a read after the commit could take another workstation's change for
// the window's own; `route` and `group` its steps and members, with the
// images their first writes hold.
db::WriteResult insertProject(const db::Db &db, const core::ActingUser &user, const Project &p,
                              Project *saved = nullptr, std::optional<Route> *route = nullptr,
                              std::optional<Group> *group = nullptr);
// Writes the header of the project as read back: its number and creator
// stay. `saved` as for insertProject.
db::WriteResult updateProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const Project &p, Project *saved = nullptr);

// Whether receipts, allocations or reimbursement forms name the project.
bool projectHasBookings(const db::Db &db, const QString &number);
// Deletes the project as read with its route, plan lines and members in one
// transaction. Refused while receipts, allocations or reimbursement forms
// name it.
db::WriteResult deleteProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project);

// The lock's checks, on what is stored: the plan total equals the amount,
// there are members, exactly one current member with a 工号 is the first
// reviewer, and a project with an amount other than 0 has a route. The
// reason of the first failing check, or empty when the project may be
// locked.
QString lockRefusal(const db::Db &db, const QString &number);
// Locks the project as read, after lockRefusal passed, in one transaction
// with it: 锁定 = 1, 锁定日期 and UpdateDate the present time. `saved` as
// for insertProject.
db::WriteResult lockProject(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                            Project *saved = nullptr);

// ------------------------------------------------------------ plan lines

using PlanLine = PlanLineOf<ProjectPlanLine>;

// The lines whose subject exists in 财务科目, in stored order.
std::vector<PlanLine> listPlanLines(const db::Db &db, const QString &number);
using funds::planTotal;

// Writes the lines of the project in one transaction: stored lines are
// updated over the line as read (each must be a line of this project), new
// ones inserted. Subject codes are taken without blanks around them.
// Refused when a subject does not exist or occurs twice in the plan, a line
// comes twice, a line is another project's, or an amount has more than two
// decimals; ChangedMeanwhile when a stored line changed or went meanwhile.
// `saved`, when given, receives the project's lines as the save left them,
// read inside its transaction.
db::WriteResult savePlanLines(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const std::vector<PlanLine> &lines, std::vector<PlanLine> *saved = nullptr);
// Deletes a stored line of the project as it was read. `left`, when given,
// receives the project's lines as the delete left them, read inside its
// transaction.
db::WriteResult deletePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                               const db::Image<ProjectPlanLine> &line, std::vector<PlanLine> *left = nullptr);

// ------------------------------------------------------------ approval route

struct RouteStep {
    int seq = 0;    // 序
    QString departmentCode;  // 部门
    QString postCode;        // 岗位
    QString approver;        // 审批人; empty is stored as NULL
    QString departmentName;  // empty when the department no longer exists
    QString postName;        // empty when the post no longer exists
    std::optional<db::Image<ProjectRouteStep>> image;  // a stored step as read; none for a new one
    // Whether the department or post has gone from the organisation tables.
    bool isOrphan() const { return departmentName.isEmpty() || postName.isEmpty(); }
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// Every step of the project by 序 (then ID), also those whose department or
// post has gone (isOrphan), so that they can be seen and deleted; with the
// steps' list image from the same read.
struct Route {
    std::vector<RouteStep> steps;
    db::ListImage<ProjectRouteStep> asRead;
};
Route readRoute(const db::Db &db, const QString &number);
std::vector<RouteStep> listRouteSteps(const db::Db &db, const QString &number);

// The writes of a step number every step of the route, so they hold the
// whole route as the window read it (`route`): ChangedMeanwhile when
// another workstation added, removed, moved or changed a step since.
//
// Stores one step of the project (updated over the step as read when it has
// an image, inserted otherwise) and numbers the whole route 1..n in one
// transaction: `order` lists the keys of the stored steps as the route list
// shows them, with 0 where the step being saved stands; a stored step it
// leaves out keeps its stored order after them. The codes are taken without
// blanks around them; a step put at a post (new, or moved) must be one
// somebody answers now (core::unansweredPost), and its approver is that
// post's holder as the tables name him, whatever step.approver says. Done
// carries the step's ID.
// `saved`, when given, receives the route as the save left it, read inside
// its transaction.
db::WriteResult saveRouteStep(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                              const db::ListImage<ProjectRouteStep> &route, const RouteStep &step,
                              const std::vector<qint64> &order, std::optional<Route> *saved = nullptr);
// Deletes a step as it was read and numbers the remaining ones 1..n in their
// stored order. `left`, as for deletePlanLine.
db::WriteResult deleteRouteStep(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                                const db::ListImage<ProjectRouteStep> &route, const db::Image<ProjectRouteStep> &step,
                                std::optional<Route> *left = nullptr);

// ------------------------------------------------------------ members

struct Member {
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
    std::optional<db::Image<ProjectMember>> image;  // a stored member as read; none for a new one
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// The members by 序 (then ID), with their list image from the same read.
struct Group {
    std::vector<Member> members;
    db::ListImage<ProjectMember> asRead;
};
Group readGroup(const db::Db &db, const QString &number);
std::vector<Member> listMembers(const db::Db &db, const QString &number);

// Stores one member of the project: a stored one over the member as read, a
// new one with the next 序. When the member is the first reviewer, every
// other member of the project loses the mark in the same transaction, which
// then holds the members as the window read them (`group`): ChangedMeanwhile
// when another workstation changed one since (moved the mark, say). A
// member chosen from the posts (m.employeeId set, taken without blanks
// around it) is named as the archive names him; one newly chosen must be an
// employee who has not left (core::namedEmployee). Refused when the first
// reviewer has no 工号. Done carries the member's ID.
// `saved`, when given, receives the members as the save left them, read
// inside its transaction.
db::WriteResult saveMember(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                           const db::ListImage<ProjectMember> &group, const Member &m,
                           std::optional<Group> *saved = nullptr);
// Deletes a member as read and numbers the remaining ones 1..n in their
// stored order, holding the members as the window read them. `left`, as
// for deletePlanLine.
db::WriteResult deleteMember(const db::Db &db, const core::ActingUser &user, const db::Image<ResearchProject> &project,
                             const db::ListImage<ProjectMember> &group, const db::Image<ProjectMember> &m,
                             std::optional<Group> *left = nullptr);

// ------------------------------------------------------------ code lists

// The two lists of texts that a project's category and level are taken
// from: KT课题类别信息.类别 and KT课题级别信息.级别, each kept in its own
// window (课题类别设置, 课题级别设置).
enum class CodeList { Category, Level };

// The table and column that hold a list's texts.
struct CodeListTable {
    const char *table;
    const char *column;
    const char *control;  // the menu item of the window that keeps it
};
CodeListTable codeListTable(CodeList list);

template <CodeList L>
struct CodeEntry;
template <CodeList L>
std::vector<CodeEntry<L>> listCodeEntries(const db::Db &db);
// The entry as stored now; nothing when it is gone.
template <CodeList L>
std::optional<CodeEntry<L>> loadCodeEntry(const db::Db &db, qint64 id);

// An entry of one of the lists, as read: a kind for each list.
template <CodeList L>
struct CodeListKinds;
template <CodeList L>
using ProjectCodeEntry = typename CodeListKinds<L>::Entry;
#define TESSALY_CODE_LIST_KIND(L, Kind)                                                                                \
    class Kind {                                                                                                       \
    public:                                                                                                            \
        static const db::RecordShape &shape();                                                                         \
                                                                                                                       \
    private:                                                                                                           \
        TESSALY_IMAGE_READERS(Kind)                                                                                    \
        friend std::vector<CodeEntry<L>> listCodeEntries<L>(const db::Db &db);                                         \
        friend std::optional<CodeEntry<L>> loadCodeEntry<L>(const db::Db &db, qint64 id);                              \
    };                                                                                                                 \
    template <>                                                                                                        \
    struct CodeListKinds<L> {                                                                                          \
        using Entry = Kind;                                                                                            \
    };
TESSALY_CODE_LIST_KIND(CodeList::Category, ProjectCategory)
TESSALY_CODE_LIST_KIND(CodeList::Level, ProjectLevel)
#undef TESSALY_CODE_LIST_KIND

template <CodeList L>
struct CodeEntry {
    QString text;
    db::Image<ProjectCodeEntry<L>> image;  // as read
    qint64 id() const { return image.key().toLongLong(); }
};

// The writes of a list are the acts of the user the log-in made, through
// the list's window.
//
// The insert and the change fill `saved`, when given, with the entry as
// they wrote it, read inside their transaction.
//
// Inserts an entry (Done with its ID); an empty text is refused.
template <CodeList L>
db::WriteResult insertCodeEntry(const db::Db &db, const core::ActingUser &user, const QString &text,
                                std::optional<CodeEntry<L>> *saved = nullptr);
// Changes or deletes an entry as it was read: Gone when it no longer exists,
// ChangedMeanwhile when another workstation changed it since. A stored
// entry may be cleared to the empty text.
template <CodeList L>
db::WriteResult updateCodeEntry(const db::Db &db, const core::ActingUser &user, const db::Image<ProjectCodeEntry<L>> &asRead,
                                const QString &text, std::optional<CodeEntry<L>> *saved = nullptr);
template <CodeList L>
db::WriteResult deleteCodeEntry(const db::Db &db, const core::ActingUser &user,
                                const db::Image<ProjectCodeEntry<L>> &asRead);


}  // namespace funds::research
