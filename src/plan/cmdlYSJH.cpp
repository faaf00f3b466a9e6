#include "plan/cmdlYSJH.h"

#include "plan/cmdlYSSP.h"

qint64 cmdlYSJH::GetYSJHIDByJHBH(const QString &strJHBH) const {
    const auto p = plan::findPlan(db_, strJHBH);
    return p ? p->id : 0;
}

QString cmdlYSJH::TJSH(const QString &strJHBH) const {
    return planWriteMessage(plan::submitPlan(db_, strJHBH, userId_), strJHBH);
}

std::vector<QSqlRecord> cmdlYSJH::GetTXInfoByTXMC(const QString &strName) const {
    return db_.rows(QStringLiteral("SELECT ID, 体系编号, 体系名称, 预算计划字, 部门类别代号, 预算类型, 预算控制, 平行审批 "
                                   "FROM 预算体系索引 WHERE 体系名称 = ? ORDER BY ID"),
                    {strName});
}

QString cmdlYSJH::GetLSH(int intYear, const QString &strDepNum, const QString &strJHZ) const {
    db::Transaction tx(db_);
    const QString number = plan::takePlanNumber(db_, intYear, strDepNum, strJHZ);
    tx.commit();
    return number;
}
