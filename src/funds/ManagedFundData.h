#pragma once
#include "funds/FundTables.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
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

struct Fund {
    qint64 id = 0;
    QString number;  // 代管编号
    QString name;    // 代管名称
    QString source;  // 经费来源; stored as typed, empty included
    Money amount;    // 代管经费
    QString unit;    // 说明: the cooperating unit; empty is stored as NULL
    QDate start, end;
    bool started = false;  // 执行 = 1
    db::RecordImage image{};  // the header as read; none for a new fund

    bool isStarted() const { return started; }
};

using PlanLine = funds::PlanLine;

struct Member {
    qint64 id = 0;
    QString employeeId;  // 工号
    QString name;        // 姓名
    QString duty;        // 职务
    QString task;        // 主要任务
    bool leader = false; // 负责人 = 1
    // A stored member as read. The leader's mark is not part of it: making
    // one member the leader takes it from the others.
    db::RecordImage image{};
};

struct Approver {
    qint64 id = 0;
    QString employeeId;
    QString name;
    db::RecordImage image{};  // a stored approver as read (the person, not the step number)
};

// Funds not ended before `today` (or all), by number.
std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded);
std::optional<Fund> loadFund(const db::Db &db, const QString &number);

// Every write of a stored row below holds it as it was read (its image):
// Gone when it went, ChangedMeanwhile when another workstation changed it
// since; a row named without its image is refused. Amounts pass the
// two-decimal rule of the boxes; codes are taken without blanks around them.
//
// Stores a new fund under the next free number (the result's value).
db::WriteResult insertFund(const db::Db &db, const Fund &f);
// Writes the header over the fund as read (asRead), while it has not started.
db::WriteResult updateFund(const db::Db &db, const Fund &f, const Fund &asRead);
// Why the fund may not be left or started as it is stored, in the window's
// words: its plan total differs from its amount (not asked of a started
// fund, whose plan is frozen), no current member or more than one leads it,
// or an approver is not a current member. Empty when it may, and for a fund
// that no longer exists.
QString storedFundRefusal(const db::Db &db, const QString &number);
// Records the start of the fund as read, while it has not started, in one
// transaction with storedFundRefusal, which refuses it otherwise.
db::WriteResult startFund(const db::Db &db, const Fund &asRead, const QString &userId);
// Deletes the fund as read, while it has not started and has nothing booked
// on it, with its plan, members and approvers.
db::WriteResult deleteFund(const db::Db &db, const Fund &asRead);

std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number);
// One stored line as it is now.
std::optional<PlanLine> loadPlanLine(const db::Db &db, qint64 id);
// Inserts or updates one line (the new line's ID is the result's value).
// Refused when the fund has started, the subject is missing or ended (for a
// new subject), or another line of the fund has the subject.
db::WriteResult savePlanLine(const db::Db &db, const QString &number, const PlanLine &line, const QString &userId);
db::WriteResult deletePlanLine(const db::Db &db, const QString &number, const PlanLine &line);

std::vector<Member> loadMembers(const db::Db &db, const QString &number);
// The member as stored now.
std::optional<db::RecordImage> memberAsStored(const db::Db &db, qint64 id);
// Inserts (at `position`) or updates one member, an employee of the archive
// whose name is the archive's; one newly chosen must not have left. Refused
// when the employee is in another row of the group. A member saved as the
// leader takes the mark from the one who had it.
db::WriteResult saveMember(const db::Db &db, const QString &number, const Member &m, int position,
                           const QString &userId);
// Makes the stored member the leader (every other member loses the mark),
// or takes the mark away.
db::WriteResult setLeader(const db::Db &db, const QString &number, const Member &m, bool leader);
db::WriteResult deleteMember(const db::Db &db, const QString &number, const Member &m);

std::vector<Approver> loadApprovers(const db::Db &db, const QString &number);
// Deletes the removed approvers and writes the rest with 序 = 1..n in order;
// approvers another workstation added meanwhile follow them. A new approver,
// or one given another person, must be a current member of the fund who has
// not left; an approver's name is the one the member table holds.
db::WriteResult saveApprovers(const db::Db &db, const QString &number, const std::vector<Approver> &approvers,
                              const std::vector<Approver> &removed, const QString &userId);

// The fund table with what goes with it: its number, start, receipts and parts.
const FundTable &fundTable();

// Called with the candidate number just before a new fund is inserted; tests
// use it to let another workstation take the number first.
void setBeforeNumberInsertHook(std::function<void(const QString &)> hook);

}  // namespace funds::managed
