/*
 * Reads one form, its lines, its receipt count and its approval steps, each with a query of its
 * own keyed by the form's id. Departments and subjects of the header and lines come through left
 * joins, so a code without a match still yields its row, and the Known flags record whether a
 * match was found. The header and line queries also select the columns of their record shape, from
 * which imageOf builds the image that a later write compares.
 */
#include "reimbursement/FormData.h"

#include "core/PostHolders.h"
#include "platform/db/RecordText.h"
#include "platform/util/Dates.h"

namespace reimbursement {

namespace {

QString u(const char *text) { return QString::fromUtf8(text); }

QDateTime dateTimeOf(const QSqlRecord &r, const char *column) { return dates::fromDb(r.value(u(column))); }

}  // namespace

const db::RecordShape &FormRecord::shape() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for every caller.
    static const db::RecordShape s = db::RecordShape::wholeRow(u("报销单表"), u("报销单ID"));
    return s;
}

const db::RecordShape &LineRecord::shape() {
    static const db::RecordShape s = db::RecordShape::wholeRow(u("报销单明细"), u("ID"));
    return s;
}

std::optional<FormHeader> readFormHeader(const db::Db &db, qint64 formId) {
    const auto rows = db.rows(
        u("SELECT h.报销单ID, h.报销单编号, h.报销单类别, h.经费类别, h.报销单类型, h.报销日期, h.部门代号, "
          "dep.职能部门编号, dep.职能部门名称, h.付款方式, h.发卡银行, h.银行卡号, h.对方单位名称, h.对方银行, h.对方帐号, "
          "h.报销人, h.报销人姓名, h.制单人, h.报批日期, h.作废日期, h.审批日期, h.审批通过, h.报销支付单编号, h.出纳退回, "
          "h.财务支付确认日期, h.出纳退回日期, h.出纳, h.出纳退回原因, h.金额, h.摘要, h.updatedate, ") +
            FormRecord::shape().selectList(u("h")) +
            u(" FROM 报销单表 h LEFT JOIN 职能部门new dep ON dep.职能部门编号 = h.部门代号 WHERE h.报销单ID = ?"),
        {formId});
    if (rows.empty())
        return std::nullopt;
    const QSqlRecord &r = rows[0];
    FormHeader h;
    h.id = r.value(u("报销单ID")).toLongLong();
    h.number = db::textOf(r, "报销单编号");
    h.kind = db::textOf(r, "报销单类别");
    h.fund = db::textOf(r, "经费类别");
    h.formType = db::textOf(r, "报销单类型");
    h.date = dateTimeOf(r, "报销日期");
    h.departmentCode = db::textOf(r, "部门代号");
    h.departmentName = db::textOf(r, "职能部门名称");
    // The joined key decides, not the name: it is NULL exactly when the join found no department,
    // while a department that exists may have an empty name.
    h.departmentKnown = !r.isNull(u("职能部门编号"));
    h.payment = db::textOf(r, "付款方式");
    h.cardBank = db::textOf(r, "发卡银行");
    if (!r.isNull(u("银行卡号")))
        h.cardNumber = db::textOf(r, "银行卡号");
    h.payee = db::textOf(r, "对方单位名称");
    h.payeeBank = db::textOf(r, "对方银行");
    h.payeeAccount = db::textOf(r, "对方帐号");
    h.reimburserId = db::textOf(r, "报销人");
    h.reimburserName = db::textOf(r, "报销人姓名");
    // Made from the same row as the fields around it, so the image describes the very state the
    // window shows; a second query could pick up a change made in between.
    h.image = FormRecord::imageOf(r);
    h.preparer = db::textOf(r, "制单人");
    h.submittedAt = dateTimeOf(r, "报批日期");
    h.state = formStateColumns(r);
    h.paidAt = dateTimeOf(r, "财务支付确认日期");
    h.returnedOn = dates::dateFromDb(r.value(u("出纳退回日期")));
    h.cashier = db::textOf(r, "出纳");
    h.returnReason = db::textOf(r, "出纳退回原因");
    return h;
}

QString FormLine::subjectText(const QString &unknown) const {
    return subjectCode + QLatin1Char(' ') + (subjectKnown ? subjectName : unknown);
}

