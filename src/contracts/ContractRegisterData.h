#pragma once
#include "contracts/ContractCirculation.h"
#include "contracts/ContractState.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/CheckedPath.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The register's contracts: a contract of a contract type, numbered from the
// type's prefix, that is countersigned, signed, put into effect, terminated,
// renewed, voided or deleted. Every action holds the contract as the editor
// read it (its image) for the action (the contract's state table,
// ContractState.h): a state that does not offer it is refused, another
// workstation's change meanwhile is "changed meanwhile", instead of acting
// on whatever the row holds now. Every write takes the acting user: the
// register's right, and the contract's department within his reach.
namespace contracts::reg {

struct Contract;
struct Attachment;
struct ListRow;
struct ListQuery;

// A register contract as the editor reads it (every column it shows and
// writes), and as the register list names it for its deletion.
class RegisteredContract {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(RegisteredContract)
    TESSALY_RECORD_DELETE(RegisteredContract)
    friend std::optional<Contract> loadContract(const db::Db &, qint64);
    friend std::optional<Contract> loadContractByNumber(const db::Db &, const QString &);
    friend std::vector<ListRow> registerList(const db::Db &, const ListQuery &);
    friend std::vector<db::ListHandle<RegisteredContract>> contractsRenewedBy(const db::Db &, const QString &);
    friend db::WriteResult deleteContract(const db::Db &, const core::ActingUser &, const db::Image<RegisteredContract> &);
    friend db::WriteResult deleteContract(const db::Db &, const core::ActingUser &, const ListRow &);
};

// The contracts that name the contract of `number` as the one they renew
// (对应续约合同编号), as stored now.
std::vector<db::ListHandle<RegisteredContract>> contractsRenewedBy(const db::Db &db, const QString &number);

// An attachment of the editor's list (合同信息附件 by the contract's ID).
class RegisterAttachment : public db::RowUnderKey<RegisteredContract, u"合同ID"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(RegisterAttachment)
    friend std::vector<Attachment> attachments(const db::Db &, qint64);
};

// The states of 合同状态 the register writes or reads.
inline const QString kSigningUp = QStringLiteral("签约中");
inline const QString kApproved = QStringLiteral("审批通过");
inline const QString kSigned = QStringLiteral("签约完成");
inline const QString kInForce = QStringLiteral("履行中");
inline const QString kTerminated = QStringLiteral("已中止");
inline const QString kVoided = QStringLiteral("已作废");
inline const QString kCompleted = QStringLiteral("履行完成");
inline const QString kRenewalReason = QStringLiteral("合同续签");

enum class Circulation { NotSubmitted, InCirculation, Passed, NotPassed };

struct ContractType {
    qint64 id = 0;
    QString code, name, category, subject, prefix;
    bool singleLevel = false;
    bool receives() const { return category == QStringLiteral("收款合同"); }
    QString item() const { return code + QLatin1Char(' ') + name; }
};
// Every type, in the order they were made.
std::vector<ContractType> contractTypes(const db::Db &db);

// One register contract as stored.
struct Contract {
    qint64 id = 0;
    QString number;
    qint64 running = 0;  // 0: typed number
    QString name, typeCode, counterparty, customerCode;
    bool qualified = false;
    QString supplierCode, bank, account;
    std::optional<Money> amount;
    QDate start, end;
    QString term, termUnit;  // 合同期限 and its unit 字
    QString terms;           // 主要条款
    QString otherSignatory, ownSignatory;
    QString department;
    QString state;  // empty when NULL
    bool stateIsNull = true;
    QDate signing, effective, terminated;
    QString reason, renewedBy;
    QDateTime submitted, circulationEnded;
    std::optional<bool> passed;
    QDate voided;
    // What the editor read of the row (the whole row), which its writes
    // hold the contract as; and the same row as its submission or direct
    // approval holds it, read with it.
    std::optional<db::Image<RegisteredContract>> image;
    std::optional<db::Image<circulation::CirculatedContract>> circulationImage;

    Circulation circulation() const;
};
std::optional<Contract> loadContract(const db::Db &db, qint64 id);
std::optional<Contract> loadContractByNumber(const db::Db &db, const QString &number);

