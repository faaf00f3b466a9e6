#include "reimbursement/ApprovalData.h"

#include "reimbursement/FormStates.h"
#include "platform/db/GuardedWrite.h"
#include "platform/util/Dates.h"
#include "reimbursement/ApprovalRecords.h"

namespace reimbursement {

namespace {
QString u(const char *s) { return QString::fromUtf8(s); }
}  // namespace

std::vector<InTrayItem> loadInTray(const db::Db &db, const QString &userId) {
    if (userId.isEmpty())
        return {};
    // The steps the user may decide: those whose post he holds now, by the
    // rule the decision itself applies. A form whose department is missing
    // from the organisation is still listed, so that its step can be decided.
    // Read in place; the texts that repeat over the steps (departments,
    // kinds, funds) made once each.
    std::vector<InTrayItem> out;
    db::SharedTexts shared;
    db.eachRow(u("SELECT a.ID, a.审批环节序号, f.报销单ID, d.职能部门名称, f.报销人姓名, f.报销单编号, f.报销日期, f.摘要, "
                 "f.报销单类别, f.付款方式, f.金额, f.经费类别 "
                 "FROM 报销单审批 a INNER JOIN 报销单表 f ON f.报销单ID = a.报销单ID "
                 "LEFT JOIN 职能部门new d ON d.职能部门编号 = f.部门代号 "
                 "WHERE a.审批日期 IS NULL AND %1 ORDER BY d.职能部门名称, f.报销日期, a.ID")
                   .arg(stepHeldByUser(db, u("a"))),
               {userId}, [&out, &shared](const db::Db::Row &r) {
                   InTrayItem &i = out.emplace_back();
                   i.stepId = r.value(0).toLongLong();
                   i.step = r.value(1).toInt();
                   i.formId = r.value(2).toLongLong();
                   i.deptName = r.sharedText(3, shared);
                   i.reimburser = r.sharedText(4, shared);
                   i.number = r.text(5);
                   i.date = r.dateTime(6);
                   i.summary = r.text(7);
                   i.kind = r.sharedText(8, shared);
                   i.payment = r.sharedText(9, shared);
                   i.amount = r.money(10);
                   i.fund = r.sharedText(11, shared);
               });
    for (InTrayItem &i : out)
        i.handle = StepRecord::handleOf(i.stepId);
    return out;
}

QString fundLabel(const QString &kind) {
    if (kind == u("办学经费"))
        return u("经费名称：");
    if (kind == u("专项经费"))
        return u("专项名称：");
    if (kind == u("课题经费"))
        return u("课题名称：");
    if (kind == u("额度报销"))
        return u("额度名称：");
    return u("经费名称：");
}

QString fundName(const db::Db &db, const QString &kind, const QString &fund) {
    const char *sql = nullptr;
    if (kind == u("办学经费"))
        sql = "SELECT 经费类别名称 FROM 经费类别设置 WHERE 经费类别编号 = ? ORDER BY ID";
    else if (kind == u("专项经费"))
        sql = "SELECT 专项名称 FROM ZX专项信息 WHERE 专项编号 = ? ORDER BY ID";
    else if (kind == u("课题经费"))
        sql = "SELECT 课题名称 FROM KT课题信息 WHERE 课题编号 = ? ORDER BY ID";
    else if (kind == u("额度报销"))
        sql = "SELECT 名称 FROM 额度计划 WHERE 编号 = ? ORDER BY ID";
    if (!sql)
        return QString();
    const auto rows = db.rows(u(sql), {fund});
    return rows.empty() ? QString() : rows[0].value(0).toString();
}

QString stepOpinion(const db::Db &db, qint64 stepId) {
    return db.scalar(u("SELECT 审批意见 FROM 报销单审批 WHERE ID = ?"), {stepId}).toString();
}

db::WriteResult saveOpinion(const db::Db &db, const core::ActingUser &user, const db::ListHandle<StepRecord> &step,
                            const QString &opinion) {
    db::GuardedWrite guard;
    const QString trimmed = opinion.trimmed();
    if (trimmed.isEmpty())
        return db::WriteResult::refused(kOpinionMissingMessage);
    db::Transaction tx(db);
    const core::Acting acting = core::actAs(db, user, kApprovalRight);
    if (!acting)
        return *acting.refusal;
    const auto row = db.rows(u("SELECT ID, 报销单ID, 部门代号, 岗位代号 FROM 报销单审批 WHERE ID = ?"), {step.key()});
    if (row.empty())
        return db::WriteResult::gone();
    if (const HeldForm held = holdFormOfRow(db, row.front(), FormAction::Decide); !held)
        return *held.refusal;
    const QString userId = acting.actor.employeeId;
    // The step may be at another post he holds: that post is held with its
    // department and his assignment to it until the opinion commits.
    const bool holds =
        core::holdStandingAt(db, acting.actor, row.front().value(2).toString(), row.front().value(3).toString());
    const int changed = !holds ? 0
                               : db.execAffected(u("UPDATE 报销单审批 SET 审批意见 = ?, updatedate = %1, CzyDH = ? "
                                                   "WHERE ID = ? AND 审批日期 IS NULL AND %2")
                                                     .arg(db.dialect().now(), stepHeldByUser(db, u("报销单审批"))),
                                                 {trimmed, userId, step.key(), userId});
    if (changed == 1) {
        tx.commit();
        return db::WriteResult::done();
    }
    const auto r = db.rows(u("SELECT 审批日期 FROM 报销单审批 WHERE ID = ?"), {step.key()});
    if (r.empty())
        return db::WriteResult::gone();
    if (r[0].isNull(0))
        return stepNotHeld(db, step.key().toLongLong(), userId, u("保存审批意见"));
    return db::WriteResult::changedMeanwhile();
}

}  // namespace reimbursement
