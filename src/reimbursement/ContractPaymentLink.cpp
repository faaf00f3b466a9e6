#include "reimbursement/ContractPaymentLink.h"

#include "platform/util/Dates.h"

namespace reimbursement {

QString contractRecordVoidReason(const QDateTime &at, const QString &who, const QString &act) {
    return QStringLiteral("在 %1 由 %2 %3").arg(dates::toDbText(at), who, act);
}

bool isGeneratedForm(const db::Db &db, qint64 formId) {
    return db.scalar(QStringLiteral("SELECT 报销单来源 FROM 报销单表 WHERE 报销单ID = ?"), {formId}).toString() ==
           kContractPaymentSource;
}

void voidContractPaymentRecord(const db::Db &db, const QString &formNumber, const QDateTime &at, const QString &who,
                               const QString &act) {
    if (formNumber.trimmed().isEmpty())
        return;
    db.exec(QStringLiteral("UPDATE 合同收付款记录 SET 作废 = 1, 作废原因 = ? WHERE 凭证编号 = ? AND 作废 = 0"),
            {contractRecordVoidReason(at, who, act), formNumber});
}

}  // namespace reimbursement
