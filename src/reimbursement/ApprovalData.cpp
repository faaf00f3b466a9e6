#include "reimbursement/ApprovalData.h"

#include "platform/util/Dates.h"
#include "reimbursement/ApprovalRecords.h"

#include <QSqlQuery>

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
    // Each step is read whole: its image is what a decision compares.
    std::vector<InTrayItem> out;
    const db::RecordShape &step = StepRecord::shape();
    const int form = int(step.columns.size()) + 1;  // where the form's columns start
    QSqlQuery q = db.exec(u("SELECT %1, d.职能部门名称, f.报销人姓名, f.报销单编号, f.报销日期, f.摘要, "
                            "f.报销单类别, f.付款方式, f.金额, f.经费类别 "
                            "FROM 报销单审批 a INNER JOIN 报销单表 f ON f.报销单ID = a.报销单ID "
                            "LEFT JOIN 职能部门new d ON d.职能部门编号 = f.部门代号 "
                            "WHERE a.审批日期 IS NULL AND %2 ORDER BY d.职能部门名称, f.报销日期, a.ID")
                              .arg(step.selectList(u("a")), stepHeldByUser(db, u("a"))),
                          {userId});
    while (q.next()) {
        InTrayItem &i = out.emplace_back();
        i.image = StepRecord::imageOf(q);
        i.stepId = i.image->key().toLongLong();
        i.step = i.image->value(u("审批环节序号")).toInt();
        i.formId = i.image->value(u("报销单ID")).toLongLong();
        i.deptName = q.value(form).toString();
        i.reimburser = q.value(form + 1).toString();
        i.number = q.value(form + 2).toString();
        i.date = dates::fromDb(q.value(form + 3));
        i.summary = q.value(form + 4).toString();
        i.kind = q.value(form + 5).toString();
        i.payment = q.value(form + 6).toString();
        i.amount = Money::fromVariant(q.value(form + 7));
        i.fund = q.value(form + 8).toString();
    }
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

}  // namespace reimbursement
