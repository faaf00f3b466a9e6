#pragma once
#include "core/Connection.h"
#include "platform/db/Image.h"
#include "platform/db/RecordCheck.h"
#include "platform/db/StateTable.h"
#include "platform/db/TextLengths.h"

#include <QDate>
#include <QString>
#include <type_traits>

// The states of a contract (合同信息), of the filing window's model and of the
// register's alike, and which action each state allows: written once here.
// Every write on a contract, and on the rows under it (plans, milestones,
// documents, attachments, payments, receipts and the bills issued for them),
// holds the contract through holdContractFor() first, so that an action
// reaches only the states a window offers it in, whoever calls it.
namespace contracts {

enum class ContractState {
    Entering,       // the register's: saved, not submitted for countersign
    InCirculation,  // submitted, countersign not ended
    NotPassed,      // countersign ended without passing
    Passed,         // countersign passed (or approved directly), not signed
    Signed,         // signed, not in effect (签约完成)
    Filed,          // 履行中 without an effective date: the filing window still edits it and its plans
    NotYetInForce,  // 履行中 from an effective date after today
    InForce,        // 履行中 from its effective date on
    InEffectUnmarked,  // signed and effective while 合同状态 says otherwise (a row of another program): it is only terminated
    Terminated,     // 已中止
    CompletedOpen,  // 履行完成 without an effective date: the filing window still edits it and its plans
    Completed,      // 履行完成 with an effective date
    Voided,         // 已作废
    NoState,        // 合同状态 empty: closed, like a finished contract
};

enum class ContractAction {
    EditFiling,       // the filing window's save of a stored contract, with its documents
    FilingPlan,       // the filing window's plan rows, milestones and stored documents
    EditRegister,     // the register editor's save, its attachments, plans and performance plan
    Attach,           // the attachment window's uploads and deletes (合同附件): for a contract in any state
                      // but voided, the documents of its countersign and performance included
    Submit,           // submission for countersign, direct approval
    Sign,
    PutIntoEffect,
    Terminate,
    Renew,            // ending a contract for its renewal (a terminated one stays as it is)
    LinkRenewal,      // naming the renewing contract on the one it renews
    Void,
    Delete,           // from the editor
    DeleteFromList,   // from the register list: only a contract never submitted, whatever its state
    Pay,              // payment of plan rows
    Receive,          // receipts, and the bills issued for them or ahead of them
    CheckCompletion,  // the completion record of a milestone
};

// Refusals that windows have said in their own words from the start.
inline const QString kContractInEffect =
    QStringLiteral("合同已生效，不能再修改收付款计划和履行计划（如需修改，请先清除生效日期并确定）");
inline const QString kSubmittedNoDelete = QStringLiteral("已经提交、流转结束或流转通过的合同不能删除！");

using ContractStates = db::StateTable<ContractState, ContractAction>;
using HeldContract = db::HeldFor<ContractState, ContractAction>;

// The one table.
const ContractStates &contractStates();

// The state of a stored row (read with contractStateColumns()) on the
// server's date.
ContractState contractStateOf(const QSqlRecord &stored, const QDate &today);
// The columns a contract's state is read from, with its ID, number and
// department: a held contract's `stored` row has them.
QStringList contractStateColumns();
// What a refused action is told, naming the state it met.
QString contractActionRefusal(ContractState state, ContractAction action);

// A kind of contract image (what one window reads of 合同信息: the register
// editor's, the filing window's, a list's handle) says so with
// `static constexpr bool kContract = true;`, and its shape holds 合同编号
// when the refusals are to name the contract by it.
template <class K>
concept ContractKind = db::RecordKind<K> && K::kContract;

// The whole contract row, keyed by ID or by 合同编号: every kind of contract
// image compares all of it, so a change of any column meanwhile is one the
// window has not seen.
const db::RecordShape &wholeContract();
const db::RecordShape &wholeContractByNumber();

namespace attachments {
HeldContract holdContractOfAttachments(const db::Db &db, const QString &number);
}
namespace circulation {
db::HoldOutcome holdCountersignedContract(const db::Db &db, const QString &number, const QString &which,
                                          const QStringList &alsoRead);
}

// A contract held by the number the rows under it name it by (its
// attachments, a countersign record, which show nothing of the contract to
// compare): only the writes of those rows hold it so.
class ContractNamedByNumber {
public:
    static constexpr bool kContract = true;
    static const db::RecordShape &shape() { return wholeContractByNumber(); }

private:
    TESSALY_IMAGE_READERS(ContractNamedByNumber)
    friend HeldContract attachments::holdContractOfAttachments(const db::Db &db, const QString &number);
    friend db::HoldOutcome circulation::holdCountersignedContract(const db::Db &db, const QString &number,
                                                                  const QString &which, const QStringList &alsoRead);
};

// The states and refusals of a contract, for the holds below.
const db::RecordStates<ContractState, ContractAction> &contractRecordStates();
// "合同“number”", or "合同" when the number is not known.
QString whichContract(const QString &number);

// Holds the contract of the window's image for the action, inside the
// caller's transaction (Lock::Update for a write of the contract itself,
// Lock::Share for the rows under it): Gone when it is no more, Refused
// (naming its state) when its state does not offer the action,
// ChangedMeanwhile when what the window read of it changed. The server's
// date decides the states that depend on it.
template <ContractKind K>
HeldContract holdContractFor(const db::Db &db, const db::Image<K> &asRead, ContractAction action, db::Lock lock) {
    return db::holdFor(db, contractRecordStates(), asRead, action, lock, core::serverDate(db),
                       whichContract(asRead.value(QStringLiteral("合同编号")).toString()));
}
// The same for a contract acted on from a list: gone, or refused in a state
// that does not offer the action; nothing of it is compared.
template <ContractKind K>
HeldContract holdContractFor(const db::Db &db, const db::ListHandle<K> &listed, ContractAction action, db::Lock lock) {
    return db::holdFor(db, contractRecordStates(), listed, action, lock, core::serverDate(db), whichContract({}));
}

// Runs `write(held)` in one transaction once the contract of the image (or
// list handle) is held for the action, committing only what is done; a
// text longer than its column is refused.
template <class Held, class Write>
db::WriteResult writeOnContract(const db::Db &db, const Held &asRead, ContractAction action, db::Lock lock,
                                Write write) {
    return db::refuseTooLongText([&] {
        db::Transaction tx(db);
        const HeldContract held = holdContractFor(db, asRead, action, lock);
        if (!held)
            return *held.refusal;
        const db::WriteResult r = write(held);
        if (r.isDone())
            tx.commit();
        return r;
    });
}


}  // namespace contracts
