// The budget system window's data on a large set of systems: 300 systems of
// 300 rows (a third of them with formulas), ten approval steps each, and
// 10,000 department plans naming the first 200 systems. As a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line), and with `time` every figure timed in one process:
//
//   bench_budget_systems CONN fill
//   bench_budget_systems CONN run|sql list|choose|order|copy|guard [TIMES]
//   bench_budget_systems CONN time [TIMES]
//
// list: the system list; choose: a system's header and rows; order: a
// system's rows loaded, the last moved to the top and 保存序号; copy: a
// system copied; guard: the delete of a planned system refused and the
// number change of another checked.
#include "BenchCommand.h"
#include "core/LoginData.h"
#include "plan/BudgetSystemData.h"
#include "platform/security/Password.h"

#include <QDateTime>

namespace {

using bench::u;
using namespace plan::budgetsystem;

constexpr int kSystems = 300;
constexpr int kRows = 300;
constexpr int kSteps = 10;
constexpr int kPlans = 10000;
constexpr qint64 kChosen = 150;

void fillSystems(const db::Db &db) {
    const bench::Fill fill(db, 2020);
    db.exec(u("INSERT INTO 职能部门类别 (ID, 部门类别代号, 部门类别名称) VALUES (1, '01', '行政部门')"));
    // The keeper of the systems, at the post every approval step names.
    db.exec(u("INSERT INTO 岗位类别 (岗位类别编号, 岗位类别名称) VALUES ('01', '管理')"));
    db.exec(u("INSERT INTO 职能部门new (职能部门编号, 职能部门名称, 职能部门类别代号) VALUES ('002', '财务处', '01')"));
    db.exec(u("INSERT INTO 员工档案 (工号, 姓名, 帐号密码) VALUES ('B1', '体系管理员', ?)"), {security::hashPassword(u("bench"))});
    db.exec(u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 岗位类别代号, 工号, 起始日期) "
              "VALUES ('002001', '财务处长', '002', '01', 'B1', '2015-01-01')"));
    db.exec(u("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期) VALUES ('B1', '002001', 1, '2015-01-01')"));
    db.exec(u("INSERT INTO 岗位权限设置 (组代号, 岗位代号, 授权) VALUES ('GB', '002001', 1)"));
    db.exec(u("INSERT INTO GroupPrivilege (GroupID, FormName, Popedom) VALUES ('GB', 'Frm预算计划体系设置', 1)"));
    fill.run(kRows, u("INSERT INTO 财务科目 (科目代号, 科目名称)"),
             fill.code("S", u("i"), 4) + u(", ") + fill.code("科目", u("i"), 4));
    fill.run(kSystems,
             u("INSERT INTO 预算体系索引 (体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 起始日期, 平行审批)"),
             fill.code("TX", u("i"), 4) + u(", ") + fill.code("体系", u("i"), 4) +
                 u(", 'W', '01', '预算主表', '月度控制', ") + fill.date(1) + u(", 0"));
    // Every third row adds up the two rows above it.
    const QString seq = u("((i - 1) % %1 + 1)").arg(kRows);
    fill.run(qint64(kSystems) * kRows,
             u("INSERT INTO 预算体系明细表 (体系ID, 序, 明细科目代号, 科目名称, 是否有公式, 数据来源, 公式, 是否结转)"),
             u("(i - 1) / %1 + 1, ").arg(kRows) + seq + u(", ") + fill.code("S", seq, 4) + u(", ") +
                 fill.code("科目", seq, 4) + u(", CASE WHEN i % 3 = 0 THEN 1 ELSE 0 END, '支出预算', ") +
                 u("CASE WHEN i % 3 = 0 THEN 'R' || (") + seq + u(" - 1) || 'E+R' || (") + seq +
                 u(" - 2) || 'E' END, 0"));
    fill.run(qint64(kSystems) * kSteps, u("INSERT INTO 预算审核路径设置 (体系ID, 环节序号, 部门编号, 岗位编号, 起始日期)"),
             u("(i - 1) / %1 + 1, (i - 1) % %1 + 1, '002', '002001', ").arg(kSteps) + fill.date(1));
    fill.run(kPlans, u("INSERT INTO 预算计划 (计划编号, 年度, 部门代号, 预算体系编号)"),
             fill.code("P", u("i"), 6) + u(", 2026, '002', ") + fill.code("TX", u("(i - 1) % 200 + 1"), 4));
}

