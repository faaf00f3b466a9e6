// The bill stock and the receipt windows' lists on the data of a large
// institution (fill/InstitutionFill.h) extended with 500 bill books of
// 100,000 bills and 20,000 register receipt contracts, as a command that a
// process timer runs beside the database's own shell (bench/BenchCommand.h
// has the command line):
//
//   bench_contract_receipts CONN fill [LINES]
//   bench_contract_receipts CONN run|sql books|bills|contracts
//
// fill: the institution's data when the database holds none (an institution
// filled before gains the tables it lacks), then the bill stock: two bill
// types, books PJ-00001 … PJ-00500 of 200 bills each, half of them issued
// and one in twenty of the rest voided; 200 books are held by D001, the
// others spread over the departments, and D001 shares the books of D002 and
// D003; 20,000 receipt contracts SK-00000001 … of two receipt types spread
// over 50 departments (and 2,000 payment contracts), five receipt plan rows each and a receipt on every
// other contract; the user E0050's post P050 of D001 holds a special right there.
//
// The figures: books (the book list of D001 as contract receipt processing
// asks for it), bills (the free bills of the first book) and contracts (the
// single-screen receipt's list of every receipt contract, by the special
// right). Each figure prints its own time in the process on stderr.
// bench/run-receipts-table.sh times them.
#include "BenchCommand.h"
#include "contracts/BillData.h"
#include "contracts/ContractReceiptScreenData.h"
#include "fill/InstitutionFill.h"

namespace {

using bench::u;
namespace inst = bench::institution;

constexpr int kBooks = 500;
constexpr int kBillsPerBook = 200;
constexpr int kContracts = 20000;

bool hasTable(const db::Db &db, const QString &table) {
    try {
        db.scalar(u("SELECT COUNT(*) FROM %1 WHERE 1 = 0").arg(table));
        return true;
    } catch (const db::DbError &) {
        return false;
    }
}

void fillReceipts(const db::Db &db) {
    const bench::Fill f(db, inst::kFirstYear);
    db.exec(u("INSERT INTO 票据类型 (票据类型代号, 票据类型, 类别, 定额, 摘要, 项目, 单价, 数量) VALUES"
              " ('01', '增值税普通发票', '发票', 0, 1, 1, 1, 1), ('02', '收据', '收据', 0, 1, 1, 1, 1)"));
    f.run(kBooks, u("INSERT INTO 票据入库单 (入库单编号, 票据类型编号, 入库日期)"),
          f.code("PJ-", u("i"), 5) + u(", CASE WHEN i % 10 = 0 THEN '02' ELSE '01' END, ") + f.date(3));
    // One issue record per book: 200 to D001, the rest over the departments.
    f.run(kBooks, u("INSERT INTO 票据领用记录 (票据领用记录编号, 领用部门代号, 领用日期)"),
          f.code("LY-", u("i"), 5) + u(", CASE WHEN i <= 200 THEN 'D001' ELSE ") +
              f.code("D", u("i % 49 + 2"), 3) + u(" END, ") + f.date(3));
    f.run(kBooks, u("INSERT INTO 票据领用清单 (领用记录编号, 入库单编号, 核销日期)"),
          f.code("LY-", u("i"), 5) + u(", ") + f.code("PJ-", u("i"), 5) +
              u(", CASE WHEN i % 25 = 0 THEN ") + f.date(3) + u(" END"));
    db.exec(u("INSERT INTO 票据共用设置 (共用部门编号, 领用部门编号) VALUES ('D001', 'D002'), ('D001', ' D003 ')"));
    f.run(qint64(kBooks) * kBillsPerBook,
          u("INSERT INTO 票据 (入库单编号, 票据编号, 开票日期, 作废日期, 金额, 预开)"),
          f.code("PJ-", u("(i - 1) / %1 + 1").arg(kBillsPerBook), 5) + u(", ") +
              f.code("", u("(i - 1) % %1 + 1").arg(kBillsPerBook), 8) + u(", CASE WHEN i % 2 = 0 THEN ") + f.date(1) +
              u(" END, CASE WHEN i % 40 = 1 THEN ") + f.date(1) + u(" END, CASE WHEN i % 2 = 0 THEN 100 END, 0"));
    db.exec(u("INSERT INTO 收款方式列表 (收款方式) VALUES ('现金'), ('转账')"));
    db.exec(u("INSERT INTO 合同类型 (合同类型编号, 合同类型, 合同类别, 对应科目) VALUES"
              " ('SK1', '技术服务', '收款合同', 'S03'), ('SK2', '培训', '收款合同', 'S06'),"
              " ('FK1', '采购', '付款合同', 'S09')"));
    f.run(kContracts,
          u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同金额, 对应部门, 合同状态)"),
          f.code("SK-", u("i"), 8) + u(", '收款合同' || i, CASE i % 2 WHEN 0 THEN 'SK1' ELSE 'SK2' END,"
                                      " '单位' || i % 700, 30000, ") +
              f.code("D", u("i % 50 + 1"), 3) + u(", '履行中'"));
    // Payment contracts, never listed.
    f.run(2000, u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同金额, 对应部门, 合同状态)"),
          f.code("FK-", u("i"), 8) + u(", '付款合同' || i, 'FK1', '单位', 1000, 'D001', '履行中'"));
    f.run(qint64(kContracts) * 5, u("INSERT INTO 收款计划表 (合同编号, 收款日期, 收款金额, 收款条件)"),
          f.code("SK-", u("(i - 1) / 5 + 1"), 8) + u(", ") + f.date(7) + u(", 6000, '条件'"));
    f.run(kContracts / 2, u("INSERT INTO 实际收款表 (合同编号, 入库单编号, 票据编号, 收款日期, 收款金额)"),
          f.code("SK-", u("i * 2"), 8) + u(", 'PJ-00001', '00000002', ") + f.date(5) + u(", 7000"));
    db.exec(u("INSERT INTO 专项审核权限表 (类型, 部门代号, 岗位代号) VALUES ('收款', 'D001', 'P050')"));
}