// ------------------------------------------------------------- numbering

// The automatic number of a running number: the prefix, "-" and at least
// eight digits.
QString autoNumberText(const QString &prefix, qint64 running);
// The prefix of a type's automatic numbers, looked up by the type's name as
// the numbers always were (the first such type); empty when there is none.
QString numberPrefix(const db::Db &db, const QString &typeName);

// ------------------------------------------------------------- actions offered

// What the editor offers for a stored contract, decided from its stored row
// and the server's date. Each flag matches the condition its action's
// statement carries.
struct Offered {
    bool save = false;
    bool submit = false;       // 提交 (not submitted)
    bool showLog = false;      // 流转情况
    bool sign = false;         // 合同签订
    bool putIntoEffect = false;
    bool terminate = false;
    bool renew = false;
    bool voidOrDelete = false;
    bool statusFrame = false;  // Frame1
    bool expired = false;      // "(已到期)" after the state
};
Offered offeredActions(const Contract &c, const QDate &today);

// ------------------------------------------------------------- saving

// What the editor saves of a contract.
struct ContractEdit {
    QString name, typeCode, counterparty;
    bool qualified = false;
    QString supplierCode;  // kept as stored when not qualified
    QString bank, account;
    std::optional<Money> amount;
    QDate start, end;
    QString terms, otherSignatory, ownSignatory;
};

// The refusal of a typed number that another contract holds.
QString numberTakenMessage(const QString &number);
// A number is looked up as typed: blanks around it would make it another
// contract's number to the eye.
inline const QString kNumberBlanks = QStringLiteral("合同编号的前后不能有空格");
// Why a typed contract number cannot name a new contract: blanks around it
// (kNumberBlanks), or what the code door refuses in any code that names a
// record (door::newCode: a blank, quote or symbol inside, a character that
// shows as nothing or as another), so that no two contracts look alike and
// a window that cuts a caption at its first blank finds the number whole.
std::optional<QString> typedNumberRefusal(const QString &typed);
// The refusal of a type deleted since it was chosen.
QString typeGoneMessage(const QString &typeCode);

// Inserts a new contract in state 签约中 for the department: with an empty
// `typedNumber` it takes the next automatic number of the type's prefix
// (`typeName` finds it), otherwise the typed one, which must be free and
// without blanks around it; the type and the department (taken without
// blanks around its code) must exist and be within the user's reach, the
// contract have a name and its start and end dates (as the editor requires),
// the amount carry at most two decimals, a qualified counterpart name a
// current supplier. Done carries the new ID; `number` receives the number
// stored, and `saved` (when given) the contract as the insert left it, read
// before it committed: the editor's image of it.
db::WriteResult insertContract(const db::Db &db, const core::ActingUser &user, const ContractEdit &e,
                               const QString &typeName, const QString &typedNumber, const QString &department,
                               QString &number, Contract *saved = nullptr);
// The same for the contract renewing `renewed` (as the editor read it once
// it was ended for the renewal): filed under its department, and named by
// it in the same transaction; it must still be terminated and as read.
db::WriteResult insertRenewal(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &renewed, const ContractEdit &e,
                              const QString &typeName, const QString &typedNumber, QString &number,
                              Contract *saved = nullptr);
QString departmentGoneMessage(const QString &department);
// The refusal of a qualified counterpart whose supplier is not a current one.
QString supplierGoneMessage(const QString &supplierCode);
// Updates the contract the editor read as `asRead` while it is not
// submitted (and still as read), its values checked as the insert's. Its type keeps its category (付款合同 or
// 收款合同) while the contract has plan instalments: they would vanish from
// the plan window of the other category.
// `saved` (when given) gets the contract as the write left it, read before
// it committed: the editor's image of it.
db::WriteResult updateContract(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RegisteredContract> &asRead, const ContractEdit &e,
                               Contract *saved = nullptr);
// Whether the contract has instalments in a receipt or payment plan (its
// type's category is then fixed).
bool hasInstalments(const db::Db &db, const QString &number);
QString categoryFixedMessage(const QString &storedCategory);

