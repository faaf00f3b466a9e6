// Opening a stored contract in the filing window on the data of a large
// institution (fill/InstitutionFill.h) extended with 20,000 contracts and
// 100,000 plan rows, as a command that a process timer runs beside the
// database's own shell (bench/BenchCommand.h has the command line):
//
//   bench_contract_filing CONN fill [LINES]
//   bench_contract_filing CONN run|sql open|open-list
//
// fill: the institution's data when the database holds none, then (on an
// institution filled before, after adding the tables it lacks) the
// contracts: HT-00000001 … HT-00020000 bound in turn to research projects,
// special funds, managed funds and fund categories, handled by the 200
// posts; 100,000 plan rows of which 50 belong to HT-00000001 (on a research
// project), the others spread five to a contract; a milestone a contract and
// ten of HT-00000001; five documents of 200 kB of HT-00000001.
//
// The figures: open (what the window reads to show HT-00000001: the
// department tree and the school-fund list it builds when created, the
// contract, the research projects (3,000) its kind lists, the posts of its
// department, its plan rows, milestones and document list, without the
// files) and open-list (the same with the special funds' list, 2,000, in
// place of the projects). Each figure prints its own time in the process on
// stderr. bench/run-contract-table.sh times them.
#include "BenchCommand.h"
#include "contracts/ContractFilingData.h"
#include "fill/InstitutionFill.h"
#include "masterdata/DepartmentData.h"

namespace {

using bench::u;
namespace inst = bench::institution;
using contracts::FundKind;

constexpr int kContracts = 20000;
constexpr int kPlanRows = 100000;
constexpr int kOwnRows = 50;
const QString kOpened = u("HT-00000001");

void fillContracts(const db::Db &db) {
    const bench::Fill f(db, inst::kFirstYear);
    // Kind by i % 4: research project, special fund, managed fund, category.
    const QString fund = u("CASE i % 4 WHEN 1 THEN ") + f.code("KT", u("(i / 4) % 3000 + 1"), 5) + u(" WHEN 2 THEN ") +
                         f.code("ZX-", u("(i / 4) % 2000 + 1"), 8) + u(" WHEN 3 THEN ") +
                         f.code("DG-", u("(i / 4) % 500 + 1"), 6) + u(" ELSE ") + f.code("C", u("(i / 4) % 200 + 1"), 3) +
                         u(" END");
    f.run(kContracts,
          u("INSERT INTO 合同信息 (合同编号, 合同名称, 合同类型, 对方单位, 合同起始日期, 合同终止日期, 合同签订日期,"
            " 合同生效日期, 主要条款, 合同金额, 签约人, 对方签约人, 对应经费类别, 对应经费编号, 对应部门, 事务处理岗位,"
            " 合同状态, 合同建档人, updatedate)"),
          f.code("HT-", u("i"), 8) +
              u(", '合同' || i, CASE WHEN i % 3 = 0 THEN '收款合同' ELSE '付款合同' END, '单位' || i % 700, ") +
              f.date(11) + u(", ") + f.daysAfter(f.date(11), 365) + u(", ") + f.date(11) +
              u(", CASE WHEN i % 5 <> 1 THEN ") + f.date(11) +
              u(" END, '主要条款', 10000 + i, '甲', '乙', CASE i % 4 WHEN 1 THEN '课题经费' WHEN 2 THEN '专项经费'"
                " WHEN 3 THEN '代管经费' ELSE '办学经费' END, ") +
              fund + u(", ") + f.code("D", u("(i % 200) % 50 + 1"), 3) + u(", ") + f.code("P", u("i % 200 + 1"), 3) +
              u(", '履行中', 'E0001', ") + f.date(11));
    // HT-00000001 has 50 rows; the others five each, spread over them.
    f.run(kPlanRows,
          u("INSERT INTO 合同收付款计划表 (收款, 合同编号, 日期, 金额, 条件, 科目编号, 科目名称, updatedate, CzyDH, 作废)"),
          u("0, ") + f.code("HT-", u("CASE WHEN i <= %1 THEN 1 ELSE 2 + i % %2 END").arg(kOwnRows).arg(kContracts - 1), 8) +
              u(", ") + f.date(7) + u(", 100 + i % 900, '条件' || i, ") + f.code("S", u("(i % 10 + 1) * 3"), 2) +
              u(", '科目', ") + f.date(7) + u(", 'E0001', 0"));
    f.run(kContracts + 9, u("INSERT INTO 合同履行计划表 (合同编号, 时间节点, 阶段, 要求)"),
          f.code("HT-", u("CASE WHEN i <= 10 THEN 1 ELSE i - 9 END"), 8) + u(", ") + f.date(5) + u(", '阶段', '要求'"));
    const qint64 id = db.scalar(u("SELECT ID FROM 合同信息 WHERE 合同编号 = ?"), {kOpened}).toLongLong();
    const QByteArray file(200 * 1024, 'x');
    for (int i = 1; i <= 5; ++i)
        db.exec(u("INSERT INTO 合同信息附件 (合同ID, 合同编号, 名称, 类别, 附件) VALUES (?, ?, ?, '文档', ?)"),
                {id, kOpened, u("文档%1.pdf").arg(i), file});
}

void fill(const db::Db &db, const QString &lines) {
    const auto present = [](const db::Db &d) { return d.scalar(u("SELECT COUNT(*) FROM 合同信息")).toInt() > 0; };
    if (inst::addToInstitution(db, lines, "contracts", present, fillContracts))
        std::printf("contracts: %lld, plan rows: %lld\n", db.scalar(u("SELECT COUNT(*) FROM 合同信息")).toLongLong(),
                    db.scalar(u("SELECT COUNT(*) FROM 合同收付款计划表")).toLongLong());
}

// What the window reads to show a stored contract, in its order.
void openContract(const db::Db &db, FundKind listed) {
    const auto tree = masterdata::LoadDepartmentTree(db, masterdata::DepartmentOrder::Code);
    const auto schoolFunds = contracts::fundList(db, FundKind::School, inst::kToday);
    const auto c = contracts::loadContract(db, kOpened);
    if (!c || tree.empty() || schoolFunds.empty())
        throw db::DbError(-1, u("the contract or the organisation is missing"));
    const auto funds = contracts::fundList(db, listed, inst::kToday);
    const auto posts = contracts::handlingPosts(db, c->departmentCode);
    const auto documents = contracts::loadDocuments(db, kOpened);
    const auto rows = contracts::loadPlanRows(db, kOpened);
    const auto milestones = contracts::loadMilestones(db, kOpened);
    if (funds.size() < 1000 || rows.size() != size_t(kOwnRows) || milestones.size() != 10 || documents.size() != 5 ||
        posts.empty())
        throw db::DbError(-1, u("unexpected sizes: funds %1, rows %2, milestones %3, documents %4")
                                  .arg(funds.size())
                                  .arg(rows.size())
                                  .arg(milestones.size())
                                  .arg(documents.size()));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    std::function<void()> work;
    if (name == u("open"))
        work = [&db] { openContract(db, FundKind::Research); };
    else if (name == u("open-list"))
        work = [&db] { openContract(db, FundKind::Special); };
    else
        throw db::DbError(-1, u("unknown figure ") + name);
    return bench::timedFigure(name, work);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv, "bench_contract_filing CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
                             fill, figure);
}
