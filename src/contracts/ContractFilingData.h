#pragma once
#include "contracts/ContractState.h"
#include "core/ActingUser.h"
#include "platform/db/Db.h"
#include "platform/db/Image.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The data of the contract filing window: the contract row, the fund and
// post lists it binds the contract to, its payment and receipt plan, its
// milestones and its documents. Every write takes the acting user, whom the
// filing's menu item must grant the window (the filer stored is he).
namespace contracts {

struct ContractRecord;
struct PlanRow;
struct Milestone;
struct StoredDocument;

// A contract as the filing window reads it: every column it shows and
// writes.
class FiledContract {
public:
    static const db::RecordShape &shape();
    static constexpr bool kContract = true;

private:
    TESSALY_IMAGE_READERS(FiledContract)
    friend std::optional<ContractRecord> loadContract(const db::Db &, const QString &);
};

// The rows under a filed contract, each named by the contract's number: its
// payment and receipt plan rows, its milestones and its documents.
class FilingPlanRow : public db::RowUnderValue<FiledContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FilingPlanRow)
    friend std::vector<PlanRow> loadPlanRows(const db::Db &, const QString &);
};

class FilingMilestone : public db::RowUnderValue<FiledContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FilingMilestone)
    friend std::vector<Milestone> loadMilestones(const db::Db &, const QString &);
};

class FilingDocument : public db::RowUnderValue<FiledContract, u"合同编号"> {
public:
    static const db::RecordShape &shape();

private:
    TESSALY_IMAGE_READERS(FilingDocument)
    friend std::vector<StoredDocument> loadDocuments(const db::Db &, const QString &);
};

// The words the filing stores.
inline const QString kPayingContract = QStringLiteral("付款合同");
inline const QString kReceivingContract = QStringLiteral("收款合同");
inline const QString kInPerformance = QStringLiteral("履行中");
inline const QString kPerformed = QStringLiteral("履行完成");

// The four fund kinds a contract is bound to, as stored in 对应经费类别.
enum class FundKind { School, Special, Research, Managed };
QString fundKindWord(FundKind kind);
std::optional<FundKind> fundKindOf(const QString &word);

// One contract row as the filing window shows and writes it.
struct ContractRecord {
    qint64 id = 0;  // 0 while not stored
    QString number, name, counterparty;
    bool paying = true;  // 合同类型 "付款合同"
    QDate start, end, signing, effective, terminated;
    QString terms;
    Money amount;
    QString ownSignatory, otherSignatory;
    QString fundKind, fundCode, departmentCode, postCode;
    bool inPerformance = true;
    QString filer;
    QDateTime updated;
    // 合同类型 and 合同状态 as stored (a register contract holds a type code),
    // empty for a contract not stored yet.
    QString storedType, storedState;
    // What the window read of the stored row: every column it shows and
    // writes. Its writes hold the contract as read; none for a contract not
    // stored yet.
    std::optional<db::Image<FiledContract>> image;
};

// The stored contract of that number, or nothing.
std::optional<ContractRecord> loadContract(const db::Db &db, const QString &number);
std::optional<qint64> contractIdOf(const db::Db &db, const QString &number);

// A document picked from disk, waiting for the contract's save.
struct NewDocument {
    QString path;
    bool picture = false;
};
// A stored document: its row and its bare name.
struct StoredDocument {
    qint64 id = 0;
    QString name;
    bool picture = false;
    std::optional<db::Image<FilingDocument>> image;
};

// The refusal of a number that another contract holds.
inline const QString kNumberTaken = QStringLiteral("合同编号已经存在，请输入另外的合同编号");

// What a save stored: the row as it stands after the save (what the window
// has read from now on) and the contract's documents.
struct SavedContract {
    ContractRecord stored;
    std::vector<StoredDocument> documents;
};

// Files a new contract with its documents in one transaction: its number
// must be free (a taken one is refused with kNumberTaken, also when another
// workstation took it a moment ago); the filer stored is the acting user.
// What the window requires is given (a name, the counterparty, the start and
// signing dates, both signatories); the amount carries at most two decimals;
// the fund (one the pickers offer:
// in use, not ended), the department and the post are taken without blanks
// around their codes and must exist. Every file is checked before anything
// is written (one that is gone, unreadable, empty or larger than the limit
// is refused by name, before a byte of it is read) and streamed into its row
// (core::appendFileToField). Done carries the row's ID.
db::WriteResult fileContract(const db::Db &db, const core::ActingUser &user, const ContractRecord &record,
                             const std::vector<NewDocument> &documents, SavedContract &saved);
// Saves the stored contract the window read as `asRead` with its new
// documents: the row of the image, whose number stays as stored, provided it
// still holds what the window read (ChangedMeanwhile otherwise, Gone when it
// is gone) and its state offers the filing's save (a voided contract, or one
// of the register still before performance, is refused). The record's own
// ID and number are not read. Once the contract has plan rows its 合同类型
// stays as stored. A fund other than the stored one must be in use; the
// others as fileContract.
db::WriteResult saveContract(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                             const ContractRecord &record, const std::vector<NewDocument> &documents,
                             SavedContract &saved);
