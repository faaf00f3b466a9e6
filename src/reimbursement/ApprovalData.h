#pragma once
#include "platform/db/Db.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"
#include "reimbursement/ApprovalRecords.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// What the approval window reads: the approver's in-tray and a fund's
// caption and name (the form and its steps it reads through FormData).
// Deciding a step and saving its opinion is ApprovalRecords' work.
namespace reimbursement {

// What the approval window and its balances show after the code of a line's
// subject that is not in 财务科目.
inline const QString kSubjectNotFound = QStringLiteral("（科目不存在）");

// One pending step addressed to a post the user holds.
struct InTrayItem {
    qint64 stepId = 0;   // 报销单审批.ID
    int step = 0;        // 审批环节序号: 0 is the first review
    qint64 formId = 0;
    QString deptName;    // of the form's department; empty when it is not in 职能部门new
    QString reimburser;  // 报销人姓名
    QString number;      // 报销单编号
    QDateTime date;      // 报销日期
    QString summary;
    QString kind;        // 报销单类别
    QString payment;     // 付款方式
    Money amount;
    QString fund;        // 经费类别: the fund within its kind
    std::optional<db::Image<StepRecord>> image;  // the step as the in-tray read it
};

// The pending steps that the user may decide (stepHeldByUser: the posts he
// holds now, in their departments), by the name of the form's department,
// then the form's date. A user who holds no post gets none.
std::vector<InTrayItem> loadInTray(const db::Db &db, const QString &userId);

// The fund's caption word ("经费名称：" …) and its name, by kind; an unknown
// kind or fund gives an empty name.
QString fundLabel(const QString &kind);
QString fundName(const db::Db &db, const QString &kind, const QString &fund);

}  // namespace reimbursement