void fill(const db::Db &db, const QString &lines) {
    const auto present = [](const db::Db &d) { return d.scalar(u("SELECT COUNT(*) FROM 票据入库单")).toInt() > 0; };
    if (inst::addToInstitution(db, lines, "bill stock", present, fillReceipts))
        std::printf("books: %lld, bills: %lld, receipt contracts: %lld\n",
                    db.scalar(u("SELECT COUNT(*) FROM 票据入库单")).toLongLong(),
                    db.scalar(u("SELECT COUNT(*) FROM 票据")).toLongLong(),
                    db.scalar(u("SELECT COUNT(*) FROM 合同信息 WHERE 合同类型 LIKE 'SK%'")).toLongLong());
}

void expect(bool ok, const QString &what) {
    if (!ok)
        throw db::DbError(-1, u("unexpected result: ") + what);
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    std::function<void()> work;
    if (name == u("books"))
        work = [&db] {
            const auto books = contracts::ListBillBooks(db, u("D001"), u("D001"), u("发票"), false);
            expect(books.size() > 180, u("%1 books").arg(books.size()));
        };
    else if (name == u("bills"))
        work = [&db] {
            const auto bills = contracts::ListUnissuedBills(db, u("PJ-00001"));
            expect(bills.size() > 80 && bills.size() < 100, u("%1 bills").arg(bills.size()));
        };
    else if (name == u("contracts"))
        work = [&db] {
            const auto list = contracts::readReceiptContracts(db, u("E0050"), u("D001"), u("P050"));
            expect(list.size() == size_t(kContracts), u("%1 contracts").arg(list.size()));
        };
    else
        throw db::DbError(-1, u("unknown figure ") + name);
    return bench::timedFigure(name, work);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv,
                             "bench_contract_receipts CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]", fill,
                             figure);
}
