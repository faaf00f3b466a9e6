/*
 * Builds the SQL of the reimbursement queries and turns the rows found into plain structs.
 * Callers' values are bound to placeholders and only fixed text is joined into the statements, so
 * whenever a condition with a placeholder is appended, its value must be added to the parameters
 * in the same order. Date spans are compared as "from the first day, before the day after the
 * last". No error is caught here; a failing query is left to the caller.
 */
#include "reimbursement/QueryData.h"

#include "platform/db/RecordText.h"
#include "platform/db/ExactSum.h"
#include "platform/util/Dates.h"

namespace reimbursement {

namespace {

QDateTime dateTime(const QSqlRecord &r, const char *column) { return dates::fromDb(r.value(QString::fromUtf8(column))); }

// The day after a span's last day: form dates carry a time of day, so a
// span ends before the next day begins.
QDate dayAfter(const QDate &last) { return last.addDays(1); }

// A stored share without trailing zeros: 50, 33.3333, 2.5.
QString shareText(const QVariant &v) {
    // The empty text keeps a missing share apart from a stored zero; costSharingCells() relies on
    // it to leave out the percent sign.
    if (v.isNull())
        return {};
    return Money::fromVariant(v).toShortText();
}

// The condition of a state filter, read as formState() reads the columns
// (voided forms are left out by every listing).
QString stateCondition(StateFilter state) {
    // The four conditions exclude one another and together cover every combination of the columns.
    // The submission date decides first: without it a form is unsubmitted, even if an approval
    // date is set.
    switch (state) {
    case StateFilter::UnderReview: return QStringLiteral(" AND h.报批日期 IS NOT NULL AND h.审批日期 IS NULL");
    case StateFilter::Unsubmitted: return QStringLiteral(" AND h.报批日期 IS NULL");
    case StateFilter::Approved:
        return QStringLiteral(" AND h.报批日期 IS NOT NULL AND h.审批日期 IS NOT NULL AND h.审批通过 = 1");
    case StateFilter::Rejected:
        // In SQL a NULL compared with <> is not true, so without COALESCE a decided form whose
        // 审批通过 is NULL would appear in neither the approved nor the rejected list.
        return QStringLiteral(" AND h.报批日期 IS NOT NULL AND h.审批日期 IS NOT NULL AND COALESCE(h.审批通过, 0) <> 1");
    case StateFilter::All: break;
    }
    return {};
}

}  // namespace

QString paidMethodText(PaidMethod method) {
    // readPaidForms() compares this text with the stored 付款方式, so changing the wording here
    // changes which forms are found.
    return method == PaidMethod::Cash ? QStringLiteral("现金") : QStringLiteral("银行-网上银行");
}

std::vector<PaidFormRow> readPaidForms(const db::Db &db, const PaidFormsFilter &f) {
    QString sql = QStringLiteral(
        "SELECT 报销单ID, 报销单编号, 摘要, 金额, 报销人姓名, 报销日期, 财务支付确认日期, 发卡银行, 银行卡号, "
        "对方单位名称, 凭证编号, 合同编号 FROM 报销单表 WHERE 部门代号 = ?");
    QVariantList params{f.department};
    // The reimburser's placeholder stands between those of department and method, so its value
    // must be added here, before the others. Cash binds five values, online bank four.
    if (f.method == PaidMethod::Cash) {
        sql += QStringLiteral(" AND 报销人 = ?");
        params << f.reimburser;
    }
    sql += QStringLiteral(
        " AND 付款方式 = ? AND 报销日期 >= ? AND 报销日期 < ? AND 作废日期 IS NULL AND 审批日期 IS NOT NULL "
        "AND 审批通过 = 1 AND 财务支付确认日期 IS NOT NULL ORDER BY 报销日期, 报销单编号");
    // With 31 March as the last day the bound is 1 April, exclusive, so a form dated 31 March
    // 15:30 is still found.
    params << paidMethodText(f.method) << f.first << dayAfter(f.last);
    std::vector<PaidFormRow> out;
    for (const QSqlRecord &r : db.rows(sql, params)) {
        PaidFormRow row;
        row.id = r.value(QStringLiteral("报销单ID")).toLongLong();
        row.number = db::textOf(r, "报销单编号");
        row.summary = db::textOf(r, "摘要");
        row.amount = Money::fromVariant(r.value(QStringLiteral("金额")));
        row.reimburserName = db::textOf(r, "报销人姓名");
        // The form date loses its time of day here, while the payment confirmation keeps it.
        row.formDate = dateTime(r, "报销日期").date();
        row.paidAt = dateTime(r, "财务支付确认日期");
        row.cardBank = db::textOf(r, "发卡银行");
        row.cardNumber = db::textOf(r, "银行卡号");
        row.payee = db::textOf(r, "对方单位名称");
        row.voucherNumber = db::textOf(r, "凭证编号");
        row.contractNumber = db::textOf(r, "合同编号");
        out.push_back(row);
    }
    return out;
}

bool mayViewAllDepartments(const db::Db &db, const QString &departmentCode) {
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM 专项审核权限表 WHERE 类型 = ? AND 部门代号 = ?"),
                     {QStringLiteral("报销单"), departmentCode})
               .toLongLong() > 0;
}