// ------------------------------------------------------------- life cycle
// Each acts on the contract the editor read as `asRead`; `saved` (when
// given) gets the contract as the action left it, read before it committed.

// Signs a passed, unsigned contract: 签约完成, or 履行中 from the signing
// date when `immediate`.
db::WriteResult signContract(const db::Db &db, const core::ActingUser &user, const db::Image<RegisteredContract> &asRead,
                             const QDate &date, const QString &otherSignatory, const QString &ownSignatory,
                             bool immediate, Contract *saved = nullptr);
db::WriteResult putIntoEffect(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &asRead, const QDate &date,
                              Contract *saved = nullptr);
// An empty reason is stored as NULL.
db::WriteResult terminateContract(const db::Db &db, const core::ActingUser &user,
                                  const db::Image<RegisteredContract> &asRead, const QDate &date,
                                  const QString &reason, Contract *saved = nullptr);
// A renewal ends a contract in force today with the reason 合同续签; a
// terminated one is left as it is. Refused for any other state.
db::WriteResult endForRenewal(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &asRead, const QDate &today,
                              Contract *saved = nullptr);
db::WriteResult voidContract(const db::Db &db, const core::ActingUser &user,
                             const db::Image<RegisteredContract> &asRead, const QDate &today,
                             Contract *saved = nullptr);
// The renewal's first day: the day after the renewed contract's end.
QDate renewalStart(const QDate &previousEnd);

inline const QString kHasRecords = QStringLiteral("该合同已有收款或付款记录，不能删除");
using contracts::kSubmittedNoDelete;
// Deletes the contract with its units, attachments, plans (of both receipt
// windows), performance plan and countersign steps in one transaction,
// refused while payment or receipt records of any window exist, or a bill
// was issued for it (ahead of the money too); the contract it renewed loses
// its link. The contract's row is held first: every write of a record or
// child row holds it too, so none slips in between. The editor deletes the
// contract it read (an unsubmitted contract or a passed unsigned one), as
// read.
db::WriteResult deleteContract(const db::Db &db, const core::ActingUser &user,
                               const db::Image<RegisteredContract> &asRead);
// The list deletes the contract of its row as the list showed it, while it
// was never submitted: a contract whose listed columns (its type's name,
// category and subject included) changed meanwhile is ChangedMeanwhile.
db::WriteResult deleteContract(const db::Db &db, const core::ActingUser &user, const ListRow &listed);

// ------------------------------------------------------------- countersign

bool typeHasPath(const db::Db &db, const QString &typeCode);
// The editor's direct approval (circulation::approveDirectly) of the
// contract it read; `saved` gets the contract as the approval left it, read
// before it committed.
db::WriteResult approveDirectly(const db::Db &db, const core::ActingUser &user,
                                const db::Image<circulation::CirculatedContract> &asRead, Contract &saved);

// The condition (over 合同信息) under which a contract may be saved or
// submitted: not finished, not submitted.
QString offeredForSave();

struct LogStep {
    QString department;  // department name and post name, or their codes when gone
    QString approver;
    QDateTime date;      // invalid while pending
    QString opinion;
    QString answer;      // "同意", "不同意" or empty
};
std::vector<LogStep> approvalLog(const db::Db &db, const QString &number);

// ------------------------------------------------------------- suppliers

struct Supplier {
    QString code, name;
    QString item() const { return code + QLatin1Char(' ') + name; }
};
// The current suppliers, by code or by name.
std::vector<Supplier> currentSuppliers(const db::Db &db, bool byName);
// The current suppliers a department deals with.
std::vector<Supplier> departmentSuppliers(const db::Db &db, const QString &department);
struct BankData {
    QString bank, account;
};
// The bank row of a supplier; empty texts when it has none.
BankData supplierBank(const db::Db &db, const QString &code);
// The index of the first supplier whose name begins with `prefix`, or -1.
int completeSupplier(const std::vector<Supplier> &list, const QString &prefix);

// ------------------------------------------------------------- attachments

