#pragma once
#include "core/ActingUser.h"
#include "funds/FundTables.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Managed funds (DG代管经费信息) with their plan lines, group members and
// approvers, as the managed fund window reads and writes them. Plan lines,
// members and approvers are written one action at a time, each under the
// fund's row: a started fund's header and plan are refused, its members,
// leader and approvers stay writable.
namespace funds::managed {

// "DG-" followed by the running number, at least six digits.
QString fundNumber(qint64 serial);

struct Fund;
struct Member;
struct Approver;
struct Group;
struct Route;

// A fund's header as the window reads it, and compares before a write of
// the fund or of the rows under it.
class ManagedFund {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ManagedFund)
    TESSALY_RECORD_DELETE(ManagedFund)
    friend db::WriteResult deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund);
    friend std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded);
    friend std::optional<Fund> loadFund(const db::Db &db, const QString &number);
};

// The rows under a fund, each naming it by its number.
class ManagedPlanLine : public db::RowUnderValue<ManagedFund, u"代管编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ManagedPlanLine)
    friend std::vector<PlanLineOf<ManagedPlanLine>> loadPlan(const db::Db &db, const QString &number);
};

// A member as read, the leader's mark included: making one member the
// leader takes it from the others, whose images that changes.
class ManagedMember : public db::RowUnderValue<ManagedFund, u"代管经费编号", u"代管编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ManagedMember)
    friend Group readGroup(const db::Db &db, const QString &number);
};

// An approver as read: the person and the step number.
class ManagedApprover : public db::RowUnderValue<ManagedFund, u"代管编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(ManagedApprover)
    friend Route readRoute(const db::Db &db, const QString &number);
};

struct Fund {
    QString number;  // 代管编号
    QString name;    // 代管名称
    QString source;  // 经费来源; stored as typed, empty included
    Money amount;    // 代管经费
    QString unit;    // 说明: the cooperating unit; empty is stored as NULL
    QDate start, end;
    bool started = false;  // 执行 = 1
    std::optional<db::Image<ManagedFund>> image;  // the header as read; none for a new fund

    bool isStarted() const { return started; }
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

using PlanLine = PlanLineOf<ManagedPlanLine>;

struct Member {
    QString employeeId;  // 工号
    QString name;        // 姓名
    QString duty;        // 职务
    QString task;        // 主要任务
    bool leader = false; // 负责人 = 1
    std::optional<db::Image<ManagedMember>> image;  // a stored member as read; none for a new one
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

struct Approver {
    QString employeeId;
    QString name;
    std::optional<db::Image<ManagedApprover>> image;  // a stored approver as read; none for a new one
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

// Funds not ended before `today` (or all), by number.
std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded);
std::optional<Fund> loadFund(const db::Db &db, const QString &number);

// Every write below is the act of the user the log-in made, through the
// window 代管经费信息 (core::actAs), who is stamped as its operator (CZYDH)
// where the rows carry one. A write of a stored fund, or of the rows under
// it, holds the fund as the window read it (`fund`): Gone when it went,
// ChangedMeanwhile when another workstation changed it since. Every write of
// a stored row holds it as it was read (its image): a row of another fund is
// refused, Gone when it went, ChangedMeanwhile when another workstation
// changed it since. Amounts pass the two-decimal rule of the boxes; codes are
// taken without blanks around them.
//
// Every write that takes a `saved` (when given) fills it with what it wrote,
// read inside its transaction: the window keeps that, never a reading taken
// after the commit, which could hold another workstation's change as ours.
//
// Stores a new fund under the next free number (the result's value).
db::WriteResult insertFund(const db::Db &db, const core::ActingUser &user, const Fund &f, Fund *saved = nullptr,
                           std::optional<Group> *members = nullptr, std::optional<Route> *route = nullptr);
// Writes the header over the fund as read, while it has not started.
db::WriteResult updateFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                           const Fund &f, Fund *saved = nullptr);
// Why the fund may not be left or started as it is stored, in the window's
// words: its plan total differs from its amount (not asked of a started
// fund, whose plan is frozen), no current member or more than one leads it,
// or an approver is not a current member. Empty when it may, and for a fund
// that no longer exists.
QString storedFundRefusal(const db::Db &db, const QString &number);
// Records the start of the fund as read, while it has not started, in one
// transaction with storedFundRefusal, which refuses it otherwise.
db::WriteResult startFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                          Fund *started = nullptr);
// Deletes the fund as read, while it has not started and has nothing booked
// on it, with its plan, members and approvers.
db::WriteResult deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund);

