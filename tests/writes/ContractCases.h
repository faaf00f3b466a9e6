// What the tables of contract writes share (writes_contracts.cpp and
// writes_contract_money.cpp): contracts of their own filed or registered and
// put into a state as another workstation would, the probes of the states an
// action is not offered in, and free bills of the demo's invoice book.
#pragma once
#include "WriteTable.h"

#include "contracts/BillData.h"
#include "contracts/ContractFilingData.h"
#include "contracts/ContractRegisterData.h"
#include "contracts/ContractState.h"

#include <QDate>
#include <functional>

namespace writes::contractcases {

using S = contracts::ContractState;
using A = contracts::ContractAction;

inline const QString kDept = QStringLiteral("002");
inline const QString kOtherDept = QStringLiteral("003");

// Throws when an arrange's write was not done.
void require(const db::WriteResult &r, const char *what);
QVariant scalar(World &w, const char *sql, const QVariantList &values);
Money moneyOf(World &w, const char *sql, const QVariantList &values);

// ------------------------------------------------------------------ states

QString stateLabel(S s);
// Puts the contract's row into a state, as another workstation (or the
// contract's life) would have.
void putInState(const db::Db &db, const QDate &today, qint64 id, S s);

// A probe for each state in which the contract's state table does not offer
// the action: the contract (whose ID `idOf` gives) is put into it by the
// other workstation after the window read it.
template <class Ctx>
void refusedInStates(Add<Ctx> &a, A action, std::function<qint64(Ctx &)> idOf) {
    for (S s : contracts::contractStates().statesRefusing(action))
        a.probe(Probe::StateNotOffered, stateLabel(s),
                [s, idOf](World &w, Ctx &c) { putInState(w.other, w.today, idOf(c), s); });
}

void deleteContractRow(World &w, qint64 id);

// ------------------------------------------------------------------ the filing's contracts

// A special fund of the demo with a plan, and a subject of that plan.
struct FundPick {
    QString code, subject;
};
const FundPick &specialFund(World &w);

// A contract of its own filed through the filing window's save, as the
// window reads it afterwards; in force from a month ago when asked.
contracts::ContractRecord filedContract(World &w, bool inForce = false);
// The filing window's payment plan row of the contract.
contracts::PlanRow planRowOf(World &w, qint64 amount = 100);

// ------------------------------------------------------------------ the register's contracts

contracts::reg::Contract registered(World &w, const char *type = "HT01", const char *typeName = "设备采购");
// A register contract put into a state, as the editor reads it then.
contracts::reg::Contract registeredIn(World &w, S state, const char *type = "HT01",
                                      const char *typeName = "设备采购");

// ------------------------------------------------------------------ bills

QString demoBook(World &w);
// A free bill of its own in the finance office's invoice book.
contracts::FreeBill freshBill(World &w);

}  // namespace writes::contractcases
