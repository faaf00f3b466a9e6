// The contract register's list on a large institution (fill/InstitutionFill.h)
// extended with 20,000 register contracts of ten contract types in its 50
// departments and 200,000 rows of their receipt and payment plans, as a
// command that a process timer runs beside the database's own shell
// (bench/BenchCommand.h has the command line):
//
//   bench_contract_register CONN fill [LINES]
//   bench_contract_register CONN run|sql FIGURE
//
// fill: the institution's data when the database holds none (LINES 0 skips
// it: the list reads only the contract tables), then the contracts:
// RG-00000001 … RG-00020000, ten at a time in department D001 … D050, type
// RT01 … RT10 (odd types pay, even ones receive), in every state (half of
// them in force), ending over the ten years; ten plan rows a contract in the
// table of its type's kind, a tenth of them still open.
//
// The figures: one department's list under each filter (in-force, pay-due,
// receive-due, running-out, ended, expired, signing, all) and the
// company-wide list of every contract (company-all), on the last day of the
// data. Each prints its own time on stderr; bench/run-contract-register.sh
// times them.
#include "BenchCommand.h"
#include "contracts/ContractRegisterData.h"
#include "fill/InstitutionFill.h"

#include <QElapsedTimer>

namespace {

using bench::u;
namespace inst = bench::institution;
using namespace contracts::reg;

constexpr int kContracts = 20000;
constexpr int kPlanRowsEach = 10;

void fillContracts(const db::Db &db) {
    const bench::Fill f(db, inst::kFirstYear);
    f.run(10, u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目, 字, 单级流转)"),
          f.code("RT", u("i"), 2) + u(", '类型' || i, CASE WHEN i % 2 = 1 THEN '付款合同' ELSE '收款合同' END, '',"
                                      " 'RG', 0"));
    // State by i % 10: five in force, then 签约中, 审批通过, 签约完成, 已中止, 履行完成.
    const QString state = u("CASE WHEN i % 10 < 5 THEN '履行中' WHEN i % 10 = 5 THEN '签约中' WHEN i % 10 = 6"
                            " THEN '审批通过' WHEN i % 10 = 7 THEN '签约完成' WHEN i % 10 = 8 THEN '已中止'"
                            " ELSE '履行完成' END");
    f.run(kContracts,
          u("INSERT INTO 合同信息 (合同编号, 流水号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期,"
            " 合同签订日期, 合同生效日期, 合同中止日期, 主要条款, 合同金额, 签约人, 对方签约人, 对应部门, 合同状态,"
            " 提交日期, 流转结束日期, 流转通过)"),
          f.code("RG-", u("i"), 8) + u(", i, '合同' || i, ") + f.code("RT", u("i % 10 + 1"), 2) +
              u(", '单位' || i % 700, ") + f.date(11) + u(", ") + f.daysAfter(f.date(11), 730) + u(", ") +
              f.date(11) + u(", ") + f.date(11) + u(", CASE WHEN i % 10 = 8 THEN ") + f.daysAfter(f.date(11), 300) +
              u(" END, '主要条款', 10000 + i, '甲', '乙', ") + f.code("D", u("(i / 10) % 50 + 1"), 3) + u(", ") + state +
              u(", CASE WHEN i % 10 <> 5 THEN ") + f.date(11) + u(" END, CASE WHEN i % 10 <> 5 THEN ") + f.date(11) +
              u(" END, CASE WHEN i % 10 <> 5 THEN 1 END"));
    // Plan rows of contract (i - 1) / 10 + 1 in the table of its kind.
    const QString contract = u("((i - 1) / %1 + 1)").arg(kPlanRowsEach);
    const QString paying = u("(%1 % 10 + 1) % 2 = 1").arg(contract);
    for (const auto &[table, columns, condition] :
         {std::tuple{u("合同付款计划表"), u("(合同编号, 付款日期, 付款金额, 余额, 付款条件)"), paying},
          std::tuple{u("合同收款计划表"), u("(合同编号, 收款日期, 收款金额, 余额, 收款条件)"), u("NOT ") + paying}})
        f.run(qint64(kContracts) * kPlanRowsEach, u("INSERT INTO ") + table + u(" ") + columns,
              f.code("RG-", contract, 8) + u(", ") + f.date(7) + u(", 1000, CASE WHEN i % 10 = 0 THEN 1000 ELSE 0 END,"
                                                                  " '条件'"),
              {}, condition);
}

void fill(const db::Db &db, const QString &lines) {
    if (lines != u("0"))
        inst::fill(db, lines.isEmpty() ? inst::kDefaultLines : lines.toLongLong());
    else
        db::applySchema(db);
    QElapsedTimer t;
    t.start();
    {
        db::Transaction tx(db);
        fillContracts(db);
        tx.commit();
    }
    bench::settleFill(db);
    std::printf("contracts: %lld, plan rows: %lld (%.1f s)\n",
                db.scalar(u("SELECT COUNT(*) FROM 合同信息")).toLongLong(),
                db.scalar(u("SELECT (SELECT COUNT(*) FROM 合同付款计划表) + (SELECT COUNT(*) FROM 合同收款计划表)"))
                    .toLongLong(),
                double(t.elapsed()) / 1000.0);
}

ListQuery queryFor(ListFilter filter, bool companyWide) {
    ListQuery q;
    q.filter = filter;
    q.department = u("D007");
    q.companyWide = companyWide;
    q.days = 60;
    q.today = inst::kToday;
    q.from = QDate(inst::kFirstYear, 1, 1);
    q.to = inst::kToday;
    return q;
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    const std::pair<const char *, ListFilter> filters[] = {
        {"in-force", ListFilter::InForce},  {"pay-due", ListFilter::PaymentsDue}, {"receive-due", ListFilter::ReceiptsDue},
        {"running-out", ListFilter::RunningOut}, {"ended", ListFilter::Ended},    {"expired", ListFilter::Expired},
        {"signing", ListFilter::SigningUp}, {"all", ListFilter::All}};
    std::optional<ListQuery> q;
    for (const auto &[n, f] : filters)
        if (name == u(n))
            q = queryFor(f, false);
    if (name == u("company-all"))
        q = queryFor(ListFilter::All, true);
    if (!q)
        throw db::DbError(-1, u("unknown figure ") + name);
    return [&db, name, query = *q] {
        QElapsedTimer t;
        t.start();
        const size_t rows = registerList(db, query).size();
        std::fprintf(stderr, "%s: %zu rows, %.1f ms\n", qPrintable(name), rows, double(t.nsecsElapsed()) / 1e6);
    };
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv, "bench_contract_register CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
                             fill, figure);
}
