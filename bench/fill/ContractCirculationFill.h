#pragma once
// The countersign circulation of the older-model contracts
// (ContractPlanFill.h) over the large institution (InstitutionFill.h), for
// the benchmark of the in-tray and the answer:
//
// - 300 more posts P201 … P500 (500 in all), post p in department
//   D(p % 50 + 1) like the institution's, held by E(p) except P500, which
//   E0001 holds beside P001: the holder of two posts;
// - every contract submitted 30 days before its signing, its actual path
//   stored: the even contracts (types LX01, LX03, …) parallel with 10
//   steps, all numbered 0; the odd ones (LX02, …) sequential with 20 steps
//   numbered 1 … 20; step j (from 0) of contract c at post
//   (13c + 37j) % 499 + 1, except that P500 takes the first step of every
//   fifth contract of each mode and the second of every 500th; every fifth
//   step holds the decision right;
// - 200,000 countersign records, 20,000 of them pending: of each mode's
//   10,000 contracts, one in ten ended (parallel: half passed, half vetoed
//   at the last step; sequential: half passed at the end of a 10-step path,
//   half vetoed at step 10), the others in circulation: parallel with the
//   last step pending (and the one before on two in nine), sequential at
//   step 2, 4, … or 18 with that step pending. Some answers disagree
//   without decision right.
//
// So the holder of P001 and P500 has about 60 pending records (P500: 20 at
// step 2 of sequential contracts) beside some 4,400 answered.
#include "platform/db/Db.h"

#include <QString>

namespace bench::circulation {

inline constexpr int kPosts = 500;
inline constexpr int kParallelSteps = 10;
inline constexpr int kSequentialSteps = 20;

// The employee who holds two posts, and those posts.
QString holder();
QString holderPost(int which);  // 0: P001, 1: P500

// Whether the circulation is in the database already.
bool filled(const db::Db &db);

// Adds the posts, paths and records and marks the contracts submitted, in
// the caller's transaction; the older contracts must be there.
void fillCirculation(const db::Db &db);

}  // namespace bench::circulation
