#pragma once
#include "platform/db/Db.h"
#include "platform/util/Money.h"
#include "reimbursement/FormData.h"
#include "reimbursement/FormState.h"
#include "reimbursement/QueryFilters.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// What the reimbursement queries read: the paid forms of a department, a
// department's forms by state and period, one form with its lines, its
// approval history and its cost sharing, and the viewing right. Read only.
namespace reimbursement {

// ------------------------------------------------------------ paid forms

// The payment methods of the two tabs of the paid-forms list.
enum class PaidMethod { Cash, OnlineBank };
// The stored 付款方式 of a method: "现金", "银行-网上银行".
QString paidMethodText(PaidMethod method);

struct PaidFormsFilter {
    PaidMethod method = PaidMethod::Cash;
    QString department;  // 部门代号
    QString reimburser;  // 报销人 (工号); cash only, ignored for online bank
    QDate first;         // form dates (报销日期), both days included
    QDate last;
};

// One paid form; a NULL text is an empty text, a NULL 金额 is zero.
struct PaidFormRow {
    qint64 id = 0;
    QString number;          // 报销单编号
    QString summary;         // 摘要
    Money amount;            // 金额
    QString reimburserName;  // 报销人姓名
    QDate formDate;          // 报销日期
    QDateTime paidAt;        // 财务支付确认日期
    QString cardBank;        // 发卡银行
    QString cardNumber;      // 银行卡号
    QString payee;           // 对方单位名称
    QString voucherNumber;   // 凭证编号
    QString contractNumber;  // 合同编号
};

// The forms of the department (and, for cash, of the reimburser) paid by
// the method, dated within the days, not voided, approved and confirmed
// paid (财务支付确认日期 set); by form date, then number.
std::vector<PaidFormRow> readPaidForms(const db::Db &db, const PaidFormsFilter &filter);

// ------------------------------------------------------------ status query

// Whether the department may see the forms of every department: a row of
// 专项审核权限表 with 类型 "报销单" for it.
bool mayViewAllDepartments(const db::Db &db, const QString &departmentCode);

// One form of the status list.
struct StatusFormRow {
    qint64 id = 0;
    QString number;    // 报销单编号
    QDateTime date;    // 报销日期
    Money amount;      // the sum of its lines' 金额
    QString kind;      // 报销单类别, the form's fund kind (empty when NULL)
};

// The department's forms that are not voided and have lines, in the state
// and dated within the span (every date without a span); by form date,
// then form ID. The states are those of formState().
std::vector<StatusFormRow> readDepartmentForms(const db::Db &db, const QString &departmentCode, StateFilter state,
                                               const std::optional<DaySpan> &span);

// ------------------------------------------------------------ form view

struct FormView {
    FormHeader header;
    std::vector<FormLine> lines;  // every line, in the order stored
};

// The form with all its lines; none when the form does not exist.
std::optional<FormView> readFormView(const db::Db &db, qint64 formId);

// The cost sharing of a form.
struct CostShare {
    QString departmentCode;  // 部门编号
    QString departmentName;  // 职能部门名称
    QString share;           // 分摊比例 as stored, "" when NULL
    bool byQuantity = false;  // the row's sheet shares by quantity
    Money amount;            // 分摊金额 (zero when NULL)
};

struct CostSharing {
    QString description;      // 分摊说明 of the first row
    bool byQuantity = false;  // the first row's 分摊方式 is "按数量分摊"
    std::vector<CostShare> shares;
};

// The shares of the form's sharing sheets; no shares when it has none. A
// share whose department is gone is left out.
CostSharing readCostSharing(const db::Db &db, qint64 formId);

}  // namespace reimbursement
