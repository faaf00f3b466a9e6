#pragma once
// Register contracts of the older model over the large institution
// (InstitutionFill.h), for the benchmarks of the contract plans, the
// statistics and the contract register:
//
// - 20 contract types LX01 … LX20, the odd ones "收款合同", the even ones
//   "付款合同";
// - 20,000 contracts LC-00000001 … of type LX(i % 20 + 1) (so the even
//   contracts receive and the odd ones pay), of department D(i / 2 % 50 + 1),
//   signed and in effect over the ten years (departments take them in
//   pairs, so that each has receipting and paying ones);
// - `planRows` instalments, half in the receipt plan of the receipting
//   contracts and half in the payment plan of the paying ones, ten to a
//   contract at 200,000, dated over the ten years;
// - `records` receipt and payment records, half against each plan, one per
//   instalment from the first while they last.
#include "platform/db/Db.h"

#include <QString>
#include <functional>

namespace bench::contractplans {

inline constexpr int kOlderContracts = 20000;
inline constexpr int kTypes = 20;
inline constexpr qint64 kPlanRows = 200000;
inline constexpr qint64 kRecords = 200000;

// "LC-00000007" and "LX07".
QString olderContract(int n);
QString contractType(int n);

// Whether the older-model contracts are in the database already.
bool filled(const db::Db &db);

// Adds the types, contracts, instalments and records in the caller's
// transaction.
void fillOlderContracts(const db::Db &db, qint64 planRows = kPlanRows, qint64 records = kRecords);

// The states the register lists, spread over the older contracts by their ID
// (a hundred at a time, so that every department has each): five in ten in
// force, the others being signed up (one never submitted), approved,
// signed, terminated and completed.
void spreadRegisterStates(const db::Db &db);

// What the benchmarks of these contracts fill: the institution of `lines`
// reimbursement lines when the database holds none (empty: the default
// size; "0": the schema alone, for benchmarks that read contract tables
// only), else the schema brought up to date; then, unless they are there
// already, the older contracts and what `more` adds to them, in one
// transaction, and the statistics. Prints what it added.
void fillOnInstitution(const db::Db &db, const QString &lines,
                       const std::function<void(const db::Db &)> &more = {});

}  // namespace bench::contractplans
