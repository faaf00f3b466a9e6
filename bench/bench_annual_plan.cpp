// The annual plan's saves on the data of a large institution
// (fill/InstitutionFill.h), the plan of the current year holding as many
// rows as each of the ten years before it (200 categories by 50 subjects:
// 10,000 rows). As a command (bench/BenchCommand.h has the command line):
//
//   bench_annual_plan CONN fill [LINES]
//   bench_annual_plan CONN run save-all|save-one [TIMES]
//
// The figures: save-all (every row of the plan read as the window reads it,
// each amount changed and the whole plan saved in one write) and save-one
// (one row changed and saved: a warm save). Each run prints its own time in
// the process; bench/run-held-rows-table.sh times them with and without the
// check of held rows.
#include "BenchCommand.h"
#include "fill/BenchLogIn.h"
#include "fill/InstitutionFill.h"
#include "core/Connection.h"
#include "plan/AnnualPlanData.h"

namespace {

using bench::u;
namespace inst = bench::institution;

// The server's year: the only plan its window writes.
int currentYear(const db::Db &db) { return core::serverDate(db).year(); }

// The plan of the current year, copied once from the last year's.
void addCurrentPlan(const db::Db &db) {
    const QString number = plan::annualPlanNumber(currentYear(db));
    const QString last = plan::annualPlanNumber(inst::kLastYear);
    bench::addOnce(
        db, "plan of the current year",
        [&](const db::Db &d) { return d.scalar(u("SELECT COUNT(*) FROM 预算计划 WHERE 计划编号 = ?"), {number}).toInt() > 0; },
        [&](const db::Db &d) {
            d.exec(u("INSERT INTO 预算计划 (计划编号, 年度) VALUES (?, ?)"), {number, currentYear(d)});
            d.exec(u("INSERT INTO 预算详细 (计划编号, 经费类别, 经费类别名称, 经费编号, 经费名称, 上年度结转, 年度预算总额, 用于报销, "
                     "是否结转) SELECT ?, 经费类别, 经费类别名称, 经费编号, 经费名称, 上年度结转, 年度预算总额, 用于报销, 是否结转 "
                     "FROM 预算详细 WHERE 计划编号 = ?"),
                   {number, last});
        });
}

core::ActingUser planner(const db::Db &db) {
    return inst::logInAt(db, inst::employee(2), inst::post(2), {plan::annualPlanRight().control});
}

// Reads the plan as its window does, changes the amount of `count` rows
// (all when 0) by a cent up or down, and saves them.
void saveRows(const db::Db &db, const core::ActingUser &user, size_t count) {
    const auto header = plan::loadAnnualPlan(db, currentYear(db));
    if (!header || !header->image)
        throw db::DbError(-1, u("no plan of the current year"));
    std::vector<plan::AnnualPlanRow> rows = plan::loadAnnualPlanRows(db, header->number);
    if (count != 0 && rows.size() > count)
        rows.resize(count);
    static bool up = true;
    const Money cent = Money::fromUnits(up ? 100 : -100);  // a cent
    for (plan::AnnualPlanRow &r : rows)
        r.amount = *r.amount + cent;
    up = !up;
    QElapsedTimer t;
    t.start();
    const db::WriteResult result = plan::saveAnnualPlan(db, user, *header->image, rows);
    std::fprintf(stderr, "saving %zu rows: %.3f ms\n", rows.size(), double(t.nsecsElapsed()) / 1e6);
    if (!result.isDone())
        throw db::DbError(-1, u("the save was refused: ") + result.reason);
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const core::ActingUser user = planner(db);
    if (name == u("save-all"))
        return bench::timedFigure(name, [&db, user] { saveRows(db, user, 0); });
    if (name == u("save-one"))
        return bench::timedFigure(name, [&db, user] { saveRows(db, user, 1); });
    throw db::DbError(-1, u("unknown figure ") + name);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(
        argc, argv, "bench_annual_plan CONN fill [LINES] | run save-all|save-one [TIMES]",
        [](const db::Db &db, const QString &lines) {
            if (!bench::hasTable(db, u("预算详细")))
                inst::fill(db, lines.toLongLong());
            addCurrentPlan(db);
        },
        figure);
}
