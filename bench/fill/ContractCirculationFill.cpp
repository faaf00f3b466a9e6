#include "fill/ContractCirculationFill.h"

#include "BenchCommand.h"
#include "fill/ContractPlanFill.h"
#include "fill/InstitutionFill.h"

namespace bench::circulation {

namespace {

constexpr int kPerMode = contractplans::kOlderContracts / 2;

// One run of the counter i covers a mode's contracts step after step: step
// j (from 0) of its k-th contract (from 1). The even contracts are parallel,
// the odd ones sequential.
struct Slot {
    QString k = u("((i - 1) % %1 + 1)").arg(kPerMode);
    QString j = u("((i - 1) / %1)").arg(kPerMode);
    QString c;
    QString post;

    explicit Slot(bool parallel) {
        c = parallel ? u("(2 * %1)").arg(k) : u("(2 * %1 - 1)").arg(k);
        post = u("(CASE WHEN (%1 = 0 AND %2 % 5 = 0) OR (%1 = 1 AND %2 % 500 = 1) THEN %3"
                 " ELSE (13 * %4 + 37 * %1) % 499 + 1 END)")
                   .arg(j, k, QString::number(kPosts), c);
    }
    // Contract, department, post and decision right of the step.
    QString columns(const Fill &f) const {
        return f.code("LC-", c, 8) + u(", ") + f.code("D", post + u(" % 50 + 1"), 3) + u(", ") + f.code("P", post, 3) +
               u(", CASE WHEN %1 % 5 = 4 THEN 1 ELSE 0 END").arg(j);
    }
};

void fillPosts(const Fill &f) {
    const QString holderOrOwn = u("CASE WHEN i = %1 THEN 1 ELSE i END").arg(kPosts);
    f.runRange(institution::kPosts + 1, kPosts, u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号)"),
               f.code("P", u("i"), 3) + u(", '岗位' || i, ") + f.code("D", u("i % 50 + 1"), 3) + u(", ") +
                   f.code("E", holderOrOwn, 4));
    f.runRange(institution::kPosts + 1, kPosts, u("INSERT INTO 岗位员工new (员工代号, 岗位代号, 主要岗位, 入岗日期)"),
               f.code("E", holderOrOwn, 4) + u(", ") + f.code("P", u("i"), 3) +
                   u(", CASE WHEN i = %1 THEN 0 ELSE 1 END, '2010-01-01 00:00:00'").arg(kPosts));
}

void fillPaths(const Fill &f) {
    const QString insert = u("INSERT INTO 合同实际流转路径设置 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 单级流转)");
    const Slot parallel(true), sequential(false);
    f.run(qint64(kPerMode) * kParallelSteps, insert, parallel.columns(f) + u(", 0, 1"));
    // The passed sequential contracts went through a path of ten steps.
    f.run(qint64(kPerMode) * kSequentialSteps, insert, sequential.columns(f) + u(", %1 + 1, 0").arg(sequential.j), {},
          u("%1 < CASE WHEN %2 % 20 = 0 THEN 10 ELSE %3 END").arg(sequential.j, sequential.k).arg(kSequentialSteps));
}

// The records of one mode: `pending` and `veto` tell a record's state from
// k and j; the others are answered a day a step after submission, some
// disagreeing without decision right.
void fillRecords(const Fill &f, const Slot &s, qint64 n, const QString &step, const QString &pending,
                 const QString &veto, const QString &where) {
    const QString submitted = f.daysAfter(f.date(11, 3652, s.c), -30);
    f.run(n, u("INSERT INTO 合同流转信息表 (合同编号, 部门编号, 岗位编号, 决策权, 环节序号, 意见, 同意, 日期)"),
          s.columns(f) + u(", ") + step +
              u(", CASE WHEN %1 THEN NULL ELSE '第' || (%2 + 1) || '环节意见' END").arg(pending, s.j) +
              u(", CASE WHEN %1 THEN NULL WHEN %2 THEN 0 WHEN %3 % 5 <> 4 AND (%4 + %3) % 17 = 0 THEN 0 ELSE 1 END")
                  .arg(pending, veto, s.j, s.c) +
              u(", CASE WHEN %1 THEN NULL ELSE %2 END").arg(pending, f.daysAfter(submitted, s.j + u(" + 1"))),
          {}, where);
}

void fillAllRecords(const Fill &f) {
    const Slot parallel(true), sequential(false);
    const QString &k = parallel.k, &j = parallel.j;
    // Parallel: ended one in ten (vetoed at the last step or passed); the
    // others wait for the last step, two in nine for the one before too.
    fillRecords(f, parallel, qint64(kPerMode) * kParallelSteps, u("0"),
                u("(%1 % 10 <> 0 AND (%2 = 9 OR (%2 = 8 AND %1 % 10 IN (1, 2))))").arg(k, j),
                u("(%1 % 20 = 0 AND %2 = 9)").arg(k, j), QString());
    // Sequential: in circulation at step 2 (k % 10 of 1) … 18 (9), that step
    // pending; ended after ten steps, vetoed at the tenth or passed.
    const QString reached = u("(CASE WHEN %1 % 10 = 0 THEN 10 ELSE 2 * (%1 % 10) END)").arg(k);
    fillRecords(f, sequential, qint64(kPerMode) * (kSequentialSteps - 2), j + u(" + 1"),
                u("(%1 % 10 <> 0 AND %2 = %3 - 1)").arg(k, j, reached), u("(%1 % 20 = 10 AND %2 = 9)").arg(k, j),
                u("%1 < %2").arg(j, reached));
}

// Every contract submitted 30 days before its signing; the ended ones
// closed 20 days later, the others signing up.
void submitContracts(const db::Db &db, const Fill &f) {
    const QString n = u("CAST(substr(合同编号, 4) AS INTEGER)");
    const QString k = u("((%1 + 1) / 2)").arg(n);
    const QString ended = u("%1 % 10 = 0").arg(k);
    const QString passed = u("((%1 % 2 = 0 AND %2 % 20 = 10) OR (%1 % 2 = 1 AND %2 % 20 = 0))").arg(n, k);
    db.exec(u("UPDATE 合同信息 SET 提交日期 = %1,"
              " 流转结束日期 = CASE WHEN %2 THEN %3 END,"
              " 流转通过 = CASE WHEN %2 THEN CASE WHEN %4 THEN 1 ELSE 0 END END,"
              " 合同状态 = CASE WHEN %2 THEN 合同状态 ELSE '签约中' END"
              " WHERE 合同编号 LIKE 'LC-%'")
                .arg(f.daysAfter(u("合同签订日期"), -30), ended, f.daysAfter(u("合同签订日期"), -10), passed));
}

}  // namespace

QString holder() { return institution::employee(1); }
QString holderPost(int which) { return which == 0 ? institution::post(1) : institution::post(kPosts); }

bool filled(const db::Db &db) {
    return db.scalar(u("SELECT COUNT(*) FROM 合同实际流转路径设置 WHERE 合同编号 = ?"), {contractplans::olderContract(1)})
               .toInt() > 0;
}

void fillCirculation(const db::Db &db) {
    const Fill f(db, institution::kFirstYear);
    fillPosts(f);
    fillPaths(f);
    fillAllRecords(f);
    submitContracts(db, f);
}

}  // namespace bench::circulation
