// The ways around the funds' guards, tried on the compiler: each CASE but 0
// must not compile; CASE 0, the windows' own way, must. Compiled by
// check.py, never linked.
#include "funds/FundTables.h"
#include "funds/ManagedFundData.h"
#include "funds/ResearchProjectData.h"
#include "funds/SpecialFundData.h"

namespace mg = funds::managed;
namespace sp = funds::special;
namespace rp = funds::research;

void tryFundGuards(const db::Db &db, const core::ActingUser &user, const QSqlRecord &row) {
    const mg::Fund managed = *mg::loadFund(db, QStringLiteral("DG-000001"));
    const mg::PlanLine line = mg::loadPlan(db, managed.number).front();
#if CASE == 1  // the start that every kind of fund shared, around the managed fund's own checks
    funds::startFund(db, mg::fundTable(), *managed.image, user);
#elif CASE == 2  // a plan line held as one row and written as another
    mg::savePlanLine(db, user, *managed.image, line, line.id() + 1);
#elif CASE == 3  // a fund written by its key alone
    mg::deletePlanLine(db, user, managed.id(), *line.image);
#elif CASE == 4  // a special fund's image where a managed fund's goes
    mg::deletePlanLine(db, user, *sp::loadFund(db, QStringLiteral("ZX-1"))->image, *line.image);
#elif CASE == 5  // a research project's plan line under a managed fund
    mg::deletePlanLine(db, user, *managed.image, *rp::listPlanLines(db, QStringLiteral("KT-1")).front().image);
#elif CASE == 6  // an image made of a row outside the kind's readers
    mg::deletePlanLine(db, user, *managed.image, mg::ManagedPlanLine::imageOf(row));
#elif CASE == 7  // the renumbering of steps, written by whoever calls it
    funds::numberOtherSteps(db, QStringLiteral("DG代管经费报销审批路径"), QStringLiteral("代管编号"), managed.number, {}, 0);
#elif CASE == 8  // an operator given as text
    mg::startFund(db, *managed.image, QStringLiteral("9999"));
#else  // the windows' own way
    mg::savePlanLine(db, user, *managed.image, line);
    mg::deletePlanLine(db, user, *managed.image, *line.image);
    mg::startFund(db, user, *managed.image);
    (void)row;
#endif
}
