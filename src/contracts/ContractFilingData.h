#pragma once
#include "contracts/ContractState.h"
#include "platform/db/Db.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/WriteResult.h"
#include "platform/util/Money.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// The data of the contract filing window: the contract row, the fund and
// post lists it binds the contract to, its payment and receipt plan, its
// milestones and its documents.
namespace contracts {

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
    // writes. Its writes hold the contract as read.
    db::RecordImage image;
};

// The stored contract of that number, or nothing.
std::optional<ContractRecord> loadContract(const db::Db &db, const QString &number);
std::optional<qint64> contractIdOf(const db::Db &db, const QString &number);

// A document picked from disk, waiting for the contract's save.
struct NewDocument {
    QString path;
    bool picture = false;
};
// A document stored by a save: its row and its bare name.
struct StoredDocument {
    qint64 id = 0;
    QString name;
    bool picture = false;
};

// The refusal of a number that another contract holds.
inline const QString kNumberTaken = QStringLiteral("合同编号已经存在，请输入另外的合同编号");

// What a save stored: the row as it stands after the save (what the window
// has read from now on) and the documents, in the order given.
struct SavedContract {
    ContractRecord stored;
    std::vector<StoredDocument> documents;
};

// Stores the contract with its new documents in one transaction: a record
// with id 0 is inserted (its number must be free: a taken one is refused
// with kNumberTaken, also when another workstation took it a moment ago),
// one with an id updates that row, whose number stays as stored, provided
// the row still holds what the window read (`asRead`): otherwise
// ChangedMeanwhile (Gone when the row is gone) and nothing is written; its
// state must offer the filing's save (a voided contract, or one of the
// register still before performance, is refused). Once the contract has
// plan rows its 合同类型 stays as stored. The amount carries at most two
// decimals; the fund, department and post codes are taken without blanks
// around them and must exist. Every file is read before anything is
// written: one that is gone, unreadable or empty is refused by name and
// nothing is written. Done carries the row's ID.
db::WriteResult saveContract(const db::Db &db, const ContractRecord &record, const ContractRecord &asRead,
                             const std::vector<NewDocument> &documents, const QString &userId, SavedContract &saved);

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
};
std::vector<PlanRow> loadPlanRows(const db::Db &db, const QString &number);

// The plan rows, milestones and documents of a contract are written by a
// window that read the contract as `asRead`: each write first holds the
// contract row and checks that it still holds what the window read
// (ChangedMeanwhile otherwise, Gone when it is no more) and that its state
// offers the filing's plans (ContractAction::FilingPlan): a contract in
// effect keeps its plans (refused with kContractInEffect), a voided one too.
// Amounts carry at most two decimals.

// Adds a plan row to the contract in the direction the window shows
// (row.receipt), which must be the stored one (refused with
// kDirectionNotSaved while the window's choice is not saved), on a subject
// of the plan of the contract's stored fund (refused otherwise: the
// subjects that the fund no longer has keep their rows, but take no new
// ones); the subject's name comes from that plan. Done carries the new
// row's ID.
db::WriteResult insertPlanRow(const db::Db &db, const ContractRecord &asRead, const PlanRow &row, const QString &userId);
inline const QString kDirectionNotSaved =
    QStringLiteral("“付款合同”的选择已改动而未保存，请先按“确定”保存合同，再录入收付款计划");
QString subjectNotInFundText(const QString &subjectCode, const QString &fundCode);
// Date, amount and condition of a stored row of the contract; Gone when it
// no longer exists. Refused when the amount is below what the row's valid
// records already paid or received.
db::WriteResult updatePlanRow(const db::Db &db, const ContractRecord &asRead, const PlanRow &row);
QString belowPaidText(const Money &paid);
// Refused while a payment record refers to the row; Gone when it no longer
// exists.
db::WriteResult deletePlanRow(const db::Db &db, const ContractRecord &asRead, qint64 rowId);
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
};
std::vector<Milestone> loadMilestones(const db::Db &db, const QString &number);
db::WriteResult insertMilestone(const db::Db &db, const ContractRecord &asRead, const Milestone &m);
db::WriteResult updateMilestone(const db::Db &db, const ContractRecord &asRead, const Milestone &m);
db::WriteResult deleteMilestone(const db::Db &db, const ContractRecord &asRead, qint64 id);
// A milestone deleted by its ID alone (the performance plan window of the
// register): its contract is held for the register's edits.
db::WriteResult deleteMilestone(const db::Db &db, qint64 id);

// ---------------------------------------------------------------- documents

std::vector<StoredDocument> loadDocuments(const db::Db &db, const QString &number);
// A stored document of the contract read as `asRead`; Gone when it is not
// (or no longer) the contract's.
db::WriteResult deleteDocument(const db::Db &db, const ContractRecord &asRead, qint64 id);
// The bytes of a stored document; nothing when the row is gone.
std::optional<QByteArray> documentBytes(const db::Db &db, qint64 id);


}  // namespace contracts
