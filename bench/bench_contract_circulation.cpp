// The countersign in-tray and its answers on a large institution
// (fill/InstitutionFill.h) with the older-model contracts of
// fill/ContractPlanFill.h, all 20,000 submitted, and their circulation from
// fill/ContractCirculationFill.h (500 posts, 200,000 records of which 20,000
// pending), as a command that a process timer runs beside the database's
// own shell (bench/BenchCommand.h has the command line):
//
//   bench_contract_circulation CONN fill [LINES]
//   bench_contract_circulation CONN run|sql FIGURE [TIMES]
//
// The figures, for the employee who holds two posts (P001 and P500):
// - intray: what the in-tray window reads when it opens: the pending
//   records of his posts, then the first entry's contract, its names and
//   every answer so far;
// - answer: his agreement to his oldest pending record of a sequential
//   circulation, which opens the next step;
// - answer-ending: his agreement to his oldest pending record of a parallel
//   circulation that waits for nothing else, which ends it.
// An answer is given as in the window: after the in-tray has been read on
// the connection (not timed). It runs inside a transaction that is rolled
// back (the shell's statements likewise), so every run answers the same
// record. Each figure
// prints its own time in the process on stderr;
// bench/run-circulation-table.sh times them.
#include "BenchCommand.h"
#include "contracts/ContractActing.h"
#include "contracts/ContractCirculation.h"
#include "contracts/ContractRegisterData.h"
#include "fill/ContractCirculationFill.h"
#include "fill/ContractPlanFill.h"

namespace {

using bench::u;
namespace circ = bench::circulation;
namespace cc = contracts::circulation;

void fill(const db::Db &db, const QString &lines) {
    bench::contractplans::fillOnInstitution(db, lines);
    if (!bench::addOnce(db, "circulation", circ::filled, circ::fillCirculation))
        return;
    std::printf("posts: %lld, path rows: %lld, records: %lld, pending: %lld; the holder's pending: %lld, answered: %lld\n",
                db.scalar(u("SELECT COUNT(*) FROM 岗位信息new")).toLongLong(),
                db.scalar(u("SELECT COUNT(*) FROM 合同实际流转路径设置")).toLongLong(),
                db.scalar(u("SELECT COUNT(*) FROM 合同流转信息表")).toLongLong(),
                db.scalar(u("SELECT COUNT(*) FROM 合同流转信息表 WHERE 日期 IS NULL")).toLongLong(),
                db.scalar(u("SELECT COUNT(*) FROM 合同流转信息表 WHERE 日期 IS NULL AND 岗位编号 IN (?, ?)"),
                          {circ::holderPost(0), circ::holderPost(1)})
                    .toLongLong(),
                db.scalar(u("SELECT COUNT(*) FROM 合同流转信息表 WHERE 日期 IS NOT NULL AND 岗位编号 IN (?, ?)"),
                          {circ::holderPost(0), circ::holderPost(1)})
                    .toLongLong());
}

void openInTray(const db::Db &db) {
    const auto entries = cc::inTray(db, circ::holder());
    if (entries.size() < 20)
        throw db::DbError(-1, u("only %1 entries").arg(entries.size()));
    const QString &number = entries.front().number;
    if (!contracts::reg::loadContractByNumber(db, number))
        throw db::DbError(-1, u("no contract ") + number);
    cc::contractNames(db, number);
    if (cc::opinions(db, number).empty())
        throw db::DbError(-1, u("no answers of ") + number);
}

// The holder's oldest pending record (by submission) that `condition` on
// the record r picks.
qint64 pendingRecord(const db::Db &db, const QString &condition) {
    const QVariant id = db.scalar(u("SELECT r.ID FROM 合同流转信息表 r JOIN 合同信息 c ON c.合同编号 = r.合同编号"
                                    " WHERE r.日期 IS NULL AND r.岗位编号 IN (?, ?) AND ") +
                                      condition + u(" ORDER BY c.提交日期, r.ID LIMIT 1"),
                                  {circ::holderPost(0), circ::holderPost(1)});
    if (id.isNull())
        throw db::DbError(-1, u("the holder has no such pending record"));
    return id.toLongLong();
}

void answerAndRollBack(const db::Db &db, const core::ActingUser &user,
                       const db::ListHandle<cc::CountersignRecord> &record) {
    const db::Transaction undone(db);
    if (!cc::answer(db, user, record, cc::Answer::Agree, u("同意")).isDone())
        throw db::DbError(-1, u("a pending record was not answered"));
}

// The holder logged in at his first post, from the in-tray, and the record
// of his in-tray that `condition` picks, as he would answer it.
std::function<void()> answerOf(const db::Db &db, const QString &condition) {
    const QString post = circ::holderPost(0);
    const QString dept = db.scalar(u("SELECT 职能部门代号 FROM 岗位信息new WHERE 岗位代号 = ?"), {post}).toString();
    const core::ActingUser user = bench::loggedIn(db, circ::holder(), dept, post, contracts::kInTrayControl);
    const qint64 record = pendingRecord(db, condition);
    for (const cc::InTrayEntry &e : cc::inTray(db, circ::holder()))
        if (e.recordId == record && e.record)
            return [&db, user, handle = *e.record] { answerAndRollBack(db, user, handle); };
    throw db::DbError(-1, u("record %1 is not in the holder's in-tray").arg(record));
}

std::function<void()> figure(const db::Db &db, const QString &name) {
    std::function<void()> work;
    if (name == u("intray")) {
        work = [&db] { openInTray(db); };
    } else if (name == u("answer")) {
        openInTray(db);
        work = answerOf(db, u("r.环节序号 > 0"));
    } else if (name == u("answer-ending")) {
        openInTray(db);
        work = answerOf(db, u("r.环节序号 = 0 AND (SELECT COUNT(*) FROM 合同流转信息表 o"
                              " WHERE o.合同编号 = r.合同编号 AND o.日期 IS NULL) = 1"));
    } else {
        throw db::DbError(-1, u("unknown figure ") + name);
    }
    return bench::timedFigure(name, work);
}

}  // namespace

int main(int argc, char **argv) {
    return bench::runCommand(argc, argv,
                             "bench_contract_circulation CONN fill [LINES] | run FIGURE [TIMES] | sql FIGURE [TIMES]",
                             fill, figure);
}
