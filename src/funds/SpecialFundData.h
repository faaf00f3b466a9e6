#pragma once
#include "core/ActingUser.h"
#include "funds/DepartmentPosts.h"
#include "funds/FundTables.h"
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Special funds (ZX专项信息) with their plan lines, handler posts and
// approval route, as the special fund window reads and writes them.
namespace funds::special {

// "ZX-" followed by the running number, at least eight digits.
QString fundNumber(qint64 serial);

struct Fund;
struct Route;

// A fund's header as the window reads it, and compares before a write of
// the fund.
class SpecialFund {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SpecialFund)
    TESSALY_RECORD_DELETE(SpecialFund)
    friend db::WriteResult deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund);
    friend std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded);
    friend std::optional<Fund> loadFund(const db::Db &db, const QString &number);
};

// The rows under a fund, each naming it by its number.
class SpecialPlanLine : public db::RowUnderValue<SpecialFund, u"专项编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SpecialPlanLine)
    friend std::vector<PlanLineOf<SpecialPlanLine>> loadPlan(const db::Db &db, const QString &number);
};

class SpecialRouteStep : public db::RowUnderValue<SpecialFund, u"专项编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SpecialRouteStep)
    friend Route readRoute(const db::Db &db, const QString &number);
};

class SpecialHandler : public db::RowUnderValue<SpecialFund, u"专项编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(SpecialHandler)
    friend std::vector<PostRowOf<SpecialHandler>> loadHandlers(const db::Db &db, const QString &number);
};

struct Fund {
    QString number;       // 专项编号; empty while not stored
    QString name;         // 专项名称
    QString source;       // 经费来源
    Money amount;         // 专项经费
    QString remark;       // 说明; empty is stored as NULL
    QDate start;          // 开始日期
    QDate end;            // 终止日期; invalid for open-ended
    QDateTime startedAt;  // 执行日期; invalid while not started
    QString departmentCode, departmentName;  // first-review department
    QString postCode, postName;              // first-review post
    QString holderName;                      // the post's holder, empty when vacant
    std::optional<db::Image<SpecialFund>> image;  // the header as read; none for a new fund

    bool isStarted() const { return startedAt.isValid(); }
    qint64 id() const { return image ? image->key().toLongLong() : 0; }
};

using PlanLine = PlanLineOf<SpecialPlanLine>;
using RouteStep = PostRowOf<SpecialRouteStep>;
using Handler = PostRowOf<SpecialHandler>;

// The funds of the list by number: those not ended before the month of
// `today`, or all of them. A fund whose first-review department or post has
// left the organisation tables is not listed.
std::vector<Fund> listFunds(const db::Db &db, const QDate &today, bool withEnded);
std::optional<Fund> loadFund(const db::Db &db, const QString &number);

// Plan lines whose subject is in 财务科目, shorter codes first, then by code.
std::vector<PlanLine> loadPlan(const db::Db &db, const QString &number);
// Approval steps by 序, then ID, with their list image from the same read.
struct Route {
    std::vector<RouteStep> steps;
    db::ListImage<SpecialRouteStep> asRead;
};
Route readRoute(const db::Db &db, const QString &number);
std::vector<RouteStep> loadRoute(const db::Db &db, const QString &number);
// Handler posts by ID, ended ones included.
std::vector<Handler> loadHandlers(const db::Db &db, const QString &number);

// A fund with everything the window shows of it, from one reading.
struct FundAsStored {
    Fund fund;
    std::vector<PlanLine> plan;
    Route route;
    std::vector<Handler> handlers;
};
std::optional<FundAsStored> readFundAsStored(const db::Db &db, const QString &number);

// Everything one "确定" writes. Stored rows carry the image they were read
// with; so do the stored rows removed.
struct FundEdit {
    Fund header;  // header.image none: a new fund
    std::vector<PlanLine> plan;
    std::vector<PlanLine> removedPlanLines;
    std::vector<RouteStep> route;  // in step order
    std::vector<RouteStep> removedSteps;
    // The stored fund's route as the window read it: a save numbers every
    // step anew. None for a new fund.
    std::optional<db::ListImage<SpecialRouteStep>> routeAsRead;
    std::vector<Handler> handlers;
    std::vector<Handler> removedHandlers;
};

// Every write of a fund is the act of the user the log-in made, through the
// window 专项计划信息 (core::actAs), who is stamped as its operator (CZYDH).
//
// Writes header, plan, route and handlers in one transaction. A new fund gets
// the next free number (value of the result); an existing one is written
// only while it has not started, over the header and rows as they were read
// (ChangedMeanwhile when another workstation changed one since, Gone when
// the fund or a row went; a row of another fund is refused). Codes are taken
// without blanks around them. Refused, with nothing written, when a post is
// not one of its department's, a step is put at a post nobody answers now
// (core::unansweredPost), a plan subject is missing or repeated, a row comes
// twice, or an amount has more than two decimals. A step's approver is its
// post's holder as the tables name him. Steps are numbered 1..n in route
// order, over the route as read (edit.routeAsRead): ChangedMeanwhile when
// another workstation added, removed or changed a step since.
// `saved` (when given) receives the fund as the write left it, read inside
// its transaction: another workstation's change landing just after the
// commit is never taken for the window's own.
db::WriteResult saveFund(const db::Db &db, const core::ActingUser &user, const FundEdit &edit,
                         std::optional<FundAsStored> *saved = nullptr);

// Records the start of execution of the fund as it was read, only while it
// has not started.
db::WriteResult startFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund,
                          Fund *started = nullptr);

// Deletes the fund as it was read with its plan, route and handlers, only
// while it has not started and nothing has been booked on it (receipts,
// reimbursement lines).
db::WriteResult deleteFund(const db::Db &db, const core::ActingUser &user, const db::Image<SpecialFund> &fund);

// The fund table with what goes with it: its number, start, receipts and parts.
const FundTable &fundTable();
// The window whose acts the writes are.
const core::Right &fundRight();

// Called with the candidate number just before a new fund is inserted; tests
// use it to let another workstation take the number first.
void setBeforeNumberInsertHook(std::function<void(const QString &)> hook);

}  // namespace funds::special