std::vector<StatusFormRow> readDepartmentForms(const db::Db &db, const QString &departmentCode, StateFilter state,
                                               const std::optional<DaySpan> &span) {
    // The lines are summed in the units made by unitsOf() and the total is turned back by
    // moneyFromUnits() below; the two calls belong together. The inner join drops forms without
    // lines.
    QString sql = QStringLiteral("SELECT h.报销单ID, h.报销单编号, h.报销日期, h.报销单类别, SUM(%1) AS 金额 "
                                 "FROM 报销单表 h INNER JOIN 报销单明细 d ON d.报销单ID = h.报销单ID "
                                 "WHERE h.部门代号 = ? AND h.作废日期 IS NULL")
                      .arg(db::unitsOf(QStringLiteral("d.金额")));
    QVariantList params{departmentCode};
    // State conditions hold no placeholder, so the parameters still line up when the span's two
    // days follow.
    sql += stateCondition(state);
    if (span) {
        sql += QStringLiteral(" AND h.报销日期 >= ? AND h.报销日期 < ?");
        params << span->first << dayAfter(span->last);
    }
    // The form ID as second key gives forms with the same date and time a fixed order.
    sql += QStringLiteral(" GROUP BY h.报销单ID, h.报销单编号, h.报销日期, h.报销单类别 ORDER BY h.报销日期, h.报销单ID");
    std::vector<StatusFormRow> out;
    for (const QSqlRecord &r : db.rows(sql, params)) {
        StatusFormRow row;
        row.id = r.value(QStringLiteral("报销单ID")).toLongLong();
        row.number = db::textOf(r, "报销单编号");
        row.date = dateTime(r, "报销日期");
        row.amount = db::moneyFromUnits(r.value(QStringLiteral("金额")));
        row.kind = db::textOf(r, "报销单类别");
        out.push_back(row);
    }
    return out;
}

std::optional<FormView> readFormView(const db::Db &db, qint64 formId) {
    std::optional<FormHeader> header = readFormHeader(db, formId);
    // The lines are read only once the header is found, so a missing form costs one read and
    // differs from a form with an empty line list.
    if (!header)
        return std::nullopt;
    return FormView{std::move(*header), readFormLines(db, formId)};
}

CostSharing readCostSharing(const db::Db &db, qint64 formId) {
    const auto rows = db.rows(
        QStringLiteral("SELECT m.部门编号, dep.职能部门名称, m.分摊比例, m.分摊金额, t.分摊方式, t.分摊说明 "
                       "FROM 分摊单明细表 m INNER JOIN 分摊单表 t ON t.分摊单编号 = m.分摊单编号 "
                       "INNER JOIN 职能部门new dep ON dep.职能部门编号 = m.部门编号 "
                       "WHERE t.报销单ID = ? ORDER BY t.分摊单编号, m.ID"),
        {formId});
    const QString byQuantity = QStringLiteral("按数量分摊");
    CostSharing out;
    for (const QSqlRecord &r : rows) {
        CostShare s;
        s.departmentCode = db::textOf(r, "部门编号");
        s.departmentName = db::textOf(r, "职能部门名称");
        s.share = shareText(r.value(QStringLiteral("分摊比例")));
        // Kept for each share because a form can have several sheets, and these may differ in how
        // they share.
        s.byQuantity = db::textOf(r, "分摊方式") == byQuantity;
        s.amount = Money::fromVariant(r.value(QStringLiteral("分摊金额")));
        out.shares.push_back(s);
    }
    // The loop adds one share per row, so a non-empty result also makes shares.front() valid.
    // Because of the sort order, both values come from the sheet with the lowest 分摊单编号.
    if (!rows.empty()) {
        out.description = db::textOf(rows.front(), "分摊说明");
        out.byQuantity = out.shares.front().byQuantity;
    }
    return out;
}

}  // namespace reimbursement