HeaderInput copyHeader() {
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    HeaderInput in;
    in.number = u("C") + stamp;
    in.name = u("副本") + stamp;
    in.categoryName = u("行政部门");
    in.planWord = u("W");
    in.startText = u("2026-01-01");
    return in;
}

// The keeper logged in, as the window's user is.
core::ActingUser keeper(const db::Db &db) {
    const auto account = core::login::checkAccount(db, u("B1"), u("bench"));
    const auto user = account ? core::logInAt(db, *account, u("002"), u("002001")) : std::nullopt;
    if (!user)
        throw db::DbError(-1, u("the keeper could not log in: fill again"));
    return *user;
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const core::ActingUser user = keeper(db);
    if (name == u("list"))
        return [&db] { listSystems(db, false); };
    if (name == u("choose"))
        return [&db] {
            systemById(db, kChosen);
            loadRows(db, kChosen);
        };
    if (name == u("order"))
        return [&db, user] {
            std::vector<OrderEntry> order;
            int n = 0;
            const SystemRows read = loadRowList(db, kChosen);  // as the rows page reads them
            for (const SystemRow &r : read.rows)
                order.push_back({r.id, ++n});
            std::rotate(order.rbegin(), order.rbegin() + 1, order.rend());
            if (!saveOrder(db, *systemById(db, kChosen)->image, read.image, order, user).isDone())
                throw db::DbError(-1, u("order not saved"));
        };
    if (name == u("copy"))
        return [&db, user] {
            if (!copySystem(db, *systemById(db, kChosen)->image, copyHeader(), user).isDone())
                throw db::DbError(-1, u("copy refused"));
        };
    if (name == u("guard"))
        return [&db, user] {
            if (deleteSystem(db, *systemById(db, 50)->image, user).isDone())
                throw db::DbError(-1, u("a planned system was deleted"));
            HeaderInput renamed;
            renamed.number = u("TX9999");
            renamed.name = u("体系0051");
            renamed.startText = u("2026-01-01");
            checkHeader(db, renamed, 51, HeaderUse::Modify);
        };
    throw db::DbError(-1, u("unknown figure ") + name);
}

// Each figure run TIMES times in this process; the best and the mean.
void timeAll(const db::Db &db, int times) {
    for (const char *name : {"list", "choose", "order", "copy", "guard"}) {
        const auto run = figure(db, u(name));
        qint64 best = -1, total = 0;
        for (int i = 0; i < times; ++i) {
            QElapsedTimer t;
            t.start();
            run();
            const qint64 us = t.nsecsElapsed() / 1000;
            best = best < 0 ? us : std::min(best, us);
            total += us;
        }
        std::printf("%-7s best %8.2f ms  mean %8.2f ms\n", name, best / 1000.0, total / 1000.0 / times);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc >= 3 && QString::fromUtf8(argv[2]) == u("time")) {
        QCoreApplication app(argc, argv);
        try {
            const db::Db db = bench::connect(app.arguments()[1]);
            timeAll(db, argc > 3 ? QString::fromUtf8(argv[3]).toInt() : 5);
        } catch (const db::DbError &e) {
            std::fprintf(stderr, "%d %s\n", e.number(), qPrintable(e.description()));
            return 1;
        }
        return 0;
    }
    return bench::runCommand(
        argc, argv, "bench_budget_systems CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES] | time [TIMES]",
        [](const db::Db &db, const QString &) { bench::fillDatabase(db, fillSystems); }, figure);
}
