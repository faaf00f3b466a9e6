// Contract payment and the affairs dashboard on the data of a large
// institution with the contracts of bench_contract_filing (20,000 contracts,
// 100,000 plan rows; HT-00000001 has 50 rows), to which this fill adds
// payment records (one in ten void) spread over the plan rows up to 150,000
// with those the institution holds, a
// contract HT-P0000001 of 100 payment rows of 1,000,000 each, and posts P002
// and P003 to E0001, who then holds three posts (300 contracts):
//
//   bench_contract_payment CONN fill          (after bench_contract_filing CONN fill)
//   bench_contract_payment CONN run|sql FIGURE
//
// Figures: dashboard (E0001's posts, the six counts and the list of the
// contracts in performance), list-due and list-expiring (one list each),
// plan (HT-00000001's plan with its paid sums and the pre-choice), history
// (its records), budget (one subject's four figures for a department), pay100
// (0.01 paid on each of HT-P0000001's 100 rows: 100 records and 100 forms in
// one transaction; repeatable). Each figure prints its own time on stderr;
// bench/run-contract-payment-table.sh times them beside the bare SQL.
#include "BenchCommand.h"
#include "contracts/ContractActing.h"
#include "contracts/ContractAffairsData.h"
#include "contracts/ContractPaymentData.h"
#include "fill/InstitutionFill.h"
#include "ledger/BudgetAvailability.h"
#include "core/PostHolders.h"

namespace {

using bench::u;
namespace inst = bench::institution;
using contracts::AffairsCategory;

constexpr int kRecords = 150000;
constexpr int kPaidRows = 100;
const QString kOpened = u("HT-00000001");
const QString kPaid = u("HT-P0000001");

// The payment records brought to 150,000, a contract of 100 plan rows to
// pay, and E0001 given three posts.
void addPayments(const db::Db &db) {
    const bench::Fill f(db, inst::kFirstYear);
    const qint64 firstRow = db.scalar(u("SELECT MIN(ID) FROM 合同收付款计划表")).toLongLong();
    const qint64 rows = db.scalar(u("SELECT COUNT(*) FROM 合同收付款计划表")).toLongLong();
    // The institution holds the records of its own contract forms; the
    // plan rows get as many more as make 150,000.
    const qint64 have = db.scalar(u("SELECT COUNT(*) FROM 合同收付款记录")).toLongLong();
    f.run(std::max<qint64>(0, kRecords - have), u("INSERT INTO 合同收付款记录 (计划ID, 日期, 金额, 发票编号, 科目代号, 收款, 凭证编号, 作废)"),
          u("%1 + (i - 1) % %2, ").arg(firstRow).arg(rows) + f.date(3) + u(", 10 + i % 50, 'FP' || i, ") +
              f.code("S", u("(i % 10 + 1) * 3"), 2) + u(", 0, ") + f.code("BX-R", u("i"), 7) +
              u(", CASE WHEN i % 10 = 0 THEN 1 ELSE 0 END"));
    // In force since it was signed: a contract is paid only then.
    db.exec(u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同签订日期, 合同生效日期,"
              " 合同金额, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位, 合同状态, 合同建档人) VALUES (?, '付款基准合同', "
              "'付款合同', '单位', ?, ?, ?, 100000000, '办学经费', 'C001', 'D001', 'P001', '履行中', 'E0001')"),
            {kPaid, QDate(inst::kFirstYear, 1, 1), QDate(inst::kFirstYear, 1, 1), QDate(inst::kFirstYear, 1, 1)});
    f.run(kPaidRows, u("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 科目编号, 科目名称, 作废)"),
          u("0, '%1', ").arg(kPaid) + f.date(7) + u(", 1000000, 'S03', '科目', 0"));
    db.exec(u("UPDATE 岗位信息new SET 工号 = 'E0001' WHERE 岗位代号 IN ('P002', 'P003')"));
}

void fill(const db::Db &db, const QString &) {
    if (db.scalar(u("SELECT COUNT(*) FROM 合同信息")).toInt() == 0)
        throw db::DbError(-1, u("fill the contracts first: bench_contract_filing CONN fill"));
    const auto present = [](const db::Db &d) {
        return d.scalar(u("SELECT COUNT(*) FROM 合同信息 WHERE 合同编号 = ?"), {kPaid}).toInt() > 0;
    };
    if (bench::addOnce(db, "payments", present, addPayments))
        std::printf("payment records: %lld\n", db.scalar(u("SELECT COUNT(*) FROM 合同收付款记录")).toLongLong());
}

contracts::AffairsFilter filter() {
    contracts::AffairsFilter f;
    f.today = inst::kToday;
    f.from = QDate(inst::kToday.year(), inst::kToday.month(), 1);
    f.to = inst::kToday;
    return f;
}

void check(bool ok, const QString &what) {
    if (!ok)
        throw db::DbError(-1, u("unexpected result: ") + what);
}

void dashboard(const db::Db &db) {
    const QStringList posts = core::postsHeldBy(db, u("E0001"));
    check(posts.size() == 3, u("posts"));
    for (int c = 0; c < 6; ++c)
        contracts::countContracts(db, posts, AffairsCategory(c), filter());
    check(!contracts::listContracts(db, posts, AffairsCategory::InPerformance, filter()).empty(), u("list"));
}

void pay100(const db::Db &db, const core::ActingUser &user) {
    const auto payable = contracts::loadPayableContract(db, kPaid);
    const auto rows = contracts::loadPaymentPlan(db, kPaid);
    check(payable && rows.size() == size_t(kPaidRows), u("rows"));
    contracts::ContractPayment p;
    p.dateText = inst::kToday.toString(u("yyyy-MM-dd"));
    p.method = u("现金");
    p.invoice = u("FP");
    for (const auto &r : rows)
        p.lines.push_back({*r.image, *Money::parse(u("0.01"))});
    std::vector<contracts::PaymentMade> made;
    check(contracts::payContract(db, user, *payable->image, p, made).isDone() && made.size() == size_t(kPaidRows),
          u("payment"));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    std::function<void()> work;
    if (name == u("dashboard")) {
        work = [&db] { dashboard(db); };
    } else if (name == u("list-due") || name == u("list-expiring")) {
        const auto category = name == u("list-due") ? AffairsCategory::PaymentsDue : AffairsCategory::Expiring;
        work = [&db, category] {
            contracts::listContracts(db, core::postsHeldBy(db, u("E0001")), category, filter());
        };
    } else if (name == u("plan")) {
        work = [&db] {
            const auto rows = contracts::loadPaymentPlan(db, kOpened);
            check(rows.size() == 50, u("plan rows"));
            contracts::preChoose(rows, inst::kToday);
        };
    } else if (name == u("history")) {
        work = [&db] { check(!contracts::loadPaymentHistory(db, kOpened).empty(), u("history")); };
    } else if (name == u("budget")) {
        work = [&db] { ledger::budgetFigures(db, u("D001"), inst::kToday, u("S03"), Money::fromInt(100)); };
    } else if (name == u("pay100")) {
        // E0001 at P001 of department D002 pays, from the affairs window.
        const core::ActingUser user = bench::loggedIn(db, u("E0001"), u("D002"), u("P001"), contracts::kAffairsControl);
        work = [&db, user] { pay100(db, user); };
    } else {
        throw db::DbError(-1, u("unknown figure ") + name);
    }
    return bench::timedFigure(name, work);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv, "bench_contract_payment CONN fill | run FIGURE [TIMES] | sql FIGURE [TIMES]", fill,
                             figure);
}
