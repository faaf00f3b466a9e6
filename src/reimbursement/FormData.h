#pragma once
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/StateTable.h"
#include "platform/util/Money.h"
#include "reimbursement/FormState.h"

#include <QDate>
#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <optional>
#include <vector>

// One reimbursement form as the windows that show it read it: the header,
// the lines, the receipts counted against them and the recorded steps of
// its approval. Each window reads the
// form here and takes what it shows; a column one of them needs is read for
// all. A NULL text column reads as empty text unless said otherwise. Every
// function throws db::DbError when the database refuses.
namespace reimbursement {

// The two payment methods that entry stores in 付款方式.
inline const QString kCash = QStringLiteral("现金");
inline const QString kOnlineBank = QStringLiteral("银行-网上银行");

struct FormHeader;
struct FormLine;
struct FormListRow;
enum class ListFilter;
struct PendingForm;
struct PendingFilter;
struct AccountingVoucher;
struct LineReceipts;
enum class FormStage;
enum class FormAction;

// A form (报销单表) as its windows read it: its date, payment and payee, and
// its total and summary, which follow its lines. Its images are made by the
// reader of the whole form; its list handles by the lists that act on forms
// (the maker's list, the cashier's pending lists, the vouchers) and by the
// hold of a row under a form, which finds its form from that row.
class FormRecord {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FormRecord)
    friend std::optional<FormHeader> readFormHeader(const db::Db &db, qint64 formId);
    friend std::vector<FormListRow> listForms(const db::Db &db, const QString &userId, ListFilter filter,
                                              const QDate &today, const QDate &from, const QDate &to);
    friend std::optional<FormListRow> readListRow(const db::Db &db, qint64 formId);
    friend std::vector<PendingForm> pendingForms(const db::Db &db, const PendingFilter &filter);
    friend std::optional<AccountingVoucher> readVoucher(const db::Db &db, qint64 formId);
    friend db::HeldFor<FormStage, FormAction> holdFormOfRow(const db::Db &db, const QSqlRecord &heldRow,
                                                            FormAction action);
};

// A line of a form (报销单明细) as the entry window shows it, under its form.
// The entry window's save compares the stored lines it rewrites; the
// receipts window acts on the receipts of a line by its handle.
class LineRecord : public db::RowUnderKey<FormRecord, u"报销单ID"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(LineRecord)
    friend std::vector<FormLine> readFormLines(const db::Db &db, qint64 formId);
    friend LineReceipts loadReceipts(const db::Db &db, qint64 lineId);
};

struct FormHeader {
    qint64 id = 0;
    QString number;                          // 报销单编号
    QString kind;                            // 报销单类别
    QString fund;                            // 经费类别
    QString formType;                        // 报销单类型
    QDateTime date;                          // 报销日期
    QString departmentCode;                  // 部门代号
    QString departmentName;                  // 职能部门名称
    bool departmentKnown = false;            // the department is in 职能部门new
    QString payment;                         // 付款方式
    QString cardBank;                        // 发卡银行
    std::optional<QString> cardNumber;       // 银行卡号; none when NULL, which the voucher prints apart from ""
    QString payee, payeeBank, payeeAccount;  // 对方单位名称, 对方银行, 对方帐号
    QString reimburserId;                    // 报销人 (工号)
    QString reimburserName;                  // 报销人姓名
    QString preparer;                        // 制单人
    QDateTime submittedAt;                   // 报批日期
    FormStateColumns state;
    QDateTime paidAt;                        // 财务支付确认日期
    QDate returnedOn;                        // 出纳退回日期
    QString cashier;                         // 出纳
    QString returnReason;                    // 出纳退回原因
    // The form as read, for the one record check of its writes.
    std::optional<db::Image<FormRecord>> image;
    bool isCash() const { return payment == kCash; }
};
// Nothing when the form does not exist.
std::optional<FormHeader> readFormHeader(const db::Db &db, qint64 formId);

// A form as a window showed it, for an act on it from that window (submit,
// void): its header as read and, where the window showed them, its lines as
// read. The act compares them and is refused when the form, or a line, was
// changed meanwhile, or when a line was added or removed since.
struct ShownForm {
    db::Image<FormRecord> header;
    std::optional<std::vector<db::Image<LineRecord>>> lines;  // none: the lines were not shown
};

// Why `act` ("修改", "提交审批", "作废") is refused on a form whose 报销人 is
// not the user: a form is changed, submitted and voided only by its maker.
QString notYourFormMessage(const QString &number, const QString &act);

struct FormLine {
    qint64 id = 0;              // 报销单明细.ID
    QString summary;            // 摘要
    QString subjectCode;        // 科目代号
    QString subjectName;        // 财务科目.科目名称; empty when the subject is unknown
    bool subjectKnown = true;   // the subject is in 财务科目
    Money amount;               // 金额, a NULL one as 0
    bool amountNull = false;    // 金额 is NULL
    QString reimbursementType;  // 报销类型
    QString expenseCategory;    // 报销费用类别
    std::optional<db::Image<LineRecord>> image;  // as read, which a save of the line is checked against
    // "code name", or "code " + `unknown` while the subject is unknown.
    QString subjectText(const QString &unknown) const;
};
// Every line of the form in the order stored, also those whose subject is
// not in 财务科目.
std::vector<FormLine> readFormLines(const db::Db &db, qint64 formId);
// The sum of the lines' amounts.
Money linesTotal(const std::vector<FormLine> &lines);

// The receipt sheets recorded against the form's lines (the sum of
// 附件数量); none when no receipt row holds a number.
std::optional<qint64> readReceiptCount(const db::Db &db, qint64 formId);

// One recorded step of the form's approval (a row of 报销单审批).
struct HistoryStep {
    qint64 id = 0;         // 报销单审批.ID
    int step = 0;          // 审批环节序号
    QString deptCode;      // 部门代号
    QString deptName;      // 职能部门名称; empty when the department is gone
    QString postCode;      // 岗位代号
    QString postName;      // 岗位名称; empty when the post is gone
    QString approver;      // who decided (审批人), else the present holder of the step's post (none once it ended)
    QDateTime decidedAt;   // 审批日期; invalid while pending
    QString opinion;       // 审批意见
    int agreement = 0;     // 同意 as stored: 1 agreed, 0 not
    bool isDecided() const { return decidedAt.isValid(); }
    bool agreed() const { return agreement == 1; }
};

// What becomes of a step whose post is no longer in 岗位信息new or whose
// department is no longer in 职能部门new.
enum class StepsOutsideOrganisation { Listed, LeftOut };

// The form's recorded steps by step number, steps of one number in the
// order written.
std::vector<HistoryStep> readApprovalSteps(const db::Db &db, qint64 formId, StepsOutsideOrganisation outside);

}  // namespace reimbursement