QString fundNotInUseText(const QString &fundKind, const QString &fundCode);

// Whether the contract has plan rows (its direction is then fixed).
bool hasPlanRows(const db::Db &db, const QString &number);

// ---------------------------------------------------------------- pickers

struct FundEntry {
    QString code, name;
    QString text() const { return code + QLatin1Char(' ') + name; }
};
// The funds of a kind in use on `today`: school-fund categories without an
// end; special funds started, managed funds in execution, each not ended
// before this month; locked research projects without an end.
std::vector<FundEntry> fundList(const db::Db &db, FundKind kind, const QDate &today);

struct HandlingPost {
    QString departmentCode, postCode, postName, holderName;
    QString text() const { return postName + QStringLiteral(" [") + holderName + QLatin1Char(']'); }
};
// Every post of a department, ended ones too, with its holder's name (empty
// when it has none).
std::vector<HandlingPost> handlingPosts(const db::Db &db, const QString &departmentCode);

// ---------------------------------------------------------------- plan

struct FundSubject {
    QString code, name;
    Money planned;
    QString text() const { return code + QLatin1Char(' ') + name; }
};
// The subjects of the fund's own plan: for school funds the items of the
// category in the annual plan of `year` once it is started; for the other
// kinds the fund's plan by finance subject.
std::vector<FundSubject> fundSubjects(const db::Db &db, FundKind kind, const QString &fundCode, int year);

struct PlanRow {
    qint64 id = 0;
    bool receipt = false;
    QDate date;
    Money amount;
    QString condition;
    QString subjectCode, subjectName;
    std::optional<db::Image<FilingPlanRow>> image;  // none for a row not stored
};
std::vector<PlanRow> loadPlanRows(const db::Db &db, const QString &number);

// The plan rows, milestones and documents of a contract are written by a
// window that read the contract as `asRead`: each write first holds the
// contract row and checks that it still holds what the window read
// (ChangedMeanwhile otherwise, Gone when it is no more) and that its state
// offers the filing's plans (ContractAction::FilingPlan): a contract in
// effect keeps its plans (refused with kContractInEffect), a voided one too.
// A stored row is written or deleted as the window read it (its image): a
// row of another contract is refused, one changed or deleted meanwhile is
// ChangedMeanwhile or Gone. Amounts carry at most two decimals.

// A write of a stored or new row hands the row as it left it, read with its
// image inside the write's transaction, to `saved` when one is given: the
// window shows and holds that from then on, never an image read apart from
// the values it shows.

// Adds a plan row to the contract in the direction the window shows
// (row.receipt), which must be the stored one (refused with
// kDirectionNotSaved while the window's choice is not saved), on a subject
// of the plan of the contract's stored fund (refused otherwise: the
// subjects that the fund no longer has keep their rows, but take no new
// ones); the subject's name comes from that plan. Done carries the new
// row's ID.
db::WriteResult insertPlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const PlanRow &row, PlanRow *saved = nullptr);
inline const QString kDirectionNotSaved =
    QStringLiteral("“付款合同”的选择已改动而未保存，请先按“确定”保存合同，再录入收付款计划");
QString subjectNotInFundText(const QString &subjectCode, const QString &fundCode);
// Date, amount and condition (of `row`) of the stored row read as
// `rowAsRead`. Refused when the amount is below what the row's valid records
// already paid or received.
db::WriteResult updatePlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const db::Image<FilingPlanRow> &rowAsRead, const PlanRow &row, PlanRow *saved = nullptr);
QString belowPaidText(const Money &paid);
// Refused while a payment record refers to the row.
db::WriteResult deletePlanRow(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                              const db::Image<FilingPlanRow> &rowAsRead);
inline const QString kPlanRowPaid = QStringLiteral("该计划已有收付款记录，不能删除");

// What the closing check compares, as stored.
struct ClosingFigures {
    Money amount;     // 合同金额
    Money planTotal;  // the contract's plan rows
    int milestones = 0;
};
ClosingFigures closingFigures(const db::Db &db, const QString &number);

// ---------------------------------------------------------------- milestones

struct Milestone {
    qint64 id = 0;
    QDate date;
    QString stage, requirement;
    std::optional<db::Image<FilingMilestone>> image;  // none for a milestone not stored
};
std::vector<Milestone> loadMilestones(const db::Db &db, const QString &number);
db::WriteResult insertMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const Milestone &m, Milestone *saved = nullptr);
db::WriteResult updateMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const db::Image<FilingMilestone> &milestoneAsRead, const Milestone &m,
                                Milestone *saved = nullptr);
db::WriteResult deleteMilestone(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                                const db::Image<FilingMilestone> &milestoneAsRead);

// ---------------------------------------------------------------- documents

std::vector<StoredDocument> loadDocuments(const db::Db &db, const QString &number);
// A stored document of the contract read as `asRead`, as the window read
// it.
db::WriteResult deleteDocument(const db::Db &db, const core::ActingUser &user, const db::Image<FiledContract> &asRead,
                               const db::Image<FilingDocument> &documentAsRead);
// The bytes of a stored document; nothing when the row is gone.
std::optional<QByteArray> documentBytes(const db::Db &db, qint64 id);


}  // namespace contracts
