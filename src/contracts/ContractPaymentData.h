#pragma once
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Paying a payment contract's plan rows: the rows with what is paid on each,
// the choice of rows and amounts (pre-choice of due rows, spreading one
// amount), the posting that writes one payment record and one unsubmitted
// reimbursement form per paid row, and the contract's payment history.
namespace contracts {

// ---------------------------------------------------------------- the images

struct PayableContract;
struct PaymentPlanRow;

// The contract as the payment window reads it: its number and name, the
// fund its forms book on and its handling department. A payment holds it as
// read: a contract changed meanwhile is changed meanwhile.
class ContractToPay {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(ContractToPay)
    friend std::optional<PayableContract> loadPayableContract(const db::Db &db, const QString &number);
};

// A payment row of the contract's plan as the window lists it: a payment
// names its rows by their images, each under the contract it holds.
class PlanRowToPay : public db::RowUnderValue<ContractToPay, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(PlanRowToPay)
    friend std::vector<PaymentPlanRow> loadPaymentPlan(const db::Db &db, const QString &contractNumber);
};

// ---------------------------------------------------------------- plan

struct PayableContract {
    QString number, name;
    QString fundKind, fundCode;  // 对应经费类别, 对应经费编号
    QString department;          // 对应部门
    QString counterparty, bank, account;  // 对方单位, 对方开户行, 对方帐号, as stored
    std::optional<db::Image<ContractToPay>> image;
};
// The contract of the number, as the payment window reads it; nothing when
// there is none.
std::optional<PayableContract> loadPayableContract(const db::Db &db, const QString &number);

// One payment row of the contract's plan (合同收付款计划表, 收款 = 0) with
// the sum of its valid records (作废 = 0, of either direction).
struct PaymentPlanRow {
    qint64 id = 0;
    QDate date;
    Money amount;  // 金额
    Money paid;    // valid records
    QString subjectCode, subjectName;
    std::optional<db::Image<PlanRowToPay>> image;
    Money balance() const { return amount - paid; }
    QString subjectText() const { return subjectCode + QLatin1Char(' ') + subjectName; }
};
// The contract's payment rows by date, then as stored.
std::vector<PaymentPlanRow> loadPaymentPlan(const db::Db &db, const QString &contractNumber);
// The sum of a plan row's valid records as whole ten-thousandths (0 without
// any): a term over `plan`, the statement's alias of 合同收付款计划表.
QString paidUnitsOf(const QString &plan);

// ---------------------------------------------------------------- choice

// A plan row as the window chooses on it.
struct PaymentChoice {
    Money balance;
    bool chosen = false;
    std::optional<Money> amount;  // 本次付款金额; none while empty
};

// The rows due on `today` (dated on or before it) with a positive balance,
// chosen with their balance; the others unchosen. A row without a positive
// balance (paid up, overpaid, or a negative plan row) is never chosen: it
// would make a form of nothing or of a negative amount.
std::vector<PaymentChoice> preChoose(const std::vector<PaymentPlanRow> &rows, const QDate &today);
// The sum of the chosen rows' amounts.
Money chosenTotal(const std::vector<PaymentChoice> &rows);

inline const QString kSpreadBeyondBalance = QStringLiteral("超出合同应付总额，请核对");
struct SpreadOutcome {
    std::optional<QString> refusal;  // kSpreadBeyondBalance
    Money spread;                    // what the rows took: the payment amount becomes this
};
// Spreads `amount` from the first chosen row (the first row when none is
// chosen) downwards: each row with a positive balance takes its balance, or
// what is left when that is less, and is chosen; the walk ends when nothing
// is left, and the rows it did not reach are unchosen, so that the chosen
// rows pay exactly what was spread. Rows above the start (none of them
// chosen) are left alone. A remainder that no row could take is not spread.
// Refused when `amount` exceeds the contract's balance.
SpreadOutcome spreadAmount(std::vector<PaymentChoice> &rows, Money amount, Money contractBalance);