std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number);
// Inserts or updates one line (the new line's ID is the result's value).
// Refused when the fund has started, the subject is missing or ended (for a
// new subject), or another line of the fund has the subject.
db::WriteResult savePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                             const PlanLine &line, PlanLine *saved = nullptr);
// `left` receives the fund's lines as the delete left them.
db::WriteResult deletePlanLine(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                               const db::Image<ManagedPlanLine> &line, std::vector<PlanLine> *left = nullptr);

// The current members (退出日期 empty) by 序, then ID, with the list image
// of every member row of the fund from the same read (those who left
// included: a mark taken off the others is taken off them too).
struct Group {
    std::vector<Member> members;
    db::ListImage<ManagedMember> asRead;
};
Group readGroup(const db::Db &db, const QString &number);
std::vector<Member> loadMembers(const db::Db &db, const QString &number);
// Inserts (at `position`) or updates one member, named as the archive names
// him; one newly chosen must be an employee who has not left
// (core::namedEmployee). Refused when the employee is in another row of the
// group. A member saved as the leader takes the mark from the one who had
// it, over the members as the window read them (`group`): ChangedMeanwhile
// when another workstation changed one since (gave the mark to another,
// say). Members stay writable after the fund's start.
// `saved` receives the group as the write left it.
db::WriteResult saveMember(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                           const db::ListImage<ManagedMember> &group, const Member &m, int position,
                           std::optional<Group> *saved = nullptr);
// Makes the stored member the leader (every other member loses the mark,
// held as in saveMember), or takes the mark away.
db::WriteResult setLeader(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                          const db::ListImage<ManagedMember> &group, const db::Image<ManagedMember> &m, bool leader,
                          std::optional<Group> *saved = nullptr);
// `left` receives the group as the delete left it.
db::WriteResult deleteMember(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                             const db::Image<ManagedMember> &m, std::optional<Group> *left = nullptr);

// The approvers by 序, then ID, with their list image from the same read.
struct Route {
    std::vector<Approver> approvers;
    db::ListImage<ManagedApprover> asRead;
};
Route readRoute(const db::Db &db, const QString &number);
std::vector<Approver> loadApprovers(const db::Db &db, const QString &number);
// Deletes the removed approvers and writes the rest with 序 = 1..n in order,
// over the route as the window read it (`route`): ChangedMeanwhile when
// another workstation added, removed or changed an approver since. A new
// approver, or one given another person, must be a current member of the
// fund and an employee who has not left (core::namedEmployee); an
// approver's name is the one the member table holds. `saved` receives the
// route as the save left it.
db::WriteResult saveApprovers(const db::Db &db, const core::ActingUser &user, const db::Image<ManagedFund> &fund,
                              const db::ListImage<ManagedApprover> &route, const std::vector<Approver> &approvers,
                              const std::vector<Approver> &removed, std::optional<Route> *saved = nullptr);

// The fund table with what goes with it: its number, start, receipts and parts.
const FundTable &fundTable();
// The window whose acts the writes are.
const core::Right &fundRight();

// Called with the candidate number just before a new fund is inserted; tests
// use it to let another workstation take the number first.
void setBeforeNumberInsertHook(std::function<void(const QString &)> hook);

}  // namespace funds::managed