struct Attachment {
    qint64 id = 0;
    QString name;
    bool picture = false;
    std::optional<db::Image<RegisterAttachment>> image;
};
std::vector<Attachment> attachments(const db::Db &db, qint64 contractId);
// Stores the file as an attachment of the contract the editor read, streamed
// into its row (core::appendFileToField): a file that cannot be opened, is
// empty or is larger than the limit is refused before a byte of it is read.
// The contract is held for the editor's edits: a submitted one takes no
// attachment and keeps its own. Done carries the new ID.
db::WriteResult addAttachment(const db::Db &db, const core::ActingUser &user,
                              const db::Image<RegisteredContract> &contract, const QString &path);
db::WriteResult deleteAttachment(const db::Db &db, const core::ActingUser &user,
                                 const db::Image<RegisteredContract> &contract,
                                 const db::Image<RegisterAttachment> &attachment);
// Where an attachment's working copy goes: its own name under the user's
// temporary folder, made unique by the attachment's ID, so that two
// attachments of one name never share one copy.
QString workingCopyPath(const Attachment &a);

// ------------------------------------------------------------- register list

enum class ListFilter { InForce, PaymentsDue, ReceiptsDue, RunningOut, Ended, Expired, SigningUp, All };
enum class EndedBy { Effective, End, Termination };
struct ListQuery {
    ListFilter filter = ListFilter::InForce;
    QString department;      // ignored company-wide
    bool companyWide = false;
    int days = 0;            // due and running-out filters: up to today + days
    EndedBy endedBy = EndedBy::Effective;
    QDate from, to;          // ended filter
    QDate today;
};
// A contract as the register's list shows it and its buttons use it: the
// list reads these columns alone (the terms and a termination's reason,
// texts of any length, are the editor's).
struct ListedContract {
    qint64 id = 0;
    QString number, name, counterparty, bank, account;
    std::optional<Money> amount;
    QDate signing, effective, end, terminated;
    QString term, state, ownSignatory, otherSignatory, renewedBy;
    dates::WallTime submitted, circulationEnded;
    std::optional<bool> passed;
    // The row's contract, for the list's deletion.
    std::optional<db::ListHandle<RegisteredContract>> handle;
};
struct ListRow {
    ListedContract c;
    QString typeName, category, subject;
};
std::vector<ListRow> registerList(const db::Db &db, const ListQuery &q);
// The day count typed in the filter box: its leading number, 0 without one.
int leadingNumber(const QString &text);
// Whether the user, standing at the post of the department now, may list
// every department's contracts.
bool holdsCompanyRight(const db::Db &db, const QString &userId, const QString &deptCode, const QString &postCode);

// ------------------------------------------------------------- viewer

struct ViewerPlanLine {
    qint64 id = 0;
    QDate date;
    Money planned, balance;
    QString subject;
    bool due = false;
};
struct ViewerPlan {
    bool known = false;  // the type's category says receipt or payment
    bool receipts = false;
    std::vector<ViewerPlanLine> lines;
    Money plannedTotal, balanceTotal;  // each instalment once
};
ViewerPlan viewerPlan(const db::Db &db, const QString &number, const QString &category, const QDate &today);

struct Milestone {
    qint64 id = 0;
    QString stage, requirement;
    QDate deadline, checked;
    QString result, checker;
};
std::vector<Milestone> milestones(const db::Db &db, const QString &number);

// The end of a term counted from a start: `count` years, months or days
// ("年", "月", "日"); nothing for another unit.
std::optional<QDate> termEnd(const QDate &from, int count, const QString &unit);

}  // namespace contracts::reg

// Main-terms templates: one text file per department and contract type,
// in the workstation's Chinese code page (GBK) as the files always were.
namespace contracts::reg {
// The template's path in `folder`: the department's text, the type's text
// and "主要条款.TXT", with characters a file name cannot hold replaced.
QString templatePath(const QString &folder, const QString &departmentText, const QString &typeText);
// Writes the text followed by a line break; false with `error` set when it
// cannot be written.
bool saveTemplate(const files::CheckedPath &path, const QString &terms, QString *error);
// The main terms with the template's lines appended, each after a line
// break (the first one alone when the terms are empty); nothing when there
// is no template.
std::optional<QString> appendTemplate(const files::CheckedPath &path, const QString &terms);
}  // namespace contracts::reg
