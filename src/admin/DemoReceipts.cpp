// Receipts of the demo's research projects, special and managed funds over
// the years they have run, and allocations of this year's started annual
// plan (科研经费) to the locked research projects; written through the same
// data functions as the windows, so that every record is split over all of
// its fund's plan subjects with its snapshots and numbered "DK-" per table.
#include "admin/Demo.h"
#include "core/LoginData.h"
#include "funds/FundRecordsData.h"
#include "plan/AnnualPlanData.h"
#include "platform/util/Dates.h"

#include <QDate>
#include <QSqlQuery>
#include <stdexcept>

namespace admin::demo {

namespace {

// The accountant 李娜 books the receipts and allocations at her post, as
// she would through the windows.
const QString kAccountant = QStringLiteral("1003");

core::ActingUser accountant(const db::Db &db) {
    const auto account = core::login::checkAccount(db, kAccountant, kDemoPassword);
    const auto user = account ? core::logInAt(db, *account, QStringLiteral("002"), QStringLiteral("002002")) : std::nullopt;
    if (!user)
        throw std::runtime_error("demo receipts: the accountant cannot log in");
    return *user;
}

struct Fund {
    QString code;
    QDate start;
    QDate end;  // nothing arrives after it
};

std::vector<Fund> fundsOf(const db::Db &db, const funds::RecordFamily &f, const QString &condition) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT %2, %3, %5 FROM %1 WHERE %4 ORDER BY %2")
                              .arg(f.fundTable, f.fundCode, f.fundStart, condition, f.fundEnd));
    std::vector<Fund> funds;
    while (q.next())
        funds.push_back({q.value(0).toString(), dates::dateFromDb(q.value(1)), dates::dateFromDb(q.value(2))});
    return funds;
}

// Each plan subject's share: `percent` of its plan, in whole yuan.
funds::NewRecord splitByPlan(const db::Db &db, const funds::RecordFamily &f, const Fund &fund, const QDate &date,
                             int percent) {
    funds::NewRecord r;
    r.fundCode = fund.code;
    r.date = date;
    if (fund.end.isValid() && date > fund.end)
        return r;  // no amount: not saved
    for (const funds::SubjectShare &s : funds::loadFundSubjects(db, f, fund.code)) {
        const Money share = Money::fromInt(s.plan.units() / 10000 * percent / 100);
        r.shares.emplace_back(s.code, share);
        r.amount += share;
    }
    return r;
}

template <class F>
int save(const db::Db &db, const core::ActingUser &user, const funds::NewRecord &r) {
    if (r.amount.isZero())
        return 0;
    const db::WriteResult w = funds::insertRecord<F>(db, user, r);
    if (!w.isDone())
        throw std::runtime_error(("demo record refused: " + w.reason).toStdString());
    return 1;
}

// A receipt a year for the years before this one that the fund has run (at
// most two), and two this year.
template <class F>
int receiptsOf(const db::Db &db, const core::ActingUser &user, const std::vector<Fund> &funds, const QDate &today) {
    const funds::RecordFamily &f = F::family();
    const int y = today.year();
    int n = 0;
    for (const Fund &fund : funds) {
        const int since = fund.start.isValid() ? fund.start.year() : y;
        for (int year = std::max(since, y - 2); year < y; ++year)
            n += save<F>(db, user, splitByPlan(db, f, fund, QDate(year, 9, 15), 30));
        n += save<F>(db, user, splitByPlan(db, f, fund, std::min(today, QDate(y, 2, 20)), 20));
        n += save<F>(db, user, splitByPlan(db, f, fund, std::min(today, QDate(y, 6, 10)), 15));
    }
    return n;
}

// School funds of 科研经费 given to the locked projects: travel in spring,
// equipment in autumn, each a tenth of the project's plan per subject.
int allocationsOf(const db::Db &db, const core::ActingUser &user, const std::vector<Fund> &projects,
                  const QDate &today) {
    const int y = today.year();
    const std::optional<plan::AnnualPlanHeader> header = plan::loadAnnualPlan(db, y);
    if (!header || !header->isStarted())
        return 0;
    int n = 0;
    for (const plan::AnnualPlanRow &row : plan::loadAnnualPlanRows(db, header->number)) {
        if (row.categoryCode != QStringLiteral("02") || row.itemCode == QStringLiteral("5010204"))
            continue;
        const QDate date = std::min(today, row.itemCode == QStringLiteral("5010203") ? QDate(y, 3, 18) : QDate(y, 9, 22));
        for (const Fund &p : projects) {
            funds::NewRecord r = splitByPlan(db, funds::researchAllocations(), p, date, 10);
            r.source = {y, header->number, row.categoryCode, row.categoryName, row.itemCode, row.itemName};
            n += save<funds::families::ResearchAllocations>(db, user, r);
        }
    }
    return n;
}

}  // namespace

void fillReceipts(const db::Db &db, QTextStream &out) {
    const QDate today = QDate::currentDate();
    const core::ActingUser user = accountant(db);
    const std::vector<Fund> projects = fundsOf(db, funds::researchReceipts(), QStringLiteral("锁定 = 1"));
    const int receipts =
        receiptsOf<funds::families::ResearchReceipts>(db, user, projects, today) +
        receiptsOf<funds::families::SpecialReceipts>(
            db, user, fundsOf(db, funds::specialReceipts(), QStringLiteral("执行日期 IS NOT NULL")), today) +
        receiptsOf<funds::families::ManagedReceipts>(
            db, user, fundsOf(db, funds::managedReceipts(), QStringLiteral("执行 = 1")), today);
    const int allocations = allocationsOf(db, user, projects, today);
    out << "到款：" << receipts << " 笔到款记录，" << allocations << " 笔课题经费划拨\n";
}

}  // namespace admin::demo