// The refusal of a payment amount that is not what the chosen rows pay.
QString amountNotChosenSumText(const Money &typed, const Money &chosen);

inline const QString kAboveBalance = QStringLiteral("付款金额不能大于应付余额");
inline const QString kNegativeAmount = QStringLiteral("付款金额不能小于0");
// Why an amount typed in a row's 本次付款金额 cell is refused, or nothing.
std::optional<QString> rowAmountRefusal(const Money &amount, const Money &balance);

// ---------------------------------------------------------------- posting

inline const QString kNothingToPay = QStringLiteral("没有选择要付款的计划或本次付款金额为0，请核对");
inline const QString kBadPaymentDate = QStringLiteral("付款日期格式不正确，请按“2026-01-31”的格式输入");
inline const QString kAmountNotPositive = QStringLiteral("本次付款金额必须大于0，请核对");

struct PaymentLine {
    db::Image<PlanRowToPay> row;
    Money amount;
};

struct ContractPayment {
    QString dateText;  // the payment date as typed
    QString method;    // 付款方式: "现金" or "银行-网上银行"
    QString invoice, payee, payeeBank, payeeAccount;
    std::vector<PaymentLine> lines;  // rows with amount 0 are passed over
};

// What one paid row wrote.
struct PaymentMade {
    qint64 planId = 0, recordId = 0, formId = 0;
    QString formNumber;
};

// The refusal of a payment method that is neither "现金" nor
// "银行-网上银行".
QString unknownMethodText(const QString &method);

// Posts a payment of the contract as the window read it, by the acting user,
// in one transaction. The user must stand at his post, hold the right of the
// payment window (the affairs dashboard's or the register list's grant) and
// reach the contract's department (his own, or every department with the
// company's contract right); the superuser, whose forms would belong to no
// department, does not pay. The contract is held in a state that offers
// payment (in force from its effective date, or terminated and settling:
// refused for a contract not yet in effect, finished or voided) and as
// read; the plan rows are held in the order of their IDs, each as the window
// listed it under the contract (a row of another contract is refused), and
// their paid sums read again; each amount must be above 0 with at most two
// decimals (refused otherwise) and, with every other amount of the call on
// the same row, within its row's balance (ChangedMeanwhile naming the row
// when a payment meanwhile took it, or when the call names a row twice
// beyond it). Refused unless the method is one of the two. For each row a
// record in 合同收付款记录, a form in 报销单表 of the user's department, in
// his archived name, numbered as entry numbers them (year of the payment
// date), its one line (with the subject's kind word and cost category) and
// the line's contract attachment; record and form point at each other.
// Refused when no line has an amount, the date is not a date, or a payee
// box holds a character the bank list cannot carry; Gone when the contract
// or a row is gone. Nothing is written unless everything is.
db::WriteResult payContract(const db::Db &db, const core::ActingUser &user, const db::Image<ContractToPay> &contract,
                            const ContractPayment &payment, std::vector<PaymentMade> &made);

// ---------------------------------------------------------------- history

struct PaymentHistoryRow {
    QDateTime date;
    Money amount;
    QString subjectCode, subjectName;
    QString formNumber;     // 凭证编号
    QString confirmation;   // 支付确认单编号
    std::optional<int> voided;  // 作废 as stored (NULL: none)
    QString voidReason;
    bool isVoid() const { return voided.value_or(0) != 0; }
    QString note() const;   // 备注: the reason of a void record, "作废" without one
};
// Every record of the contract's plan rows, void ones and receipts too, by
// date.
std::vector<PaymentHistoryRow> loadPaymentHistory(const db::Db &db, const QString &contractNumber);

struct HistoryTotals {
    Money paid;       // records whose 作废 is 0
    Money confirmed;  // records with a confirmation number, void or not
};
HistoryTotals historyTotals(const std::vector<PaymentHistoryRow> &rows);

}  // namespace contracts
