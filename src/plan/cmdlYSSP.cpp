/*
 * Reads approval rows and post holders, and stores an approver's opinion on a plan. UpdateYSSP
 * runs the shared write under a guard and hands its result to planWriteMessage, which cmdlYSJH
 * uses too: an empty text means success, anything else is to be shown.
 */
#include "plan/cmdlYSSP.h"

#include <QDateTime>

std::vector<plan::PlanApprovalRow> cmdlYSSP::GetYSJHSPInfo(const QString &strNum) const {
    std::vector<plan::PlanApprovalRow> rows = plan::approvalRows(db_, strNum);
    // One moment serves the whole list, so no two rows are judged at different times.
    const QDateTime now = QDateTime::currentDateTime();
    for (auto &row : rows)
        row.holderName = plan::postHolderAt(db_, row.post, now);
    return rows;
}

std::vector<QSqlRecord> cmdlYSSP::GetDNumAndWNumByENum() const {
    return db_.rows(QStringLiteral("SELECT B.职能部门代号, B.岗位代号 FROM 岗位员工new A "
                                   "INNER JOIN 岗位信息new B ON A.岗位代号 = B.岗位代号 WHERE A.员工代号 = 'GM-001' "
                                   "ORDER BY B.职能部门代号, B.岗位代号"));
}

// A holder without 离岗日期 sorts first; among the rest the latest 入岗日期 wins, so former holders rank
// by when they came.
QString cmdlYSSP::GetENumByDNumAndWNum(const QString &strDepNum, const QString &strWorkNum) const {
    return db_
        .scalar(QStringLiteral("SELECT B.员工代号 FROM 岗位信息new A INNER JOIN 岗位员工new B ON A.岗位代号 = B.岗位代号 "
                               "WHERE A.职能部门代号 = ? AND A.岗位代号 = ? "
                               "ORDER BY CASE WHEN B.离岗日期 IS NULL THEN 0 ELSE 1 END, B.入岗日期 DESC LIMIT 1"),
                {strDepNum, strWorkNum})
        .toString();
}

QString cmdlYSSP::UpdateYSSP(const db::ListHandle<plan::DepartmentPlan> &plan,
                             const db::ListImage<plan::PlanApprovalEntry> &approvals, const QString &strDepNum,
                             const QString &strWorkNum, const QString &strOpinion, int strNum) const {
    db::GuardedWrite guard;
    return planWriteMessage(
        plan::savePlanOpinion(db_, user_, plan, approvals, {strDepNum, strWorkNum}, strOpinion, strNum),
        plan.key().toString());
}

QString planWriteMessage(const db::WriteResult &r, const QString &plan) {
    switch (r.kind) {
    case db::WriteResult::Kind::Done:
        return {};
    case db::WriteResult::Kind::Refused:
        return r.reason;
    case db::WriteResult::Kind::Gone:
    case db::WriteResult::Kind::ChangedMeanwhile:
        break;
    }
    return QStringLiteral("预算计划“%1”已被其他用户修改，请重新读取。").arg(plan);
}
