#pragma once
// Department plans of a large institution, the data the plan approval and
// query benchmarks read:
//
// - 50 departments (D001 …), 200 posts (P001 …) each held by one employee
//   (E0001 …) since 2015, 300 finance subjects (S0001 …);
// - five budget systems (TX1 … TX5, TX5 side by side) of 300 subject rows
//   and six approval steps each, step s of system t at post (t - 1) * 6 + s;
// - 10,000 department plans over 2015 to 2024 (plan i of department
//   (i - 1) % 50 + 1 under system (i - 1) % 5 + 1), 1,000,400 lines: the
//   first two plans of 300 lines (the subjects of their system in order),
//   the others of 100; and six approval rows each (60,000): every tenth plan
//   is under approval with its last step pending at post P030 (1,000 plans
//   in that post's list), the others approved.
#include "platform/db/Db.h"

#include <QString>

namespace bench::deptplans {

inline constexpr int kPlans = 10000;
inline constexpr int kSteps = 6;

// The number of plan i (1 …): year, department, "YS", running number.
QString planNumber(int i);
// The post whose list holds the plans under approval, its department and
// its holder.
inline const QString kBusyPost = QStringLiteral("P030");
inline const QString kBusyDept = QStringLiteral("D030");
inline const QString kBusyHolder = QStringLiteral("E0030");

// Fills an empty database that holds the schema.
void fill(const db::Db &db);

}  // namespace bench::deptplans