std::vector<FormLine> readFormLines(const db::Db &db, qint64 formId) {
    std::vector<FormLine> out;
    for (const QSqlRecord &r :
         db.rows(u("SELECT m.ID, m.报销单ID, m.摘要, m.科目代号, m.金额, m.updatedate, m.报销类型, m.报销费用类别, k.科目名称, "
                   "k.科目代号 AS 财务科目代号, ") +
                     LineRecord::shape().selectList(u("m")) +
                     u(" FROM 报销单明细 m LEFT JOIN 财务科目 k ON k.科目代号 = m.科目代号 WHERE m.报销单ID = ? ORDER BY m.ID"),
                 {formId})) {
        FormLine l;
        l.id = r.value(u("ID")).toLongLong();
        l.summary = db::textOf(r, "摘要");
        l.subjectCode = db::textOf(r, "科目代号");
        l.subjectName = db::textOf(r, "科目名称");
        // Tests the joined key under its alias, because plain 科目代号 is the line's own code and is
        // filled even when 财务科目 has no such subject.
        l.subjectKnown = !r.isNull(u("财务科目代号"));
        // Kept apart from the amount, which reads the same for a NULL 金额 as for a stored 0.
        l.amountNull = r.isNull(u("金额"));
        l.amount = Money::fromVariant(r.value(u("金额")));
        l.reimbursementType = db::textOf(r, "报销类型");
        l.expenseCategory = db::textOf(r, "报销费用类别");
        l.image = LineRecord::imageOf(r);
        out.push_back(l);
    }
    return out;
}

QString notYourFormMessage(const QString &number, const QString &act) {
    return QStringLiteral("报销单“%1”不是您本人的报销单，不能%2!").arg(number, act);
}

Money linesTotal(const std::vector<FormLine> &lines) {
    Money sum;
    for (const FormLine &l : lines)
        sum += l.amount;
    return sum;
}

std::optional<qint64> readReceiptCount(const db::Db &db, qint64 formId) {
    // SUM gives NULL both when the join finds no receipt and when every 附件数量 is NULL. A NULL
    // beside numbers is skipped, so 2, NULL and 3 give 5, and a stored 0 gives 0 rather than none.
    const QVariant sum = db.scalar(u("SELECT SUM(a.附件数量) FROM 报销附件 a INNER JOIN 报销单明细 m "
                                     "ON m.ID = a.报销单明细ID WHERE m.报销单ID = ?"),
                                   {formId});
    if (sum.isNull())
        return std::nullopt;
    return sum.toLongLong();
}

std::vector<HistoryStep> readApprovalSteps(const db::Db &db, qint64 formId, StepsOutsideOrganisation outside) {
    // An inner join leaves out the step that a left join keeps with empty
    // names; the holder is looked up either way, while the post is in force.
    // Fixed words, never user text.
    const QString join = outside == StepsOutsideOrganisation::Listed ? u("LEFT") : u("INNER");
    std::vector<HistoryStep> out;
    // The in-force condition belongs to the join of 员工档案. In the WHERE clause it would drop the
    // whole step once its post ended; here only the holder's name is lost. Both %1 take the same
    // join word, so a missing post and a missing department are treated alike.
    for (const QSqlRecord &r :
         db.rows(u("SELECT a.ID, a.审批环节序号, d.职能部门名称, p.岗位名称, a.审批人, y.姓名, a.审批日期, a.审批意见, a.同意, "
                   "a.部门代号, a.岗位代号 "
                   "FROM 报销单审批 a %1 JOIN 职能部门new d ON d.职能部门编号 = a.部门代号 "
                   "%1 JOIN 岗位信息new p ON p.岗位代号 = a.岗位代号 LEFT JOIN 员工档案 y ON y.工号 = p.工号 AND %2 "
                   "WHERE a.报销单ID = ? ORDER BY a.审批环节序号, a.ID")
                     .arg(join, core::postInForce(db, u("p"))),
                 {formId})) {
        HistoryStep s;
        // The values are read by position, 0 to 10 in the order of the SELECT list, so a column
        // added or moved there must be followed here.
        s.id = r.value(0).toLongLong();
        s.step = r.value(1).toInt();
        s.deptName = r.value(2).toString();
        s.postName = r.value(3).toString();
        // A NULL 审批人 reads as empty text too, so both fall back to the holder's name.
        s.approver = r.value(4).toString().isEmpty() ? r.value(5).toString() : r.value(4).toString();
        s.decidedAt = dates::fromDb(r.value(6));
        s.opinion = r.value(7).toString();
        // A NULL 同意 becomes 0, the same as a refusal; only decidedAt tells a pending step from one
        // decided without agreement.
        s.agreement = r.value(8).toInt();
        s.deptCode = r.value(9).toString();
        s.postCode = r.value(10).toString();
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace reimbursement
