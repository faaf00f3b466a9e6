#pragma once
// The data the analyses of a plan's execution read, at sizes the caller
// chooses: departments (D01 … or D001 …, the second half of them under the
// first half in the tree), an approved plan of each of the first
// `deptsWithPlans` departments and every year under one budget system,
// reimbursement forms, income vouchers, personnel and material rows,
// adjustments, optionally households with monthly charges and one large
// plan with long formula chains. Dates run over `years` years from
// kFirstYear.
#include "platform/db/Db.h"

#include <QString>

namespace bench::budgetexec {

inline constexpr int kFirstYear = 2015;

struct Sizes {
    int depts = 20;           // in the department tree
    int deptsWithPlans = 20;  // the first ones, each with a management office
    int years = 10;
    int planLines = 300;      // lines of every plan, subjects S001 … in order
    int formulaLines = 30;    // of them, evenly spread, each over the two lines before it
    qint64 forms = 250000;    // reimbursement forms of 4 lines each
    qint64 vouchers = 250000; // income vouchers of 4 lines each
    qint64 personnel = 1000000;
    qint64 material = 0;      // KC领用单 rows
    qint64 adjustments = 10000;  // adjustment forms of 10 lines each
    qint64 households = 40000;   // with ten years of monthly charges
    // One more plan, of the first department and the last year ("JPBIG"):
    // 0 lines for none; every tenth line a formula, in chains of
    // `bigPlanChain` formula lines each over the one before it.
    int bigPlanLines = 0;
    int bigPlanChain = 20;
};

// The database that the execution status and execution report benchmarks
// share: 200 departments in the tree, the first 100 with an approved plan of
// 300 lines (60 formula lines) in each of ten years (1,000 plans);
// 1,250,000 forms (5,000,000 lines), 250,000 income vouchers (1,000,000
// lines), 500,000 personnel and 500,000 material rows, 10,000 adjustment
// forms (100,000 lines); the large plan of 2,000 lines with 200 formula
// lines in chains 20 deep; no households.
inline Sizes analysisSizes() {
    Sizes s;
    s.depts = 200;
    s.deptsWithPlans = 100;
    s.formulaLines = 60;
    s.forms = 1250000;
    s.personnel = 500000;
    s.material = 500000;
    s.households = 0;
    s.bigPlanLines = 2000;
    return s;
}

// "D01" or "D001" (three digits from 100 departments on), d = 1 ….
QString deptCode(const Sizes &sizes, int d);
// The plan of department d (1 … deptsWithPlans) and year index y (0 …).
QString planNumber(const Sizes &sizes, int d, int y);
inline int lastYear(const Sizes &sizes) { return kFirstYear + sizes.years - 1; }
inline const QString kBigPlan = QStringLiteral("JPBIG");

// Fills a database that holds the schema; the first department holds the
// right to look at every department's execution.
void fill(const db::Db &db, const Sizes &sizes);

}  // namespace bench::budgetexec
