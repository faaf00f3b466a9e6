/*
 * Finds, submits and reads department plans for the acting user. Submitting returns a text made by
 * planWriteMessage from cmdlYSSP, so both classes word a refusal alike, while the line list is cut
 * down to the departments he may keep.
 */
#include "plan/cmdlYSJH.h"

#include "plan/cmdlYSSP.h"

#include <QHash>
#include <algorithm>

qint64 cmdlYSJH::GetYSJHIDByJHBH(const QString &strJHBH) const {
    const auto p = plan::findPlan(db_, strJHBH);
    return p ? p->id : 0;
}

QString cmdlYSJH::TJSH(const db::Image<plan::DepartmentPlan> &plan) const {
    db::GuardedWrite guard;
    return planWriteMessage(plan::submitPlan(db_, user_, plan), plan.key().toString());
}

std::vector<QSqlRecord> cmdlYSJH::GetTXInfoByTXMC(const QString &strName) const {
    return db_.rows(QStringLiteral("SELECT ID, 体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 平行审批 "
                                   "FROM 预算体系索引 WHERE 体系名称 = ? ORDER BY ID"),
                    {strName});
}

std::vector<plan::DeptPlanLine> cmdlYSJH::GetYSJHByNum(const QString &strNum) const {
    std::vector<plan::DeptPlanLine> lines = plan::planLinesBySeq(db_, strNum);
    // Keeps each department's answer, so the right is looked up once per department; captured by
    // reference, since remove_if may copy the predicate.
    QHash<QString, bool> mayKeep;
    const auto hidden = [&](const plan::DeptPlanLine &l) {
        const auto known = mayKeep.constFind(l.dept);
        const bool keeps = known != mayKeep.constEnd() ? *known : plan::mayKeepPlansOf(db_, user_, l.dept);
        mayKeep.insert(l.dept, keeps);
        return !keeps;
    };
    lines.erase(std::remove_if(lines.begin(), lines.end(), hidden), lines.end());
    return lines;
}
