#include "fill/ApprovalFill.h"

#include "BenchCommand.h"
#include "fill/InstitutionFill.h"

namespace bench::approvals {

namespace {

constexpr int kPosts = 5000;

// The post n (1 … 5,000) of step `step` of the form `form` (expressions),
// as its code and its department's code. The id is reduced first, so that
// the product stays within a 32-bit integer column's range.
QString postNumber(const QString &form, int step) {
    return u("(((%1) % %3) * 40503 + %2) % %3 + 1").arg(form).arg(step * 7919).arg(kPosts);
}
QString postCode(const Fill &f, const QString &n) {
    return u("CASE WHEN %1 <= %2 THEN %3 ELSE %4 END")
        .arg(n)
        .arg(institution::kPosts)
        .arg(f.code("P", n, 3), f.code("Q", n, 4));
}
QString deptCode(const Fill &f, const QString &n) { return f.code("D", u("(%1) % 50 + 1").arg(n), 3); }

void fillPosts(const db::Db &db, const Fill &f) {
    f.runRange(institution::kPosts + 1, kPosts, u("INSERT INTO 岗位信息new (岗位代号, 岗位名称, 职能部门代号, 工号)"),
               f.code("Q", u("i"), 4) + u(", '岗位' || i, ") + deptCode(f, u("i")) + u(", ") +
                   f.code("E", u("(i - 1) % 2000 + 1"), 4));
    db.exec(u("UPDATE 岗位信息new SET 终止日期 = '2020-06-30 00:00:00' WHERE 岗位代号 = 'Q4007'"));
}

// Steps 1 and 2 of every approved form, agreed a day and two after its
// first step.
void fillLaterSteps(const db::Db &db, const Fill &f) {
    for (int step = 1; step <= 2; ++step) {
        const QString n = postNumber(u("a.报销单ID"), step);
        db.exec(u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 审批日期, 同意, 审批人, 姓名) "
                  "SELECT a.报销单ID, %1, %2, %3, %4, 1, '审批人', '审批人' FROM 报销单审批 a "
                  "WHERE a.审批环节序号 = 0 AND a.审批日期 IS NOT NULL AND a.同意 = 1")
                    .arg(deptCode(f, n), postCode(f, n))
                    .arg(step)
                    .arg(f.daysAfter(u("a.审批日期"), step)));
    }
}

// Two in three forms under review move on to step 1, pending (one in a
// hundred at Q2007); the first steps left pending stand in their post's
// department.
void fillPendingSteps(const db::Db &db, const Fill &f) {
    const QString n = postNumber(u("a.报销单ID"), 1);
    const QString moved = u("a.审批环节序号 = 0 AND a.审批日期 IS NULL AND a.报销单ID % 3 <> 0");
    db.exec(u("INSERT INTO 报销单审批 (报销单ID, 部门代号, 岗位代号, 审批环节序号, 同意) "
              "SELECT a.报销单ID, CASE WHEN a.报销单ID % 100 = 0 THEN 'D008' ELSE %1 END, "
              "CASE WHEN a.报销单ID % 100 = 0 THEN 'Q2007' ELSE %2 END, 1, 0 FROM 报销单审批 a WHERE %3")
                .arg(deptCode(f, n), postCode(f, n), moved));
    db.exec(u("UPDATE 报销单审批 SET 审批日期 = '2024-12-20 00:00:00', 同意 = 1, 审批人 = '审批人', 姓名 = '审批人' "
              "WHERE %1")
                .arg(QString(moved).replace(u("a."), QString())));
    db.exec(u("UPDATE 报销单审批 SET 部门代号 = (SELECT p.职能部门代号 FROM 岗位信息new p "
              "WHERE p.岗位代号 = 报销单审批.岗位代号) WHERE 审批环节序号 = 0 AND 审批日期 IS NULL"));
}

}  // namespace

QString approver() { return institution::employee(7); }

bool filled(const db::Db &db) {
    return db.scalar(u("SELECT COUNT(*) FROM 岗位信息new WHERE 岗位代号 = 'Q5000'")).toInt() > 0;
}

void fillApprovals(const db::Db &db) {
    const Fill f(db, institution::kFirstYear);
    fillPosts(db, f);
    fillLaterSteps(db, f);
    fillPendingSteps(db, f);
}

}  // namespace bench::approvals
